/*
 * Computes which rows get item widgets and how long the spacers are, using 64-bit arithmetic where
 * sums could overflow int.
 */
#include "ui/kit/list_view_rules.h"

#include <QtGlobal>
#include <algorithm>

namespace list_view_rules {

Window window(int value, int margin, int size, int extent, int count) {
    Window w;
    // A size of 0 divides as 1. For example, value 250, margin 10 and size 40 give first = 6 and a
    // lead spacer of 240.
    w.first = std::max(0, value - margin) / std::max(1, size);
    w.leadSpacer = size * w.first;
    w.next = w.first;
    const qint64 far = qint64(value) + extent + size;
    if (w.first < count && far >= margin) {
        qint64 edge = qint64(margin) + qint64(size) * (w.first + 1);
        int row = w.first;
        // Continuing with extent 100 and count 100: far is 390, the row ends 290, 330, 370 and 410
        // are checked, and next becomes 10, so rows 6 to 9 get items.
        for (;;) {
            ++row;  // row `row - 1` gets an item
            if (row == count || edge > far) {
                break;
            }
            edge += size;
        }
        w.next = row;
    }
    w.trailSpacer = size * count - size * w.next;
    return w;
}

bool wantsMore(int value, int topMargin, int bottomMargin, int size, int extent, int count) {
    const qint64 content = qint64(size) * count;
    return extent < content + topMargin + bottomMargin &&
           content + topMargin - value - extent < size;
}

}  // namespace list_view_rules
