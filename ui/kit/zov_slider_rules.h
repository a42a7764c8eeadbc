#pragma once

// Geometry of the painted slider: the handle's left edge travels over
// track = width - handle size pixels, and positions map to values with
// (maximum - minimum + 1) steps over that track. The minimum is not added
// back, so ranges starting at 0 or 1 cover the whole track.
namespace zov_slider_rules {

int handleFromValue(int width, int handleSize, int value, int minimum, int maximum);

struct Pick {
    bool moved = false;  // false: the slider has no track, nothing changes
    int handle = 0;      // the handle's new left edge
    int value = 0;       // the value under the pointer, clamped to the range
};
// The handle and value for the pointer at x, held grabOffset pixels inside
// the handle. A slider not wider than its handle has no track: no change.
Pick pickAt(int width, int handleSize, int x, int grabOffset, int minimum, int maximum);

// Where a press at x holds the handle: inside it, at that spot; elsewhere the
// handle centres on the pointer.
int grabOffsetFor(int x, int handle, int handleSize);

// The value setRange leaves: the smaller bound when the value falls outside
// (a value above a lowered maximum drops to the minimum), else unchanged.
int valueAfterRange(int value, int minimum, int maximum);

}  // namespace zov_slider_rules
