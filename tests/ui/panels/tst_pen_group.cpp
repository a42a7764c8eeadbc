/*
 * Tests the brush panel's list of foldable pen-group boxes and its model against the program's
 * brush package manager and engine runtime, all homed in a temporary directory. Most tests first
 * create user groups through the engine. They then build a List: a model and view over a
 * CountingStore, with FakePrompts answering every question. Checks cover model state, shown
 * buttons and their grid cells, the engine's current brush, prompt texts and save requests. The
 * later tests use the program's own dialogs instead, answered by ModalAnswerer and
 * AnsweringFileChooser, with Seen recording what each dialog showed. A polling timer closes any
 * dialog left unanswered and fails the test.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>
#include <functional>
#include <memory>

#include "engine/api/brush_package.h"
#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_brush.h"
#include "engine/api/engine_runtime.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/render/brush_registry.h"
#include "foundation/setting.h"
#include "support/answering_file_chooser.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/zov_message_box.h"
#include "ui/panels/brush/pen_group_model.h"
#include "ui/panels/brush/pen_group_prompts.h"
#include "ui/panels/brush/pkg_brush_group_store.h"
#include "ui/panels/brush/ui_foldable_pen_box.h"
#include "ui/panels/brush/ui_foldable_pen_box_group.h"
#include "ui/panels/brush/ui_pen_button.h"
#include "ui/toolbars/tools.h"

namespace {

// Answers every question the list asks, and remembers what it was told.
class FakePrompts : public PenGroupPrompts {
public:
    // Every text handed to notice, in order; tests compare the whole list or only its last entry.
    QStringList notices;
    // Every question asked, in order, so a test can check both that a question came and its exact
    // wording.
    QStringList questions;
    // Returned by every question and also decides whether the name prompts succeed; when false,
    // typed() refuses and leaves the name untouched.
    bool answer = true;
    QString name;     // typed into a name dialog
    QString groupId;  // chosen in the new-brush dialog
    // Copied into askAddBrush's flag that says whether the new brush starts from the current
    // brush.
    bool useCurrent = true;
    QString path;  // chosen in a file dialog

    // Only records the text, so a notice never blocks a test.
    void notice(const QString& text) override { notices << text; }
    // The second argument is ignored; the answer is always the shared answer field.
    bool question(const QString& text, bool) override {
        questions << text;
        return answer;
    }
    // Both name prompts share typed(), so one name field serves new groups, renames and new
    // brushes alike.
    bool askNewGroupName(QString& n) override { return typed(n); }
    bool askRename(QString& n) override { return typed(n); }
    // Records what the model offered and proposed before the name is overwritten, so a test can
    // check the suggestion; id and current are filled in even when the prompt is refused.
    bool askAddBrush(QString& n, const QList<QPair<QString, QString>>& groups, QString& id,
                     bool& current) override {
        offeredGroups = groups;
        proposedName = n;
        id = groupId;
        current = useCurrent;
        return typed(n);
    }
    // Caption and filter are ignored, and both file prompts return the same path, so an export and
    // a later import in one test use the same file.
    QString saveFilePath(const QString&, const QString&) override { return path; }
    QString openFilePath(const QString&, const QString&) override { return path; }

    // Pairs of group name and group id, compared as such when a test checks which groups were
    // offered.
    QList<QPair<QString, QString>> offeredGroups;
    QString proposedName;

private:
    // On refusal it returns false without writing n, so the caller keeps its proposed name.
    bool typed(QString& n) {
        if (!answer) {
            return false;
        }
        n = name;
        return true;
    }
};

// The program's store, without waking the settings thread.
class CountingStore : public PkgBrushGroupStore {
public:
    using PkgBrushGroupStore::PkgBrushGroupStore;
    // Counts save requests; tests expect exactly one after a change and none after a refused or
    // declined delete.
    int saves = 0;
    // Replacing the save request keeps the settings thread out of the test; only the count is
    // left.
    void requestSave() override { ++saves; }
};

// The shared package manager; its packages and the engine's groups outlive every List, so later
// tests also see groups made by earlier ones and look groups up by id.
BrushPkgManager* manager() {
    return BrushPkgManager::instance();
}

// The brush the engine paints with.
const Brush* engineBrush() {
    // The registry's member for its current key; tests compare it with an EngineBrush's
    // editedBrush() to tell which brush the engine paints with.
    BrushRegistry* registry = manager()->registry();
    return registry->memberBrush(registry->currentMemberKey());
}

// A list as the brush panel builds it, over the program's brush store.
struct List {
    // The panel settings this list reads and writes, such as the open group ids and the dirty
    // flag; each List starts from fresh settings unless a test deserializes saved ones.
    setting::PenPanel penPanel;
    FakePrompts prompts;
    // Declared before model and view, so members are destroyed in reverse order and the store
    // outlives both.
    std::unique_ptr<CountingStore> store{new CountingStore(manager())};
    std::unique_ptr<PenGroupModel> model;
    std::unique_ptr<UIFoldablePenBoxGroup> view;

    List() { open(); }
    // The view is dropped first because it was built over the old model; calling open again
    // rebuilds both from the current store and panel settings.
    void open() {
        view.reset();
        model.reset(new PenGroupModel(store.get(), &prompts, &penPanel));
        view.reset(new UIFoldablePenBoxGroup(model.get()));
    }
    // groupIndex gives -1 for an id this model does not hold, which tests use to check that a
    // group has gone.
    int group(const QString& id) const { return model->groupIndex(id); }
    // Indexes the model's groups directly, so the id must name a group this list holds.
    EngineBrush* brush(const QString& id, int i) const {
        return model->groups()[group(id)].brushes[i];
    }
    // Reads the labels of the shown buttons rather than the model, so it checks what the painter
    // sees.
    QStringList names(const QString& id) const {
        QStringList out;
        for (UIPenButton* b : view->boxOf(id)->buttons()) {
            out << b->nameText();
        }
        return out;
    }
};

// What a modal dialog showed before it was answered.
struct Seen {
    // The dialog's class name, or the fixed name of the kit's message box, which has no
    // meta-object of its own.
    QString cls;
    QString title;
    QString text;  // a message box's text
    Qt::TextFormat format = Qt::AutoText;
    QWidget* parent = nullptr;
    QStringList buttons;
};

// Builds the callback handed to ModalAnswerer::arm: it clears the record, fills it from the
// dialog, then runs then, so then sees the dialog exactly as shown.
std::function<void(QWidget*)> look(Seen* seen, std::function<void(QWidget*)> then = {}) {
    return [seen, then](QWidget* dialog) {
        *seen = Seen();
        // The message box has no meta-object of its own.
        seen->cls = dynamic_cast<ZovMessageBox*>(dialog)
                        ? QStringLiteral("ZovMessageBox")
                        : QString::fromLatin1(dialog->metaObject()->className());
        seen->title = dialog->windowTitle();
        seen->parent = dialog->parentWidget();
        // Only labels with this object name count as the message text; if several match, the last
        // one found wins.
        for (QLabel* label : dialog->findChildren<QLabel*>(QStringLiteral("lb-14-4-2"))) {
            seen->text = label->text();
            seen->format = label->textFormat();
        }
        // Records object names rather than captions, so tests look buttons up by names such as
        // cancel.
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            seen->buttons << button->objectName();
        }
        if (then) {
            then(dialog);
        }
    };
}

// Types into the dialog's name field, one key event per character.
void typeName(QWidget* dialog, const QString& text) {
    // The name field is found by its object name; without it the QVERIFY fails the test and
    // returns from this helper only.
    QLineEdit* edit = dialog->findChild<QLineEdit*>(QStringLiteral("name"));
    QVERIFY(edit);
    // Cleared first so the typed text replaces the proposed name instead of appending to it.
    edit->clear();
    for (const QChar c : text) {
        // Key code 0 with the character as text: the line edit inserts it through its own key
        // handling, as it would from a keyboard.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

}  // namespace

// One test object for the whole run; the home directory, timer and counters live across all its
// tests.
class TstPenGroup : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // A modal dialog nobody answers fails the test at once instead of
    // hanging it until the run's time-out.
    QTimer modalGuard_;
    // Consecutive polls that found a modal widget; any poll without one resets it to 0.
    int modalPolls_ = 0;
    // Numbers the default group names, so every group made without a name gets a distinct one.
    int packages_ = 0;

    // A user group made on disk before the list is built, as at start-up.
    QString makeGroup(const QStringList& brushNames, const QString& name = QString()) {
        // Through the engine's groups, as the panel adds them.
        EngineRuntime* runtime = EngineRuntime::instance();
        // With no name given, a numbered default name is used.
        const BrushGroup group =
            runtime->addBrushGroup(name.isEmpty() ? QStringLiteral("组%1").arg(++packages_) : name);
        for (const QString& n : brushNames) {
            // An empty id is returned on the first failed brush, so later lookups by that id fail
            // the test.
            if (!runtime->addBrush(n, group.id, nullptr)) {
                return QString();
            }
        }
        return group.id;
    }

    // Returns the widget's cell as (column, row); a widget not in the grid gives (-1, -1), because
    // indexOf is negative and the positions keep their start values.
    static QPoint gridCell(UIFoldablePenBox* box, QWidget* w) {
        int row = -1, column = -1, rs = 0, cs = 0;
        const int at = box->grid()->indexOf(w);
        if (at >= 0) {
            box->grid()->getItemPosition(at, &row, &column, &rs, &cs);
        }
        return QPoint(column, row);
    }

private Q_SLOTS:
    // Runs before each test and rearms the guard for it.
    void init() {
        modalPolls_ = 0;
        modalGuard_.setInterval(100);
        // Drops the previous test's lambda, so each timeout runs exactly one check.
        modalGuard_.disconnect();
        connect(&modalGuard_, &QTimer::timeout, this, [this]() {
            QWidget* modal = QApplication::activeModalWidget();
            modalPolls_ = modal ? modalPolls_ + 1 : 0;
            // At a 100 ms interval, 80 polls are 8 s of one modal widget staying up, longer than
            // the 5 s the answerers wait.
            if (modalPolls_ < 80) {  // the answerers' own limit is 5 s
                return;
            }
            modalPolls_ = 0;
            const QString title = modal->windowTitle();
            // The dialog is closed before the failure is recorded, so its modal loop returns and
            // the test can unwind instead of hanging.
            modal->close();
            QVERIFY2(false, qPrintable(QStringLiteral("unanswered dialog: ") + title));
        });
        modalGuard_.start();
    }
    // Stopped after each test so no poll runs between tests.
    void cleanup() { modalGuard_.stop(); }

    void initTestCase() {
        QVERIFY(home_.isValid());
        // Set before the manager starts, so anything the program resolves through XDG_DATA_HOME
        // lands inside the temporary directory.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home_.filePath(QStringLiteral("data"))));
        manager()->init(home_.filePath(QStringLiteral("cache/brushes")));
        // At least one package is required; several tests take the first package as the built-in
        // group.
        QVERIFY(!manager()->packages().isEmpty());
    }

    // The list as the brush panel creates it: every package of the engine.
    void programList() {
        // Built with its own default model and store, as the panel builds it, rather than through
        // List.
        UIFoldablePenBoxGroup list;
        QCOMPARE(list.boxes().size(), manager()->packages().size());
        QCOMPARE(list.width(), 206);
        // The first group of the model is the first package, and it starts open.
        QCOMPARE(list.model()->groups().first().id, manager()->packages().first()->id);
        QVERIFY(list.model()->isOpen(manager()->packages().first()->id));
        // Each built-in brush shows its picture above its name.
        const QList<UIPenButton*> buttons =
            list.boxOf(manager()->packages().first()->id)->buttons();
        QVERIFY(!buttons.isEmpty());
        for (UIPenButton* b : buttons) {
            QVERIFY2(!b->previewPicture().isNull(), qPrintable(b->nameText()));
        }
    }

    // Cells are (column, row) in a two-column grid; for three brushes the buttons fill (0,0),
    // (1,0) and (0,1), and the placeholder's (-1,-1) is gridCell's value for a widget not in the
    // grid.
    void relayout_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<QPoint>>("cells");  // buttons, then the placeholder
        QTest::newRow("empty") << 0 << QList<QPoint>{{0, 0}};
        QTest::newRow("one") << 1 << QList<QPoint>{{0, 0}, {1, 0}};
        QTest::newRow("three") << 3 << QList<QPoint>{{0, 0}, {1, 0}, {0, 1}, {-1, -1}};
    }
    void relayout() {
        QFETCH(int, count);
        QFETCH(QList<QPoint>, cells);
        QStringList names;
        for (int i = 0; i < count; ++i) {
            names << QStringLiteral("笔%1").arg(i);
        }
        // A name with markup, so the label check at the end has something to catch.
        const QString id = makeGroup(names, QStringLiteral("<b>组</b>"));
        List list;
        UIFoldablePenBox* box = list.view->boxOf(id);
        QVERIFY(box);
        QCOMPARE(box->buttons().size(), count);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(gridCell(box, box->buttons()[i]), cells[i]);
        }
        QCOMPARE(gridCell(box, box->placeholder()), cells.last());
        // The placeholder keeps a fixed size of 80 by 40 whatever the count.
        QCOMPARE(box->placeholder()->size(), QSize(80, 40));
        // Names from brush files are shown as they are, never as markup.
        for (QLabel* label : box->findChildren<QLabel*>()) {
            // Only labels whose text holds markup are checked; the others may use any format.
            if (label->text().contains('<')) {
                QCOMPARE(label->textFormat(), Qt::PlainText);
            }
        }
    }

    void newGroupShowsAnEmptyGrid() {
        List list;
        // Padded with blanks to check that the stored name is trimmed.
        list.prompts.name = QStringLiteral("  新组  ");
        list.view->addNewBox();
        const PenGroupModel::Group& g = list.model->groups().last();
        QCOMPARE(g.name, QStringLiteral("新组"));
        QCOMPARE(list.model->checkedGroupId(), g.id);
        QVERIFY(list.view->boxOf(g.id)->isChecked());
        QVERIFY(list.model->isOpen(g.id));
        QCOMPARE(list.view->boxOf(g.id)->grid()->count(), 0);
        // One save for one new group.
        QCOMPARE(list.store->saves, 1);
        // A name of blanks creates nothing.
        const int groups = list.model->groups().size();
        // Blanks trim to an empty name, which is refused.
        list.prompts.name = QStringLiteral("   ");
        list.view->addNewBox();
        QCOMPARE(list.model->groups().size(), groups);
    }

    // Which brush is selected and current after a delete.
    void deleteSuccessor_data() {
        QTest::addColumn<QStringList>("brushes");
        QTest::addColumn<int>("deleted");
        QTest::addColumn<int>("successor");  // index in the group after the delete
        // Deleting B from A, B, C leaves A, C, and index 1 is now C.
        QTest::newRow("middle: the next moves in") << QStringList{"A", "B", "C"} << 1 << 1;
        // Deleting C leaves A, B, and index 1 is B.
        QTest::newRow("last: the one before") << QStringList{"A", "B", "C"} << 2 << 1;
        QTest::newRow("first") << QStringList{"A", "B"} << 0 << 0;
    }
    void deleteSuccessor() {
        QFETCH(QStringList, brushes);
        QFETCH(int, deleted);
        QFETCH(int, successor);
        const QString id = makeGroup(brushes);
        List list;
        list.model->pressBrush(list.brush(id, deleted));
        // Watches the deleted brush; it may be freed later, so the end of the test waits for it
        // with QTRY_VERIFY.
        QPointer<EngineBrush> gone(list.brush(id, deleted));
        // Created after the press, so only signals caused by the delete are counted.
        QSignalSpy checked(list.model.get(), &PenGroupModel::oneBrushChecked);
        list.view->removePen();
        QCOMPARE(list.prompts.questions, QStringList{QStringLiteral("确定要删除选中画笔吗？")});
        // Looked up after the delete, in the group as it now stands.
        EngineBrush* next = list.brush(id, successor);
        QCOMPARE(list.model->checkedBrush(), next);
        QCOMPARE(list.model->brushToolBrush(), next);
        // The engine's brush follows the successor, not the deleted one.
        QCOMPARE(engineBrush(), next->editedBrush());
        QCOMPARE(checked.size(), 1);
        QCOMPARE(list.view->checkedButton(), list.view->buttonOf(next));
        QCOMPARE(list.view->boxOf(id)->buttons().size(), brushes.size() - 1);
        QCOMPARE(list.store->saves, 1);
        QTRY_VERIFY(gone.isNull());
    }

    // The only brush of a group goes while it is the engine's brush: another
    // brush becomes current, so the engine never paints with a freed one.
    void deleteTheLastBrushOfAGroup() {
        // Makes sure another user group holds a brush besides the one that is deleted.
        const QString keep = makeGroup({QStringLiteral("留下")});
        const QString id = makeGroup({QStringLiteral("唯一")});
        List list;
        list.model->pressBrush(list.brush(id, 0));
        QCOMPARE(engineBrush(), list.brush(id, 0)->editedBrush());
        QSignalSpy checked(list.model.get(), &PenGroupModel::oneBrushChecked);
        list.view->removePen();
        QVERIFY(list.model->groups()[list.group(id)].brushes.isEmpty());
        EngineBrush* current = list.model->brushToolBrush();
        QVERIFY(current);
        QCOMPARE(engineBrush(), current->editedBrush());
        QCOMPARE(list.model->checkedBrush(), current);
        QCOMPARE(checked.size(), 1);
        QCOMPARE(checked[0][0].value<EngineBrush*>(), current);
        // The empty group now shows its placeholder alone.
        QCOMPARE(gridCell(list.view->boxOf(id), list.view->boxOf(id)->placeholder()), QPoint(0, 0));
        Q_UNUSED(keep);
    }

    void deleteTheGroupOfTheCurrentBrush() {
        const QString id = makeGroup({QStringLiteral("甲"), QStringLiteral("乙")});
        const QString after = makeGroup({QStringLiteral("丙")});
        List list;
        list.model->pressBrush(list.brush(id, 1));
        // Folding makes the group the checked item, so the delete below removes the group, not the
        // brush.
        list.model->toggleFold(id);  // selects and opens the group
        QCOMPARE(list.model->checkedGroupId(), id);
        QCOMPARE(list.model->brushToolBrush(), list.brush(id, 1));  // selecting a group keeps it
        list.view->removePen();
        QCOMPARE(list.prompts.questions, QStringList{QStringLiteral("确定要删除选中画笔组吗？")});
        QCOMPARE(list.group(id), -1);
        QVERIFY(!list.view->boxOf(id));
        EngineBrush* current = list.model->brushToolBrush();
        QVERIFY(current);
        QVERIFY(list.model->groupOfBrush(current) >= 0);
        QCOMPARE(engineBrush(), current->editedBrush());
        // Looking up the removed id still yields a package, but never one with that id.
        QVERIFY(manager()->findPackage(id)->id != id);
        // Its id stays among the open ones.
        QVERIFY(list.penPanel.openedGroupIds.contains(id));
        // A list built afterwards (the engine keeps the groups) does not
        // offer it again, and an id that names no group removes nothing,
        // not the first user group either.
        List later;
        QCOMPARE(later.group(id), -1);
        QVERIFY(later.group(after) >= 0);
        const int groups = EngineRuntime::instance()->brushGroups().size();
        // Removing the same id a second time is refused.
        QVERIFY(!EngineRuntime::instance()->removeBrushGroup(id));
        QVERIFY(!EngineRuntime::instance()->removeBrushGroup(QStringLiteral("no-such-group")));
        QCOMPARE(EngineRuntime::instance()->brushGroups().size(), groups);
        QCOMPARE(manager()->findPackage(after)->id, after);
    }

    void deleteIsRefused() {
        const QString id = makeGroup({QStringLiteral("丁")});
        List list;
        // The first group is taken as built-in and checked as such before the refusals.
        const QString builtIn = list.model->groups().first().id;
        QVERIFY(list.model->groups().first().builtIn);
        list.model->pressGroup(builtIn);
        list.view->removePen();
        // The first brush of the built-in group, whose delete is also refused.
        list.model->pressBrush(list.model->groups().first().brushes.first());
        list.view->removePen();
        // Each refusal is a notice, not a question, and comes in the order of the two deletes.
        QCOMPARE(list.prompts.notices, (QStringList{"内置画笔组不可删除！", "内置画笔不可删除！"}));
        // Declining the question keeps the brush.
        list.prompts.answer = false;
        list.model->pressBrush(list.brush(id, 0));
        list.view->removePen();
        QCOMPARE(list.model->groups()[list.group(id)].brushes.size(), 1);
        // Neither the refusals nor the declined question request a save.
        QCOMPARE(list.store->saves, 0);
    }

    // Export a whole group, import the file into another group: the same
    // brushes appear there as buttons.
    void bruRoundTrip() {
        const QString from = makeGroup({QStringLiteral("甲"), QStringLiteral("乙")});
        // An empty group to import into.
        const QString to = makeGroup({});
        List list;
        list.prompts.path = home_.filePath(QStringLiteral("out/group.bru"));
        list.model->pressGroup(from);
        list.view->exportPen();
        QVERIFY(list.prompts.notices.isEmpty());
        QVERIFY(QFile::exists(list.prompts.path));

        list.model->pressGroup(to);
        list.view->importPen();
        QCOMPARE(list.names(to), (QStringList{"甲", "乙"}));
        QCOMPARE(list.model->groups()[list.group(to)].brushes.size(), 2);
        // Imported brushes get their own ids, not those of the brushes they were exported from.
        QVERIFY(list.store->brushId(list.brush(to, 0)) != list.store->brushId(list.brush(from, 0)));
        // The second imported brush sits in column 1 of row 0, beside the first.
        QCOMPARE(gridCell(list.view->boxOf(to), list.view->buttonOf(list.brush(to, 1))),
                 QPoint(1, 0));
        QCOMPARE(list.model->checkedGroupId(), to);  // no button is selected by an import
        // One save for the import; the export requested none.
        QCOMPARE(list.store->saves, 1);

        // A brush file opened from outside goes to the selected group after a question.
        Setting::instance()->runTime.openBruFile(list.prompts.path);
        QCOMPARE(list.prompts.questions.last(),
                 QStringLiteral("导入画笔到画笔组《%1》?")
                     .arg(list.model->groups()[list.group(to)].name));
        // Two from the import plus two from opening the file.
        QCOMPARE(list.names(to).size(), 4);
        list.prompts.answer = false;
        // Declined this time: the count stays at four.
        list.view->importPenFromFile(list.prompts.path);
        QCOMPARE(list.names(to).size(), 4);
    }

    // A file of a newer format: the store's notice and no button.
    void newerBrushFile() {
        const QString from = makeGroup({QStringLiteral("新")});
        const QString to = makeGroup({});
        List list;
        list.prompts.path = home_.filePath(QStringLiteral("out/v4.bru"));
        list.model->pressBrush(list.brush(from, 0));
        list.view->exportPen();
        QFile file(list.prompts.path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Overwrites four bytes at offset 6 with the big-endian value 4, turning the export into
        // the newer-format file named above; the same number of bytes is written back from the
        // start.
        qToBigEndian<qint32>(4, bytes.data() + 6);
        file.seek(0);
        file.write(bytes);
        file.close();

        // The store reports through the manager's signal, not through the prompts.
        QSignalSpy message(manager(), &BrushPkgManager::brushFileMessage);
        list.model->pressGroup(to);
        list.view->importPen();
        QCOMPARE(message.size(), 1);
        QCOMPARE(message[0][0].toString(), QStringLiteral("笔刷版本错误"));
        QVERIFY(list.view->boxOf(to)->buttons().isEmpty());
        QVERIFY(list.model->groups()[list.group(to)].brushes.isEmpty());
    }

    void exportThatFails() {
        const QString id = makeGroup({QStringLiteral("戊")});
        const QString empty = makeGroup({});
        List list;
        // A plain file, so a path that treats it as a directory cannot be written.
        QFile blocker(home_.filePath(QStringLiteral("a-file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        list.prompts.path = home_.filePath(QStringLiteral("a-file/x.bru"));
        list.model->pressBrush(list.brush(id, 0));
        list.view->exportPen();
        QCOMPARE(list.prompts.notices, QStringList{QStringLiteral("导出画笔失败！")});
        // A selected empty group exports nothing, and the current brush is not used.
        list.model->pressGroup(empty);
        list.view->exportPen();
        QCOMPARE(list.prompts.notices.last(), QStringLiteral("未选中画笔或画笔组！"));
    }

    void foldStateSurvivesARestart() {
        const QString id = makeGroup({QStringLiteral("己")});
        QJsonObject saved;
        {
            List list;
            // Fresh installation: only the first group is open.
            QCOMPARE(list.penPanel.openedGroupIds, QSet<QString>{list.model->groups().first().id});
            UIFoldablePenBox* box = list.view->boxOf(id);
            QVERIFY(!box->isOpen());
            // A press on the header, as the painter does it.
            QWidget* header = box->findChild<QWidget*>(QStringLiteral("pen-group-header"));
            QVERIFY(header);
            QTest::mousePress(header, Qt::LeftButton);
            QVERIFY(box->isOpen());
            QCOMPARE(list.model->checkedGroupId(), id);
            // The press marks the panel settings as changed.
            QVERIFY(list.penPanel.dirty);
            saved = list.penPanel.serialize();
        }
        List again;
        // Loaded before open, so the rebuilt model reads the saved open ids.
        again.penPanel.deserialize(saved);
        again.open();
        QVERIFY(again.view->boxOf(id)->isOpen());
        // The first group stays open beside the restored one.
        QVERIFY(again.view->boxes().first()->isOpen());
        QWidget* header =
            again.view->boxOf(id)->findChild<QWidget*>(QStringLiteral("pen-group-header"));
        // A second press folds the group and removes its id from the saved set.
        QTest::mousePress(header, Qt::LeftButton);
        QVERIFY(!again.view->boxOf(id)->isOpen());
        QVERIFY(!again.penPanel.openedGroupIds.contains(id));
    }

    // The eraser has its own brush; the list follows the tool registry.
    void eraserFollowsTheTool() {
        List list;
        Tools* tools = Tools::instance();
        // switchTool may report false when the brush tool is already active, so either outcome is
        // accepted.
        QVERIFY(tools->switchTool(Tool::Brush) || tools->currentTool() == Tool::Brush);
        // Lets the list catch up with the tool state before the brush is read.
        list.view->onCurrentWorkChanged();
        EngineBrush* brush = list.model->brushToolBrush();
        QVERIFY(brush);
        QCOMPARE(engineBrush(), brush->editedBrush());
        // The list follows the tool switch on its own, with no call on the list.
        QVERIFY(tools->switchTool(Tool::Eraser));
        QVERIFY(!list.model->brushMode());
        EngineBrush* eraser = list.model->eraserBrush();
        QVERIFY(eraser);
        // The eraser brush is the one the manager last recorded for the eraser.
        QCOMPARE(list.store->brushId(eraser), manager()->lastEraserId());
        QCOMPARE(engineBrush(), eraser->editedBrush());
        QVERIFY(engineBrush()->eraser());
        QVERIFY(tools->switchTool(Tool::Brush));
        QCOMPARE(engineBrush(), brush->editedBrush());
        QVERIFY(!engineBrush()->eraser());
    }

    void renameResetAndNewBrush() {
        const QString id = makeGroup({QStringLiteral("庚")});
        List list;
        // A group pressed: no brush is checked.
        list.model->pressGroup(id);
        list.view->renameBrush();
        QCOMPARE(list.prompts.notices.last(), QStringLiteral("未选中画笔！"));
        list.model->pressBrush(list.brush(id, 0));
        // An empty name is accepted as it is, unlike a group name.
        list.prompts.name = QString();  // any text, also an empty one
        list.view->renameBrush();
        QCOMPARE(list.names(id), QStringList{QString()});
        list.view->resetBrush();
        QCOMPARE(list.prompts.notices.last(), QStringLiteral("重置成功！"));

        list.prompts.name = QStringLiteral("辛");
        list.prompts.groupId = id;
        list.view->addNewPen();
        // The proposed name comes from the current brush, renamed to nothing above.
        QCOMPARE(list.prompts.proposedName, QStringLiteral("-复制"));
        // Offered as a pair of the group's name and id.
        QVERIFY(
            list.prompts.offeredGroups.contains({list.model->groups()[list.group(id)].name, id}));
        QCOMPARE(list.names(id).last(), QStringLiteral("辛"));
        // The new brush is appended at index 1 and becomes the checked and engine brush.
        QCOMPARE(list.model->checkedBrush(), list.brush(id, 1));
        QCOMPARE(engineBrush(), list.brush(id, 1)->editedBrush());
        // From the current parameters without a selected brush.
        list.model->pressGroup(id);
        list.view->addNewPen();
        QCOMPARE(list.prompts.notices.last(), QStringLiteral("请先选中画笔！"));
        QCOMPARE(list.names(id).size(), 2);
    }
    // The program's list asks through its own dialogs: the painter types a
    // name and presses "确定".
    void commandsThroughTheDialogs() {
        // A group name with markup, to check how the dialogs show names.
        const QString id = makeGroup({QStringLiteral("壬")}, QStringLiteral("<b>我的</b>"));
        // The program's list with its own prompts; every dialog below is answered by the answerer.
        UIFoldablePenBoxGroup list;
        PenGroupModel* model = list.model();
        ModalAnswerer answerer;
        Seen seen;

        // Arms the answerer with the object name of the button to press, a timeout in milliseconds
        // and the callback that looks at the dialog first.
        answerer.arm(QStringLiteral("ok"), 5000, look(&seen, [](QWidget* d) {
                         // The name field starts with a proposed default.
                         QCOMPARE(d->findChild<QLineEdit*>(QStringLiteral("name"))->text(),
                                  QStringLiteral("新建画笔组"));
                         typeName(d, QStringLiteral("  画组  "));
                     }));
        list.addNewBox();
        QVERIFY(answerer.answered());
        QCOMPARE(seen.cls, QStringLiteral("UIPenDialog"));
        QCOMPARE(seen.title, QStringLiteral("新建画笔组"));
        // This dialog is a child of the list.
        QCOMPARE(seen.parent, &list);
        const QString made = model->groups().last().id;
        QCOMPARE(model->groups().last().name, QStringLiteral("画组"));
        QCOMPARE(model->checkedGroupId(), made);
        QVERIFY(list.boxOf(made)->isChecked());
        // Cancelled: no group.
        const int groups = model->groups().size();
        // Text is typed but the dialog is cancelled, so nothing is made.
        answerer.arm(QStringLiteral("cancel"), 5000,
                     look(&seen, [](QWidget* d) { typeName(d, QStringLiteral("另一组")); }));
        list.addNewBox();
        QVERIFY(answerer.answered());
        QCOMPARE(model->groups().size(), groups);

        // Rename: the dialog has no parent; the name is taken as typed.
        EngineBrush* brush = model->groups()[model->groupIndex(id)].brushes[0];
        model->pressBrush(brush);
        QString proposed;
        answerer.arm(QStringLiteral("ok"), 5000, look(&seen, [&](QWidget* d) {
                         proposed = d->findChild<QLineEdit*>(QStringLiteral("name"))->text();
                         // Markup and a trailing blank are kept as typed.
                         typeName(d, QStringLiteral("<i>新名</i> "));
                     }));
        list.renameBrush();
        QCOMPARE(seen.title, QStringLiteral("重命名画笔"));
        QVERIFY(!seen.parent);
        QCOMPARE(proposed, QStringLiteral("壬"));
        QCOMPARE(list.buttonOf(brush)->nameText(), QStringLiteral("<i>新名</i> "));

        // New brush with a group selected (so no brush is): only from the
        // defaults, which the painter picks by unticking the box.
        model->pressGroup(id);
        QStringList offered;
        answerer.arm(QStringLiteral("ok"), 5000, look(&seen, [&](QWidget* d) {
                         proposed = d->findChild<QLineEdit*>(QStringLiteral("name"))->text();
                         auto* combo = d->findChild<QComboBox*>(QStringLiteral("group"));
                         for (int i = 0; i < combo->count(); ++i) {
                             offered << combo->itemText(i);
                         }
                         combo->setCurrentIndex(combo->findData(id));
                         auto* current = d->findChild<QCheckBox*>(QStringLiteral("use-current"));
                         // Clicks at x = 8, halfway down, on the checkbox's tick box, as the
                         // painter would untick it.
                         QTest::mouseClick(current, Qt::LeftButton, {},
                                           QPoint(8, current->height() / 2));
                         typeName(d, QStringLiteral("癸"));
                     }));
        list.addNewPen();
        QCOMPARE(seen.title, QStringLiteral("添加自定义画笔"));
        QCOMPARE(seen.parent, &list);
        // The proposal takes the renamed brush's name as it stands, markup and blank included,
        // plus the copy suffix.
        QCOMPARE(proposed, QStringLiteral("<i>新名</i> -复制"));
        QVERIFY(offered.contains(QStringLiteral("<b>我的</b>")));
        QVERIFY(offered.contains(QStringLiteral("画组")));
        // Built-in groups are not offered as targets.
        QVERIFY(!offered.contains(model->groups().first().name));  // built in
        const PenGroupModel::Group& g = model->groups()[model->groupIndex(id)];
        QCOMPARE(g.brushes.size(), 2);
        QCOMPARE(list.buttonOf(g.brushes[1])->nameText(), QStringLiteral("癸"));
        QCOMPARE(model->checkedBrush(), g.brushes[1]);
        QCOMPARE(engineBrush(), g.brushes[1]->editedBrush());
    }

    // Notices and questions are the kit's message boxes titled "提示"; the
    // delete question has only "确定", and closing it keeps the brush.
    void noticesAndQuestions() {
        const QString id = makeGroup({QStringLiteral("子"), QStringLiteral("丑")});
        UIFoldablePenBoxGroup list;
        PenGroupModel* model = list.model();
        ModalAnswerer answerer;
        Seen seen;
        // The notice is answered with ok; its button list is recorded for the cancel check.
        answerer.arm(QStringLiteral("ok"), 5000, look(&seen));
        model->pressGroup(id);
        // A group is pressed, so rename has no brush and shows a notice.
        list.renameBrush();  // a group pressed: no brush selected
        QVERIFY(answerer.answered());
        QCOMPARE(seen.cls, QStringLiteral("ZovMessageBox"));
        QCOMPARE(seen.title, QStringLiteral("提示"));
        QCOMPARE(seen.text, QStringLiteral("未选中画笔！"));
        QVERIFY(!seen.buttons.contains(QStringLiteral("cancel")));

        model->pressBrush(model->groups()[model->groupIndex(id)].brushes[0]);
        // Closing the question counts as no: both buttons remain.
        answerer.arm(QStringLiteral("close"), 5000, look(&seen));
        list.removePen();
        QCOMPARE(seen.text, QStringLiteral("确定要删除选中画笔吗？"));
        QVERIFY(!seen.buttons.contains(QStringLiteral("cancel")));
        QCOMPARE(list.boxOf(id)->buttons().size(), 2);
        // Answered with ok this time, so one brush goes.
        answerer.arm(QStringLiteral("ok"), 5000, look(&seen));
        list.removePen();
        QCOMPARE(list.boxOf(id)->buttons().size(), 1);
    }

    // ".bru" files through the installed file chooser; a file opened from
    // outside asks first, naming the group as plain text.
    void bruFilesThroughTheChooser() {
        const QString from = makeGroup({QStringLiteral("寅"), QStringLiteral("卯")});
        const QString to = makeGroup({}, QStringLiteral("<b>导入</b>"));
        UIFoldablePenBoxGroup list;
        PenGroupModel* model = list.model();
        const QString path = home_.filePath(QStringLiteral("chooser.bru"));
        // Answers file dialogs from the given list of paths and records the caption and filter it
        // was asked with.
        AnsweringFileChooser chooser({path});
        model->pressGroup(from);
        list.exportPen();
        QCOMPARE(chooser.lastCaption, QStringLiteral("导出画笔（*.bru）"));
        QCOMPARE(chooser.lastFilter, QStringLiteral("画笔文件(*.bru)"));
        QVERIFY(QFile::exists(path));

        model->pressGroup(to);
        list.importPen();
        QCOMPARE(chooser.lastCaption, QStringLiteral("导入画笔（*.bru）"));
        QCOMPARE(list.boxOf(to)->buttons().size(), 2);

        ModalAnswerer answerer;
        Seen seen;
        answerer.arm(QStringLiteral("ok"), 5000, look(&seen));
        Setting::instance()->runTime.openBruFile(path);
        // The group name appears literally with its tags, and the label is plain text.
        QCOMPARE(seen.text, QStringLiteral("导入画笔到画笔组《<b>导入</b>》?"));
        QCOMPARE(seen.format, Qt::PlainText);
        QVERIFY(seen.buttons.contains(QStringLiteral("cancel")));
        // Two imported through the chooser plus two from opening the file.
        QCOMPARE(list.boxOf(to)->buttons().size(), 4);

        // A cancelled file dialog does nothing.
        AnsweringFileChooser cancelled({});
        list.importPen();
        QCOMPARE(cancelled.asked, 1);
        QCOMPARE(list.boxOf(to)->buttons().size(), 4);
    }
};

// Builds the application object and runs every private slot of the test class in order.
QTEST_MAIN(TstPenGroup)
#include "tst_pen_group.moc"
