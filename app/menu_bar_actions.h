#pragma once

#include <QString>

// What the menu bar's entries call outside the bar: the work area and its
// current work, the layer panel, the dialogs of other parts and the update
// service. The main window provides it; tests use a fake. Every call is made
// on the GUI thread from inside a menu entry.
class MenuBarActions {
public:
    // The slots of the layer panel the layer menu calls.
    enum class LayerCommand {
        New,
        Duplicate,
        Delete,
        Clear,
        MergeDown,
        FreeTransform,
        FlipHorizontal,
        FlipVertical,
        Rename,
    };

    virtual ~MenuBarActions() = default;

    // --- the work area ---
    virtual bool hasCurrentTab() const = 0;
    // Closes the current work, asking to save it first; the user may cancel.
    virtual void closeCurrent() = 0;
    virtual void open() = 0;
    virtual void openFile(const QString& path) = 0;
    // Brings an unsaved draft back by its id (a draft that no longer exists
    // is reported as damaged by the work area).
    virtual void recoverDraft(const QString& draftId) = 0;
    virtual void saveCurrent() = 0;
    virtual void saveCurrentAs() = 0;
    // "png", "jpg", "psd", "mp4" or "gif".
    virtual void exportAs(const QString& format) = 0;
    virtual void importPicture() = 0;

    // --- the current work ---
    virtual bool hasWork() const = 0;
    // Pictures placed into the current work, and how many one work may take.
    virtual int picCount() const = 0;
    virtual int importImageLimit() const = 0;
    // A selection or image transform is still open.
    virtual bool isLayerOptLocked() const = 0;
    // Turns the whole canvas: 0 mirror horizontally, 1 vertically, 2 and 3
    // a quarter turn clockwise and counter-clockwise, 4 a half turn. Called
    // only with a work.
    virtual void flipCanvas(int kind) = 0;

    // --- the layer panel (does nothing without one) ---
    virtual void layerCommand(LayerCommand command) = 0;

    // --- dialogs of other parts ---
    virtual void newDraft() = 0;
    virtual void imageSize() = 0;
    virtual void canvasSize() = 0;
    // The filter dialog for a filter type; it refuses itself without a work or
    // while an animation plays.
    virtual void filter(int type) = 0;
    virtual void feedback() = 0;
    virtual void settings() = 0;
    virtual void systemInfo() = 0;
    virtual void about() = 0;

    // --- self-update ---
    // A check the user asked for.
    virtual void checkUpgrade() = 0;
    virtual quint32 versionCode() const = 0;
    // The newest version the last check reported; 0 before any.
    virtual quint32 updateVersionCode() const = 0;
};
