/*
 * Pure checks and clamps for values read from files and peers. Character-level helpers feed the
 * name checks. Path checks split on "/" and test each part as a file name, brush image names are
 * sorted by their prefix, and brushNamesAreSafe applies these checks to the four path-forming
 * names of a Brush. The numeric functions each bound one stored value to the range its consumer
 * expects.
 */
#include "engine/protobuf/record_validators.h"

#include <QStringList>
#include <QtGlobal>
#include <cmath>

#include "engine/protobuf/BrushModel.pb.h"

namespace validators {

namespace {

// Compares UTF-16 code units with ASCII ranges, so non-ASCII letters such as "é" are refused.
bool isIdChar(QChar c) {
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' ||
           u == '_';
}

// Example: with maxLength 9, "0012" passes, while "", "1234567890", "-1" and "1 2" fail.
bool isDigits(const QStringRef& text, int maxLength) {
    if (text.isEmpty() || text.size() > maxLength) {
        return false;
    }
    for (const QChar c : text) {
        if (c.unicode() < '0' || c.unicode() > '9') {
            return false;
        }
    }
    return true;
}

// Safe file names joined by "/", without a leading or trailing "/".
bool isSafeRelativePath(const QString& path) {
    if (path.isEmpty() || path.size() > kMaxEntryPathLength) {
        return false;
    }
    // splitRef keeps empty parts by default, so "a//b", "/a" and "a/" each produce an empty part,
    // which isSafeFileName refuses.
    const QVector<QStringRef> parts = path.splitRef(QLatin1Char('/'));
    for (const QStringRef& part : parts) {
        if (!isSafeFileName(part.toString())) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool isSafeId(const QString& text) {
    if (text.isEmpty() || text.size() > kMaxIdLength) {
        return false;
    }
    for (const QChar c : text) {
        if (!isIdChar(c)) {
            return false;
        }
    }
    return true;
}

bool isSafeFileName(const QString& text) {
    if (text.isEmpty() || text.size() > kMaxFileNameLength) {
        return false;
    }
    // Remains true only while every character seen is a dot. So "..." is refused, while ".a" and
    // "a..b" pass.
    bool onlyDots = true;
    for (const QChar c : text) {
        if (c == QLatin1Char('.')) {
            continue;
        }
        onlyDots = false;
        if (!isIdChar(c)) {
            return false;
        }
    }
    return !onlyDots;
}

bool isSafePackageEntryPath(const QString& path) {
    // The leading "/" is required and is removed before the check. "//a" leaves "/a", whose empty
    // first part fails.
    if (!path.startsWith(QLatin1Char('/'))) {
        return false;
    }
    return isSafeRelativePath(path.mid(1));
}

// Example: "textures/set/a.png" gives PackageResource, "textures" or "texturesX" gives Invalid,
// "ps07" gives BuiltinShape, "ps" or "psx" gives Invalid, and "mine.png" gives UserFile.
BrushImageKind brushImageKind(const QString& name) {
    if (name.isEmpty()) {
        return BrushImageKind::None;
    }
    // The prefixes decide how readers resolve a name, so a name that starts
    // with one of them is valid only in that prefix's form.
    if (name.startsWith(QLatin1String("textures"))) {
        if (name.startsWith(QLatin1String("textures/")) &&
            isSafeRelativePath(name.mid(int(qstrlen("textures/"))))) {
            return BrushImageKind::PackageResource;
        }
        return BrushImageKind::Invalid;
    }
    // Built-in images are numbered files; nine digits are far more than exist.
    if (name.startsWith(QLatin1String("ps"))) {
        return isDigits(name.midRef(2), 9) ? BrushImageKind::BuiltinShape : BrushImageKind::Invalid;
    }
    if (name.startsWith(QLatin1String("pt"))) {
        return isDigits(name.midRef(2), 9) ? BrushImageKind::BuiltinTexture
                                           : BrushImageKind::Invalid;
    }
    return isSafeFileName(name) ? BrushImageKind::UserFile : BrushImageKind::Invalid;
}

bool isSafeBrushImageName(const QString& name) {
    return brushImageKind(name) != BrushImageKind::Invalid;
}

bool brushNamesAreSafe(const Brush& brush) {
    const QString icon = QString::fromStdString(brush.iconpath());
    const QString preview = QString::fromStdString(brush.previewimg());
    return isSafeBrushImageName(QString::fromStdString(brush.texpath())) &&
           isSafeBrushImageName(QString::fromStdString(brush.masktexpath())) &&
           (icon.isEmpty() || isSafeFileName(icon)) &&
           (preview.isEmpty() || isSafeFileName(preview));
}

// Example: 0 or a negative count becomes 1, and 12 becomes 8.
int clampMirrorSectionCount(int sectionCount) {
    return qBound(1, sectionCount, 8);
}

// Example: 0 gives 1 pass, 20 gives 16 and -1 gives 0.
int gaussianBlurPassCount(int blurStep) {
    if (blurStep < 0) {
        return 0;
    }
    return qMin(blurStep, 15) + 1;
}

int clampBloomSpread(int spread) {
    // Only the upper end: the program itself records spreads below the
    // dialog's 5, and those works must replay as they were drawn.
    return qMin(spread, 20);
}

// Example: -3 becomes 0 and 100 becomes 60.
int clampMosaicSize(int size) {
    return qBound(0, size, 60);
}

// Example: index 7 with count 3 gives 2, index -4 gives 0, and count 0 gives -1 whatever the
// index.
int clampListIndex(int index, int count) {
    if (count <= 0) {
        return -1;
    }
    return qBound(0, index, count - 1);
}

int effectiveFrameRate(int frameRate) {
    return frameRate > 0 ? frameRate : kNewFrameListRate;
}

// Example: rate 0 with interval 0.125 gives floor(8.5) = 8; interval 0.01 gives 100, limited to
// 24; interval 5 gives 0, raised to 1. A NaN, infinite or non-positive interval falls through and
// yields 10. A positive stored rate always wins over the interval.
int frameRateOnOpen(int frameRate, float frameIntervalTime) {
    if (frameRate <= 0 && frameIntervalTime > 0 && std::isfinite(frameIntervalTime)) {
        // Bounded while still a double: 1 / a tiny interval does not fit an int.
        const double rate = std::floor(1.0 / double(frameIntervalTime) + 0.5);
        return int(qBound(1.0, rate, 24.0));
    }
    return effectiveFrameRate(frameRate);
}

// Infinities are clamped to the nearer end: +inf becomes 100 and -inf becomes 0.
float clampPressure(float pressure) {
    if (std::isnan(pressure)) {
        return 0.0f;
    }
    return qBound(0.0f, pressure, 100.0f);
}

int effectivePpi(int ppi) {
    return ppi > 0 ? ppi : 300;
}

}  // namespace validators
