/*
 * Helpers for saving a downloaded installer: the version name is reduced to a safe set of
 * characters, a free "zov-<name>" path is found in the target folder, download sources are limited
 * to https or loopback http, and progress becomes a percentage that stops at 99.
 */
#include "online/installer_download.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>

namespace installer_download {

namespace {
constexpr int kMaxNameLength = 64;

// n=0 gives "zov-1.2"; n=2 gives "zov-1.2(2)"; Windows adds ".exe".
QString fileName(const QString& name, int n) {
    QString base = QStringLiteral("zov-") + name;
    if (n > 0)
        base += QStringLiteral("(%1)").arg(n);
#ifdef Q_OS_WIN
    base += QStringLiteral(".exe");
#endif
    return base;
}
}  // namespace

// Keeps ASCII letters, digits, '.', '_' and '-', stopping at 64 kept; "1.2 beta/3" becomes
// "1.2beta3", and an empty result gives just "zov-".
QString safeVersionName(const QString& versionName) {
    QString out;
    for (const QChar c : versionName) {
        const ushort u = c.unicode();
        const bool keep = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
                          (u >= 'a' && u <= 'z') || u == '.' || u == '_' || u == '-';
        if (keep)
            out += c;
        if (out.size() == kMaxNameLength)
            break;
    }
    return out;
}

QString freeInstallerPath(const QString& folder, const QString& versionName) {
    const QString name = safeVersionName(versionName);
    const QDir dir(folder);
    // Counts up without a limit until a name neither exists nor is a link.
    for (int n = 0;; ++n) {
        const QString path = dir.absoluteFilePath(fileName(name, n));
        // A dangling link counts as taken too: nothing is written through it.
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return path;
    }
}

bool allowedSource(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // Plain http is accepted only for "localhost" or a loopback address such as 127.0.0.1.
    return QHostAddress(url.host()).isLoopback();
}

int percentOf(qint64 received, qint64 total) {
    if (total <= 0)
        return -1;
    if (received < 0)
        received = 0;
    // 50 of 200 gives 25; a complete download still reports 99, and an unknown total reports -1.
    const qint64 percent = received * 100 / total;
    return int(qMin<qint64>(percent, 99));
}

}  // namespace installer_download
