/*
 * Stateless rules for the frame strip: selection after a click, the drag gap, the drop target,
 * item halves and preview timing.
 */
#include "ui/panels/animation/frame_strip_rules.h"

#include <algorithm>
#include <cmath>

namespace frame_strip_rules {

Click click(const QSet<int>& selection, int index, bool shift, bool ctrl) {
    Click out;
    if (shift) {
        int lo = index;
        int hi = index;
        for (int i : selection) {
            lo = std::min(lo, i);
            hi = std::max(hi, i);
        }
        for (int i = lo; i <= hi; ++i) {
            out.selection.insert(i);
        }
        // E.g. selection {2, 5}: shift-click 8 selects 2 to 8 with current 8; shift-click 0
        // selects 0 to 5 with current 5.
        out.current = hi;
    } else if (ctrl) {
        out.selection = selection;
        out.selection.insert(index);
        // E.g. selection {1, 4} and ctrl-click 2 give {1, 2, 4} with current 4.
        out.current = *std::max_element(out.selection.begin(), out.selection.end());
    } else {
        out.selection.insert(index);
        out.current = index;
    }
    return out;
}

Gap gapAt(int target, bool atLeft, int dragged) {
    Gap gap;
    if (!atLeft) {
        if (target == dragged - 1 || target == dragged) {
            return gap;
        }
        gap.left = target;
        gap.right = target + 1;
    } else {
        if (target == dragged + 1 || target == dragged) {
            return gap;
        }
        gap.left = target - 1;
        gap.right = target;
    }
    return gap;
}

int dropTarget(const Gap& gap, int dragged, int count) {
    const bool leftValid = gap.left >= 0 && gap.left < count;
    const bool rightValid = gap.right >= 0 && gap.right < count;
    int to = -1;
    if (leftValid) {
        // A gap right of the dragged frame yields its left index, otherwise its right one; e.g.
        // dragged 3: gap (5, 6) gives 5, gap (0, 1) gives 1.
        to = gap.left > dragged ? gap.left : gap.right;
    } else if (rightValid) {
        to = gap.right;
    }
    if (to < 0 || to >= count || to == dragged || dragged < 0 || dragged >= count) {
        return -1;
    }
    return to;
}

bool onLeftHalf(double x, int width) {
    const int rounded = int(std::floor(x + 0.5));
    // E.g. width 100: x 49.6 rounds to 50 and 100 > 99, so right half.
    return !(2 * rounded > width - 1);
}

int playCountFromText(const QString& text) {
    if (text == QStringLiteral("1次")) {
        return 1;
    }
    if (text == QStringLiteral("2次")) {
        return 2;
    }
    // Any other text, including the third box entry, gives 10000.
    return 10000;
}

int frameInterval(int frameRate) {
    // E.g. 24 gives 41 ms; 0 or less counts as 1, giving 1000 ms.
    return 1000 / std::max(frameRate, 1);
}

}  // namespace frame_strip_rules
