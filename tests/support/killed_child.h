#pragma once

#include <signal.h>
#include <sys/types.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QtTest>

// One round of a crash test: this test program started again as a child with
// `arguments`, given until it prints "ready", left to work for a random while
// in [minMs, maxMs) and then killed with SIGKILL when it still runs. Only a
// running child with a real process id is ever signalled.
struct KilledChild {
    QByteArray output;  // everything the child printed
    bool killed = false;
    QString failure;  // empty when the child started and got ready
};

inline KilledChild runAndKill(const QStringList& arguments, QRandomGenerator& rng, int minMs,
                              int maxMs) {
    KilledChild round;
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(arguments);
    child.start();
    if (!child.waitForStarted(5000)) {
        round.failure = QStringLiteral("the child did not start");
        return round;
    }
    for (int i = 0; i < 600 && !round.output.contains("ready"); ++i) {
        child.waitForReadyRead(50);
        round.output += child.readAllStandardOutput();
    }
    if (!round.output.contains("ready")) {
        round.failure = QStringLiteral("the child did not start working");
    }
    QTest::qSleep(int(rng.bounded(minMs, maxMs)));
    if (child.state() == QProcess::Running && child.processId() > 0) {
        ::kill(pid_t(child.processId()), SIGKILL);
        round.killed = true;
    }
    if (!child.waitForFinished(10000) && round.failure.isEmpty()) {
        round.failure = QStringLiteral("the child did not end");
    }
    round.output += child.readAllStandardOutput();
    return round;
}
