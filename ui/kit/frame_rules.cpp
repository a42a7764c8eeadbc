/*
 * Computes the arithmetic of the frameless window's edge resizing as pure functions with no state.
 * A caller builds zoneRects for the current size, calls zoneAt on each pointer move and turns the
 * result into a cursor with cursorFor. It then records a Drag at the press and passes each later
 * move, with the current geometry, to resized.
 */
#include "ui/kit/frame_rules.h"

namespace framerules {

std::array<QRect, 8> zoneRects(int width, int height) {
    // The rectangles use inclusive corners, so the far edge is size minus one. Example: width 100
    // gives w1 99, a top zone over x 14..85 and a top-right zone over x 86..93.
    const int w1 = width - 1;
    const int h1 = height - 1;
    return {
        QRect(QPoint(6, 6), QPoint(13, 13)),
        QRect(QPoint(14, 6), QPoint(w1 - 14, 13)),
        // The top-right corner sits two pixels lower than the others.
        QRect(QPoint(w1 - 13, 8), QPoint(w1 - 6, 15)),
        QRect(QPoint(6, 14), QPoint(13, h1 - 14)),
        QRect(QPoint(w1 - 13, 14), QPoint(w1 - 6, h1 - 14)),
        QRect(QPoint(6, h1 - 13), QPoint(13, h1 - 6)),
        QRect(QPoint(14, h1 - 13), QPoint(w1 - 14, h1 - 6)),
        QRect(QPoint(w1 - 13, h1 - 13), QPoint(w1 - 6, h1 - 6)),
    };
}

int zoneAt(const std::array<QRect, 8>& zones, const QPoint& pos) {
    for (int i = 0; i < 8; ++i) {
        // Order settles overlaps: the top-right corner, lowered to y 8..15, shares rows 14 and 15
        // with the right zone and wins them. The zone number is the index plus one.
        if (!zones[i].isNull() && zones[i].contains(pos)) {
            return i + 1;
        }
    }
    return None;
}

Qt::CursorShape cursorFor(int zone) {
    switch (zone) {
        case TopLeft:
        case BottomRight:
            return Qt::SizeFDiagCursor;
        case Top:
        case Bottom:
            return Qt::SizeVerCursor;
        case TopRight:
        case BottomLeft:
            return Qt::SizeBDiagCursor;
        case Left:
        case Right:
            return Qt::SizeHorCursor;
        default:
            return Qt::ArrowCursor;
    }
}

QRect resized(const Drag& drag, const QRect& current, const QPoint& pos, const QSize& minimum) {
    // Each step is measured from the press point. Example for Left: at x 100 and width 400, a
    // press at 3 and a move to -2 give dx -5, so x 95 and width 405. Since the window moved, the
    // same screen point next reads 3, and dx is 0.
    const int dx = pos.x() - drag.press.x();
    const int dy = pos.y() - drag.press.y();
    const QRect& s = drag.start;
    QRect r = current;
    const int minW = minimum.width();
    const int minH = minimum.height();
    switch (drag.zone) {
        case TopLeft: {
            const int newW = r.width() - dx;
            const int newH = r.height() - dy;
            // Each passing test rebuilds r from the r the previous test left. When both pass, the
            // window moves by dx and dy and takes both new sizes.
            if (newW >= minW) {
                r = QRect(r.x() + dx, r.y(), newW, newH);
            }
            if (newH >= minH) {
                r = QRect(r.x(), r.y() + dy, newW, newH);
            }
            break;
        }
        case Top: {
            const int newH = r.height() - dy;
            if (newH >= minH) {
                r = QRect(s.x(), r.y() + dy, s.width(), newH);
            }
            break;
        }
        case TopRight: {
            const int newH = r.height() - dy;
            if (newH >= minH) {
                r = QRect(r.x(), r.y() + dy, s.width() + dx, newH);
            }
            break;
        }
        case Left: {
            const int newW = r.width() - dx;
            if (newW >= minW) {
                r = QRect(r.x() + dx, s.y(), newW, s.height());
            }
            break;
        }
        case Right:
            // Right, Bottom and BottomRight test no minimum; they add the delta to the start size,
            // so dragging 25 pixels right from a 400 start gives 425.
            r = QRect(s.x(), s.y(), s.width() + dx, s.height());
            break;
        case BottomLeft: {
            const int newW = r.width() - dx;
            const int newH = s.height() + dy;
            if (newW >= minW) {
                r = QRect(r.x() + dx, r.y(), newW, newH);
            }
            if (newH >= minH) {
                r = QRect(r.x(), r.y(), newW, newH);
            }
            break;
        }
        case Bottom:
            r = QRect(r.x(), r.y(), s.width(), s.height() + dy);
            break;
        case BottomRight:
            r = QRect(r.x(), r.y(), s.width() + dx, s.height() + dy);
            break;
        default:
            break;
    }
    // Where the table tests no minimum, the window's own minimum bounds it.
    r.setWidth(qMax(r.width(), minW));
    r.setHeight(qMax(r.height(), minH));
    return r;
}

}  // namespace framerules
