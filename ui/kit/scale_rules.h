#pragma once

#include <QByteArray>

// The interface scale from a monitor's widths, in percent. A monitor whose
// logical width is unknown (0 or less) gives 100.
int scalePercentFor(int logicalWidth, int physicalWidth);

// Snaps a percent from 100 to 200 to the nearest of 100, 120, 140, 180 and
// 200 (there is no 160; of two equally near steps the smaller wins); any
// other percent stays as it is.
int snapScalePercent(int percent);

// The value of QT_SCALE_FACTOR: percent / 100 with exactly two decimals.
QByteArray scaleFactorText(int percent);
