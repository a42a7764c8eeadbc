#pragma once

#include <QString>

class QImage;

// The numbers and small decisions of the tool option bars, without widgets.
namespace bar_rules {

// Stabiliser levels offered by the brush bar.
constexpr int kMaxStabiliser = 15;
// A stored level as the chooser shows it (out-of-range values are damage).
int clampStabiliser(int stored);
// "抖动修正：<level>".
QString stabiliserEntryText(int level);

// "截面: 关" for index 0, else "截面: <index + 1>".
QString sectionEntryText(int index);
// Chooser index that shows a work's radial symmetry (0 when not radial).
int sectionIndexFor(int type, int count);

// Work mode of a shape kind (0 rectangle, 1 ellipse, 2 line); -1 for any
// other kind.
int shapeWorkMode(int kind);
// The kind the shape tool uses when entered: a cleared choice (-1) falls back
// to the first shape.
int shapeKindOnEnter(int stored);

// Work mode of a zoom direction (0 in, 1 out).
int zoomWorkMode(int direction);
// The direction after Alt was pressed or released once.
int reversedZoomDirection(int direction);

// An angle typed into the rotate bar: "°" removed, read as a decimal integer
// (0 when not a number), held to -180..180.
int rotationFromText(const QString& text);

// Every UTF-16 unit of the text on a line of its own (empty parts dropped).
QString verticalForm(const QString& text);
// Qt alignment of the text dialog's alignment index 0, 1, 2 (left, centre,
// right; always with top).
int textAlignment(int index);
// The font size the dialog renders with: the typed size held to 12..100.
int clampFontSize(int typed);
// Whether any pixel of the rendered text can be seen (spaces alone give none).
bool hasVisiblePixel(const QImage& image);

}  // namespace bar_rules
