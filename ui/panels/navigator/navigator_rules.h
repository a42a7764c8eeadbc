#pragma once

// The navigator's zoom slider: 3200 positions over 1 % to 3200 %, fine at the
// small end and coarse at the large end, and the one-percent zoom steps.
namespace navigator_rules {

constexpr int kMinZoom = 1;
constexpr int kMaxZoom = 3200;

// Percent shown for a slider position (1 ... 3200):
//   s <= 32: 1 % to 2 %; s <= 1600: sixteenths; s <= 2600: one percent a
//   step from 101 %; above: 3.5 % a step from 1104 %.
int zoomFromSlider(int position);
// Slider position of a percentage; the slider clamps 0 to its range.
int sliderFromZoom(int percent);

// The zoom (percent, computed in floating point) that a one-percent step
// from the box value asks for, held to 1 ... 3200.
double zoomStep(int boxValue, bool zoomIn);

}  // namespace navigator_rules
