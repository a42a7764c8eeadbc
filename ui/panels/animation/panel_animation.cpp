/*
 * Builds the animation timeline panel: a top bar with frame-rate and play-count boxes and play,
 * add, delete and menu buttons, above the frame strip. Edits go to the EngineWork through its
 * frame list, setAnimationPlayCount, play/stopAnimation and indexed entries of animationOps.
 * Playing is a toggle that marks the strip busy, disables every control but the play button and
 * publishes the state on Setting's runTime. The destructor and a non-spontaneous hide both stop a
 * running preview.
 */
#include "ui/panels/animation/panel_animation.h"

#include <QAction>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "engine/api/work/engine_work.h"
#include "engine/history/frame_list_model.h"
#include "foundation/setting.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/ui.h"
#include "ui/kit/ui_menu_item.h"
#include "ui/panels/animation/frame_strip_rules.h"
#include "ui/panels/animation/ui_ani_frame_list.h"

namespace {
// Entries of the canvas's animation record (openTimeline, play, stop,
// selectFrame, addFrame, deleteCurrentFrame, deleteFrames, deleteAllFrames,
// closeTimeline, two refreshes, moveFrame, layersToFrames, ...); those that
// take arguments are reached through EngineWork instead.
constexpr int kAddFrameOp = 4;
constexpr int kDeleteAllOp = 7;
constexpr int kLayersToFramesOp = 12;

// A 25-pixel square button with an 18-pixel icon, used for every button of the top bar.
QPushButton* toolButton(const QString& icon, const QString& name) {
    auto* button = new QPushButton;
    button->setIcon(QIcon(icon));
    button->setObjectName(name);
    button->setFixedSize(25, 25);
    button->setIconSize(QSize(18, 18));
    return button;
}
}  // namespace

PanelAnimation::PanelAnimation(EngineWork* work, QWidget* parent) : Panel(parent), work_(work) {
    setFixedHeight(120);
    QVBoxLayout* layout = UI::createVLayoutUniform(0, 0, this);
    // Created before createTop, which connects the delete button and the menu entries to strip_.
    strip_ = new UIAniFrameList(work, nullptr);
    strip_->setContentsMargins(12, 0, 12, 0);
    strip_->setFixedHeight(80);
    layout->addWidget(createTop());
    layout->addWidget(strip_);
}

PanelAnimation::~PanelAnimation() {
    // The work (or the timeline) goes while the preview plays: stop it and
    // give the program its layer controls back.
    if (playing_) {
        playing_ = false;
        // With no work, only the published state is reset.
        if (work_) {
            work_->stopAnimation();
        }
        publishPlaying();
    }
}

QWidget* PanelAnimation::createTop() {
    CustomWidget* top = CustomWidget::create();
    top->setFixedHeight(40);
    QHBoxLayout* layout = UI::createHLayout(10, 0, 10, 0, 0, top);

    auto* title = new QLabel(QStringLiteral("时间轴"));
    title->setObjectName(QStringLiteral("lb-12-4-2"));
    title->setContentsMargins(5, 0, 0, 0);
    layout->addWidget(title);
    layout->addSpacing(40);

    rateBox_ = new QComboBox;
    rateBox_->setView(new QListView);
    rateBox_->setFixedSize(100, 20);
    rateBox_->setObjectName(QStringLiteral("frame-speed"));
    for (int k = 1; k <= 24; ++k) {
        // Each entry carries its rate 1 to 24 as user data, so the entry index is rate - 1.
        rateBox_->addItem(QStringLiteral("%1帧/秒").arg(k), k);
    }
    FrameListModel* frames = work_ ? work_->frameList() : nullptr;
    // A stored rate outside 1 ... 24 leaves the box without a current row.
    rateBox_->setCurrentIndex(frames ? frames->frameRate() - 1 : -1);
    connect(rateBox_, &QComboBox::currentTextChanged, this, [this] {
        FrameListModel* list = work_ ? work_->frameList() : nullptr;
        if (list && rateBox_->currentIndex() >= 0) {
            // The rate comes from the entry's data, not from parsing its text.
            list->setFrameRate(rateBox_->currentData(Qt::UserRole).toInt());
        }
    });
    layout->addWidget(rateBox_);

    countBox_ = new QComboBox;
    countBox_->setView(new QListView);
    countBox_->setFixedSize(60, 20);
    countBox_->setObjectName(QStringLiteral("keep"));
    countBox_->addItems({QStringLiteral("1次"), QStringLiteral("2次"), QStringLiteral("永远")});
    // Set before the connect, so building the panel does not call setAnimationPlayCount.
    countBox_->setCurrentIndex(0);
    connect(countBox_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (work_) {
            work_->setAnimationPlayCount(frame_strip_rules::playCountFromText(text));
        }
    });
    layout->addWidget(countBox_);
    layout->addSpacing(20);

    playButton_ = toolButton(QStringLiteral(":/rc/svgs/bofang.svg"), QStringLiteral("btn-tool"));
    connect(playButton_, &QPushButton::clicked, this, &PanelAnimation::togglePlay);
    layout->addWidget(playButton_);
    layout->addSpacing(20);

    addButton_ = toolButton(QStringLiteral(":/rc/svgs/baocun.svg"), QStringLiteral("btn-tool"));
    connect(addButton_, &QPushButton::clicked, this, &PanelAnimation::addFrame);
    layout->addWidget(addButton_);
    layout->addSpacing(20);

    deleteButton_ = toolButton(QStringLiteral(":/rc/svgs/shanchu.svg"), QStringLiteral("btn-tool"));
    // The same strip slot serves the menu's delete entry.
    connect(deleteButton_, &QPushButton::clicked, strip_, &UIAniFrameList::onDeleteFrames);
    layout->addWidget(deleteButton_);
    layout->addStretch(1);

    menuButton_ = toolButton(QStringLiteral(":/rc/svgs/gengduo.svg"), QStringLiteral("btn-menu"));
    menu_ = createMenu();
    menuButton_->setMenu(menu_);
    layout->addWidget(menuButton_);
    return top;
}

CustomMenu* PanelAnimation::createMenu() {
    auto* menu = new CustomMenu(3, nullptr);
    // The menu has no parent: it goes with the panel.
    connect(this, &QObject::destroyed, menu, &QObject::deleteLater);
    // Plain rows of the 224-pixel width class; a row with keys binds them.
    auto add = [menu](const QString& label, const QString& keys) {
        return UIMenuItem::addItem(menu, label, keys, keys.isEmpty() ? 0x30000 : 0x30200);
    };
    connect(add(QStringLiteral("新建帧"), QString()), &QAction::triggered, this,
            &PanelAnimation::addFrame);
    connect(add(QStringLiteral("删除帧"), QString()), &QAction::triggered, strip_,
            &UIAniFrameList::onDeleteFrames);
    connect(add(QStringLiteral("删除动画"), QString()), &QAction::triggered, this, [this] {
        // The strip is busy only for the duration of the direct op call.
        strip_->setBusy(true);
        runOp(kDeleteAllOp);
        strip_->setBusy(false);
    });
    menu->addSeparator();
    connect(add(QStringLiteral("复制帧"), QStringLiteral("ctrl+c")), &QAction::triggered, strip_,
            &UIAniFrameList::onCopyFrames);
    connect(add(QStringLiteral("粘贴帧"), QStringLiteral("ctrl+v")), &QAction::triggered, strip_,
            &UIAniFrameList::onPasteFrames);
    menu->addSeparator();
    connect(add(QStringLiteral("从图层建立帧"), QString()), &QAction::triggered, this,
            [this] { runOp(kLayersToFramesOp); });
    connect(add(QStringLiteral("设为动画封面"), QString()), &QAction::triggered, this, [this] {
        if (FrameListModel* list = work_ ? work_->frameList() : nullptr) {
            list->selectCoverFrame();
            // After the cover changes, the strip's rows are refreshed so the change shows.
            strip_->refreshRows(false);
        }
    });
    menu->addSeparator();
    connect(add(QStringLiteral("关闭"), QString()), &QAction::triggered, this, [] {
        // Closing hides nothing here: it clears the shared flag and emits animationChanged.
        Setting::instance()->menu.animationShown = false;
        Q_EMIT Setting::instance()->menu.animationChanged();
    });
    return menu;
}

void PanelAnimation::runOp(int slot) {
    auto* ops = work_ ? work_->animationOps() : nullptr;
    // Does nothing when there is no work, no ops table, or the entry in that slot is empty.
    if (ops && (*ops)[slot]) {
        (*ops)[slot]();
    }
}

void PanelAnimation::addFrame() {
    strip_->setBusy(true);
    runOp(kAddFrameOp);
    strip_->setBusy(false);
}

// The play button is left out so a running preview can still be stopped.
void PanelAnimation::setControlsEnabled(bool enabled) {
    rateBox_->setEnabled(enabled);
    countBox_->setEnabled(enabled);
    addButton_->setEnabled(enabled);
    deleteButton_->setEnabled(enabled);
    menuButton_->setEnabled(enabled);
    strip_->setEnabled(enabled);
}

void PanelAnimation::togglePlay() {
    playing_ = !playing_;
    // The strip is busy exactly while playing.
    strip_->setBusy(playing_);
    if (playing_) {
        playButton_->setIcon(QIcon(QStringLiteral(":/rc/svgs/tingzhibofang.svg")));
        setControlsEnabled(false);
        if (work_) {
            // The end of the repetitions runs this toggle again, as a click.
            QPointer<QPushButton> button = playButton_;
            // The callback holds a QPointer and does nothing once the button is gone; emitting
            // clicked runs togglePlay, which flips playing_ back and stops the preview.
            work_->playAnimation([button] {
                if (button) {
                    Q_EMIT button->clicked(false);
                }
            });
        }
    } else {
        if (work_) {
            work_->stopAnimation();
        }
        playButton_->setIcon(QIcon(QStringLiteral(":/rc/svgs/bofang.svg")));
        setControlsEnabled(true);
    }
    // Every toggle publishes the new state, whichever branch ran.
    publishPlaying();
}

void PanelAnimation::publishPlaying() {
    Setting* settings = Setting::instance();
    // The flag is written before the signal, so listeners reading isAnimationPlaying see the new
    // state.
    settings->runTime.isAnimationPlaying = playing_;
    Q_EMIT settings->runTime.animationPlaying(playing_);
}

void PanelAnimation::hideEvent(QHideEvent* event) {
    // Not when the whole window is minimised: only when the timeline goes.
    if (playing_ && !event->spontaneous()) {
        togglePlay();
    }
    Panel::hideEvent(event);
}
