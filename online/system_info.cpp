/*
 * Builds the machine description text: processor and memory from key-value lines of /proc files,
 * screen sizes grouped by size, mounted device volumes, and the OpenGL renderer name. The /proc
 * readers take their paths as arguments and screensInfoText takes a list of sizes, so each can be
 * fed fixed data; screenSizes and disksInfoText ask Qt directly. The renderer name is kept in a
 * static once a non-empty answer is found.
 */
#include "online/system_info.h"

#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRegularExpression>
#include <QScreen>
#include <QStorageInfo>
#include <QTextStream>

namespace system_info {
namespace {

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// The value of "key:" lines of a /proc file, first match.
QString procValue(const QString& path, const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed() == key)
            return line.mid(colon + 1).trimmed();
    }
    return QString();
}

// Takes the number before the first space, in KiB: "16323472 kB" gives 16323472 × 1024 / 1024³ ≈
// 15.57. An empty or non-numeric value gives 0.
double kbToGiB(const QString& value) {
    // "16323472 kB"
    return value.section(QLatin1Char(' '), 0, 0).toDouble() * 1024.0 / kGiB;
}

}  // namespace

QString processorName(const QString& cpuinfoPath) {
    return procValue(cpuinfoPath, QStringLiteral("model name"));
}

QString memoryInfoText(const QString& meminfoPath) {
    const double available = kbToGiB(procValue(meminfoPath, QStringLiteral("MemAvailable")));
    const double total = kbToGiB(procValue(meminfoPath, QStringLiteral("MemTotal")));
    return QStringLiteral("可用 %1 GB / 共 %2 GB")
        .arg(QString::asprintf("%.2f", available), QString::asprintf("%.2f", total));
}

QString screensInfoText(const QList<QSize>& screens) {
    // A list rather than a hash keeps first-occurrence order: 1920x1080, 2560x1440, 1920x1080
    // gives two entries counted 2 and 1.
    QList<QPair<QSize, int>> counted;
    for (const QSize& s : screens) {
        bool found = false;
        for (auto& c : counted) {
            if (c.first == s) {
                ++c.second;
                found = true;
                break;
            }
        }
        if (!found)
            counted.append({s, 1});
    }
    QStringList items;
    for (const auto& c : counted) {
        items << QStringLiteral("(%1像素 x %2像素) x %3个")
                     .arg(c.first.width())
                     .arg(c.first.height())
                     .arg(c.second);
    }
    return items.join(QStringLiteral("、 "));
}

QList<QSize> screenSizes() {
    QList<QSize> sizes;
    for (QScreen* screen : QGuiApplication::screens())
        sizes << screen->size() * screen->devicePixelRatio();
    return sizes;
}

QString screenScaleInfoText(int logicalWidth, int physicalWidth, int scalePercent) {
    return QStringLiteral("逻辑宽度%1，物理宽度%2，缩放系数%3")
        .arg(logicalWidth)
        .arg(physicalWidth)
        .arg(scalePercent);
}

QString disksInfoText() {
    QString text;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        // Skips unreadable, not ready or zero-size volumes and anything whose device is not under
        // /dev/, which leaves out pseudo file systems.
        if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0 ||
            !volume.device().startsWith("/dev/"))
            continue;
        text += QStringLiteral("%1 %2/%3       ")
                    .arg(volume.rootPath(),
                         QString::number(volume.bytesAvailable() / kGiB, 'f', 1) + QLatin1Char('G'),
                         QString::number(volume.bytesTotal() / kGiB, 'f', 1) + QLatin1Char('G'));
    }
    return text;
}

QString openGLRendererName() {
    // Only a non-empty answer is kept, so an empty result is looked up again on the next call.
    static QString known;
    if (!known.isEmpty())
        return known;
    auto read = [](QOpenGLContext* context) {
        const auto* text =
            reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
        return text ? QString::fromUtf8(text).trimmed() : QString();
    };
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) {
        known = read(current);
        return known;
    }
    // Nothing current: a context of the default format answers for the
    // driver the canvas gets. It is released again before returning so that
    // no caller finds a stray context current.
    QOpenGLContext context;
    // Each early return leaves known empty; the local context and surface are destroyed on the way
    // out.
    if (!context.create())
        return QString();
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return QString();
    known = read(&context);
    context.doneCurrent();
    return known;
}

// Empty on Windows, where kPlatformChoicesApply is true; elsewhere the note marking those choices
// as ineffective under Linux.
QString platformChoiceNote() {
    return kPlatformChoicesApply ? QString() : QStringLiteral("（Linux 下无效）");
}

}  // namespace system_info
