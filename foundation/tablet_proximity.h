#pragma once

// Whether a pen is near the tablet: written by the application object on the
// platform's proximity events, read by the canvas to tell mouse input from pen
// input. GUI thread only; false at start.
bool tabletInProximity();
void setTabletInProximity(bool inProximity);
