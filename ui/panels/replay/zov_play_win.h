#pragma once

#include "ui/kit/frameless_widget.h"

class CustomWidget;
class DragableWidget;
class EngineWork;
class QLabel;
class QProgressBar;
class QPushButton;
class UIPlaySpeedMenu;

// The window in which a saved work's painting history replays stroke by
// stroke. It owns its replay work (deleted with the window), opens
// maximised, shows the progress, play and pause and the speed menu, and in
// the maximised state hides its bars when the pointer rests near an edge.
class ZovPlayWin : public FramelessWidget {
    Q_OBJECT
public:
    // The distance from the window's edges inside which a resting pointer
    // lets the bars hide, and the ticks after which they do.
    static constexpr int kEdgeBand = 60;
    static constexpr int kHideAfterTicks = 2;

    explicit ZovPlayWin(EngineWork* work, QWidget* parent = nullptr);
    ~ZovPlayWin() override;

    EngineWork* work() const { return work_; }
    bool isPlaying() const { return playing_; }
    int idleTicks() const { return idleTicks_; }
    DragableWidget* titleBar() const { return titleBar_; }
    CustomWidget* ctrlBar() const { return ctrlBar_; }
    QPushButton* maxButton() const { return maxButton_; }
    QPushButton* restoreButton() const { return restoreButton_; }
    QPushButton* playButton() const { return playButton_; }
    QPushButton* speedButton() const { return speedButton_; }
    QProgressBar* progressBar() const { return progress_; }
    UIPlaySpeedMenu* speedMenu() const { return speedMenu_; }
    QLabel* titleLabel() const { return title_; }
    static QString windowStyle();

public Q_SLOTS:
    void onWinStateChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void togglePlay();
    void setPlayLook(bool playing);
    void onSpeedChanged(int speed);
    void onProgress(int percent);
    void onComplete();
    void setBarsVisible(bool visible);

    EngineWork* work_ = nullptr;
    bool playing_ = false;
    int idleTicks_ = -1;
    int timerId_ = 0;
    DragableWidget* titleBar_ = nullptr;
    CustomWidget* ctrlBar_ = nullptr;
    QPushButton* maxButton_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QPushButton* speedButton_ = nullptr;
    QProgressBar* progress_ = nullptr;
    UIPlaySpeedMenu* speedMenu_ = nullptr;
    QLabel* title_ = nullptr;
};
