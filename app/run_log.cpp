#include "app/run_log.h"

#include <unistd.h>
#include <QAtomicInt>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <cstdio>
#include <ctime>
#include <memory>

#include "foundation/setting.h"

namespace {

QAtomicInt g_switch(RunLogUndecided);
QAtomicInt g_echo(0);
// Whether held lines exist, so that with the option off a message costs only
// these two tests once they have been dropped.
QAtomicInt g_holding(0);

struct HandlerState {
    QMutex mutex;
    std::unique_ptr<QStringList> pendingLines;
    std::function<QDateTime()> clock;
    std::function<QString(const QDate&)> pathFor;
};

HandlerState& state() {
    static HandlerState s;
    return s;
}

thread_local bool t_inHandler = false;

QString defaultDayFilePath(const QDate& day) {
    return Setting::instance()->runTime.logFilePathOn(day);
}

void writeEcho(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

}  // namespace

void setRunLogSwitch(int value) {
    g_switch.storeRelease(value);
}

int runLogSwitch() {
    return g_switch.loadAcquire();
}

QString runLogLine(QtMsgType type, const QDateTime& time, const QString& message) {
    const QString stamp = time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    // Put together piece by piece: a "%1" inside the text stays as it is.
    switch (type) {
        case QtDebugMsg:
            return QLatin1String("[dbg][") + stamp + QLatin1Char(']') + message;
        case QtWarningMsg:
            return QLatin1String("[warning][") + stamp + QLatin1String("]:") + message;
        case QtCriticalMsg:
            return QLatin1String("[critical][") + stamp + QLatin1String("]:") + message;
        case QtFatalMsg:
            return QLatin1String("[fatal][") + stamp + QLatin1String("]:") + message;
        case QtInfoMsg:
            break;
    }
    return QString();
}

void logMessageHandler(QtMsgType type, const QMessageLogContext& /*context*/,
                       const QString& message) {
    if (t_inHandler) {
        return;
    }
    const bool echo = g_echo.loadAcquire() != 0;
    if (runLogSwitch() == RunLogOff && !echo) {
        if (!g_holding.loadAcquire()) {
            return;
        }
        // Only the first message after the decision finds held lines to drop.
        HandlerState& s = state();
        QMutexLocker lock(&s.mutex);
        s.pendingLines.reset();
        g_holding.storeRelease(0);
        return;
    }
    t_inHandler = true;
    HandlerState& s = state();
    {
        QMutexLocker lock(&s.mutex);
        const QDateTime now = s.clock ? s.clock() : QDateTime::currentDateTime();
        const QString line = runLogLine(type, now, message);
        if (echo) {
            writeEcho(line);
        }
        const int decided = runLogSwitch();
        if (decided == RunLogOff) {
            s.pendingLines.reset();
            g_holding.storeRelease(0);
        } else if (decided == RunLogUndecided) {
            if (!s.pendingLines) {
                s.pendingLines = std::make_unique<QStringList>();
                g_holding.storeRelease(1);
            }
            s.pendingLines->append(line);
        } else {
            // The path is taken anew for every message: lines after midnight
            // go to the next day's file.
            const QString path = s.pathFor ? s.pathFor(now.date()) : defaultDayFilePath(now.date());
            if (!QFileInfo::exists(path)) {
                QDir().mkpath(QFileInfo(path).absolutePath());
            }
            QByteArray bytes;
            if (s.pendingLines) {
                for (const QString& held : *s.pendingLines) {
                    bytes += held.toUtf8() + '\n';
                }
                s.pendingLines.reset();
                g_holding.storeRelease(0);
            }
            bytes += line.toUtf8() + '\n';
            QFile file(path);
            // A file that cannot be opened loses this call's lines; the next
            // message tries again.
            if (file.open(QIODevice::WriteOnly | QIODevice::Append)) {
                file.write(bytes);
                file.flush();
                file.close();
            }
        }
    }
    t_inHandler = false;
}

namespace runlog {

void setClock(std::function<QDateTime()> clock) {
    HandlerState& s = state();
    QMutexLocker lock(&s.mutex);
    s.clock = std::move(clock);
}

void setDayFilePath(std::function<QString(const QDate&)> pathFor) {
    HandlerState& s = state();
    QMutexLocker lock(&s.mutex);
    s.pathFor = std::move(pathFor);
}

void setEcho(bool on) {
    g_echo.storeRelease(on ? 1 : 0);
}

bool echo() {
    return g_echo.loadAcquire() != 0;
}

namespace {

QElapsedTimer& startTimer() {
    static QElapsedTimer timer;
    return timer;
}

// Milliseconds the process ran before main (loading and linking its
// libraries, static constructors), from its start time in /proc (in clock
// ticks of the boot clock, so to 10 ms); 0 where that cannot be read.
qint64 g_beforeMain = 0;

qint64 msBeforeMain() {
#ifdef Q_OS_LINUX
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray text = stat.readAll();
    // The fields after the command's closing bracket; the start time is the
    // 22nd field of the line, the 20th after it.
    const int close = text.lastIndexOf(')');
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    const long ticks = sysconf(_SC_CLK_TCK);
    timespec now{};
    if (fields.size() < 20 || ticks <= 0 || clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return 0;
    }
    const qint64 started = fields.at(19).toLongLong() * 1000 / ticks;
    const qint64 nowMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    return qMax<qint64>(0, nowMs - started);
#else
    return 0;
#endif
}

}  // namespace

void startClock() {
    startTimer().start();
    g_beforeMain = msBeforeMain();
}

qint64 msSinceStart() {
    return startTimer().isValid() ? g_beforeMain + startTimer().elapsed() : 0;
}

void step(const char* name) {
    if (echo()) {
        qDebug().noquote()
            << QStringLiteral("startup: %1 %2 ms").arg(QLatin1String(name)).arg(msSinceStart());
    }
}

}  // namespace runlog
