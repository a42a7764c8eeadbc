#pragma once

#include <optional>

#include "team/room_records.h"
#include "ui/kit/custom_widget.h"

class EngineWork;
class ImageWidget;
class QLabel;
class QPushButton;

// One floor of the room's member list: the floor number (which also shows or
// hides the floor's layers on the own canvas), the owner mark, the painter's
// nick, an offline mark and the brush that marks the floor the user paints on.
class UITeamPlace : public CustomWidget {
    Q_OBJECT
public:
    UITeamPlace(EngineWork* work, int floor, QWidget* parent = nullptr);

    int floor() const { return floor_; }
    // The painter shown, if any.
    const std::optional<RoomMember>& member() const { return member_; }
    // Takes the member, follows the canvas's visibility of that floor, refreshes.
    void setMember(const RoomMember& member);
    bool isChecked() const { return checked_; }
    // Emits checked() when set to true.
    void setChecked(bool checked);
    void setCheckedIfChanged(bool checked);
    bool isLayersVisible() const { return visible_; }
    void setLayersVisible(bool visible);
    void setLayersVisibleIfChanged(bool visible);
    // Applies the look of the current state.
    void refresh();

    QPushButton* visibleButton() const { return visibleBtn_; }
    QPushButton* masterMark() const { return master_; }
    QLabel* nickLabel() const { return nick_; }
    ImageWidget* offlineIcon() const { return offline_; }
    ImageWidget* brushIcon() const { return brush_; }
    // The icon paths on show, for checks of the look.
    QString visibleIconPath() const { return visibleIcon_; }
    QString brushIconPath() const { return brushIconPath_; }

Q_SIGNALS:
    void checked(UITeamPlace* place);

public Q_SLOTS:
    void onVisibleClicked();
    void onRightClicked();

private:
    EngineWork* work_;
    int floor_;
    std::optional<RoomMember> member_;
    bool visible_ = true;
    bool checked_ = false;
    QPushButton* visibleBtn_ = nullptr;
    CustomWidget* right_ = nullptr;
    ImageWidget* offline_ = nullptr;
    QPushButton* master_ = nullptr;
    QLabel* nick_ = nullptr;
    ImageWidget* brush_ = nullptr;
    QString visibleIcon_;
    QString brushIconPath_;
};
