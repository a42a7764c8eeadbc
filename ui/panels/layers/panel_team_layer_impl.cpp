/*
 * Keeps one layer list per requested floor in a stacked widget, and switches which floor is shown
 * and which is editable as room events arrive. The team settings' signals drive it: onShowLayers
 * reads a place through the shared reader and shows that member's floor, onControlChanged moves
 * the editable floor, and the work's teamLoadOver unlocks everything. No floor list is created
 * before the load, so keys that arrive earlier are only stored and their lists appear in
 * onTeamLoadOver. Each command first passes permitted() and then runs the base panel's version.
 */
#include "ui/panels/layers/panel_team_layer_impl.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariant>

#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "ui/kit/zov_message_box.h"
#include "ui/panels/layers/layer_panel_rules.h"
#include "ui/panels/layers/ui_layer_list_view.h"

namespace rules = layer_panel_rules;

namespace {

// A function-local static, built on first use and shared by every team panel, so one installed
// reader serves them all.
PanelTeamLayerImpl::PlaceReader& placeReader() {
    static PanelTeamLayerImpl::PlaceReader reader;
    return reader;
}

}  // namespace

// Every lookup goes through placeReader(), so the new reader also applies to panels created
// earlier.
void PanelTeamLayerImpl::setPlaceReader(PlaceReader reader) {
    placeReader() = std::move(reader);
}

PanelTeamLayerImpl::PanelTeamLayerImpl(EngineWork* work, QWidget* parent)
    : PanelLayerImpl(work, parent) {
    // A room's work has no animation timeline.
    setAnimationShownQuery([] { return false; });
}

// Replaces the single list with a stack of floor lists, empty at first; list() stays null until
// onTeamLoadOver sets it.
void PanelTeamLayerImpl::createLayerList(QVBoxLayout* layout) {
    title()->setText(QStringLiteral("我的图层"));
    floors_ = new QStackedWidget;
    layout->addWidget(floors_, 1);
    setting::Team* team = &Setting::instance()->team;
    // By name: the place type is only declared here, and a typed connection
    // would need it whole.
    connect(team, SIGNAL(showLayers(UITeamPlace*)), this, SLOT(onShowLayers(UITeamPlace*)));
    connect(team, &setting::Team::controlChanged, this, &PanelTeamLayerImpl::onControlChanged);
    connect(team, &setting::Team::masterChanged, this, &PanelTeamLayerImpl::onMasterChanged);
    // Without a work, teamLoadOver never arrives, so loaded_ stays false and every command is
    // refused.
    if (work()) {
        connect(work(), &EngineWork::teamLoadOver, this, &PanelTeamLayerImpl::onTeamLoadOver);
    }
    // Nothing can be done before the history has loaded.
    setControlsEnabled(false);
}

UILayerListView* PanelTeamLayerImpl::shownList() const {
    // Null while the stack is empty or its current page is not a layer list.
    return floors_ ? qobject_cast<UILayerListView*>(floors_->currentWidget()) : nullptr;
}

bool PanelTeamLayerImpl::permitted() {
    // Before the history has loaded the canvas is still replaying the room:
    // a command now would act on a stack that is about to change.
    if (!loaded_) {
        return false;
    }
    // A command acts only on the editable list, and only while that list is on show; while list()
    // is still null this always falls through to the message.
    if (list() && shownList() == list()) {
        return true;
    }
    ZovMessageBox box(QStringLiteral("您无法操作当前楼层的图层"), QStringLiteral("合画"), false);
    box.exec();
    return false;
}

// Each override only adds the permitted() gate; the work itself is done by the base panel.
void PanelTeamLayerImpl::createNewLayer() {
    if (permitted()) {
        PanelLayerImpl::createNewLayer();
    }
}
void PanelTeamLayerImpl::copyLayer() {
    if (permitted()) {
        PanelLayerImpl::copyLayer();
    }
}
void PanelTeamLayerImpl::deleteLayer() {
    if (permitted()) {
        PanelLayerImpl::deleteLayer();
    }
}
void PanelTeamLayerImpl::clearLayer() {
    if (permitted()) {
        PanelLayerImpl::clearLayer();
    }
}
void PanelTeamLayerImpl::mergeLayer() {
    if (permitted()) {
        PanelLayerImpl::mergeLayer();
    }
}
void PanelTeamLayerImpl::autoChange() {
    if (permitted()) {
        PanelLayerImpl::autoChange();
    }
}
void PanelTeamLayerImpl::flipH() {
    if (permitted()) {
        PanelLayerImpl::flipH();
    }
}
void PanelTeamLayerImpl::flipV() {
    if (permitted()) {
        PanelLayerImpl::flipV();
    }
}
void PanelTeamLayerImpl::renameLayer() {
    if (permitted()) {
        PanelLayerImpl::renameLayer();
    }
}

// Returns before loading or for a key already held, so each key gets at most one list and repeated
// calls are harmless.
void PanelTeamLayerImpl::addFloorList(int key) {
    if (!loaded_ || floorLists_.contains(key)) {
        return;
    }
    auto* list = new UILayerListView(work(), key, nullptr);
    list->setProperty("key", key);
    floorLists_.insert(key, list);
    floors_->addWidget(list);
    wireList(list);
}

// Background editing follows room ownership on every floor, while only the editable list takes
// input: an owner viewing another member's floor sees the background enabled in a list that is
// disabled as a whole.
void PanelTeamLayerImpl::applyFloorStates() {
    const setting::Team& team = Setting::instance()->team;
    const bool owner = team.currOwnerId == Setting::instance()->user.id;
    for (UILayerListView* floor : floorLists_) {
        floor->setBackgroundEnabled(owner);
        floor->setEnabled(floor == list());
    }
}

void PanelTeamLayerImpl::onTeamLoadOver() {
    // loaded_ must be set first or addFloorList would refuse; with both keys still 0, one list
    // serves as both editable and shown and the controls are enabled.
    loaded_ = true;
    addFloorList(editableKey_);
    setList(floorLists_.value(editableKey_));
    addFloorList(shownKey_);
    floors_->setCurrentWidget(floorLists_.value(shownKey_));
    setControlsEnabled(list() == shownList());
    applyFloorStates();
    if (list()) {
        list()->activateCurrent();
    }
    // The shown list is activated only when it differs from the editable one, so a shared list is
    // not activated twice.
    if (UILayerListView* shown = shownList(); shown && shown != list()) {
        shown->activateCurrent();
    }
}

void PanelTeamLayerImpl::onControlChanged() {
    const setting::Team& team = Setting::instance()->team;
    // The editable floor is derived from the room's control place and the user's own place.
    editableKey_ = rules::editableKey(team.controlPlace, team.myPlace);
    addFloorList(editableKey_);
    // Before the load this lookup yields null, so only the key is kept until onTeamLoadOver.
    if (UILayerListView* editable = floorLists_.value(editableKey_)) {
        setList(editable);
        setControlsEnabled(editable == shownList());
        // Only the list on show fills the controls.
        editable->activateCurrent();
    }
    applyFloorStates();
}

void PanelTeamLayerImpl::onShowLayers(UITeamPlace* place) {
    Member member;
    // With no installed reader, or when it returns false, the request is ignored and the current
    // floor stays.
    if (!place || !placeReader() || !placeReader()(place, &member)) {
        return;
    }
    showMember(member);
}

void PanelTeamLayerImpl::showMember(const Member& member) {
    // The key is stored even before the load, so onTeamLoadOver later opens this floor.
    shownKey_ = member.layerId;
    addFloorList(shownKey_);
    title()->setText(rules::floorTitle(member.memberId, Setting::instance()->user.id,
                                       member.layerId, member.nick));
    if (UILayerListView* shown = floorLists_.value(shownKey_)) {
        floors_->setCurrentWidget(shown);
        setControlsEnabled(shown == list());
        shown->activateCurrent();
    } else {
        setControlsEnabled(false);
    }
    applyFloorStates();
}

// A new owner only changes which floors allow background editing.
void PanelTeamLayerImpl::onMasterChanged() {
    applyFloorStates();
}
