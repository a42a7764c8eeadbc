#pragma once

#include <QObject>
#include <QPoint>
#include <QSet>
#include <QString>

#include "app/shortcut_keys.h"
#include "app/shortcut_table.h"

class QKeyEvent;
class ShortcutTarget;

// The process-wide shortcut table (id -> key combination), kept in the file
// "shortcuts" of the cache folder, and the application-wide key handler for the
// keys that act on the canvas and the tools: tool keys, hold-to-use tools,
// brush-size and zoom repeat, and Shift, Return, Enter and Escape.
//
// Menus and buttons bind keyText() of their id as a key sequence and rebind on
// shortcutsChanged(); the handler reads the table at every key press.
class Shortcuts : public QObject, public ShortcutIds {
    Q_OBJECT
public:
    // Fills the table with the defaults.
    explicit Shortcuts(QObject* parent = nullptr);
    // A copy of `other`'s table with a fresh handler state and no parent; the
    // shortcuts dialog edits such a copy. A copy is never installed.
    Shortcuts(const Shortcuts& other);
    Shortcuts& operator=(const Shortcuts&) = delete;
    ~Shortcuts() override;

    static Shortcuts* instance();

    // Writes the default records over their ids; other ids stay. Emits nothing.
    void setDefaults();
    // "恢复默认值": the defaults, then shortcutsChanged for every id of the
    // table in ascending order, so that menus and buttons follow the keys the
    // handler now uses.
    void restoreDefaults();

    // The record of `id`; an id not in the table is added with no keys.
    ShortcutKeys& keysOf(ShortcutsId id);
    const ShortcutMap& keyMap() const { return map_; }
    // Stores the record and emits shortcutsChanged(id).
    bool setKeys(ShortcutsId id, int k1, int k2, int k3, int k4);
    // Takes over `other`'s whole table, then emits shortcutsChanged for every
    // id of it in ascending order.
    void assign(const Shortcuts& other);

    static QString keyText(const ShortcutKeys& keys) { return shortcut_table::keyText(keys); }

    // Reads the file over the table (see shortcut_table::read); a missing,
    // unreadable, oversized or malformed file changes nothing. Emits nothing.
    bool load(const QString& path);
    // Writes the whole table, replacing the file only once it is complete.
    // False when it could not be written; the table stays as it is.
    bool save(const QString& path) const;

    // The key handler acts through `target` (not owned); null disables it.
    void setTarget(ShortcutTarget* target) { target_ = target; }
    ShortcutTarget* target() const { return target_; }
    // Installs the key handler on the application object.
    void install();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // How long after a left-button release the work area takes the focus back.
    static constexpr int kFocusReturnMs = 200;
    // Interval of the brush-size and zoom repeat.
    static constexpr int kRepeatMs = 50;

Q_SIGNALS:
    void shortcutsChanged(ShortcutIds::ShortcutsId id);

protected:
    void timerEvent(QTimerEvent* event) override;
    // The repeat timers; a test drives them tick by tick instead of waiting.
    virtual int startRepeatTimer(int intervalMs);
    virtual void stopRepeatTimer(int timerId);

private:
    bool handleKeyPress(QKeyEvent* event);
    void handleKeyRelease(int key);
    bool dispatchTableKey(const ShortcutKeys& pressed, int tool, bool work);
    void handleFixedKeys(const ShortcutKeys& pressed, int tool, bool work);
    void startViewToolHold(int tool, bool work, int viewTool, int workMode);
    bool matchesSingle(ShortcutsId id, int key) const;
    void startSizeTimer();
    void stopSizeTimer();
    void stopZoomTimer();
    void endRepeats();
    void returnFocusLater();
    void cancelAfterRelease();

    ShortcutMap map_;
    ShortcutTarget* target_ = nullptr;

    // Key-handler state.
    bool leftButtonDown_ = false;
    // Escape came while the left button was held in an operation tool: the
    // operation is cancelled once the button is released.
    bool escapeAfterRelease_ = false;
    int clickCount_ = 0;
    int keyPressCount_ = 0;
    bool holdActive_ = false;
    QSet<int> heldKeys_;
    int holdClickCount_ = 0;
    QPoint holdCursorPos_;
    int escClickCount_ = 0;
    // -1: the first key press of a session is never "right after" an Escape.
    int escKeyPressCount_ = -1;
    bool growHeld_ = false;
    bool shrinkHeld_ = false;
    bool preferGrow_ = true;
    int sizeTimerId_ = 0;
    int zoomTimerId_ = 0;
    bool zoomIn_ = false;
    bool modalBlocked_ = false;

    // Keys whose release was handled since their last press: one release
    // reaches the filter once per widget it propagates through, and must act
    // once.
    QSet<int> releasedKeys_;
};
