/*
 * Implements a frameless replay window for one work. It holds a title bar, the work's canvas, a
 * progress bar and a control bar for play or pause and speed. The window owns its work, and
 * deleting the window deletes the work. It starts maximised and playing. While maximised, a
 * one-second timer counts idle ticks seen through the window's own event filter, and the bars hide
 * once the pointer has rested near an edge for more than kHideAfterTicks ticks.
 */
#include "ui/panels/replay/zov_play_win.h"

#include <QHBoxLayout>
#include <QHoverEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/dragable_widget.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/ui.h"
#include "ui/panels/replay/replay_rules.h"
#include "ui/panels/replay/ui_play_speed_menu.h"

// The rules are joined with no separator, so each rule must be complete on its own.
QString ZovPlayWin::windowStyle() {
    // The hover border reads "1px solid #CCCCCC": written without spaces the
    // declaration is not valid and the hovered button would show none.
    const QStringList rules = {
        QStringLiteral("#central-wg{background:#CACACC;}"),
        QStringLiteral("DragableWidget{background:#F0F0F1;}"),
        QStringLiteral("#ctrl-widget{background:#F0F0F1;}"),
        QStringLiteral("#win-title{font-size:14px;font-family:Microsoft YaHei;font-weight:400;"
                       "color:#222222;}"),
        QStringLiteral(".QProgressBar{border:none;background:transparent;}"),
        QStringLiteral(".QProgressBar::chunk{background:#377BF6;}"),
        QStringLiteral(".QPushButton{border:none;font-size:14px;font-family:Microsoft YaHei;"
                       "font-weight:400;color:#222222;spacing:12px;}"),
        QStringLiteral("#speedmenu-central{background:#ffffff;border:none;}"),
        QStringLiteral("#speedmenu-title{font-size:14px;font-family:Microsoft YaHei;"
                       "font-weight:400;color:#222222;}"),
        QStringLiteral("#speed-button{border:none;border-radius:4px;background:transparent;"
                       "font-size:14px;font-family:Microsoft YaHei;font-weight:400;"
                       "color:#222222;spacing:12px;}"),
        QStringLiteral("#speed-button:hover{border:1px solid #CCCCCC;}"),
        QStringLiteral("#speed-button:checked{border:none;color:#ffffff;background:#377BF6;}"),
    };
    return rules.join(QString());
}

// Because of WA_DeleteOnClose, closing the window runs the destructor, which releases the work.
ZovPlayWin::ZovPlayWin(EngineWork* work, QWidget* parent) : FramelessWidget(parent), work_(work) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("过程回放"));
    setStyleSheet(windowStyle());

    CustomWidget* central = CustomWidget::createNamed(QStringLiteral("central-wg"));
    setContentWidget(central);
    QVBoxLayout* layout = UI::createVLayoutUniform(0, 0, central);

    titleBar_ = new DragableWidget;
    titleBar_->setFixedHeight(32);
    titleBar_->setWindow(this, true, 4);
    connect(titleBar_, &DragableWidget::stateChanged, this, &ZovPlayWin::onWinStateChanged);
    QHBoxLayout* titleLayout = UI::createHLayoutUniform(0, 0, titleBar_);
    titleLayout->addSpacing(13);
    auto* logo = new ImageWidget(QStringLiteral(":/rc/svgs/logo.svg"), nullptr, false);
    logo->setStyleSheet(ImageWidget::bareSheet());
    logo->setFixedSize(25, 25);
    titleLayout->addWidget(logo);
    titleLayout->addSpacing(16);
    title_ = new QLabel;
    title_->setObjectName(QStringLiteral("win-title"));
    // Plain text keeps the file path from being read as rich text.
    title_->setTextFormat(Qt::PlainText);
    title_->setText(work_ && !work_->isFilePathEmpty() ? work_->filePath()
                                                       : QStringLiteral("草稿"));
    titleLayout->addWidget(title_);
    titleLayout->addStretch();
    // The order of these names fixes the roles: 0 minimises, 1 maximises, 2 restores and 3 closes.
    const char* names[] = {"zov-win-min", "zov-win-max", "zov-win-reduct", "zov-win-close"};
    QPushButton* buttons[4];
    for (int i = 0; i < 4; ++i) {
        buttons[i] = new QPushButton;
        buttons[i]->setObjectName(QLatin1String(names[i]));
        buttons[i]->setFixedSize(35, 20);
        titleLayout->addWidget(buttons[i], 0, Qt::AlignTop);
    }
    maxButton_ = buttons[1];
    restoreButton_ = buttons[2];
    // The window starts normal, so only the maximise button shows until onWinStateChanged swaps
    // them.
    restoreButton_->hide();
    connect(buttons[0], &QPushButton::clicked, this, [this] {
        setWindowState(Qt::WindowMinimized);
        onWinStateChanged();
    });
    connect(maxButton_, &QPushButton::clicked, this, [this] {
        setWindowState(Qt::WindowMaximized);
        onWinStateChanged();
    });
    connect(restoreButton_, &QPushButton::clicked, this, [this] {
        // Setting the state to WindowActive alone clears the minimised and maximised flags,
        // returning the window to normal.
        setWindowState(Qt::WindowActive);
        onWinStateChanged();
    });
    connect(buttons[3], &QPushButton::clicked, this, &QWidget::close);
    layout->addWidget(titleBar_);

    // Without a work or a canvas, a stretch holds the space so the bars still sit at the top and
    // bottom.
    if (QWidget* canvas = work_ ? work_->canvas() : nullptr) {
        layout->addWidget(canvas, 1);
    } else {
        layout->addStretch(1);
    }

    progress_ = new QProgressBar;
    progress_->setFixedHeight(5);
    progress_->setTextVisible(false);
    progress_->setRange(0, 100);
    progress_->setValue(0);
    layout->addWidget(progress_);

    ctrlBar_ = CustomWidget::createNamed(QStringLiteral("ctrl-widget"));
    ctrlBar_->setFixedHeight(50);
    QHBoxLayout* ctrlLayout = UI::createHLayout(26, 0, 26, 0, 0, ctrlBar_);
    playButton_ =
        new QPushButton(QIcon(QStringLiteral(":/rc/svgs/bofang.svg")), QStringLiteral("播放"));
    playButton_->setIconSize(QSize(25, 25));
    playButton_->setCursor(Qt::PointingHandCursor);
    connect(playButton_, &QPushButton::clicked, this, &ZovPlayWin::togglePlay);
    ctrlLayout->addWidget(playButton_);
    ctrlLayout->addStretch();
    speedButton_ =
        new QPushButton(QIcon(QStringLiteral(":/rc/svgs/sudu.svg")), replay_rules::speedText(1));
    speedButton_->setFixedWidth(150);
    speedButton_->setIconSize(QSize(25, 25));
    speedButton_->setCursor(Qt::PointingHandCursor);
    speedMenu_ = new UIPlaySpeedMenu(this);
    speedButton_->setMenu(speedMenu_);
    ctrlLayout->addWidget(speedButton_);
    layout->addWidget(ctrlBar_);

    // The replay starts by itself once its canvas is laid out.
    setPlayLook(true);

    connect(speedMenu_, &UIPlaySpeedMenu::changed, this, &ZovPlayWin::onSpeedChanged);
    if (work_) {
        connect(work_, &EngineWork::playProgressChanged, this, &ZovPlayWin::onProgress);
        connect(work_, &EngineWork::playComplete, this, &ZovPlayWin::onComplete);
    }
    setMinimumSize(700, 500);
    // Starting maximised matters because the event filter only hides bars while the window is
    // maximised.
    maxButton_->click();
    // The window filters its own events, so its own timer and pointer events pass through
    // eventFilter.
    installEventFilter(this);
    timerId_ = startTimer(1000, Qt::CoarseTimer);
}

ZovPlayWin::~ZovPlayWin() {
    // The replay work goes with the window; its canvas, a child of the
    // content, follows with the widget tree.
    EngineRuntime::instance()->deleteWork(work_);
    work_ = nullptr;
}

// Exactly one of the maximise and restore buttons is visible at any time.
void ZovPlayWin::onWinStateChanged() {
    const bool maximized = isMaximized();
    maxButton_->setVisible(!maximized);
    restoreButton_->setVisible(maximized);
}

void ZovPlayWin::setPlayLook(bool playing) {
    playing_ = playing;
    playButton_->setText(playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    playButton_->setIcon(QIcon(playing ? QStringLiteral(":/rc/svgs/zanting.svg")
                                       : QStringLiteral(":/rc/svgs/bofang.svg")));
}

// With no work the look still toggles, but nothing plays.
void ZovPlayWin::togglePlay() {
    if (playing_) {
        if (work_) {
            work_->pauseReplay();
        }
        setPlayLook(false);
    } else {
        if (work_) {
            work_->playReplay();
        }
        setPlayLook(true);
    }
}

void ZovPlayWin::onSpeedChanged(int speed) {
    speedButton_->setText(replay_rules::speedText(speed));
    if (work_) {
        work_->setReplaySpeed(speed);
    }
}

void ZovPlayWin::onProgress(int percent) {
    // Applied on the next turn of the event loop, not inside the engine's
    // replay step.
    QPointer<QProgressBar> bar = progress_;
    // With progress_ as the context, the queued call is dropped if the bar is destroyed first; the
    // guard checks again inside.
    QTimer::singleShot(0, progress_, [bar, percent] {
        if (bar) {
            bar->setValue(percent);
        }
    });
}

void ZovPlayWin::onComplete() {
    // The bar is filled to its maximum of 100, whatever the last reported percentage was.
    progress_->setValue(progress_->maximum());
    setPlayLook(false);
}

void ZovPlayWin::setBarsVisible(bool visible) {
    titleBar_->setVisible(visible);
    ctrlBar_->setVisible(visible);
}

bool ZovPlayWin::eventFilter(QObject* watched, QEvent* event) {
    if (watched == this && isMaximized()) {
        switch (event->type()) {
            case QEvent::Timer:
                // An idleTicks_ value of -1 stops counting, so bars stay shown while the pointer
                // rests in the middle.
                if (static_cast<QTimerEvent*>(event)->timerId() == timerId_ && idleTicks_ >= 0) {
                    ++idleTicks_;
                    // Counting from 0, the bars hide on tick kHideAfterTicks + 1, roughly that
                    // many seconds after the last pointer event near an edge.
                    if (idleTicks_ > kHideAfterTicks) {
                        setBarsVisible(false);
                    }
                }
                break;
            case QEvent::MouseButtonPress:
            case QEvent::HoverMove: {
                setBarsVisible(true);
                const QPointF pos = event->type() == QEvent::HoverMove
                                        ? static_cast<QHoverEvent*>(event)->posF()
                                        : static_cast<QMouseEvent*>(event)->localPos();
                // A pointer in the middle parks the counter at -1, and a pointer near an edge
                // restarts it at 0.
                idleTicks_ = replay_rules::inMiddle(pos, size(), kEdgeBand) ? -1 : 0;
                break;
            }
            default:
                break;
        }
    }
    // The base filter still sees every event, including the ones handled here.
    return FramelessWidget::eventFilter(watched, event);
}
