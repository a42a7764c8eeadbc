#pragma once

#include <QColor>
#include <QString>
#include <QtGlobal>

// Colour text forms and the colour conversions of the OpenGL code.
// Colours travel as 32-bit ARGB (alpha in the top byte) or as QColor.

// "#rrggbb" in lower-case hexadecimal; alpha is not written.
QString colorToHex(const QColor& color);
// Reads the pairs at positions 1, 3 and 5 as hexadecimal (a pair that does not
// parse gives 0); alpha 255. Six characters or fewer give opaque white.
QColor colorFromHex(const QString& text);

// GL colours: red, green, blue, alpha as floats, premultiplied by alpha.
// The result lies in one of two process-wide buffers (A and B) that the next
// call into the same buffer overwrites; GUI thread only, like all GL work.
float* toGlColorScaled(uint argb, float opacity);   // buffer A
float* toGlColor(uint argb);                        // buffer A, opacity 1
float* toGlColorScaled2(uint argb, float opacity);  // buffer B
float* toGlColor2(uint argb);                       // buffer B, opacity 1

// Red and blue exchanged, green kept, alpha = min(255, (int)(opacity * 255)),
// never below 0.
int argbToAbgrWithAlpha(int argb, float opacity);
// Alpha kept; each colour channel multiplied by alpha / 255, truncated.
int premultiplyArgb(uint argb);
// A new array of 4 bytes red, green, blue, alpha; the caller delete[]s it.
uchar* argbToRgbaBytes(int argb);
