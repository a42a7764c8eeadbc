#pragma once

#include <optional>

// The brush panel's number rules: the steps of the brush size shortcut and
// the rescale of the small (no-pressure) width when the width changes.
namespace pen_panel_rules {

// How far one press of the size shortcut moves a width of `w`:
// 1 below 10, 5 below 50, 10 below 100, 25 below 200, 50 below 300, else 100.
float sizeStep(float w);

// The width after one press of the size shortcut: one step up (step > 0) or
// down (otherwise) from `w`, kept within the integer parts of the brush's
// bounds; the lower bound wins when they cross. A width that is not a
// finite number goes to the lower bound.
double stepBrushSize(float w, int step, double minWidth, double maxWidth);

// Whether the shortcut moved the width enough to redraw the brush outline
// (single-precision fuzzy comparison).
bool sizeMoved(float before, float after);

// Fuzzy equality of doubles and of half-precision floats, as the panel uses
// them to tell a real change from rounding.
bool fuzzyEqual(double a, double b);
bool halfFuzzyEqual(float a, float b);

// The new small width when the width of an absolute-pressure brush changes
// from `oldWidth` to `newWidth` (both raised to at least 1 by the caller's
// rules below): the small width keeps its place relative to the range.
// Nothing (no rescale) when the brush's max width is 25, when a value is not
// finite or when the range below the old width is empty; the result always
// lies within [minWidth, maxWidth], so a brush from a foreign file never
// gets a small width outside its range or NaN.
std::optional<double> rescaleSmallWidth(double newWidth, double oldWidth, double minWidth,
                                        double smallWidth, double maxWidth);

}  // namespace pen_panel_rules
