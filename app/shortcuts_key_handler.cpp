// The key handler of Shortcuts: an application event filter that acts on the
// key presses reaching the main window and on every key release, with the
// repeat timers of the brush-size and zoom keys.
#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "app/shortcut_target.h"
#include "app/shortcuts.h"
#include "foundation/setting.h"

namespace {

constexpr int kSizeStep = 5;
// Squared distance the pointer may move while a view key is down and still
// count as a tap (100 pixels).
constexpr qint64 kTapMoveLimit2 = 10000;

// In these tools the user may be in the middle of an operation: the view keys
// act on the canvas without leaving the tool.
bool isOperationTool(int tool) {
    return tool == ShortcutTarget::Selection || tool == ShortcutTarget::Text ||
           tool == ShortcutTarget::FreeTransform || tool == ShortcutTarget::ImportImage;
}

// Widgets that keep the keyboard focus after a click: the user is typing.
bool keepsFocus(const QWidget* widget) {
    return widget && (widget->inherits("QLineEdit") || widget->inherits("QTextEdit") ||
                      widget->inherits("QSpinBox"));
}

setting::RunTime& runTime() {
    return Setting::instance()->runTime;
}

}  // namespace

bool Shortcuts::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (!modalBlocked_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                leftButtonDown_ = true;
                ++clickCount_;
            }
            break;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                leftButtonDown_ = false;
                if (escapeAfterRelease_) {
                    escapeAfterRelease_ = false;
                    cancelAfterRelease();
                }
                if (!modalBlocked_ && !keepsFocus(QApplication::focusWidget())) {
                    returnFocusLater();
                }
            }
            break;
        case QEvent::ShortcutOverride:
            releasedKeys_.remove(static_cast<QKeyEvent*>(event)->key());
            break;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            releasedKeys_.remove(key->key());
            if (target_ && watched && watched == target_->mainWindow()) {
                return handleKeyPress(key);
            }
            break;
        }
        case QEvent::KeyRelease: {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            const int key = keyEvent->key();
            if (keyEvent->isAutoRepeat() || releasedKeys_.contains(key)) {
                break;
            }
            releasedKeys_.insert(key);
            if (holdActive_) {
                heldKeys_.remove(key);
                handleKeyRelease(key);
                if (heldKeys_.isEmpty()) {
                    holdActive_ = false;
                }
            } else {
                heldKeys_.clear();
            }
            break;
        }
        case QEvent::WindowDeactivate: {
            const QList<int> held = heldKeys_.values();
            for (const int key : held) {
                handleKeyRelease(key);
            }
            heldKeys_.clear();
            holdActive_ = false;
            endRepeats();
            break;
        }
        case QEvent::WindowBlocked:
            if (!modalBlocked_) {
                modalBlocked_ = true;
                holdActive_ = false;
                endRepeats();
            }
            break;
        case QEvent::WindowUnblocked:
            if (modalBlocked_) {
                modalBlocked_ = false;
                holdActive_ = false;
                endRepeats();
            }
            break;
        case QEvent::Shortcut:
            releasedKeys_.clear();
            // No menu or button shortcut while a stroke is drawn or a modal
            // window is open.
            return leftButtonDown_ || modalBlocked_;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

bool Shortcuts::handleKeyPress(QKeyEvent* event) {
    // Escape in the middle of a drag (a transform's handle held): dropped,
    // it would leave the operation running with the pixels moved, to be
    // confirmed unseen with the next one. It cancels when the drag is over.
    if (leftButtonDown_ && !modalBlocked_ && !event->isAutoRepeat() && !holdActive_ &&
        ShortcutKeys::fromKeyEvent(event, false, false, false) == ShortcutKeys(Qt::Key_Escape) &&
        isOperationTool(target_->currentTool())) {
        escapeAfterRelease_ = true;
        return true;
    }
    // While one hold is active, further presses pass to the window unhandled.
    if (modalBlocked_ || leftButtonDown_ || event->isAutoRepeat() || holdActive_) {
        return false;
    }
    ++keyPressCount_;
    const ShortcutKeys pressed = ShortcutKeys::fromKeyEvent(event, false, false, false);
    const bool work = target_->hasWork();
    if (target_->currentTool() == ShortcutTarget::Magnifier &&
        pressed == ShortcutKeys(Qt::Key_Alt)) {
        // Alt turns the magnifier's direction round while it is held.
        emit runTime().reverseMagnifier();
        holdActive_ = true;
    } else {
        dispatchTableKey(pressed, target_->currentTool(), work);
    }
    handleFixedKeys(pressed, target_->currentTool(), work);
    if (holdActive_) {
        heldKeys_.insert(event->key());
    }
    return true;
}

bool Shortcuts::dispatchTableKey(const ShortcutKeys& pressed, int tool, bool work) {
    // An empty record is a shortcut without a key: it matches nothing.
    if (pressed.isEmpty()) {
        return false;
    }
    static const ShortcutsId kOrder[] = {
        BrushPanelPage,   BrushShrink,   BrushGrow,       MoveCanvas,     ToolBrush, ToolEraser,
        ToolLeafPen,      ToolSelection, ToolPaintBucket, ToolEyedropper, ToolShape, ToolText,
        ToolRotateCanvas, ToolMagnifier, ZoomIn,          ZoomOut,
    };
    for (const ShortcutsId id : kOrder) {
        if (map_.value(id) != pressed) {
            continue;
        }
        switch (id) {
            case BrushPanelPage:
                target_->toggleBrushPanelPage();
                break;
            case BrushShrink:
                shrinkHeld_ = true;
                preferGrow_ = growHeld_;
                startSizeTimer();
                holdActive_ = true;
                break;
            case BrushGrow:
                growHeld_ = true;
                preferGrow_ = !shrinkHeld_;
                startSizeTimer();
                holdActive_ = true;
                break;
            case MoveCanvas:
                if (work) {
                    // In an operation tool the hand must not abandon the operation.
                    target_->setWorkMode(ShortcutTarget::HandHold, !isOperationTool(tool));
                    holdActive_ = true;
                }
                break;
            case ToolBrush:
                target_->switchTool(ShortcutTarget::Brush);
                break;
            case ToolEraser:
                target_->switchTool(ShortcutTarget::Eraser);
                break;
            case ToolLeafPen:
                target_->switchTool(ShortcutTarget::LeafPen);
                break;
            case ToolSelection:
                target_->switchTool(ShortcutTarget::Selection);
                break;
            case ToolPaintBucket:
                target_->switchTool(ShortcutTarget::PaintBucket);
                break;
            case ToolShape:
                target_->switchTool(ShortcutTarget::Shape);
                break;
            case ToolText:
                target_->switchTool(ShortcutTarget::Text);
                break;
            case ToolEyedropper:
                if ((tool == ShortcutTarget::Brush || tool == ShortcutTarget::LeafPen ||
                     tool == ShortcutTarget::PaintBucket || tool == ShortcutTarget::Eraser) &&
                    target_->switchTool(ShortcutTarget::Eyedropper)) {
                    holdActive_ = true;
                }
                break;
            case ToolRotateCanvas:
                startViewToolHold(tool, work, ShortcutTarget::RotateCanvas,
                                  ShortcutTarget::RotateFree);
                break;
            case ToolMagnifier:
                startViewToolHold(tool, work, ShortcutTarget::Magnifier,
                                  ShortcutTarget::ZoomInHold);
                break;
            case ZoomIn:
            case ZoomOut:
                zoomIn_ = id == ZoomIn;
                if (zoomTimerId_ == 0) {
                    zoomTimerId_ = startRepeatTimer(kRepeatMs);
                }
                holdActive_ = true;
                break;
            default:
                break;
        }
        return true;
    }
    return false;
}

// The rotate and magnifier keys: in an operation tool they hold the view state
// without leaving the tool; elsewhere they take the tool, and the release
// decides between a tap (keep it) and a hold (give it back).
void Shortcuts::startViewToolHold(int tool, bool work, int viewTool, int workMode) {
    if (isOperationTool(tool)) {
        if (work) {
            target_->setWorkMode(workMode, false);
            holdActive_ = true;
        }
    } else if (tool != viewTool && target_->switchTool(viewTool)) {
        holdClickCount_ = clickCount_;
        holdCursorPos_ = QCursor::pos();
        holdActive_ = true;
    }
}

void Shortcuts::handleFixedKeys(const ShortcutKeys& pressed, int tool, bool work) {
    if (pressed == ShortcutKeys(Qt::Key_Shift)) {
        if (tool == ShortcutTarget::RotateCanvas && work) {
            target_->setWorkMode(ShortcutTarget::RotateStepped, true);
            holdActive_ = true;
        }
    } else if (pressed == ShortcutKeys(Qt::Key_Return) || pressed == ShortcutKeys(Qt::Key_Enter)) {
        target_->confirmCurrent();
    } else if (pressed == ShortcutKeys(Qt::Key_Escape)) {
        if (isOperationTool(tool)) {
            // A second Escape right after the first, with no click between,
            // resets the view rotation; otherwise Escape cancels the operation.
            if (escClickCount_ == clickCount_ && escKeyPressCount_ + 1 == keyPressCount_) {
                if (work) {
                    target_->resetViewRotation();
                }
            } else {
                target_->cancelCurrent();
            }
            escClickCount_ = clickCount_;
            escKeyPressCount_ = keyPressCount_;
        } else if (work) {
            target_->resetViewRotation();
        }
    } else if (pressed == ShortcutKeys(Qt::Key_Shift, map_.value(ToolRotateCanvas).k1)) {
        // Shift with the rotate key: rotate in 15-degree steps.
        if (isOperationTool(tool)) {
            if (work) {
                target_->setWorkMode(ShortcutTarget::RotateStepped, false);
                holdActive_ = true;
            }
        } else if (tool != ShortcutTarget::RotateCanvas &&
                   target_->switchTool(ShortcutTarget::RotateCanvas)) {
            if (work) {
                target_->setWorkMode(ShortcutTarget::RotateStepped, true);
            }
            holdClickCount_ = clickCount_;
            holdCursorPos_ = QCursor::pos();
            holdActive_ = true;
        }
    }
}

bool Shortcuts::matchesSingle(ShortcutsId id, int key) const {
    return key != 0 && map_.value(id) == ShortcutKeys(key);
}

void Shortcuts::handleKeyRelease(int key) {
    if (!target_) {
        return;
    }
    const int tool = target_->currentTool();
    const bool work = target_->hasWork();
    if (key == Qt::Key_Alt && tool == ShortcutTarget::Magnifier) {
        emit runTime().reverseMagnifier();
    } else if (matchesSingle(BrushShrink, key)) {
        shrinkHeld_ = false;
    } else if (matchesSingle(BrushGrow, key)) {
        growHeld_ = false;
    } else if (matchesSingle(MoveCanvas, key)) {
        if (isOperationTool(tool)) {
            if (work) {
                target_->setWorkMode(ShortcutTarget::LeaveHold, false);
            }
        } else {
            target_->setCurrentWorkState();
        }
    } else if (matchesSingle(ToolEyedropper, key)) {
        if (tool == ShortcutTarget::Eyedropper) {
            target_->switchToPrevious();
        }
    } else if (matchesSingle(ToolRotateCanvas, key) || matchesSingle(ToolMagnifier, key)) {
        if (isOperationTool(tool)) {
            if (work) {
                target_->setWorkMode(ShortcutTarget::LeaveHold, false);
            }
        } else {
            const QPoint moved = QCursor::pos() - holdCursorPos_;
            const qint64 dist2 = qint64(moved.x()) * moved.x() + qint64(moved.y()) * moved.y();
            if (clickCount_ != holdClickCount_ || dist2 > kTapMoveLimit2) {
                target_->switchToPrevious();
            }
        }
    } else if (key == Qt::Key_Shift) {
        if (tool == ShortcutTarget::RotateCanvas && work) {
            target_->setWorkMode(ShortcutTarget::RotateFree, true);
        }
    }
    // Releasing any key of a zoom shortcut, in either order, stops zooming.
    if (zoomTimerId_ != 0 && key != 0 &&
        (map_.value(ZoomIn).contains(key) || map_.value(ZoomOut).contains(key))) {
        stopZoomTimer();
    }
}

void Shortcuts::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id != 0 && id == sizeTimerId_) {
        int step = 0;
        if (preferGrow_) {
            step = growHeld_ ? kSizeStep : (shrinkHeld_ ? -kSizeStep : 0);
        } else {
            step = shrinkHeld_ ? -kSizeStep : (growHeld_ ? kSizeStep : 0);
        }
        if (step != 0) {
            emit runTime().incBrushSize(step);
        } else {
            stopSizeTimer();
        }
    } else if (id != 0 && id == zoomTimerId_) {
        emit runTime().canvasZoom(zoomIn_);
    }
    QObject::timerEvent(event);
}

int Shortcuts::startRepeatTimer(int intervalMs) {
    return startTimer(intervalMs, Qt::CoarseTimer);
}

void Shortcuts::stopRepeatTimer(int timerId) {
    killTimer(timerId);
}

void Shortcuts::startSizeTimer() {
    if (sizeTimerId_ == 0) {
        sizeTimerId_ = startRepeatTimer(kRepeatMs);
    }
}

void Shortcuts::stopSizeTimer() {
    if (sizeTimerId_ != 0) {
        stopRepeatTimer(sizeTimerId_);
        sizeTimerId_ = 0;
    }
}

void Shortcuts::stopZoomTimer() {
    if (zoomTimerId_ != 0) {
        stopRepeatTimer(zoomTimerId_);
        zoomTimerId_ = 0;
    }
}

// A hold that ends without its key's release (the window lost the keyboard)
// must not keep repeating.
void Shortcuts::endRepeats() {
    growHeld_ = false;
    shrinkHeld_ = false;
    stopSizeTimer();
    stopZoomTimer();
}

void Shortcuts::cancelAfterRelease() {
    // After the release has reached the canvas, so the drag ends first.
    QTimer::singleShot(0, this, [this] {
        if (!modalBlocked_ && !leftButtonDown_ && target_ &&
            isOperationTool(target_->currentTool())) {
            ++keyPressCount_;
            target_->cancelCurrent();
            escClickCount_ = clickCount_;
            escKeyPressCount_ = keyPressCount_;
        }
    });
}

void Shortcuts::returnFocusLater() {
    // Keys come back to the main window after a click on a panel.
    QPointer<QWidget> area = target_ ? target_->workArea() : nullptr;
    if (!area) {
        return;
    }
    QTimer::singleShot(kFocusReturnMs, this, [area] {
        if (area) {
            area->setFocus(Qt::MouseFocusReason);
        }
    });
}
