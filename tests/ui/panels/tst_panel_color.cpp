// The colour panel as the program runs it: the eyedropper's picks through the
// engine runtime, the memory colours, adding colours and groups through the
// colour dialog, deleting colours and groups, the three messages, the
// settings menu, and a restart that reads back what the panel saved.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <functional>
#include <memory>

#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_runtime.h"
#include "engine/render/brush_registry.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"
#include "ui/kit/color_picker.h"
#include "ui/kit/fore_back_color_switch_button.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/radio_group.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_slider.h"
#include "ui/panels/colour/color_card.h"
#include "ui/panels/colour/panel_color.h"
#include "ui/panels/colour/ui_foldable_color_group.h"
#include "ui/panels/colour/ui_hsv_sliders.h"

namespace {

// Shorthand for the colour-panel branch of the shared Setting singleton; every slot reads and
// changes this one tree, and the panel built in initTestCase works on the same tree.
setting::ColorPanel& settings() {
    return Setting::instance()->colorPanel;
}

// The colour the engine's brush paints with.
QColor brushColor() {
    return QColor::fromRgba(QRgb(BrushPkgManager::instance()->registry()->currentBrushColor()));
}

// Delivers a colour the way an eyedropper pick arrives, packed as a uint ARGB value on the
// runtime's pickNewColor signal. Callers compare the results straight after the emit returns, with
// no wait.
void pick(const QColor& c) {
    Q_EMIT EngineRuntime::instance()->pickNewColor(uint(c.rgba()));
}

// Answers the modal dialogs that `run` opens, one after the other, with the
// given buttons; each step may first look at its dialog.
struct Step {
    QString button;
    std::function<void(QWidget*)> inspect;
};
// Arms an answerer for step 0 before run() opens anything. When an answerer reports done, the next
// step is armed, so dialogs opened one after another each meet their own answerer. The result
// counts the done(true) reports: two steps that both find their button return 2.
int answerAll(const QList<Step>& steps, const std::function<void()>& run) {
    std::vector<std::unique_ptr<ModalAnswerer>> answerers;
    int answered = 0;
    // Held in a std::function so the lambda can call itself for the next step through the captured
    // reference.
    std::function<void(int)> arm = [&](int i) {
        if (i >= steps.size()) {
            return;
        }
        // The vector owns every answerer until answerAll returns, so an answerer is not destroyed
        // while its dialog is still open.
        answerers.emplace_back(new ModalAnswerer);
        ModalAnswerer* a = answerers.back().get();
        // i is captured by value because each done signal must arm the step after its own.
        QObject::connect(a, &ModalAnswerer::done, [&, i](bool ok) {
            answered += ok ? 1 : 0;
            arm(i + 1);
        });
        a->arm(steps.at(i).button, 5000, steps.at(i).inspect);
    };
    arm(0);
    // run() is what opens the first dialog, so the first answerer must already be armed.
    run();
    // Lets events that follow the last dialog's close run before the count is returned.
    QTest::qWait(50);
    return answered;
}

// The text of the notice `run` shows, answered with "确定".
QString messageOf(const std::function<void()>& run) {
    // Answers a single notice, copying its message label's text in the inspect step, which runs
    // while the dialog is still open.
    QString text;
    answerAll(
        {{QStringLiteral("ok"),
          [&](QWidget* d) { text = d->findChild<QLabel*>(QStringLiteral("lb-14-4-2"))->text(); }}},
        run);
    return text;
}

// Linear search over the palette page's group widgets; returns nullptr when the group has no
// widget there, which deleteRules guards with QVERIFY.
UIFoldableColorGroup* paletteOf(PanelColor& panel, setting::ColorGroup* g) {
    for (UIFoldableColorGroup* w : panel.paletteGroups()) {
        if (w->group() == g) {
            return w;
        }
    }
    return nullptr;
}

}  // namespace

// Qt Test runs the private slots in declaration order against one shared panel and settings tree.
// Later slots depend on earlier ones: the group count, the groups added, the page shown and the
// memory contents all carry over.
class TestPanelColor : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QString dataDir_;
    // Built after the settings are loaded and destroyed in cleanupTestCase.
    std::unique_ptr<PanelColor> panel_;

    // Adds a group through the settings and fills it with (10+i, 20, 30): a count of 5 gives red
    // values 10 to 14. The changed signal is emitted after the appends so the panel's widgets
    // rebuild once with all the colours. The tests then find a widget for the new group on both
    // pages.
    setting::ColorGroup* userGroup(const QString& name, int count) {
        setting::ColorGroup* g = settings().addColorGroup(name);
        for (int i = 0; i < count; ++i) {
            g->colors.append(QColor(10 + i, 20, 30));
        }
        Q_EMIT g->changed();
        return g;
    }

    // QTest clicks at the card's centre when no position is given.
    void click(ColorCard* card) { QTest::mouseClick(card, Qt::LeftButton); }

private Q_SLOTS:
    // The panel is created only after Setting::load(), so it starts from the loaded values;
    // startsOnTheRingPage relies on this when it compares the picker with color1.
    void initTestCase() {
        QVERIFY(home_.isValid());
        dataDir_ = freshDataHome(home_);
        Setting::instance()->storage.setWaitInterval(600000);
        Setting::instance()->load();
        BrushPkgManager::instance()->init(home_.filePath(QStringLiteral("cache/brushes")));
        panel_.reset(new PanelColor);
        panel_->resize(240, 700);
        panel_->show();
        // Visibility checks and mouse clicks need a window that is already exposed.
        QVERIFY(QTest::qWaitForWindowExposed(panel_.get()));
    }

    void cleanupTestCase() { panel_.reset(); }

    void startsOnTheRingPage() {
        PanelColor& p = *panel_;
        QVERIFY(p.ringPage()->isVisible());
        QVERIFY(!p.palettePage()->isVisible());
        QCOMPARE(p.pageButtons()->checkedIndex(), 0);
        QCOMPARE(p.picker()->color(), settings().color1);
        QCOMPARE(brushColor(), settings().color1);
        // One widget per group on each page, the built-in one first.
        QCOMPARE(p.ringGroups().size(), settings().groups.size());
        QCOMPARE(p.paletteGroups().first()->group(), settings().groups.first());
        QCOMPARE(p.paletteGroups().first()->cards().size(), 24);  // 20 colours, 3 rows
        // Clicking page button 1 must switch pages just as switchPageTo does.
        p.pageButtons()->button(1)->click();
        QVERIFY(!p.ringPage()->isVisible());
        QVERIFY(p.palettePage()->isVisible());
        // Page 2 hides both of the pages checked here.
        p.switchPageTo(2);
        QVERIFY(!p.ringPage()->isVisible());
        QVERIFY(!p.palettePage()->isVisible());
        // Leaves the panel on the swatch page: the memory and group clicks in later slots go to
        // the palette widgets.
        p.switchPageTo(1);
    }

    // QColor reports hue -1 for white. Setting hue 200 first shows that both controls end at 0,
    // and neither keep the old hue nor show -1.
    void greyReachesTheControlsWithHueZero() {
        PanelColor& p = *panel_;
        p.picker()->setColor(QColor::fromHsv(200, 255, 255));
        p.applyColor(QColor(Qt::white), false, false, false);
        QCOMPARE(p.picker()->color().hsvHue(), 0);
        QCOMPARE(p.hsvSliders()->color().hsvHue(), 0);
        QCOMPARE(settings().color1.rgb(), QColor(Qt::white).rgb());
        QCOMPARE(brushColor(), QColor(Qt::white));
    }

    // The sliders, the ring and the swap all set the brush colour through
    // the panel, and bring the other controls into line.
    void everyControlSetsTheBrushColour() {
        PanelColor& p = *panel_;
        // Starts at pure red, hue 0, so a click at the middle of the hue slider must move the hue
        // well above 100.
        p.applyColor(QColor(255, 0, 0), false, false, false);
        ZovSlider* hue = p.hsvSliders()->slider(UIHsvSliders::Hue);
        QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(hue->width() / 2, hue->height() / 2));
        const QColor fromSlider = p.hsvSliders()->color();
        QVERIFY(fromSlider.hsvHue() > 100);
        // brushColor() is rebuilt from a QRgb, so the slider colour is passed through rgba() too;
        // that way both sides have the same spec before QColor's equality check.
        QCOMPARE(brushColor(), QColor(fromSlider.rgba()));
        QCOMPARE(p.picker()->color(), fromSlider);
        QCOMPARE(settings().color1, fromSlider);

        QTest::mouseClick(p.picker(), Qt::LeftButton, {}, QPoint(90, 90));  // the square's centre
        const QColor fromRing = p.picker()->color();
        // The ring click has to change the colour; otherwise the checks below would only repeat
        // the slider case.
        QVERIFY(fromRing != fromSlider);
        QCOMPARE(brushColor(), QColor(fromRing.rgba()));
        QCOMPARE(p.hsvSliders()->color(), fromRing);

        // color2 is the colour the swap brings forward. A second swap must restore the ring's
        // colour, so nothing is lost in the round trip.
        const QColor back = settings().color2;
        p.foreBack()->swapButton()->click();
        QCOMPARE(brushColor(), QColor(back.rgba()));
        QCOMPARE(p.picker()->color(), back);
        p.foreBack()->swapButton()->click();
        QCOMPARE(brushColor(), QColor(fromRing.rgba()));
    }

    void memoryColours() {
        PanelColor& p = *panel_;
        const QColor a(200, 10, 10), b(10, 200, 10);
        pick(a);
        pick(b);
        // Newest first: b was picked last.
        QCOMPARE(settings().historyGroup->colors, (QList<QColor>{b, a}));
        QCOMPARE(brushColor(), b);
        QCOMPARE(p.picker()->color(), b);
        QCOMPARE(p.hsvSliders()->color(), b);
        pick(a);  // a repeat moves to the front, no duplicate
        QCOMPARE(settings().historyGroup->colors, (QList<QColor>{a, b}));
        // The list is {a, b} before this. Nine new colours make it (8,8,100) … (0,0,100), a, b,
        // which is eleven entries, and the cap of ten drops b from the end.
        for (int i = 0; i < 9; ++i) {
            pick(QColor(i, i, 100));
        }
        // Eleven distinct picks: the oldest (b) has gone.
        QCOMPARE(settings().historyGroup->colors.size(), 10);
        QCOMPARE(settings().historyGroup->colors.first(), QColor(8, 8, 100));
        QCOMPARE(settings().historyGroup->colors.last(), a);
        QVERIFY(!settings().historyGroup->colors.contains(b));
        // Both memory widgets show exactly ten swatches.
        QCOMPARE(p.paletteMemory()->cards().size(), 10);
        QCOMPARE(p.ringMemory()->cards().size(), 10);
        QCOMPARE(p.paletteMemory()->cards().first()->color(), QColor(8, 8, 100));
    }

    // Check a swatch, press it again to uncheck, then pick with the
    // eyedropper: the pick stays the current colour.
    void eyedropperPickStaysCurrent() {
        PanelColor& p = *panel_;
        // Memory swatch 2 after memoryColours is (6,6,100).
        ColorCard* card = p.paletteMemory()->cards().at(2);
        const QColor swatch = card->color();
        // Checking a swatch makes its colour the brush colour.
        click(card);
        QCOMPARE(brushColor(), swatch);
        click(card);
        QVERIFY(!card->isChecked());
        const QColor picked(1, 99, 199);
        // The pick is added to memory and refreshes that group. The test shows the refresh does
        // not hand the current colour back to a swatch.
        pick(picked);
        QCOMPARE(p.picker()->color(), picked);
        QCOMPARE(brushColor(), picked);
        QCOMPARE(settings().color1, picked);
        // Also when the swatch stays checked: its group's refresh marks it
        // but does not make it current.
        click(p.paletteMemory()->cards().at(4));
        const QColor later(2, 98, 198);
        pick(later);
        QCOMPARE(brushColor(), later);
        // The checked mark stays on position 4 after the refresh, even though the colour there
        // moved.
        QVERIFY(p.paletteMemory()->cards().at(4)->isChecked());
    }

    void addingWithoutAGroupAsksForOne() {
        PanelColor& p = *panel_;
        // Only the built-in group may exist here, so adding must first ask for a new group.
        QCOMPARE(settings().groups.size(), 1);
        // Cancelling the new-group question adds nothing and says nothing.
        QCOMPARE(answerAll({{QStringLiteral("cancel"), {}}}, [&] { p.createNewColor(); }), 1);
        QCOMPARE(settings().groups.size(), 1);

        const QColor current = p.picker()->color();
        // Two dialogs in order: the new-group name, then the colour dialog. The name holds markup
        // so the plain-text check below can catch it being rendered.
        QCOMPARE(answerAll({{QStringLiteral("ok"),
                             [](QWidget* d) {
                                 d->findChild<QLineEdit*>(QStringLiteral("group-name"))
                                     ->setText(QStringLiteral("<i>mine</i>"));
                             }},
                            {QStringLiteral("ok"), {}}},
                           [&] { p.addCurrentColor(); }),
                 2);
        QCOMPARE(settings().groups.size(), 2);
        setting::ColorGroup* g = settings().groups.at(1);
        QCOMPARE(g->name, QStringLiteral("<i>mine</i>"));
        // The new group holds only the picker's colour at the moment of adding.
        QCOMPARE(g->colors, (QList<QColor>{current}));
        // Its widgets came at the end of both pages; the ring one stays hidden
        // until ticked.
        QCOMPARE(p.ringGroups().last()->group(), g);
        QCOMPARE(p.paletteGroups().last()->group(), g);
        // New groups start unticked, and unticked groups stay hidden on the ring page;
        // settingsMenu ticks this one.
        QVERIFY(!p.ringGroups().last()->isVisible());
        QCOMPARE(p.paletteGroups().last()->nameLabel()->textFormat(), Qt::PlainText);
        // The added colour did not become current.
        QCOMPARE(brushColor(), current);
    }

    void newColourThroughTheEditor() {
        PanelColor& p = *panel_;
        // An empty group, so the single colour counted below must be the one made in the editor.
        userGroup(QStringLiteral("two"), 0);
        const QColor before = brushColor();
        QCOMPARE(answerAll({{QStringLiteral("ok"),
                             [](QWidget* d) {
                                 auto* chooser =
                                     d->findChild<QComboBox*>(QStringLiteral("group-chooser"));
                                 // Picks the group by its shown name.
                                 chooser->setCurrentIndex(chooser->findText(QStringLiteral("two")));
                                 auto* hex = d->findChild<QSpinBox*>(QStringLiteral("box-hex"));
                                 hex->setFocus();
                                 hex->selectAll();
                                 QTest::keyClicks(hex, QStringLiteral("00ff00"));
                                 // Tab moves focus away so the typed hex value is taken before the
                                 // dialog's ok button is pressed.
                                 QTest::keyClick(hex, Qt::Key_Tab);
                             }}},
                           [&] { p.createNewColor(); }),
                 1);
        // userGroup's new group is the last one, so this reads "two".
        QCOMPARE(settings().groups.last()->colors.size(), 1);
        // rgba() drops any spec difference before the comparison.
        QCOMPARE(QColor(settings().groups.last()->colors.first().rgba()), QColor(0, 255, 0));
        QCOMPARE(brushColor(), before);
    }

    void fullGroupDropsItsFirstColour() {
        PanelColor& p = *panel_;
        // Forty colours, (10,20,30) to (49,20,30), which is the size the group keeps.
        setting::ColorGroup* g = userGroup(QStringLiteral("full"), 40);
        const int index = settings().groups.indexOf(g);
        QCOMPARE(answerAll({{QStringLiteral("ok"),
                             [&](QWidget* d) {
                                 auto* chooser =
                                     d->findChild<QComboBox*>(QStringLiteral("group-chooser"));
                                 // The chooser items carry the group's index in settings().groups
                                 // as their data.
                                 chooser->setCurrentIndex(chooser->findData(index));
                             }}},
                           [&] { p.addCurrentColor(); }),
                 1);
        // The size stays 40: the new colour is appended and (10,20,30) falls off the front, so
        // (11,20,30) leads.
        QCOMPARE(g->colors.size(), 40);
        QCOMPARE(g->colors.first(), QColor(11, 20, 30));
        QCOMPARE(g->colors.last(), p.picker()->color());
        QCOMPARE(paletteOf(p, g)->cards().size(), 48);
    }

    void deleteRules() {
        PanelColor& p = *panel_;
        // Colours (10..14, 20, 30); with a swatch checked, removeColorGroup removes that colour
        // rather than the group.
        setting::ColorGroup* g = userGroup(QStringLiteral("five"), 5);
        UIFoldableColorGroup* w = paletteOf(p, g);
        QVERIFY(w);

        // The last colour: the previous one becomes checked and current.
        click(w->cards().at(4));
        p.removeColorGroup();
        QCOMPARE(g->colors.size(), 4);
        QVERIFY(w->cards().at(3)->isChecked());
        QCOMPARE(brushColor(), QColor(13, 20, 30));

        // A middle one: the same position stays checked, now on the next
        // colour, and the current colour stays.
        click(w->cards().at(1));
        QCOMPARE(brushColor(), QColor(11, 20, 30));
        p.removeColorGroup();
        QCOMPARE(g->colors,
                 (QList<QColor>{QColor(10, 20, 30), QColor(12, 20, 30), QColor(13, 20, 30)}));
        QVERIFY(w->cards().at(1)->isChecked());
        QCOMPARE(w->cards().at(1)->color(), QColor(12, 20, 30));
        QCOMPARE(brushColor(), QColor(11, 20, 30));

        // The only colour: the group is left empty, its first swatch empty.
        setting::ColorGroup* one = userGroup(QStringLiteral("one"), 1);
        UIFoldableColorGroup* w1 = paletteOf(p, one);
        click(w1->cards().at(0));
        p.removeColorGroup();
        QVERIFY(one->colors.isEmpty());
        QVERIFY(w1->cards().at(0)->isEmpty());
        // Pixel (3,3) is sampled inside the card and must show the empty-card colour, not the
        // removed colour.
        QCOMPARE(w1->cards().at(0)->grab().toImage().pixelColor(3, 3), ColorCard::kEmptyColor);
    }

    void threeMessages() {
        PanelColor& p = *panel_;
        // A memory swatch: removal is refused with a message, and memory is unchanged.
        click(p.paletteMemory()->cards().at(0));
        const QList<QColor> memory = settings().historyGroup->colors;
        QCOMPARE(messageOf([&] { p.removeColorGroup(); }), QStringLiteral("记忆色无法删除！"));
        QCOMPARE(settings().historyGroup->colors, memory);

        // A built-in swatch is refused too, and the built-in group keeps its 20 colours.
        click(p.paletteGroups().first()->cards().at(5));
        QCOMPARE(messageOf([&] { p.removeColorGroup(); }), QStringLiteral("内置颜色无法删除！"));
        QCOMPARE(settings().groups.first()->colors.size(), 20);

        // A swatch checked on the ring page does not count.
        click(p.ringMemory()->cards().at(0));
        QCOMPARE(messageOf([&] { p.removeColorGroup(); }), QStringLiteral("请选择色卡或颜色！"));
        click(p.ringMemory()->cards().at(0));
        QCOMPARE(messageOf([&] { p.removeColorGroup(); }), QStringLiteral("请选择色卡或颜色！"));
    }

    void removingAGroup() {
        PanelColor& p = *panel_;
        setting::ColorGroup* g = userGroup(QStringLiteral("gone"), 2);
        UIFoldableColorGroup* w = paletteOf(p, g);
        const int groups = settings().groups.size();
        // A click on the header selects the whole group instead of a swatch, so removal asks about
        // the group.
        QTest::mouseClick(w->header(), Qt::LeftButton, {}, QPoint(60, 10));
        QVERIFY(w->isSelected());
        QString question;
        answerAll({{QStringLiteral("cancel"),
                    [&](QWidget* d) {
                        question = d->findChild<QLabel*>(QStringLiteral("delete-tip"))->text();
                    }}},
                  [&] { p.removeColorGroup(); });
        // The question names the group.
        QCOMPARE(question, QStringLiteral("确定要删除色卡《gone》吗？"));
        QCOMPARE(settings().groups.size(), groups);
        // QPointer becomes null once the widget is deleted, which shows that the widget went with
        // the group.
        QPointer<UIFoldableColorGroup> guard(w);
        answerAll({{QStringLiteral("ok"), {}}}, [&] { p.removeColorGroup(); });
        QCOMPARE(settings().groups.size(), groups - 1);
        QVERIFY(!settings().groups.contains(g));
        QVERIFY(!guard);
        QCOMPARE(p.ringGroups().size(), groups - 1);
        QCOMPARE(p.paletteGroups().size(), groups - 1);
    }

    void settingsMenu() {
        PanelColor& p = *panel_;
        // The ring page, where sliders are shown and memory is hidden by default.
        p.switchPageTo(0);
        QVERIFY(p.hsvSliders()->isVisible());
        QVERIFY(!p.ringMemory()->isVisible());
        // Each menu row flips its setting, and the visibility follows.
        p.hsvSliderRow()->trigger();
        QVERIFY(!settings().showHsvSlider);
        QVERIFY(!p.hsvSliders()->isVisible());
        p.memoryRow()->trigger();
        QVERIFY(settings().showHistoryColor);
        QVERIFY(p.ringMemory()->isVisible());
        p.hsvSliderRow()->trigger();
        QVERIFY(p.hsvSliders()->isVisible());
        // Ticking a group on the swatch page shows it on the ring page.
        UIFoldableColorGroup* ring = p.ringGroups().at(1);
        QVERIFY(!ring->isVisible());
        // Ticking on the palette page sets isChecked, and the ring page shows the group.
        paletteOf(p, ring->group())->checkBox()->click();
        QVERIFY(ring->isVisible());
        QVERIFY(ring->group()->isChecked);
    }

    void screenshot() {
        const QString out = qEnvironmentVariable("ZOV_SHOT_DIR");
        if (out.isEmpty()) {
            QSKIP("set ZOV_SHOT_DIR to keep pictures of the panel");
        }
        UI::applyAppStyle();
        panel_->pageButtons()->setCheckedIndex(0);
        QTest::qWait(100);
        panel_->grab().save(out + QStringLiteral("/panel-ring.png"));
        panel_->pageButtons()->setCheckedIndex(1);
        QTest::qWait(100);
        // Time for an outside screenshot of the whole screen.
        QTest::qWait(qEnvironmentVariableIntValue("ZOV_SHOT_HOLD_MS"));
        panel_->grab().save(out + QStringLiteral("/panel-swatches.png"));
    }

    // Last: stops the settings writer. What the panel saved is read back
    // by a new settings tree, as at the next start.
    void restartKeepsGroupsAndMemory() {
        // A snapshot of the live tree before stop(): names, colours, memory, the tick on group 1
        // and color1.
        const setting::ColorPanel& before = settings();
        QStringList names;
        QList<QList<QColor>> colours;
        for (setting::ColorGroup* g : before.groups) {
            names << g->name;
            colours << g->colors;
        }
        const QList<QColor> memory = before.historyGroup->colors;
        const bool ticked = before.groups.at(1)->isChecked;
        Setting::instance()->stop();

        // A second, independent tree loads what is on disk now, as the next start would.
        Setting again;
        again.storage.setWaitInterval(600000);
        again.load();
        const setting::ColorPanel& after = again.colorPanel;
        QStringList namesAfter;
        QList<QList<QColor>> coloursAfter;
        for (setting::ColorGroup* g : after.groups) {
            namesAfter << g->name;
            QList<QColor> rgb;
            for (const QColor& c : g->colors) {
                rgb << c;
            }
            coloursAfter << rgb;
        }
        // Colours are compared with rgb(), which ignores alpha and colour spec.
        QCOMPARE(namesAfter, names);
        QCOMPARE(after.historyGroup->colors.size(), memory.size());
        for (int i = 0; i < memory.size(); ++i) {
            QCOMPARE(after.historyGroup->colors.at(i).rgb(), memory.at(i).rgb());
        }
        for (int i = 0; i < colours.size(); ++i) {
            QCOMPARE(coloursAfter.at(i).size(), colours.at(i).size());
            for (int k = 0; k < colours.at(i).size(); ++k) {
                QCOMPARE(coloursAfter.at(i).at(k).rgb(), colours.at(i).at(k).rgb());
            }
        }
        // settingsMenu ticked group 1 and turned memory on, so both must come back.
        QCOMPARE(after.groups.at(1)->isChecked, ticked);
        QCOMPARE(after.showHistoryColor, true);
        QCOMPARE(after.color1.rgb(), before.color1.rgb());
        again.stop();
    }
};

// QTEST_MAIN runs the slots in declaration order in one process.
QTEST_MAIN(TestPanelColor)
#include "tst_panel_color.moc"
