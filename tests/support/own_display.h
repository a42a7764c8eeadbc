#pragma once

// A display of an end-to-end test's own (Xvfb with openbox), on which real
// programs are started and driven with xdotool: other tests share the suite's
// display, and these move the pointer and read the whole screen.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <functional>

// Polls done() every stepMs until it holds or timeoutMs has passed, with the
// event loop running in between.
inline bool waitFor(const std::function<bool()>& done, int timeoutMs, int stepMs = 250) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (done()) {
            return true;
        }
        QTest::qWait(stepMs);
    }
    return done();
}

// Runs a tool in env and gives its trimmed standard output (killed after
// timeoutMs).
inline QString runTool(const QProcessEnvironment& env, const QString& program,
                       const QStringList& args, int timeoutMs = 30000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The environment of `zov` in throw-away user folders under home ("data",
// "config", "cache" and an owner-only "run"), on the given display, with the
// run log on the standard error and no OpenGL probe.
inline QProcessEnvironment userFoldersEnvironment(const QString& home, const QString& display) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    for (const char* dir : {"data", "config", "cache", "run"}) {
        QDir(home).mkpath(QString::fromLatin1(dir));
    }
    QFile::setPermissions(home + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("XDG_RUNTIME_DIR", home + "/run");
    env.insert("LANG", "C.UTF-8");
    env.insert("ZOV_LOG_STDERR", "1");
    env.insert("ZOV_SKIP_GL_PROBE", "1");
    env.remove("QT_QPA_PLATFORM");
    env.remove("QT_QPA_PLATFORMTHEME");
    return env;
}

class OwnDisplay {
public:
    ~OwnDisplay() { stop(); }

    // Starts Xvfb (1920x1080, 24 bits, 96 dpi); its name (":N"), or empty
    // when it did not come up.
    QString startServer() {
        xvfb_.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-dpi", "96",
                             "-nolisten", "tcp", "-noreset"});
        if (!xvfb_.waitForStarted(10000)) {
            return QString();
        }
        QString number;
        const bool told = waitFor(
            [&] {
                number += QString::fromLatin1(xvfb_.readAllStandardOutput());
                return number.contains('\n');
            },
            30000, 50);
        return told ? ":" + number.trimmed() : QString();
    }

    // Starts openbox in env (whose DISPLAY is this display) and waits until
    // it manages the screen.
    bool startWindowManager(const QProcessEnvironment& env) {
        wm_.setProcessEnvironment(env);
        wm_.start("openbox", QStringList());
        if (!wm_.waitForStarted(10000)) {
            return false;
        }
        return waitFor(
            [&] {
                return runTool(env, "xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"})
                    .contains("window id");
            },
            30000);
    }

    // The window manager, then the server.
    void stop() {
        for (QProcess* p : {&wm_, &xvfb_}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(10000)) {
                    p->kill();
                    p->waitForFinished();
                }
            }
        }
    }

private:
    QProcess xvfb_;
    QProcess wm_;
};
