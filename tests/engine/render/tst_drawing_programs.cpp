/*
 * Checks that an OpenGL 3.0 compatibility context can be created for the drawing-program tests.
 * QVERIFY2 returns on failure, so the GL entry points are resolved only after create() succeeds.
 */
#include <QOpenGLExtraFunctions>
#include <QtTest>

#include "engine/render/gl_test_context.h"
#include "engine/render/program_cache.h"

class TestDrawingPrograms : public QObject, protected QOpenGLExtraFunctions {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(gl_.create(), "no OpenGL 3.0 compatibility context (run under Xvfb)");
        initializeOpenGLFunctions();
    }

private:
    GlTestContext gl_;
};

QTEST_MAIN(TestDrawingPrograms)
#include "tst_drawing_programs.moc"
