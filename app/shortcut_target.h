#pragma once

class QWidget;

// What the key handler of `Shortcuts` acts on: the main window, its work area,
// the tool registry and the current work. The main window provides it; the
// handler handles no key without one.
class ShortcutTarget {
public:
    // The tool numbers of the tool registry that the handler uses.
    enum Tool {
        Selection = 1,
        Brush = 2,
        PaintBucket = 3,
        LeafPen = 4,
        Eyedropper = 5,
        Eraser = 6,
        Shape = 7,
        Text = 8,
        RotateCanvas = 9,
        Magnifier = 10,
        FreeTransform = 13,
        ImportImage = 14,
    };

    // The work modes the view holds use (EngineWork::setWorkMode).
    enum WorkMode {
        LeaveHold = -1,      // leave the hold state, change nothing else
        HandHold = 1,        // move the canvas
        RotateFree = 12,     // rotate the view freely
        RotateStepped = 13,  // rotate in steps of 15 degrees
        ZoomInHold = 14,     // the magnifier's zoom-in state
    };

    virtual ~ShortcutTarget() = default;

    // Key presses are handled only when delivered to this window (no widget
    // inside it took them).
    virtual QWidget* mainWindow() const = 0;
    // Gets the keyboard focus back after a click elsewhere.
    virtual QWidget* workArea() const = 0;

    virtual int currentTool() const = 0;
    // False when the registry refuses the switch.
    virtual bool switchTool(int tool) = 0;
    virtual void switchToPrevious() = 0;
    virtual void confirmCurrent() = 0;
    virtual void cancelCurrent() = 0;
    // Applies the current tool to the work again (ends a hand hold).
    virtual void setCurrentWorkState() = 0;

    // Whether a work is open; the calls below act on it and are made only then.
    virtual bool hasWork() const = 0;
    // `askFirst`: ask before abandoning a running operation.
    virtual void setWorkMode(int mode, bool askFirst) = 0;
    virtual void resetViewRotation() = 0;

    // Toggles the brush panel between its two pages, when there is one.
    virtual void toggleBrushPanelPage() = 0;
};
