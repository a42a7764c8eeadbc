// The image, layer, filter and window menus of the menu bar, and the canvas
// flips.
#include <QWidgetAction>

#include "app/shortcuts.h"
#include "app/zov_menu_bar.h"
#include "foundation/setting.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/zov_message_box.h"

namespace {

// Flag values handed to addEntry and addKeyItem. kKeyBound binds a key without showing it and
// kKeyShown shows it as well. kCheck gives the switches that createWindowMenu marks with
// setChecked and reads back with isChecked. kPlain is used for entries with no key.
constexpr int kPlain = 0x0;
constexpr int kKeyBound = 0x200;
constexpr int kKeyShown = 0x201;
constexpr int kCheck = 0x303;

}  // namespace

// ---- image menu and flips ----

void ZovMenuBar::createImageMenu() {
    // topMenu empties the menu before the fill, so calling this again rebuilds the entries instead
    // of adding a second set.
    CustomMenu* menu = topMenu(imageMenu_);
    // The team mode is read only while the menu is being built. After the mode changes, the two
    // size entries appear or disappear only once the menu is rebuilt.
    if (!Setting::instance()->team.inTeamMode) {
        connect(addKeyItem(menu, QStringLiteral("图像大小"), ShortcutIds::ImageSize, kKeyShown),
                &QAction::triggered, this, &ZovMenuBar::imageSize);
        connect(addKeyItem(menu, QStringLiteral("画布大小"), ShortcutIds::CanvasSize, kKeyShown),
                &QAction::triggered, this, &ZovMenuBar::canvasSize);
    }
    // Bound without showing its key.
    connect(addKeyItem(menu, QStringLiteral("水平翻转画布"), ShortcutIds::FlipCanvasHorizontal,
                       kKeyBound),
            &QAction::triggered, this, &ZovMenuBar::flipHCanvas);
    // This entry has no shortcut id, so it goes through addEntry with no second text and binds no
    // key.
    connect(addEntry(menu, QStringLiteral("垂直翻转画布"), QString(), kPlain), &QAction::triggered,
            this, &ZovMenuBar::flipVCanvas);
}

// While the preview plays, the command is dropped rather than delayed. Otherwise the work is done
// by actions_.
void ZovMenuBar::imageSize() {
    if (!animationGuard()) {
        actions_->imageSize();
    }
}

void ZovMenuBar::canvasSize() {
    if (!animationGuard()) {
        actions_->canvasSize();
    }
}

// The number given to flipCanvas picks the operation: 0 here, 1 for the vertical flip, 2 and 3 for
// the two rotations and 4 for flipCanvas(). These two flips check both the preview and hasWork.
// The other three check only hasWork.
void ZovMenuBar::flipHCanvas() {
    if (!animationGuard() && actions_->hasWork()) {
        actions_->flipCanvas(0);
    }
}

void ZovMenuBar::flipVCanvas() {
    if (!animationGuard() && actions_->hasWork()) {
        actions_->flipCanvas(1);
    }
}

void ZovMenuBar::flipCW90Canvas() {
    if (actions_->hasWork()) {
        actions_->flipCanvas(2);
    }
}

void ZovMenuBar::flipCCW90Canvas() {
    if (actions_->hasWork()) {
        actions_->flipCanvas(3);
    }
}

void ZovMenuBar::flipCanvas() {
    if (actions_->hasWork()) {
        actions_->flipCanvas(4);
    }
}

// ---- layer menu ----

void ZovMenuBar::createLayerMenu() {
    using C = MenuBarActions::LayerCommand;
    CustomMenu* menu = topMenu(layerMenu_);
    // Each row of the table below becomes one entry. sayWhenLocked is passed through to
    // runLayerCommand. separatorAfter puts a separator under that row.
    struct Entry {
        const char* text;
        int id;  // 0: no key
        C command;
        bool sayWhenLocked;
        bool separatorAfter;
    };
    // Deleting, transforming and the vertical flip stop silently while a
    // selection is open; the others say why.
    static const Entry entries[] = {
        {"新建图层", ShortcutIds::LayerNew, C::New, true, false},
        {"复制图层", ShortcutIds::LayerDuplicate, C::Duplicate, true, true},
        {"删除图层", ShortcutIds::LayerDelete, C::Delete, false, false},
        {"清除图层", ShortcutIds::LayerClear, C::Clear, true, false},
        {"向下合并图层", ShortcutIds::LayerMergeDown, C::MergeDown, true, true},
        {"自由变换", ShortcutIds::LayerFreeTransform, C::FreeTransform, false, true},
        {"水平翻转图层", 0, C::FlipHorizontal, true, false},
        {"垂直翻转图层", 0, C::FlipVertical, false, true},
        {"重命名图层", 0, C::Rename, true, false},
    };
    // Take "复制图层" as an example. Its id is not 0, so addKeyItem binds its key and shows it.
    // Triggering the entry runs Duplicate, which reports a lock, and a separator follows the
    // entry.
    for (const Entry& entry : entries) {
        const QString text = QString::fromUtf8(entry.text);
        QWidgetAction* action =
            entry.id ? addKeyItem(menu, text, ShortcutIds::ShortcutsId(entry.id), kKeyShown)
                     : addEntry(menu, text, QString(), kPlain);
        // These are copied into locals so that the lambda captures plain values.
        const C command = entry.command;
        const bool say = entry.sayWhenLocked;
        connect(action, &QAction::triggered, this,
                [this, command, say] { runLayerCommand(command, say); });
        if (entry.separatorAfter) {
            menu->addSeparator();
        }
    }
}

// The order of checks is the animation guard first, then the selection lock. The lock is asked
// about only when a work is open. With no work, the command goes straight to layerCommand.
void ZovMenuBar::runLayerCommand(MenuBarActions::LayerCommand command, bool sayWhenLocked) {
    if (animationGuard()) {
        return;
    }
    if (actions_->hasWork() && actions_->isLayerOptLocked()) {
        if (sayWhenLocked) {
            // exec shows the box modally and returns once the user closes it. The command is then
            // dropped and not retried.
            ZovMessageBox box(QStringLiteral("请先完成选区操作！"), QStringLiteral("提示"), false);
            box.exec();
        }
        return;
    }
    actions_->layerCommand(command);
}

// ---- filter menu ----

void ZovMenuBar::createFilterMenu() {
    CustomMenu* menu = topMenu(filterMenu_);
    // Each filter entry passes a fixed type number to actions_->filter. Here that is 2 for
    // hue/saturation, 12 for colour balance, 0 and 1 for the next two entries, and 3 to 11 for the
    // effects.
    const auto add = [this](QWidgetAction* action, int type) {
        connect(action, &QAction::triggered, this, [this, type] { actions_->filter(type); });
    };
    // Named as the dialog it opens names its third slider (brightness).
    add(addKeyItem(menu, QStringLiteral("色相/饱和度/明度/对比度"),
                   ShortcutIds::FilterHueSaturation, kKeyBound),
        2);
    // No key of its own: sharing the hue/saturation key would make the two
    // entries ambiguous, and Qt would fire neither.
    add(addEntry(menu, QStringLiteral("色彩平衡"), QString(), kPlain), 12);
    add(addEntry(menu, QStringLiteral("亮度转透明度"), QString(), kPlain), 0);
    menu->addSeparator();
    add(addEntry(menu, QStringLiteral("高斯模糊"), QString(), kPlain), 1);
    menu->addSeparator();
    static const char* const effects[] = {"网格/线稿", "颗粒", "发光", "马赛克", "反相",
                                          "锐化",      "色散", "油画", "浮雕"};
    // type starts at 3 and goes up by one for each name. The nine effects therefore get 3 through
    // 11, and inserting a name shifts the number of every effect after it.
    int type = 3;
    for (const char* text : effects) {
        add(addEntry(menu, QString::fromUtf8(text), QString(), kPlain), type++);
    }
}

// ---- window menu ----

void ZovMenuBar::createWindowMenu() {
    CustomMenu* menu = topMenu(windowMenu_);
    setting::Menu* layout = &Setting::instance()->menu;
    // addSwitch ties a checkable entry to a bool member of the menu settings through a pointer to
    // member. The mark is read once when the menu is built. On each trigger the member is written,
    // panelLayoutChanged is emitted, and the settings are saved, in that order.
    const auto addSwitch = [this, menu, layout](const QString& text, bool setting::Menu::*field) {
        QWidgetAction* action = addEntry(menu, text, QString(), kCheck);
        action->setChecked(layout->*field);
        connect(action, &QAction::triggered, this, [action, layout, field] {
            layout->*field = action->isChecked();
            Q_EMIT layout->panelLayoutChanged();
            layout->save();
        });
    };
    addSwitch(QStringLiteral("导航器"), &setting::Menu::showNavigator);
    menu->addSeparator();
    addSwitch(QStringLiteral("颜色与画笔面板显示在右边"), &setting::Menu::colorAndBrushOnRightSide);
    addSwitch(QStringLiteral("导航器与图层面板显示在右边"),
              &setting::Menu::navigatorAndLayerOnRightSide);
    addSwitch(QStringLiteral("颜色面板显示在画笔上面"), &setting::Menu::colorTopOfBrush);

    // In a team room the timeline switch is not added at all.
    if (Setting::instance()->team.inTeamMode) {
        return;
    }
    menu->addSeparator();
    QWidgetAction* timeline = addEntry(menu, QStringLiteral("动画时间轴"), QString(), kCheck);
    // Created unchecked; the mark follows the timeline from now on.
    connect(layout, &setting::Menu::animationChanged, timeline,
            [timeline, layout] { timeline->setChecked(layout->animationShown); });
    // triggered passes the new checked state, and toggleTimeline may undo that state.
    connect(timeline, &QAction::triggered, this,
            [this, timeline](bool checked) { toggleTimeline(timeline, checked); });
}

void ZovMenuBar::toggleTimeline(QAction* row, bool checked) {
    Setting* s = Setting::instance();
    // Hiding is refused only while animation is playing in an open tab. Qt has already cleared the
    // mark by this point, so it is set back. Showing the timeline, or hiding it while nothing
    // plays, goes through.
    if (s->menu.animationShown && !checked && s->runTime.isAnimationPlaying &&
        actions_->hasCurrentTab()) {
        ZovMessageBox box(QStringLiteral("请先停止播放动画！"), QStringLiteral("提示"), false);
        box.exec();
        row->setChecked(true);
        return;
    }
    s->menu.animationShown = checked;
    // The work book shows or hides its animation panel; the switch is not
    // saved.
    Q_EMIT s->menu.animationChanged();
}
