/*
 * Drives the brush panel through its model, its rows and its pickers, and checks what each action
 * shows and what it writes. Each test builds a Fixture: a PenGroupModel over a CountingStore and
 * silent prompts, with the panel on top. It then presses brushes through the model and reads back
 * slider rows, check boxes and switches, found by their "param" property. Brushes with known
 * values come from makeEditedGroup and makeWidthGroup, which add user groups to the engine
 * runtime, and CountingStore.saves tells whether an action asked for a save. Pictures load on the
 * global thread pool, so tests call settlePool before reading an icon, and initTestCase must run
 * before any test.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWidgetAction>
#include <QtTest>
#include <memory>

#include "engine/api/brush_package.h"
#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_brush.h"
#include "engine/api/engine_runtime.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "foundation/setting.h"
#include "ui/kit/radio_group.h"
#include "ui/kit/switch_button.h"
#include "ui/kit/ui_menu_item.h"
#include "ui/panels/brush/decrypt_pen_tex_runnable.h"
#include "ui/panels/brush/panel_pen.h"
#include "ui/panels/brush/pen_group_model.h"
#include "ui/panels/brush/pen_group_prompts.h"
#include "ui/panels/brush/pkg_brush_group_store.h"
#include "ui/panels/brush/ui_foldable_pen_box_group.h"
#include "ui/panels/brush/ui_pen_button.h"
#include "ui/panels/brush/ui_pen_shape.h"
#include "ui/panels/brush/ui_pen_shape_item.h"
#include "ui/panels/ui_setting_item_box.h"
#include "ui/panels/ui_slider_item.h"
#include "ui/toolbars/tools.h"

namespace {

// Declines every prompt: questions and name dialogs return false and file dialogs an empty path,
// so no test blocks on a dialog and no model action that waits on a prompt goes ahead.
class SilentPrompts : public PenGroupPrompts {
public:
    void notice(const QString&) override {}
    bool question(const QString&, bool) override { return false; }
    bool askNewGroupName(QString&) override { return false; }
    bool askRename(QString&) override { return false; }
    bool askAddBrush(QString&, const QList<QPair<QString, QString>>&, QString&, bool&) override {
        return false;
    }
    QString saveFilePath(const QString&, const QString&) override { return QString(); }
    QString openFilePath(const QString&, const QString&) override { return QString(); }
};

// The program's store, counting save requests instead of waking the
// settings thread.
class CountingStore : public PkgBrushGroupStore {
public:
    using PkgBrushGroupStore::PkgBrushGroupStore;
    // Incremented once per requestSave, so a test can assert that loading a brush left it at 0 and
    // that each single edit added exactly one.
    int saves = 0;
    void requestSave() override { ++saves; }
};

BrushPkgManager* manager() {
    return BrushPkgManager::instance();
}

// The brush groups the panel shows, which the engine keeps.
EngineRuntime* runtime() {
    return EngineRuntime::instance();
}

// The panel as the main window builds it, over the program's brush store.
// The settings page is made on first use; unless asked otherwise the
// fixture makes it at once, so its rows exist before any brush is chosen.
struct Fixture {
    // Passing false leaves the settings page unbuilt, so a test can check that rows made after a
    // brush is chosen still show that brush.
    explicit Fixture(bool settingPageFirst = true) {
        if (settingPageFirst) {
            panel.settingPage();
        }
    }

    // Members are built in declaration order, so penPanel, prompts and store exist before model
    // takes their addresses, and model exists before panel. Destruction runs in reverse, so the
    // panel goes before the model it was given.
    setting::PenPanel penPanel;
    SilentPrompts prompts;
    CountingStore store{manager()};
    PenGroupModel model{&store, &prompts, &penPanel};
    PanelPen panel{nullptr, &model};

    // The group id must already be in the model and i within its brushes; the tests pass only ids
    // returned by the make*Group helpers, called before the fixture.
    EngineBrush* brush(const QString& groupId, int i) const {
        return model.groups()[model.groupIndex(groupId)].brushes[i];
    }
    // Returns the first slider row whose "param" property matches, or null when none does, as for
    // settings page rows before that page is made. Where a name sits on both pages, such as alpha,
    // whichever comes first in findChildren order is returned.
    UISliderItem* row(const QString& name) const {
        for (UISliderItem* r : panel.findChildren<UISliderItem*>()) {
            if (r->property("param").toString() == name) {
                return r;
            }
        }
        return nullptr;
    }
    QCheckBox* check(const QString& name) const {
        for (QCheckBox* c : panel.findChildren<QCheckBox*>()) {
            if (c->property("param").toString() == name) {
                return c;
            }
        }
        return nullptr;
    }
    SwitchButton* toggle(const QString& name) const {
        for (SwitchButton* t : panel.findChildren<SwitchButton*>()) {
            if (t->property("param").toString() == name) {
                return t;
            }
        }
        return nullptr;
    }
    // A check row or a switch row is on.
    bool isOn(const QString& name) const {
        // Looks for a check box first and falls back to a switch; a name with neither counts as
        // off.
        if (QCheckBox* c = check(name)) {
            return c->isChecked();
        }
        SwitchButton* t = toggle(name);
        return t && t->isOpen();
    }
    // Lists the text of each non-separator action in the menu button's menu. A row that is not a
    // UIMenuItem inside a QWidgetAction shows as "?", so a comparison against the expected labels
    // fails if any row is built another way.
    QStringList menuRows() const {
        QStringList rows;
        for (QAction* a : panel.menuButton()->menu()->actions()) {
            if (!a->isSeparator()) {
                // Every row is one of the program's menu rows.
                auto* w = qobject_cast<QWidgetAction*>(a);
                rows << ((w && qobject_cast<UIMenuItem*>(w->defaultWidget()))
                             ? a->text()
                             : QStringLiteral("?"));
            }
        }
        return rows;
    }
};

// The colour of the middle of a button's icon, or invalid without one.
QColor iconCentre(QAbstractButton* button) {
    // An invalid QColor compares unequal to every real colour, so an iconless button fails any
    // colour check.
    if (button->icon().isNull()) {
        return QColor();
    }
    // Renders the icon at 48 by 48 and samples pixel (24, 24).
    const QImage image = button->icon().pixmap(48, 48).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

void settlePool() {
    // Blocks until every queued picture read has finished, then handles the events the finished
    // tasks posted to the main thread before the test reads an icon.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

// Slider rows of both pages with the integer each shows for the brush made
// by makeEditedGroup.
struct Shown {
    const char* name;
    int value;
};
// Values follow from makeEditedGroup: fractions show times one hundred (alpha 0.42 as 42, spacing
// 1.2 as 120, texScale 2.5 as 250), while rotation 45, depth 60 and contrast -30 show as stored.
// Both width and penWidth show the single width 30.
const Shown kSliderRows[] = {
    {"width", 30},
    {"penWidth", 30},
    {"alpha", 42},
    {"brushFlow", 73},
    {"spacing", 120},
    {"dynamicSpa", 50},
    {"rotation", 45},
    {"dynamicrot", 90},
    {"hardness", 37},
    {"hollowVal", 25},
    {"smallWidthPercent", 30},
    {"smallWidth", 12},
    {"dynamicWidth", 20},
    {"smallBrushFlowPercent", 40},
    {"smallBrushFlow", 60},
    {"dynamicBrushFlow", 10},
    {"texScale", 250},
    {"depth", 60},
    {"contrast", -30},
};
// Flags makeEditedGroup sets true and false. Together they are the eleven flag names, of which
// three are switches, which structure uses to count eight check boxes.
const char* const kCheckedRows[] = {"rotFlowFinger", "transmit",        "shapecolor", "rgbToAlpha",
                                    "useTexOffset",  "supportPressure", "useshape"};
const char* const kUncheckedRows[] = {"square", "reverseshape", "reverseTex", "useTex"};

}  // namespace

// home_ lives for the whole run. Groups added to the runtime are never removed, so each test sees
// the groups of the tests before it alongside its own.
class TstPanelPen : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // Numbers each group name so every make*Group call adds a group with a name of its own.
    int packages_ = 0;

    // A user group of brushes: the first with every parameter set apart from
    // its neighbours' values, the second left as the default brush.
    QString makeEditedGroup() {
        // A user group with two brushes. The test finds it by the returned id, not by its name.
        const BrushGroup group = runtime()->addBrushGroup(QStringLiteral("组%1").arg(++packages_));
        EngineBrush* first = runtime()->addBrush(QStringLiteral("甲"), group.id, nullptr);
        EngineBrush* second = runtime()->addBrush(QStringLiteral("乙"), group.id, nullptr);
        // An empty id signals failure; callers check for it or fail at the lookup.
        if (!first || !second) {
            return QString();
        }
        // Edits the brush messages directly through their slots, not through the panel, so
        // building the group requests no save.
        BrushSuper* edited = first->slot();
        BrushSuper* other = second->slot();
        Brush* b = edited->mutable_brush();
        // The 1 to 200 range sets the penWidth row's maximum, checked later as 200.
        b->set_minwidth(1);
        b->set_maxwidth(200);
        b->set_width(30);
        b->set_alpha(0.42f);
        b->set_brushflow(0.73f);
        b->set_spacing(1.2f);
        b->set_dynamicspa(0.5f);
        b->set_rotation(45);
        b->set_dynamicrot(90);
        b->set_hardness(0.37f);
        b->set_hollowval(0.25f);
        b->set_smallwidthpercent(0.3f);
        b->set_smallwidth(12);
        b->set_dynamicwidth(0.2f);
        b->set_smallbrushflowpercent(0.4f);
        b->set_smallbrushflow(0.6f);
        b->set_dynamicbrushflow(0.1f);
        b->set_texscale(2.5f);
        b->set_depth(60);
        b->set_contrast(-30);
        b->set_rotflowfinger(true);
        b->set_transmit(true);
        b->set_shapecolor(true);
        // rgbToAlpha is held in a wrapper message, so it is set through its value field.
        b->mutable_rgbtoalpha()->set_value(true);
        b->set_usetexoffset(true);
        b->set_supportpressure(true);
        b->set_useshape(true);
        b->set_square(false);
        b->set_reverseshape(false);
        b->set_reversetex(false);
        b->set_usetex(false);
        // Absolute pressure mode, which the panel shows as pressure combo index 1.
        b->set_pressusepercent(false);
        b->set_masktexpath("ps7");
        b->set_texpath("pt3");
        // The second brush differs from the first in width (80), in the 500 maximum and in
        // pressure mode, so pressing it and then the first must overwrite those rows.
        Brush* o = other->mutable_brush();
        o->set_width(80);
        o->set_minwidth(1);
        o->set_maxwidth(500);
        o->set_pressusepercent(true);
        return group.id;
    }

    // A user brush with an absolute pressure mode and the given widths.
    QString makeWidthGroup(float width, float minWidth, float smallWidth, float maxWidth) {
        // Used by the rescale and shortcut tests, which need exact widths under absolute pressure
        // mode.
        const BrushGroup group = runtime()->addBrushGroup(QStringLiteral("组%1").arg(++packages_));
        EngineBrush* brush = runtime()->addBrush(QStringLiteral("丙"), group.id, nullptr);
        if (!brush) {
            return QString();
        }
        Brush* b = brush->slot()->mutable_brush();
        b->set_width(width);
        b->set_minwidth(minWidth);
        b->set_smallwidth(smallWidth);
        b->set_maxwidth(maxWidth);
        b->set_pressusepercent(false);
        return group.id;
    }

    QString writeUserShape(const QString& name, const QColor& colour) {
        // Writes a solid 32 by 32 PNG into the manager's user shape folder and returns its path,
        // or an empty string if saving fails. The same name overwrites the file each run.
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(colour);
        const QString path = manager()->shapeDir() + QDir::separator() + name;
        return image.save(path, "PNG") ? path : QString();
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // Points the XDG data home into the temporary directory before the manager starts, so
        // standard data paths resolved during the run fall inside it.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath(QStringLiteral("data"))));
        manager()->init(home_.filePath(QStringLiteral("cache/brushes")));
        manager()->setBuiltinDir(Setting::instance()->runTime.iconsDir);
        // The built-in pictures must be found, since the pickers are expected to hold 20 items
        // each.
        QVERIFY(QFileInfo::exists(UIPenShape::shapeFile(20)));
        QVERIFY(!manager()->packages().isEmpty());
    }

    void structure() {
        Fixture f;
        QCOMPARE(f.panel.property("panel").toBool(), true);
        QCOMPARE(f.panel.preview()->height(), 55);
        QCOMPARE(f.panel.pages()->count(), 2);
        // The panel opens on the list page.
        QCOMPARE(f.panel.pages()->currentIndex(), 0);
        // Size, opacity and flow on the list page, every slider row on the
        // settings page (opacity and flow on both).
        QCOMPARE(f.panel.findChildren<UISliderItem*>().size(), int(std::size(kSliderRows)) + 2);
        // Pressure, shape and texture are switches, the other flags check boxes.
        QCOMPARE(f.panel.findChildren<SwitchButton*>().size(), 3);
        // With 11 flag names and 3 switches, this expects 8 check boxes.
        QCOMPARE(f.panel.findChildren<QCheckBox*>().size() + 3,
                 int(std::size(kCheckedRows) + std::size(kUncheckedRows)));
        QCOMPARE(f.panel.shapePicker()->items().size(), 20);
        QCOMPARE(f.panel.texturePicker()->items().size(), 20);
        QCOMPARE(f.row(QStringLiteral("spacing"))->maximum(), 250);
        QCOMPARE(f.row(QStringLiteral("rotation"))->maximum(), 360);
        QCOMPARE(f.row(QStringLiteral("contrast"))->minimum(), -100);
        QCOMPARE(f.row(QStringLiteral("texScale"))->maximum(), 1000);
    }

    void switchPages() {
        Fixture f;
        // -1 toggles the page: from 0 to 1, then back to 0, keeping the page button group's
        // checked button in step.
        f.panel.switchPageTo(-1);
        QCOMPARE(f.panel.pages()->currentIndex(), 1);
        QCOMPARE(f.panel.pageGroup()->checkedIndex(), 1);
        QVERIFY(f.panel.pageGroup()->button(1)->isChecked());
        f.panel.switchPageTo(-1);
        QCOMPARE(f.panel.pages()->currentIndex(), 0);
        QVERIFY(f.panel.pageGroup()->button(0)->isChecked());
        // Clicking a page button switches the stack too.
        f.panel.pageGroup()->button(1)->click();
        QCOMPARE(f.panel.pages()->currentIndex(), 1);
    }

    // Choosing a brush shows it in every row of both pages and writes
    // nothing: not into the brush, not into the brush packages.
    // The window picks the brush tool before the panel exists: the panel
    // still starts with that tool's brush checked and its quick rows showing
    // it, not at zero.
    void startsWithTheCurrentToolsBrush() {
        Tools* tools = Tools::instance();
        // The or accepts a run in which the brush tool was already current when switchTool was
        // called.
        QVERIFY(tools->switchTool(Tool::Brush) || tools->currentTool() == Tool::Brush);
        Fixture f;
        EngineBrush* checked = f.model.checkedBrush();
        QVERIFY(checked);
        const Brush* b = checked->editedBrush();
        // A positive width and opacity make a row stuck at zero show up as a mismatch.
        QVERIFY(b && b->width() >= 1 && b->alpha() > 0);
        QCOMPARE(f.row(QStringLiteral("width"))->editor()->value(), qRound(b->width()));
        // Opacity shows rounded times one hundred, for example 0.42 as 42.
        QCOMPARE(f.row(QStringLiteral("alpha"))->editor()->value(), qRound(b->alpha() * 100));
        QCOMPARE(f.row(QStringLiteral("brushFlow"))->editor()->value(),
                 qRound(b->brushflow() * 100));
        UIFoldablePenBoxGroup* list = f.panel.findChild<UIFoldablePenBoxGroup*>();
        QVERIFY(list);
        UIPenButton* button = list->buttonOf(checked);
        // The model's checked brush is also the checked button in the foldable list.
        QVERIFY(button && button->isChecked());
        // Building the panel and showing the brush requested no save.
        QCOMPARE(f.store.saves, 0);
    }

    // The settings page made before the choice, or first shown after it
    // (the program's way: it is made when the painter opens it).
    void choosingABrushLoadsEveryRow_data() {
        QTest::addColumn<bool>("pageFirst");
        QTest::newRow("page made first") << true;
        QTest::newRow("page shown after the choice") << false;
    }
    void choosingABrushLoadsEveryRow() {
        QFETCH(bool, pageFirst);
        const QString id = makeEditedGroup();
        QVERIFY(!id.isEmpty());
        Fixture f(pageFirst);
        EngineBrush* edited = f.brush(id, 0);
        // The other brush first: its width 80 proves the rows follow the chosen brush.
        f.model.pressBrush(f.brush(id, 1));
        QCOMPARE(f.row(QStringLiteral("width"))->editor()->value(), 80);
        f.model.pressBrush(edited);
        // Serialized bytes before and after a second load expose anything a load wrote back into
        // the brush.
        const std::string before = edited->editedBrush()->SerializeAsString();
        // Away and back: the second load sees rows that all hold other values.
        f.model.pressBrush(f.brush(id, 1));
        f.model.pressBrush(edited);
        QCOMPARE(edited->editedBrush()->SerializeAsString(), before);
        QCOMPARE(f.store.saves, 0);
        if (!pageFirst) {
            // Without the page made first, the hardness row does not exist yet. Clicking the page
            // button builds it, and those new rows must show the brush already chosen, still
            // without a save.
            QVERIFY(!f.row(QStringLiteral("hardness")));
            f.panel.pageGroup()->button(1)->click();
            QCOMPARE(f.panel.pages()->currentIndex(), 1);
            QCOMPARE(f.store.saves, 0);
        }

        int rows = 0;
        // Every slider row must be listed in kSliderRows, live and showing its value. Opacity and
        // flow appear once per page, hence the two extra rows.
        for (UISliderItem* row : f.panel.findChildren<UISliderItem*>()) {
            const QString name = row->property("param").toString();
            const auto shown = std::find_if(std::begin(kSliderRows), std::end(kSliderRows),
                                            [&](const Shown& s) { return name == s.name; });
            QVERIFY2(shown != std::end(kSliderRows), qPrintable(name));
            QVERIFY2(row->isLive(), qPrintable(name));
            QCOMPARE(row->editor()->value(), shown->value);
            ++rows;
        }
        QCOMPARE(rows, int(std::size(kSliderRows)) + 2);
        // The maximum follows the brush's maxwidth of 200, not a fixed range.
        QCOMPARE(f.row(QStringLiteral("penWidth"))->maximum(), 200);
        for (const char* name : kCheckedRows) {
            QVERIFY2(f.isOn(QLatin1String(name)), name);
        }
        for (const char* name : kUncheckedRows) {
            QVERIFY2(!f.isOn(QLatin1String(name)), name);
        }
        // Index 1 because makeEditedGroup turned pressUsePercent off.
        QCOMPARE(f.panel.pressureCombo()->currentIndex(), 1);
        QCOMPARE(f.panel.params()->getString(QStringLiteral("maskTexPath")), QStringLiteral("ps7"));
        settlePool();
        QCOMPARE(iconCentre(f.panel.shapeButton()), QColor(Qt::black));  // a star
        QVERIFY(!f.panel.textureButton()->icon().isNull());
    }

    void editingARowWritesTheBrush_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("shown");
        QTest::addColumn<double>("stored");
        // Hardness shows 80 and stores 0.8; contrast and rotation store the number shown.
        QTest::newRow("hardness") << "hardness" << 80 << 0.8;
        QTest::newRow("contrast") << "contrast" << 55 << 55.0;
        QTest::newRow("rotation") << "rotation" << 120 << 120.0;
    }
    void editingARowWritesTheBrush() {
        QFETCH(QString, name);
        QFETCH(int, shown);
        QFETCH(double, stored);
        const QString id = makeEditedGroup();
        Fixture f;
        EngineBrush* brush = f.brush(id, 0);
        f.model.pressBrush(brush);
        // One edit, one save request.
        f.row(name)->editor()->setValue(shown);
        QCOMPARE(f.store.saves, 1);
        // Reloads the params from the brush, so getNumber reads what was written into the brush
        // rather than what the row put in the bag.
        brush->loadParams();
        // Both sides become float, since 0.8 as a double differs from the float the brush holds.
        QCOMPARE(float(brush->getNumber(name)), float(stored));
    }

    void checkAndSwitchRowsWriteTheBrush() {
        const QString id = makeEditedGroup();
        Fixture f;
        EngineBrush* brush = f.brush(id, 0);
        f.model.pressBrush(brush);
        // Square goes from off to on with the first save.
        f.check(QStringLiteral("square"))->click();
        QCOMPARE(f.store.saves, 1);
        QVERIFY(brush->editedBrush()->square());
        // The switch gets a real mouse click, turning useshape off and adding the second save.
        QTest::mouseClick(f.toggle(QStringLiteral("useshape")), Qt::LeftButton);
        QCOMPARE(f.store.saves, 2);
        QVERIFY(!brush->editedBrush()->useshape());
        // A bag value above 0 checks the box without writing anything.
        f.panel.params()->setNumber(QStringLiteral("reverseTex"), 0.5);
        QVERIFY(f.isOn(QStringLiteral("reverseTex")));
        f.panel.params()->setNumber(QStringLiteral("useTex"), 1);
        QVERIFY(f.toggle(QStringLiteral("useTex"))->isOpen());
        // The bag keeps 0.5 as set; the check box only reads it as on.
        QCOMPARE(f.panel.params()->getNumber(QStringLiteral("reverseTex")), 0.5);
    }

    // The list page's size row rescales the small width; the settings page's
    // size row leaves it alone.
    void widthRescale() {
        // Width 10 with small width 5: setting the list row to 20 scales the small width by the
        // same ratio, from 5 to 10. The penWidth row then sets 40, the small width stays 10, and
        // the list row follows to 40.
        const QString id = makeWidthGroup(10, 1, 5, 100);
        Fixture f;
        EngineBrush* brush = f.brush(id, 0);
        f.model.pressBrush(brush);
        f.row(QStringLiteral("width"))->editor()->setValue(20);
        QCOMPARE(brush->editedBrush()->width(), 20.f);
        QCOMPARE(brush->editedBrush()->smallwidth(), 10.f);
        QCOMPARE(f.panel.params()->getNumber(QStringLiteral("penWidth")), 20.0);
        QCOMPARE(f.row(QStringLiteral("smallWidth"))->editor()->value(), 10);
        f.row(QStringLiteral("penWidth"))->editor()->setValue(40);
        QCOMPARE(brush->editedBrush()->width(), 40.f);
        QCOMPARE(brush->editedBrush()->smallwidth(), 10.f);
        QCOMPARE(f.row(QStringLiteral("width"))->editor()->value(), 40);
    }

    // A brush from a foreign file with a NaN small width keeps it out of the
    // rescale: the width changes, nothing becomes NaN.
    void rescaleSkipsNaN() {
        // Same widths as widthRescale, but with a NaN small width.
        const QString id = makeWidthGroup(10, 1, std::numeric_limits<float>::quiet_NaN(), 100);
        Fixture f;
        EngineBrush* brush = f.brush(id, 0);
        f.model.pressBrush(brush);
        f.row(QStringLiteral("width"))->editor()->setValue(20);
        QCOMPARE(brush->editedBrush()->width(), 20.f);
        QVERIFY(std::isnan(brush->editedBrush()->smallwidth()));
    }

    void sizeShortcut() {
        // Width 9 with a maximum of 12.
        const QString id = makeWidthGroup(9, 1, 5, 12);
        Fixture f;
        EngineBrush* brush = f.brush(id, 0);
        f.model.pressBrush(brush);
        int repaints = 0;
        QWidget canvas;
        // The panel asks this callback for the canvas each time it repaints, so the counter counts
        // repaints.
        f.panel.setCurrentCanvas([&]() {
            ++repaints;
            return &canvas;
        });
        // One step takes 9 to 10, the next lands on the 12 cap, and a third at the cap changes
        // nothing and asks for no repaint.
        Q_EMIT Setting::instance()->runTime.incBrushSize(1);
        QCOMPARE(brush->editedBrush()->width(), 10.f);
        QCOMPARE(repaints, 1);
        Q_EMIT Setting::instance()->runTime.incBrushSize(1);
        QCOMPARE(brush->editedBrush()->width(), 12.f);  // capped by maxWidth
        Q_EMIT Setting::instance()->runTime.incBrushSize(1);
        QCOMPARE(repaints, 2);  // no change, no repaint
    }

    void pressureModeSwap() {
        const QString id = makeEditedGroup();
        Fixture f;
        EngineBrush* brush = f.brush(id, 0);
        f.model.pressBrush(brush);
        // Absolute mode shows the absolute small width and flow boxes and hides the percent ones.
        // Index 0 turns percent mode on in the bag and the brush with one save, and swaps which
        // boxes show.
        QCOMPARE(f.panel.pressureCombo()->currentText(), QStringLiteral("绝对值"));
        QVERIFY(!f.panel.smallWidthBox()->isHidden());
        QVERIFY(!f.panel.smallBrushFlowBox()->isHidden());
        QVERIFY(f.panel.smallWidthPercentBox()->isHidden());
        QVERIFY(f.panel.smallBrushFlowPercentBox()->isHidden());
        f.panel.pressureCombo()->setCurrentIndex(0);
        QCOMPARE(f.panel.params()->getInt(QStringLiteral("pressUsePercent")), 1);
        QVERIFY(brush->editedBrush()->pressusepercent());
        QCOMPARE(f.store.saves, 1);
        QVERIFY(f.panel.smallWidthBox()->isHidden());
        QVERIFY(f.panel.smallBrushFlowBox()->isHidden());
        QVERIFY(!f.panel.smallWidthPercentBox()->isHidden());
        QVERIFY(!f.panel.smallBrushFlowPercentBox()->isHidden());
    }

    void sectionTabsFollowTheScroll() {
        Fixture f;
        // A 700 pixel tall window makes the settings page scroll; QTRY_VERIFY waits for the layout
        // to give the scroll bar its range.
        f.panel.resize(220, 700);
        f.panel.switchPageTo(1);
        f.panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QScrollBar* bar = f.panel.settingScroll()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 100);
        // Indices of the checked section tabs among the three; exactly one is expected each time.
        auto checkedTabs = [&]() {
            QList<int> on;
            for (int i = 0; i < 3; ++i) {
                if (f.panel.sectionTab(i)->isChecked()) {
                    on << i;
                }
            }
            return on;
        };
        // Scrolling to the bottom checks the last tab, and scrolling to the top checks the first.
        bar->setValue(bar->maximum());
        QCOMPARE(checkedTabs(), QList<int>{2});
        bar->setValue(0);
        QCOMPARE(checkedTabs(), QList<int>{0});
        // The pressure tab scrolls to the pressure method row itself, where
        // the scroll rule alone would pick the tip tab: the click holds.
        f.panel.sectionTab(1)->click();
        QCOMPARE(checkedTabs(), QList<int>{1});
        QVERIFY(bar->value() > 0);
        f.panel.sectionTab(1)->click();  // a checked tab stays checked
        QCOMPARE(checkedTabs(), QList<int>{1});
        f.panel.sectionTab(2)->click();
        QCOMPARE(checkedTabs(), QList<int>{2});
        f.panel.sectionTab(0)->click();
        QCOMPARE(checkedTabs(), QList<int>{0});
        QVERIFY(bar->value() < 20);  // the first section, below the page's top margin
    }

    void menus() {
        const QString id = makeEditedGroup();
        Fixture f;
        // A built-in brush: no delete, rename or store-as-default on either page.
        f.model.pressBrush(f.model.groups().first().brushes.first());
        QVERIFY(f.model.checkedBrush()->isBuildIn());
        const QStringList builtIn{"重置画笔", "新建画笔", "新建画笔组", "导出选中的画笔",
                                  "导入画笔"};
        // Both pages show the same five rows for a built-in brush. A user brush gets eight rows on
        // the settings page and five on the list page, where the list-level rows replace the
        // single-brush ones.
        QCOMPARE(f.menuRows(), builtIn);
        f.panel.switchPageTo(1);
        QCOMPARE(f.menuRows(), builtIn);
        // A user brush.
        f.model.pressBrush(f.brush(id, 0));
        QCOMPARE(f.menuRows(), (QStringList{"存为初始参数", "重置画笔", "更改画笔名称", "新建画笔",
                                            "新建画笔组", "删除画笔", "导出画笔", "导入画笔"}));
        f.panel.switchPageTo(0);
        QCOMPARE(f.menuRows(), (QStringList{"新建画笔", "新建画笔组", "删除选中的画笔",
                                            "导出选中的画笔", "导入画笔"}));
    }

    void pickingAShape() {
        const QString id = makeEditedGroup();
        Fixture f;
        EngineBrush* brush = f.brush(id, 0);
        f.model.pressBrush(brush);
        // Picker items number from one: index 9 stores ps10, and index 19 below stores pt20.
        f.panel.shapePicker()->items()[9]->setChecked(true);
        QCOMPARE(QString::fromStdString(brush->editedBrush()->masktexpath()),
                 QStringLiteral("ps10"));
        QCOMPARE(f.panel.params()->getString(QStringLiteral("maskTexPath")),
                 QStringLiteral("ps10"));
        // Each pick requests one save.
        QCOMPARE(f.store.saves, 1);
        f.panel.texturePicker()->items()[19]->setChecked(true);
        QCOMPARE(QString::fromStdString(brush->editedBrush()->texpath()), QStringLiteral("pt20"));
        QCOMPARE(f.store.saves, 2);
        settlePool();
        QCOMPARE(iconCentre(f.panel.shapeButton()), QColor(Qt::white));  // the ring's hole
        // A picture the store refuses changes nothing and queues no save.
        emit f.panel.shapePicker()->checked(home_.filePath(QStringLiteral("missing.png")), false);
        QCOMPARE(f.panel.params()->getString(QStringLiteral("maskTexPath")),
                 QStringLiteral("ps10"));
        QCOMPARE(f.store.saves, 2);
    }

    // Whatever order the reads finish in, the button shows the picture of
    // the last announcement.
    void laterIconWins_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QColor>("centre");
        QTest::newRow("built-in, then built-in") << QStringList{"ps10", "ps5"} << QColor(Qt::black);
        QTest::newRow("built-in, then the other")
            << QStringList{"ps5", "ps10"} << QColor(Qt::white);
        QTest::newRow("built-in, then a user picture")
            << QStringList{"ps5", "red.png"} << QColor(Qt::red);
        QTest::newRow("user picture, then built-in")
            << QStringList{"red.png", "ps10"} << QColor(Qt::white);
    }
    void laterIconWins() {
        QFETCH(QStringList, names);
        QFETCH(QColor, centre);
        // The user picture must exist before the panel tries to show it.
        QVERIFY(!writeUserShape(QStringLiteral("red.png"), Qt::red).isEmpty());
        Fixture f;
        // Twenty rounds give the pool reads many chances to finish out of order.
        for (int round = 0; round < 20; ++round) {
            // Clearing the name first makes each round announce its names afresh, even when the
            // last round ended on the same name.
            f.panel.params()->setString(QStringLiteral("maskTexPath"), QString());
            for (const QString& name : names) {
                f.panel.params()->setString(QStringLiteral("maskTexPath"), name);
            }
            settlePool();
            QCOMPARE(iconCentre(f.panel.shapeButton()), centre);
        }
    }

    void namesOutsideTheBrushFoldersShowNothing_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("traversal") << "../../../../etc/passwd";
        QTest::newRow("absolute") << "/etc/passwd";
        QTest::newRow("built-in traversal") << "ps../1";
        QTest::newRow("unknown user file") << "nothere.png";
    }
    void namesOutsideTheBrushFoldersShowNothing() {
        QFETCH(QString, name);
        QVERIFY(!writeUserShape(QStringLiteral("red.png"), Qt::red).isEmpty());
        Fixture f;
        // Shows a real picture first, checked at once without settling the pool, so the test
        // proves the bad name clears the icon rather than leaving nothing to clear.
        f.panel.params()->setString(QStringLiteral("maskTexPath"), QStringLiteral("red.png"));
        QVERIFY(!f.panel.shapeButton()->icon().isNull());
        f.panel.params()->setString(QStringLiteral("maskTexPath"), name);
        settlePool();
        QVERIFY(f.panel.shapeButton()->icon().isNull());
    }

    // A link in the user's shape folder that leads out of it shows nothing.
    void linkOutOfTheFolderShowsNothing() {
        const QString outside = home_.filePath(QStringLiteral("outside.png"));
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        QVERIFY(image.save(outside, "PNG"));
        const QString link = manager()->shapeDir() + QDir::separator() + QStringLiteral("link.png");
        // A link left by an earlier run would make QFile::link fail.
        QFile::remove(link);
        QVERIFY(QFile::link(outside, link));
        Fixture f;
        f.panel.params()->setString(QStringLiteral("maskTexPath"), QStringLiteral("link.png"));
        settlePool();
        QVERIFY(f.panel.shapeButton()->icon().isNull());
    }

    // A button that goes before its picture arrives is left alone.
    void buttonGoneBeforeThePicture() {
        auto* button = new QPushButton;
        // The button is deleted while its picture read may still be queued; the test passes if
        // settling the pool afterwards finishes without a crash.
        showPenPicture(button, UIPenShape::shapeFile(5), true);
        delete button;
        settlePool();
    }
};

// Creates the application object before the tests, which the widgets need.
QTEST_MAIN(TstPanelPen)
#include "tst_panel_pen.moc"
