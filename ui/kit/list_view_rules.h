#pragma once

// Arithmetic of the recycling lists: which rows get widgets for a scroll
// position, and how tall (wide) the spacers that stand in for the others are.
namespace list_view_rules {

struct Window {
    int first = 0;        // first row with an item
    int next = 0;         // the row after the last one with an item (first when none)
    int leadSpacer = 0;   // top (left) spacer length
    int trailSpacer = 0;  // bottom (right) spacer length
};

// value: scroll value; margin: the item layout's leading margin; size: row
// length (0 when the creator gives none); extent: the list's own length.
Window window(int value, int margin, int size, int extent, int count);

// Whether the vertical list asks for more rows: the content is longer than the
// list and less than one row is left beyond the window.
bool wantsMore(int value, int topMargin, int bottomMargin, int size, int extent, int count);

}  // namespace list_view_rules
