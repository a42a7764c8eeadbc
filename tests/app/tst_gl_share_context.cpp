#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QVBoxLayout>
#include <QtTest>

#include "app/gl_share_context.h"

// zov starts without Qt::AA_ShareOpenGLContexts and makes the shared context
// itself; every OpenGL widget must still share with it, however early it shows.
class TestGlShareContext : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(!QOpenGLContext::globalShareContext()); }
    void cleanup() { glshare::release(); }

    // Made on a worker, the context is handed to the GUI thread and is the
    // shared one once taken; released, it is gone.
    void madeInTheBackground() {
        glshare::startInBackground();
        QOpenGLContext* context = glshare::ensure();
        QVERIFY(context);
        QVERIFY(context->isValid());
        QCOMPARE(context->thread(), QCoreApplication::instance()->thread());
        QCOMPARE(QOpenGLContext::globalShareContext(), context);
        QCOMPARE(glshare::ensure(), context);
        glshare::release();
        QVERIFY(!QOpenGLContext::globalShareContext());
    }

    // An OpenGL widget shown before the first frame (a document opened from
    // the command line) shares with the context the guard made for it.
    void widgetShownFirst() {
        glshare::startInBackground();
        auto* guard = new glshare::Guard(this);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* gl = new QOpenGLWidget;
        layout->addWidget(gl);
        window.resize(200, 150);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(gl->context() && gl->context()->isValid());
        QVERIFY(QOpenGLContext::globalShareContext());
        QVERIFY(QOpenGLContext::areSharing(gl->context(), QOpenGLContext::globalShareContext()));
        delete guard;
        window.close();
        delete gl;
    }
};

QTEST_MAIN(TestGlShareContext)
#include "tst_gl_share_context.moc"
