#pragma once

#include <QMap>
#include <QString>
#include <functional>

#include "ui/panels/layers/panel_layer_impl.h"

class QStackedWidget;
class UITeamPlace;

// The layer panel of a team-room work. Every member paints on a floor of
// their own (the layers of their member key); the panel keeps one list per
// floor that was asked for, shows the floor the user picked among the room's
// places and lets the user edit only the floor they hold. The controls
// follow the floor on show alone, and every command is refused on another
// floor and until the room's history has loaded.
class PanelTeamLayerImpl : public PanelLayerImpl {
    Q_OBJECT
public:
    // What the panel reads of a member place.
    struct Member {
        int layerId = 0;   // the member key
        int memberId = 0;  // user id; 0 or less for a place without member
        QString nick;
    };
    // The room code installs how a place's member is read; tests install a
    // fake. Without one a place reads as nothing and is ignored.
    using PlaceReader = std::function<bool(UITeamPlace* place, Member* member)>;
    static void setPlaceReader(PlaceReader reader);

    PanelTeamLayerImpl(EngineWork* work, QWidget* parent = nullptr);

    void createNewLayer() override;
    void copyLayer() override;
    void deleteLayer() override;
    void clearLayer() override;
    void mergeLayer() override;
    void autoChange() override;
    void flipH() override;
    void flipV() override;
    void renameLayer() override;

    void addFloorList(int key);
    void showMember(const Member& member);

    bool isLoaded() const { return loaded_; }
    int shownKey() const { return shownKey_; }
    int editableKey() const { return editableKey_; }
    QStackedWidget* floors() const { return floors_; }
    UILayerListView* floorList(int key) const { return floorLists_.value(key, nullptr); }

public Q_SLOTS:
    void onMasterChanged();
    void onTeamLoadOver();
    void onShowLayers(UITeamPlace* place);
    void onControlChanged();

protected:
    void createLayerList(QVBoxLayout* layout) override;
    UILayerListView* shownList() const override;

private:
    // Whether a command may run; refuses with the room's message otherwise.
    bool permitted();
    void applyFloorStates();

    QStackedWidget* floors_ = nullptr;
    QMap<int, UILayerListView*> floorLists_;
    bool loaded_ = false;
    int shownKey_ = 0;
    int editableKey_ = 0;
};
