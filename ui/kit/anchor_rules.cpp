/*
 * Maps a cell of the 3 x 3 anchor grid to its picture from its row and column offsets to the
 * anchor; no state.
 */
#include "ui/kit/anchor_rules.h"

#include <cstdlib>

namespace anchor_rules {

QString iconFor(int anchor, int cell) {
    const QString empty = QStringLiteral(":/rc/svgs/kong.svg");
    if (anchor < 0 || anchor > 8 || cell < 0 || cell > 8) {
        return empty;
    }
    // Each offset is -1..1 for a neighbour. Example: anchor 4, cell 2 gives dr = -1 and dc = 1, so
    // the top-right arrow.
    const int dr = cell / 3 - anchor / 3;
    const int dc = cell % 3 - anchor % 3;
    if ((dr == 0 && dc == 0) || std::abs(dr) > 1 || std::abs(dc) > 1) {
        return empty;
    }
    // The arrow paths have no slash after the colon: resources accept both.
    static const char* const kArrows[3][3] = {
        {":rc/svgs/tl.svg", ":rc/svgs/t.svg", ":rc/svgs/tr.svg"},
        {":rc/svgs/l.svg", "", ":rc/svgs/r.svg"},
        {":rc/svgs/bl.svg", ":rc/svgs/b.svg", ":rc/svgs/br.svg"},
    };
    return QString::fromLatin1(kArrows[dr + 1][dc + 1]);
}

}  // namespace anchor_rules
