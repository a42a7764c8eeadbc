#pragma once

// The numbers of a parameter row: rounding of shown values and the slider's
// non-linear scale, which gives the low end of large ranges more travel.
namespace slider_rules {

// Nearest integer, halves upward: 2.5 gives 3, -2.5 gives -2.
int roundHalfUp(double v);
// Truncation toward zero of a bound times its scale (setRange).
int scaledBound(double bound, double scale);

// Slider position to value and back. `maximum` chooses the curve: up to 1000
// the first 15 % of the travel covers 5 % of the values, the next 25 % covers
// 12.5 %, the next 50 % covers 50 % and the last 10 % covers 32.5 %; above
// 1000 the pieces end at 10 %, 40 %, 90 % of the travel and 0.5 %, 5.5 %,
// 30.5 % of the values. A maximum of 0 or less has no curve: the mapping is
// linear. The result is kept inside [minimum, maximum] when that range is
// not empty.
int sliderToValue(int position, int minimum, int maximum);
int valueToSlider(int value, int minimum, int maximum);

}  // namespace slider_rules
