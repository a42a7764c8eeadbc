/*
 * Measures the main screen's width in logical and physical pixels, either from the
 * ZOV_MONITOR_WIDTHS environment variable or from the X server. The X connection is opened on
 * first need and kept in a file-level pointer for later calls until releaseDisplay closes it. With
 * RandR 1.3 or later, the primary output, or else the first one, is looked up: its CRTC width
 * gives the logical value, and its mode's width, or its height when turned a quarter, gives the
 * physical value. Without a display, both stay as a default MonitorWidths.
 */
#include "ui/kit/monitor_probe.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

namespace {

Display* g_display = nullptr;

MonitorWidths measureX11() {
    MonitorWidths widths;
    // Without DISPLAY there is no X server to ask, so no connection is tried.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return widths;
    }
    Display* display = g_display ? g_display : XOpenDisplay(nullptr);
    if (!display) {
        return widths;
    }
    g_display = display;
    const int screen = DefaultScreen(display);
    // The X screen's width serves as both values whenever RandR gives nothing better.
    widths.logical = DisplayWidth(display, screen);
    widths.physical = widths.logical;

    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    const Window root = RootWindow(display, screen);
    if (XRRQueryExtension(display, &eventBase, &errorBase) &&
        XRRQueryVersion(display, &major, &minor) && (major > 1 || minor >= 3)) {
        XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
        if (resources) {
            RROutput output = XRRGetOutputPrimary(display, root);
            // When no primary output is set, the first listed output is used.
            if (output == None && resources->noutput > 0) {
                output = resources->outputs[0];
            }
            XRROutputInfo* outputInfo =
                output != None ? XRRGetOutputInfo(display, resources, output) : nullptr;
            if (outputInfo && outputInfo->crtc != None) {
                XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, outputInfo->crtc);
                if (crtc) {
                    for (int i = 0; i < resources->nmode; ++i) {
                        const XRRModeInfo& mode = resources->modes[i];
                        if (mode.id != crtc->mode) {
                            continue;
                        }
                        // For example, with a 1920x1080 mode rotated 90 degrees, the physical
                        // width becomes the mode height, 1080.
                        const bool turned = crtc->rotation & (RR_Rotate_90 | RR_Rotate_270);
                        widths.logical = static_cast<int>(crtc->width);
                        widths.physical = static_cast<int>(turned ? mode.height : mode.width);
                        break;
                    }
                    XRRFreeCrtcInfo(crtc);
                }
            }
            if (outputInfo) {
                XRRFreeOutputInfo(outputInfo);
            }
            XRRFreeScreenResources(resources);
        }
    }
    return widths;
}

}  // namespace

// "2560, 1280" gives logical 2560 and physical 1280. A single number, three parts, a non-number or
// a negative value returns false and leaves widths untouched.
bool MonitorProbe::parseOverride(const char* text, MonitorWidths* widths) {
    if (!text) {
        return false;
    }
    const QList<QByteArray> parts = QByteArray(text).split(',');
    if (parts.size() != 2) {
        return false;
    }
    bool okLogical = false;
    bool okPhysical = false;
    const int logical = parts.at(0).trimmed().toInt(&okLogical);
    const int physical = parts.at(1).trimmed().toInt(&okPhysical);
    if (!okLogical || !okPhysical || logical < 0 || physical < 0) {
        return false;
    }
    widths->logical = logical;
    widths->physical = physical;
    return true;
}

void MonitorProbe::releaseDisplay() {
    if (g_display) {
        XCloseDisplay(g_display);
        g_display = nullptr;
    }
}

MonitorWidths MonitorProbe::measure() {
    MonitorWidths widths;
    const QByteArray override = qgetenv("ZOV_MONITOR_WIDTHS");
    // An override that fails to parse is ignored, and the X server is asked instead.
    if (!override.isEmpty() && parseOverride(override.constData(), &widths)) {
        return widths;
    }
    return measureX11();
}
