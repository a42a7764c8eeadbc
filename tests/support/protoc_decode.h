#pragma once

#include <QProcess>
#include <QString>
#include <string>

// What protoc, the outside tool, makes of `bytes` as a message of `type`,
// read with our schemas (LayerAction.proto and what it imports, found in
// `schemaDir`): its text form, or "<not started>" / "<failed> ..." so a
// comparison shows why.
inline QString protocDecode(const QString& protoc, const QString& schemaDir, const char* type,
                            const std::string& bytes) {
    QProcess process;
    process.start(protoc, {QStringLiteral("--decode=") + QLatin1String(type), QStringLiteral("-I"),
                           schemaDir, QStringLiteral("LayerAction.proto")});
    if (!process.waitForStarted()) {
        return QStringLiteral("<not started>");
    }
    process.write(bytes.data(), qint64(bytes.size()));
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        return QStringLiteral("<failed> ") + QString::fromUtf8(process.readAllStandardError());
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}
