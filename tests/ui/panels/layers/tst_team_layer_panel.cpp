// The team-room layer panel with simulated room signals on a real work:
// nothing before the history has loaded; another floor shown is read-only
// and every command answers "您无法操作当前楼层的图层"; one's own floor is
// editable; gaining control of another floor and giving it back; the
// owner's background rows; a peer's floor never writes to the user's layer.

#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>

#include "engine/canvas/widget/core_function_widget.h"
#include "foundation/setting.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/zov_slider.h"
#include "ui/panels/layers/layer_fixture.h"
#include "ui/panels/layers/panel_team_layer_impl.h"

using namespace layer_fixture;

namespace {

// Fake places: the pointer's value is the member key.
UITeamPlace* place(int key) {
    return reinterpret_cast<UITeamPlace*>(quintptr(0x1000 + key));
}

const QString kRefusal = QStringLiteral("您无法操作当前楼层的图层");

// Runs `command` expecting the room's refusal; returns the text shown.
QString refusalOf(const std::function<void()>& command) {
    ModalAnswerer box;
    QString text;
    box.arm(QStringLiteral("ok"), 3000, [&text](QWidget* w) {
        for (QLabel* label : w->findChildren<QLabel*>()) {
            if (label->text() == kRefusal) {
                text = label->text();
            }
        }
    });
    command();
    return box.answered() ? text : QString();
}

}  // namespace

class TestTeamLayerPanel : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    EngineRuntime* runtime_ = nullptr;
    EngineWork* work_ = nullptr;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        runtime_ = startRuntime(home_);
        PanelTeamLayerImpl::setPlaceReader([](UITeamPlace* p, PanelTeamLayerImpl::Member* m) {
            const int key = int(reinterpret_cast<quintptr>(p) - 0x1000);
            m->layerId = key;
            m->memberId = key == 0 ? 7 : (key == 5 ? 0 : 100 + key);
            m->nick = QStringLiteral("<i>友%1</i>").arg(key);
            return true;
        });
    }

    void init() {
        work_ = makeWork(runtime_, 2);
        QVERIFY(work_);
        runtime_->setCurrentWork(work_);
        // A peer's floor (member key 3) with one layer.
        work_->canvasWidget()->addLayer(3, 103, work_->selFrameId(), QString(), true);
        QCOMPARE(work_->layers(3).size(), 1);
        setting::Team& team = Setting::instance()->team;
        team.myPlace = 0;
        team.controlPlace = -1;
        team.currOwnerId = 7;
        Setting::instance()->user.id = 7;
    }

    void cleanup() {
        closeAndDelete(work_);
        work_ = nullptr;
    }

    void floors() {
        setting::Team& team = Setting::instance()->team;
        PanelTeamLayerImpl panel(work_);
        panel.setupUi();
        panel.resize(220, 400);
        panel.show();
        QCOMPARE(panel.title()->text(), QStringLiteral("我的图层"));

        // Before the history has loaded: no list, commands do nothing.
        emit team.showLayers(place(3));
        QCOMPARE(panel.title()->text(), QStringLiteral("<i>友3</i>的图层"));
        QCOMPARE(panel.title()->textFormat(), Qt::PlainText);
        QVERIFY(!panel.floorList(3));
        panel.createNewLayer();
        QCOMPARE(work_->layers(0).size(), 2);
        QVERIFY(!panel.blendCombo()->isEnabled());

        emit work_->teamLoadOver();
        QVERIFY(panel.isLoaded());
        QVERIFY(panel.floorList(0) && panel.floorList(3));
        QCOMPARE(panel.floors()->currentWidget(), panel.floorList(3));
        QVERIFY(!panel.floorList(3)->isEnabled());
        QVERIFY(panel.floorList(0)->isEnabled());
        QVERIFY(!panel.blendCombo()->isEnabled());
        QVERIFY(!panel.opacitySlider()->isEnabled());

        // Another floor: every command is refused with the room's message.
        const int steps0 = steps(work_, 0);
        QCOMPARE(refusalOf([&] { panel.createNewLayer(); }), kRefusal);
        QCOMPARE(refusalOf([&] { panel.deleteLayer(); }), kRefusal);
        QCOMPARE(refusalOf([&] { panel.renameLayer(); }), kRefusal);
        QCOMPARE(refusalOf([&] { panel.flipH(); }), kRefusal);
        QCOMPARE(work_->layers(0).size(), 2);
        QCOMPARE(work_->layers(3).size(), 1);
        QCOMPARE(steps(work_, 0), steps0);

        // An empty place.
        emit team.showLayers(place(5));
        QCOMPARE(panel.title()->text(), QStringLiteral("5楼的图层"));
        QVERIFY(!panel.blendCombo()->isEnabled());

        // Own floor: editable again.
        emit team.showLayers(place(0));
        QCOMPARE(panel.title()->text(), QStringLiteral("我的图层"));
        QVERIFY(panel.blendCombo()->isEnabled());
        panel.createNewLayer();
        QCOMPARE(work_->layers(0).size(), 3);

        // Gaining control of floor 3: its list is the only enabled one; the
        // commands work once it is on show.
        team.controlPlace = 3;
        emit team.controlChanged();
        QCOMPARE(panel.editableKey(), 3);
        QVERIFY(panel.floorList(3)->isEnabled());
        QVERIFY(!panel.floorList(0)->isEnabled());
        QCOMPARE(refusalOf([&] { panel.clearLayer(); }), kRefusal);
        emit team.showLayers(place(3));
        QVERIFY(panel.blendCombo()->isEnabled());
        QCOMPARE(panel.currentLayer(), work_->layers(3).at(0));
        const int steps3 = steps(work_, 3);
        panel.clearLayer();  // no refusal box: it runs
        QVERIFY(steps(work_, 3) >= steps3);

        // Giving control back returns editing to the own floor.
        team.controlPlace = -1;
        emit team.controlChanged();
        QCOMPARE(panel.editableKey(), 0);
        QVERIFY(panel.floorList(0)->isEnabled());
        QVERIFY(!panel.floorList(3)->isEnabled());
        QCOMPARE(refusalOf([&] { panel.copyLayer(); }), kRefusal);

        // Only the room owner changes the background rows.
        QVERIFY(panel.floorList(0)->backgroundEnabled());
        team.currOwnerId = 8;
        emit team.masterChanged();
        QVERIFY(!panel.floorList(0)->backgroundEnabled());
        QVERIFY(!panel.floorList(3)->backgroundEnabled());
    }

    // The controls follow the floor on show alone: a peer's floor reporting
    // its active layer neither changes them nor writes to the user's layer.
    void peerActivityWritesNothing() {
        setting::Team& team = Setting::instance()->team;
        PanelTeamLayerImpl panel(work_);
        panel.setupUi();
        emit work_->teamLoadOver();
        emit team.showLayers(place(3));
        emit team.showLayers(place(0));
        EngineLayer* mine = panel.currentLayer();
        QVERIFY(mine);
        EngineLayer* peer = work_->layers(3).at(0);
        peer->setBlendModeByComboIndex(2);
        peer->setOpacity(0.3f);
        peer->commitOpacity(1.0f);
        const int before = steps(work_, 0);
        const int index = panel.blendCombo()->currentIndex();
        emit work_->refreshLayers();
        panel.floorList(3)->activateCurrent();
        QCOMPARE(panel.blendCombo()->currentIndex(), index);
        QCOMPARE(mine->blendMode(), 0);
        QCOMPARE(mine->opacity(), 1.0f);
        QCOMPARE(steps(work_, 0), before);
    }
};

ZOV_WORK_TEST_MAIN(TestTeamLayerPanel)
#include "tst_team_layer_panel.moc"
