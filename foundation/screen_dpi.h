#pragma once

// The primary screen's logical dots per inch, recorded once by the start-up
// sequence right before the main window is built; 0 until then. Point sizes
// (drag thresholds, outline widths, name tags) are turned into pixels by it.
void setScreenLogicalDpi(double dpi);
double screenLogicalDpi();

// points * screenLogicalDpi() / 72.
double ptToPx(double points);
