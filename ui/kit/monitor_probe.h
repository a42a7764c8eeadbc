#pragma once

// The widths of the primary monitor, measured before any application object
// exists: the logical width in the desktop's coordinates and the pixel width
// of the monitor's current display mode.
//
// On X11 both come from XRandR (the primary output's CRTC, and its mode's
// width, turned for rotated outputs). Where XRandR cannot tell (no display, no
// extension, no CRTC) both are the screen's width, or 0 without a display.
// The environment variable ZOV_MONITOR_WIDTHS="<logical>,<physical>"
// replaces the measurement (tests).
struct MonitorWidths {
    int logical = 0;
    int physical = 0;
};

class MonitorProbe {
public:
    static MonitorWidths measure();
    // The display connection of the measurement stays open until this is
    // called once the application object has its own: an X server left
    // without clients resets itself (bare servers such as Xvfb do), and the
    // application object's connection would wait for that reset.
    static void releaseDisplay();
    // The override's value, or false when it is absent or malformed.
    static bool parseOverride(const char* text, MonitorWidths* widths);
};
