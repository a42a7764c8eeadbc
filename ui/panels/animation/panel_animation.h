#pragma once

#include <QPointer>

#include "ui/panels/panel.h"

class CustomMenu;
class EngineWork;
class QComboBox;
class QPushButton;
class UIAniFrameList;

// The animation timeline of one work: the rate and repetition boxes, play and
// stop, add and delete, a menu, and the frame strip below. It keeps no frames;
// everything goes through the work. While the preview plays every control but
// the play button is disabled and the program-wide playing flag is set.
class PanelAnimation : public Panel {
    Q_OBJECT
public:
    PanelAnimation(EngineWork* work, QWidget* parent = nullptr);
    ~PanelAnimation() override;

    QWidget* createTop();
    CustomMenu* createMenu();

    bool isPlaying() const { return playing_; }
    UIAniFrameList* frameList() const { return strip_; }
    QComboBox* rateBox() const { return rateBox_; }
    QComboBox* countBox() const { return countBox_; }
    QPushButton* playButton() const { return playButton_; }
    QPushButton* addButton() const { return addButton_; }
    QPushButton* deleteButton() const { return deleteButton_; }
    QPushButton* menuButton() const { return menuButton_; }
    CustomMenu* menu() const { return menu_; }

protected:
    // Hiding the timeline ends a running preview.
    void hideEvent(QHideEvent* event) override;

private:
    void togglePlay();
    void addFrame();
    void setControlsEnabled(bool enabled);
    void publishPlaying();
    // Calls an entry of the work's animation record when it is set.
    void runOp(int slot);

    QPointer<EngineWork> work_;
    UIAniFrameList* strip_ = nullptr;
    QComboBox* rateBox_ = nullptr;
    QComboBox* countBox_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* menuButton_ = nullptr;
    CustomMenu* menu_ = nullptr;
    bool playing_ = false;
};
