#pragma once

#include <QList>
#include <QSet>
#include <QString>

// The frame strip's numbers: which frames a click selects and which becomes
// current, which gap a drag over an item marks, and where a dropped frame
// lands. Indices are frame positions from 0.
namespace frame_strip_rules {

struct Click {
    QSet<int> selection;
    int current = -1;  // the index whose frame becomes current
};

// A plain click selects the one frame; ctrl adds it; shift (ctrl ignored)
// selects the range from the smallest to the largest of the clicked and the
// selected indices. The current frame is the clicked one, or the largest
// selected index for ctrl and shift.
Click click(const QSet<int>& selection, int index, bool shift, bool ctrl);

// The gap between two frames: left may be -1 (before the first frame) and
// right may equal the count (after the last). Both -1: no gap.
struct Gap {
    int left = -1;
    int right = -1;
    bool valid() const { return left != -1 || right != -1; }
};

// The gap the pointer over the left or right half of item `target` marks
// while frame `dragged` is on the move; the two gaps next to the dragged
// frame are never marked (a drop there would change nothing).
Gap gapAt(int target, bool atLeft, int dragged);

// The index that `moveFrame(dragged, to)` receives for a drop into `gap` of
// a strip of `count` frames; -1 when nothing moves.
int dropTarget(const Gap& gap, int dragged, int count);

// Which half of an item a pointer x (item coordinates) lies in: the right
// half when 2 * round(x) > width - 1.
bool onLeftHalf(double x, int width);

// The play-count box's text as the preview's number of repetitions.
int playCountFromText(const QString& text);

// The preview's step in milliseconds for a frame rate (integer division).
int frameInterval(int frameRate);

}  // namespace frame_strip_rules
