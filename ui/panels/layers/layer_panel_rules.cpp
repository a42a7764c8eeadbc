/*
 * Holds the layer panel's pure rules: turning a hovered row into an insertion line, turning that
 * line into an engine move, and small helpers for row style, icon path, opacity rounding and
 * team-room floor titles. List rows count from the top, with the background as the last row, while
 * engine indices count from the bottom, which is why moveFor flips every index.
 */
#include "ui/panels/layers/layer_panel_rules.h"

#include <QFileInfo>
#include <cmath>

namespace layer_panel_rules {

DragLine lineFor(int dragged, int target, bool top) {
    DragLine line;
    if (dragged < 0 || target < 0 || target == dragged) {
        return line;
    }
    // Example: row 2 dragged, upper half of row 5 hovered gives a line between rows 4 and 5, while
    // the upper half of row 3 gives none. The upper half of row 0 gives upper -1, a line over the
    // top row.
    if (top) {
        if (target == dragged + 1) {
            return line;
        }
        line.upper = target - 1;
        line.lower = target;
    } else {
        if (target == dragged - 1) {
            return line;
        }
        line.upper = target;
        line.lower = target + 1;
    }
    return line;
}

Move moveFor(int dragged, int rowCount, const DragLine& line) {
    Move move;
    // The background row is not a layer. Example: rowCount 5 gives 4 layers in rows 0..3; row 0
    // dragged to a line between rows 2 and 3 gives from 3, below 0, above 1.
    const int layers = rowCount - 1;
    // line.lower may equal layers, the background row, which yields below -1 for a drop under the
    // bottom layer; upper -1 yields above equal to the layer count.
    if (!line.shown() || dragged < 0 || dragged >= layers || line.upper >= layers ||
        line.lower > layers || line.upper < -1 || line.lower < 0) {
        return move;
    }
    move.valid = true;
    move.from = layers - 1 - dragged;
    move.below = layers - 1 - line.lower;
    move.above = layers - 1 - line.upper;
    return move;
}

int destinationIndex(const Move& move) {
    if (!move.valid) {
        return -1;
    }
    // Moving down, the layer takes the index of the layer above the line; moving up, that of the
    // layer below. Example with 4 layers: from 3 with above 1 ends at 1; from 0 with below 2 and
    // above 3 ends at 2.
    return move.from > move.above ? move.above : move.below;
}

bool isBottomLayerRow(int row, int rowCount) {
    // Example: rowCount 5 makes row 3 the bottom layer, with the background in row 4.
    return row >= 0 && rowCount == row + 2;
}

int lineSide(bool lineAbove, bool lineBelow) {
    // When both flags are set, the top line wins.
    if (lineAbove) {
        return 1;
    }
    return lineBelow ? 0 : -1;
}

bool inLowerHalf(int y, int height) {
    // With height 52, y 0..25 counts as the upper half and 26..51 as the lower half.
    return 2 * y > height - 1;
}

int opacityPercent(float opacity) {
    // Rounds to the nearest percent, so 0.994 gives 99 and 0.996 gives 100.
    return int(std::lround(double(opacity) * 100.0));
}

// side is a lineSide value; the current row gets the highlight background and light text.
QString layerItemStyleSheet(int side, bool current) {
    QString line = QStringLiteral("border:none;");
    if (side == 1) {
        line = QStringLiteral("border:none;border-top:1px solid #297CFF;");
    } else if (side == 0) {
        line = QStringLiteral("border:none;border-bottom:1px solid #297CFF;");
    }
    const QString back = current ? QStringLiteral("#297CFF") : QStringLiteral("#DEDEE0");
    const QString text = current ? QStringLiteral("#EDEDF0") : QStringLiteral("#222222");
    return QStringLiteral(
               "UILayerListItem{ %1 background:transparent;}#visible-btn{ border:none; "
               "border-radius:0px; border-top-left-radius:4px; border-bottom-left-radius:4px; "
               "background:%2;}#split{ background:#F0F0F1;}#thumb{ background:#F9F9FA;}QLabel{ "
               "font-size:12px; font-family:SimSun; font-weight:400; color:%3;}#right-wg{  "
               "border:none;  border-radius:0px;  border-top-right-radius:4px;  "
               "border-bottom-right-radius:4px;  background:%2;}")
        .arg(line, back, text);
}

QString whiteIcon(const QString& path) {
    // The marker goes before the last dot, so "a/b.svg" becomes "a/b#ffffff.svg"; a path without a
    // dot gets it appended.
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return path + QStringLiteral("#ffffff");
    }
    return path.left(dot) + QStringLiteral("#ffffff") + path.mid(dot);
}

int editableKey(int controlledKey, int ownKey) {
    // A controlled key of 0 counts as controlled; only negative keys fall back to the user's own.
    return controlledKey >= 0 ? controlledKey : ownKey;
}

QString floorTitle(int memberId, int signedInUserId, int memberKey, const QString& nick) {
    // The signed-in user's check comes first, so it wins even for a member id of 0 or less.
    if (memberId == signedInUserId) {
        return QStringLiteral("我的图层");
    }
    if (memberId <= 0) {
        return QString::number(memberKey) + QStringLiteral("楼的图层");
    }
    return nick + QStringLiteral("的图层");
}

}  // namespace layer_panel_rules
