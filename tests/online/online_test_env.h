#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>

#include "online/zov_net_base.h"

// Settings, registry and data folders of a test live in a temporary home, so
// the device id and the signed-in user never touch the real ones. Call before
// the settings root is first used.
inline void useTemporaryHome(const QTemporaryDir& home) {
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const QString dir = home.filePath(QString::fromLatin1(name));
        QDir().mkpath(dir);
        qputenv(name, QFile::encodeName(dir));
    }
}

// Collects the answers of callbacks, in order.
struct Answers {
    struct Answer {
        bool ok;
        QJsonObject reply;
    };
    QList<Answer> list;

    ZovNetCallBack callBack(bool handleNetError = false) {
        ZovNetCallBack cb;
        cb.handleNetError = handleNetError;
        cb.callback = [this](bool ok, const QJsonObject& reply) { list.append({ok, reply}); };
        return cb;
    }
    // Runs the event loop until `count` answers came or the time ran out.
    bool waitFor(int count, int ms = 10000) {
        QEventLoop loop;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (list.size() >= count) {
                loop.quit();
            }
        });
        tick.start(5);
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        return list.size() >= count;
    }
};

// Keeps every log line of the program, to show what never reaches it.
class LogCapture {
public:
    LogCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(previous_); }
    QString text() const { return lines().join(QLatin1Char('\n')); }

private:
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    static void handle(QtMsgType, const QMessageLogContext&, const QString& msg) {
        lines().append(msg);
    }
    QtMessageHandler previous_;
};

// Spins the event loop for a while (to show that something does NOT happen).
inline void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
