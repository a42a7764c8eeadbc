#pragma once

// What the end-to-end tests read off the screen: the screen itself, where a
// document shows at 100 %, and where a window is.

#include <QFile>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "support/own_display.h"

// The document's rectangle on the screen at 100 %: a white area whose rows
// and columns run the document's size. The canvas blends its outermost pixel
// row and column with the surround, so the white runs may be up to two pixels
// shorter. Rows are searched from below the title bar, every `rowStep`.
inline QRect documentRectOnScreen(const QImage& shot, QSize doc, int rowStep = 7) {
    if (shot.isNull()) {
        return {};
    }
    const QRgb white = qRgb(255, 255, 255);
    auto fits = [](int run, int size) { return run >= size - 2 && run <= size; };
    for (int y = 80; y < shot.height(); y += rowStep) {
        int x = 0;
        while (x < shot.width()) {
            if (shot.pixel(x, y) != white) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < shot.width() && shot.pixel(x, y) == white)
                ++x;
            if (!fits(x - left, doc.width())) {
                continue;
            }
            // A column near the left edge: the tests' strokes do not reach it.
            const int cx = left + 2;
            int top = y;
            while (top > 0 && shot.pixel(cx, top - 1) == white)
                --top;
            int bottom = y;
            while (bottom + 1 < shot.height() && shot.pixel(cx, bottom + 1) == white)
                ++bottom;
            if (fits(bottom - top + 1, doc.height())) {
                const int dx = (doc.width() - (x - left)) / 2;
                const int dy = (doc.height() - (bottom - top + 1)) / 2;
                return QRect(QPoint(left - dx, top - dy), doc);
            }
        }
    }
    return {};
}

// A window's place and size from `xdotool getwindowgeometry --shell ID`.
inline QRect parseWindowGeometry(const QString& shellOutput) {
    QRect r;
    for (const QString& line : shellOutput.split('\n')) {
        if (line.startsWith(QLatin1String("X=")))
            r.moveLeft(line.mid(2).toInt());
        if (line.startsWith(QLatin1String("Y=")))
            r.moveTop(line.mid(2).toInt());
        if (line.startsWith(QLatin1String("WIDTH=")))
            r.setWidth(line.mid(6).toInt());
        if (line.startsWith(QLatin1String("HEIGHT=")))
            r.setHeight(line.mid(7).toInt());
    }
    return r;
}

// The whole screen of the display `env` names, through ImageMagick's import
// into `path` (a file of the test's own).
inline QImage grabScreen(const QProcessEnvironment& env, const QString& path) {
    QFile::remove(path);
    runTool(env, QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), path});
    return QImage(path).convertToFormat(QImage::Format_RGB32);
}
