#pragma once

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

// Runs an outside checker (ImageMagick, gifsicle, ffprobe) and answers its
// standard output; empty when the program is missing or fails.
inline QString runTool(const QString& program, const QStringList& arguments,
                       int* exitCode = nullptr) {
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        if (exitCode) {
            *exitCode = -1;
        }
        return QString();
    }
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(120000);
    if (exitCode) {
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline bool haveTool(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}
