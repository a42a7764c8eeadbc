#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>
#include <functional>

// The run log: Qt's message handler writes one line a message into the file
// of the day ("logs" in the cache folder), but only while the painter's
// run-log option is on. Until the option is known (the settings load after
// the first lines are logged) the lines are held in memory; the first message
// after the decision writes or drops them.
//
// Every thread logs through the handler: one mutex serialises it, and the
// handler itself never logs (a message raised while it runs on the same
// thread is dropped instead of waiting on itself).

enum RunLogState { RunLogUndecided = -1, RunLogOff = 0, RunLogOn = 1 };

// Decided once by main right after the settings are loaded.
void setRunLogSwitch(int state);
int runLogSwitch();

void logMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// The line of one message: "[dbg][<time>]<text>", "[warning][<time>]:<text>",
// "[critical][<time>]:<text>", "[fatal][<time>]:<text>"; info gives an empty
// line. The time is local, "yyyy-MM-dd hh:mm:ss".
QString runLogLine(QtMsgType type, const QDateTime& time, const QString& message);

namespace runlog {

// Where the time comes from (local time unless replaced; tests step over
// midnight with it) and which file holds a day's lines (the settings' log path
// unless replaced). Null restores the default.
void setClock(std::function<QDateTime()> clock);
void setDayFilePath(std::function<QString(const QDate&)> pathFor);

// The debug switch: every line is also written to the standard error at once,
// whatever the run-log option says. Set by main from the environment variable
// ZOV_LOG_STDERR ("1"); tests and the start-up benchmark read it.
void setEcho(bool echo);
bool echo();

// Start-up steps under the debug switch: "startup: <step> <ms> ms", the
// milliseconds since the process started (`startClock`, on main's first line,
// adds the time before main as the system gives it, to 10 ms), so that the
// slow step of a start is read off the standard error rather than guessed.
// Nothing is logged while the switch is off.
void startClock();
qint64 msSinceStart();
void step(const char* name);

}  // namespace runlog
