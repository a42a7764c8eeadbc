#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// Points XDG_DATA_HOME at a new, empty folder inside `home` and returns the
// data folder the settings tree will use there. Each call gives a new one, so
// every test function starts without settings files.
inline QString freshDataHome(const QTemporaryDir& home) {
    static int counter = 0;
    const QString xdg = home.filePath(QString::number(++counter));
    QDir().mkpath(xdg);
    qputenv("XDG_DATA_HOME", QFile::encodeName(xdg));
    return QDir(xdg).filePath(QStringLiteral("Korvanest"));
}
