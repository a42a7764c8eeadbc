/*
 * Exercises CanvasView against a real OpenGL context that initTestCase creates on an offscreen
 * surface and keeps current for the whole run. QtTest runs the slots in declaration order, so
 * noContextNoCall releases the context and then makes it current again, and cleanupTestCase
 * releases it last. The checks read GL state back through gl_: that the framebuffer name is
 * created once and reused, what each blend preset writes into the four blend factors, and that
 * setTextureFilter restores the 2D texture binding. One check covers calls made with no current
 * context.
 */
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QtTest>

#include "engine/canvas/view/canvas_view.h"

class TestCanvasViewGl : public QObject {
    Q_OBJECT
private:
    // The surface and context live as long as the test object; every test draws through them.
    QOffscreenSurface surface_;
    QOpenGLContext context_;
    // Set only after the context is current, and valid only for that context.
    QOpenGLFunctions* gl_ = nullptr;

    // Reads one integer GL state value; v starts at 0, so a query that writes nothing gives 0.
    GLint state(GLenum name) {
        GLint v = 0;
        gl_->glGetIntegerv(name, &v);
        return v;
    }

private Q_SLOTS:
    void initTestCase() {
        QSurfaceFormat format;
        format.setVersion(3, 0);
        format.setProfile(QSurfaceFormat::CompatibilityProfile);
        // A 3.0 compatibility context with deprecated functions keeps the fixed blend and texture
        // calls below available.
        format.setOption(QSurfaceFormat::DeprecatedFunctions);
        surface_.setFormat(format);
        // The surface must exist before makeCurrent can use it.
        surface_.create();
        context_.setFormat(format);
        QVERIFY(context_.create());
        QVERIFY(context_.makeCurrent(&surface_));
        gl_ = context_.functions();
    }

    void sharedFramebuffer() {
        CanvasView v;
        const GLuint first = v.framebuffer();
        QVERIFY(first != 0);
        // A second call returns the same name, so the framebuffer is created once and then kept.
        QCOMPARE(v.framebuffer(), first);

        // A pass attaches its texture to it and draws.
        GLuint texture = 0;
        gl_->glGenTextures(1, &texture);
        gl_->glBindTexture(GL_TEXTURE_2D, texture);
        // Storage only (null data): a 4x4 RGBA colour target, enough to make the framebuffer
        // complete.
        gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl_->glBindFramebuffer(GL_FRAMEBUFFER, v.framebuffer());
        gl_->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                                    0);
        QCOMPARE(gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        gl_->glBindFramebuffer(GL_FRAMEBUFFER, context_.defaultFramebufferObject());

        // After deletion the old name is gone and the next framebuffer() call must create a new
        // one.
        v.deleteFramebuffer();
        QVERIFY(!gl_->glIsFramebuffer(first));
        const GLuint second = v.framebuffer();
        QVERIFY(second != 0);
        // In GL a generated name becomes a framebuffer object only at its first bind, so it is
        // bound before glIsFramebuffer is asked.
        gl_->glBindFramebuffer(GL_FRAMEBUFFER, second);
        QVERIFY(gl_->glIsFramebuffer(second));
        gl_->glBindFramebuffer(GL_FRAMEBUFFER, context_.defaultFramebufferObject());
        gl_->glDeleteTextures(1, &texture);
        // No GL error was raised anywhere in the sequence.
        QCOMPARE(gl_->glGetError(), GLenum(GL_NO_ERROR));

        QCOMPARE(sharedCanvasView(), sharedCanvasView());
    }

    // The dest-alpha rows swap GL_ONE for GL_DST_ALPHA as the source factor, and multiply keeps
    // GL_DST_COLOR. Kind 5 has no preset of its own and gets the same factors as kind 0
    // (source-over).
    void blendPresets_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("useDestAlpha");
        QTest::addColumn<QVector<int>>("factors");  // src rgb, dst rgb, src alpha, dst alpha
        const int one = GL_ONE, osa = GL_ONE_MINUS_SRC_ALPHA, osc = GL_ONE_MINUS_SRC_COLOR;
        const int da = GL_DST_ALPHA, dc = GL_DST_COLOR;
        QTest::newRow("multiply") << 1 << false << QVector<int>{dc, osa, dc, osa};
        QTest::newRow("multiply, dest alpha") << 1 << true << QVector<int>{dc, osa, dc, osa};
        QTest::newRow("screen") << 2 << false << QVector<int>{one, osc, one, osc};
        QTest::newRow("screen, dest alpha") << 2 << true << QVector<int>{da, osc, da, osc};
        QTest::newRow("linear dodge") << 3 << false << QVector<int>{one, one, one, osa};
        QTest::newRow("linear dodge, dest alpha") << 3 << true << QVector<int>{da, one, da, osa};
        QTest::newRow("other kinds: source-over") << 5 << false << QVector<int>{one, osa, one, osa};
        QTest::newRow("source-over, dest alpha") << 0 << true << QVector<int>{da, osa, da, osa};
    }
    void blendPresets() {
        QFETCH(int, kind);
        QFETCH(bool, useDestAlpha);
        QFETCH(QVector<int>, factors);
        CanvasView v;
        // Resetting to ZERO/ZERO first means every factor read back was written by the call under
        // test, not left over from the last row.
        gl_->glBlendFunc(GL_ZERO, GL_ZERO);
        v.setBlendFunc(kind, useDestAlpha);
        QCOMPARE(state(GL_BLEND_SRC_RGB), factors[0]);
        QCOMPARE(state(GL_BLEND_DST_RGB), factors[1]);
        QCOMPARE(state(GL_BLEND_SRC_ALPHA), factors[2]);
        QCOMPARE(state(GL_BLEND_DST_ALPHA), factors[3]);
        if (!useDestAlpha) {
            gl_->glBlendFunc(GL_ZERO, GL_ZERO);
            // setBlendKind with the kind alone must give the same source factor as setBlendFunc
            // without dest alpha.
            v.setBlendKind(kind);
            QCOMPARE(state(GL_BLEND_SRC_RGB), factors[0]);
        }
    }

    void textureFilter() {
        CanvasView v;
        GLuint texture = 0;
        gl_->glGenTextures(1, &texture);
        v.setTextureFilter(texture, GL_NEAREST);
        // setTextureFilter binds the texture to set it and leaves the 2D binding at 0 afterwards.
        QCOMPARE(state(GL_TEXTURE_BINDING_2D), 0);
        gl_->glBindTexture(GL_TEXTURE_2D, texture);
        GLint minFilter = 0, magFilter = 0;
        gl_->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
        gl_->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        QCOMPARE(minFilter, GLint(GL_NEAREST));
        QCOMPARE(magFilter, GLint(GL_NEAREST));
        gl_->glBindTexture(GL_TEXTURE_2D, 0);
        // A second call must overwrite the filter already set; only the mag filter is read back.
        v.setTextureFilter(texture, GL_LINEAR);
        gl_->glBindTexture(GL_TEXTURE_2D, texture);
        gl_->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
        QCOMPARE(magFilter, GLint(GL_LINEAR));
        gl_->glBindTexture(GL_TEXTURE_2D, 0);
        gl_->glDeleteTextures(1, &texture);
    }

    void noContextNoCall() {
        // With no current context, framebuffer() warns with this exact text and returns 0.
        // setBlendFunc must return quietly.
        context_.doneCurrent();
        CanvasView v;
        QTest::ignoreMessage(QtWarningMsg,
                             "CanvasView::framebuffer called without a current OpenGL context");
        QCOMPARE(v.framebuffer(), GLuint(0));
        v.setBlendFunc(1, false);  // nothing to set, and no crash
        // Making the context current again restores framebuffer creation and leaves the context
        // current for the tests that follow.
        QVERIFY(context_.makeCurrent(&surface_));
        QVERIFY(v.framebuffer() != 0);
    }

    void cleanupTestCase() { context_.doneCurrent(); }
};

QTEST_MAIN(TestCanvasViewGl)
#include "tst_canvas_view_gl.moc"
