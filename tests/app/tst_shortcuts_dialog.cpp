// The shortcuts dialog: its groups, key capture on plain and single-key rows,
// the conflict check, saving on OK and the restore of the defaults. The dialog
// is shown and driven with real clicks and key presses; ModalAnswerer answers
// the message boxes it opens.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "app/shortcuts.h"
#include "app/ui_shortcuts_dialog.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/ui.h"

namespace {

// Finds the message box's text label by its object name and returns "" when it is missing, so a
// changed box fails the comparison instead of crashing.
QString messageOf(QWidget* box) {
    const QLabel* label = box->findChild<QLabel*>(QStringLiteral("lb-14-4-2"));
    return label ? label->text() : QString();
}

}  // namespace

// Each test works on the process-wide Shortcuts::instance() and on a shortcuts file inside a
// temporary data home; init resets both first.
class TestShortcutsDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // cacheDir must be set before shortcutsFilePath() is read, so that file_ points inside the
    // temporary home rather than a real user folder.
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        UI::applyAppStyle();
        Setting::instance()->runTime.cacheDir = home_.path();
        file_ = Setting::instance()->runTime.shortcutsFilePath();
    }

    // Deletes the stored file and assigns a fresh default table to the live instance. assign emits
    // for every id, but each test creates its spies only after this.
    void init() {
        QFile::remove(file_);
        const Shortcuts defaults;
        Shortcuts::instance()->assign(defaults);
    }

    // Destroys the dialog so that no window stays open into the next test.
    void cleanup() { dialog_.reset(); }

    // At first only group 0 is open. Clicking a header opens or closes that group alone; the
    // second click on header 5 folds it again.
    void groupsFoldAndOpen() {
        open();
        const QList<int> file = {1, 2, 3, 4, 5};
        for (int id : file) {
            QVERIFY(row(id)->isVisible());
        }
        QVERIFY(!row(50)->isVisible());
        QVERIFY(!row(261)->isVisible());
        QCOMPARE(dialog_->keyField(5)->text(), QStringLiteral("Ctrl+Shift+S"));
        QCOMPARE(dialog_->keyField(102)->property("name").toString(), QStringLiteral("删除图层"));

        QTest::mouseClick(dialog_->groupHeader(5), Qt::LeftButton);
        QVERIFY(row(250)->isVisible());
        QVERIFY(row(261)->isVisible());
        QVERIFY(!row(100)->isVisible());
        QTest::mouseClick(dialog_->groupHeader(0), Qt::LeftButton);
        QVERIFY(!row(1)->isVisible());
        QTest::mouseClick(dialog_->groupHeader(5), Qt::LeftButton);
        QVERIFY(!row(250)->isVisible());
    }

    // The dialog applies the same capture rules as fromKeyEvent: 250, 203 and 258 are single-key
    // rows, 260 is not, and Escape and Return are recorded rather than closing the dialog.
    void recordsKeys_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("shown");
        const int ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("combination") << 5 << int(Qt::Key_K) << ctrlShift << "Ctrl+Shift+K";
        QTest::newRow("single-key row drops Ctrl and Shift")
            << 250 << int(Qt::Key_K) << ctrlShift << "K";
        QTest::newRow("Shift alone") << 5 << int(Qt::Key_Shift) << 0 << "Shift";
        QTest::newRow("Shift alone clears a single-key row")
            << 203 << int(Qt::Key_Shift) << 0 << "";
        QTest::newRow("single-key row keeps Alt")
            << 258 << int(Qt::Key_R) << int(Qt::AltModifier) << "Alt+R";
        QTest::newRow("zoom is no single-key row")
            << 260 << int(Qt::Key_Equal) << int(Qt::ControlModifier) << "Ctrl+=";
        QTest::newRow("Escape is recorded") << 1 << int(Qt::Key_Escape) << 0 << "Esc";
        QTest::newRow("Return is recorded") << 2 << int(Qt::Key_Return) << 0 << "Return";
    }
    void recordsKeys() {
        QFETCH(int, id);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        open();
        press(id, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QTEST(dialog_->keyField(id)->text(), "shown");
        QVERIFY(dialog_->isVisible());
        // A recorded key marks the dialog changed while the live table keeps its defaults until
        // OK.
        QVERIFY(dialog_->hasChanges());
        // Only the copy changed: the live table waits for OK.
        QCOMPARE(Shortcuts::instance()->keyMap(), Shortcuts().keyMap());
    }

    // Escape with no field focused neither closes the dialog nor records anything.
    void escapeWithoutFieldDoesNothing() {
        open();
        QTest::keyClick(dialog_.get(), Qt::Key_Escape);
        QVERIFY(dialog_->isVisible());
        QVERIFY(!dialog_->hasChanges());
    }

    void conflictNamesLowerIdFirst_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("message");
        QTest::newRow("save against redo")
            << 4 << int(Qt::Key_Z) << int(Qt::ControlModifier | Qt::ShiftModifier)
            << "“保存”与“前进一步”的快捷键冲突！";
        QTest::newRow("brush against eraser")
            << 250 << int(Qt::Key_E) << 0 << "“画笔”与“橡皮”的快捷键冲突！";
        // Starting from the eraser row gives the same text, because the message always names the
        // lower id first.
        QTest::newRow("eraser against brush, still ascending")
            << 251 << int(Qt::Key_B) << 0 << "“画笔”与“橡皮”的快捷键冲突！";
    }
    void conflictNamesLowerIdFirst() {
        QFETCH(int, id);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, message);
        open();
        press(id, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(clickOkAnswering("ok"), message);
        // The dialog stays open with the copy as edited; nothing is saved.
        QVERIFY(dialog_->isVisible());
        QVERIFY(!QFile::exists(file_));
        QCOMPARE(Shortcuts::instance()->keyMap(), Shortcuts().keyMap());
    }

    // An id that a shortcuts file added has no row; it is named by its number.
    void conflictWithIdWithoutRow() {
        // Writes id 999 with the same codes as id 1's default, so the conflict exists before any
        // edit; the F9 press on id 2 only changes an unrelated row.
        QFile file(file_);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"([{"id": 999, "keys": {"k1": 16777249, "k2": 78, "k3": 0, "k4": 0}}])");
        file.close();
        QVERIFY(Shortcuts::instance()->load(file_));
        open();
        QVERIFY(dialog_->keyField(999) == nullptr);
        press(2, Qt::Key_F9, Qt::NoModifier);
        QCOMPARE(clickOkAnswering("ok"), QStringLiteral("“新建”与“#999”的快捷键冲突！"));
        QVERIFY(dialog_->isVisible());
    }

    // Shift alone empties single-key rows 250 and 251; two empty rows pass the check and OK saves
    // them.
    void clearedRowsNeverConflict() {
        open();
        press(250, Qt::Key_Shift, Qt::NoModifier);
        press(251, Qt::Key_Shift, Qt::NoModifier);
        QSignalSpy changed(Shortcuts::instance(), &Shortcuts::shortcutsChanged);
        clickOk();
        QTRY_VERIFY(!dialog_->isVisible());
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QVERIFY(Shortcuts::instance()->keysOf(Shortcuts::ToolBrush).isEmpty());
        QVERIFY(Shortcuts::instance()->keysOf(Shortcuts::ToolEraser).isEmpty());
        // Every id is announced, so every menu and button rebinds.
        QCOMPARE(changed.count(), Shortcuts().keyMap().size());
        ShortcutMap saved;
        QFile file(file_);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file read back equals the live table, so OK saved exactly what it applied.
        QVERIFY(shortcut_table::read(file.readAll(), &saved));
        QCOMPARE(saved, Shortcuts::instance()->keyMap());
    }

    // OK without changes accepts but writes no file and emits nothing.
    void okWithoutChangesWritesNothing() {
        open();
        QSignalSpy changed(Shortcuts::instance(), &Shortcuts::shortcutsChanged);
        clickOk();
        QTRY_VERIFY(!dialog_->isVisible());
        QCOMPARE(dialog_->result(), int(QDialog::Accepted));
        QVERIFY(!QFile::exists(file_));
        QCOMPARE(changed.count(), 0);
    }

    // A restore applies the defaults to the live table at once and deletes the stored file; a
    // later Cancel does not undo it.
    void restoreThenCancel() {
        // A stored table with the brush on K.
        Shortcuts::instance()->setKeys(Shortcuts::ToolBrush, Qt::Key_K, 0, 0, 0);
        QVERIFY(Shortcuts::instance()->save(file_));
        open();
        QCOMPARE(dialog_->keyField(250)->text(), QStringLiteral("K"));
        press(251, Qt::Key_W, Qt::NoModifier);

        // Declining the question changes nothing.
        ModalAnswerer decline;
        decline.arm(QStringLiteral("cancel"));
        QTest::mouseClick(button("restore"), Qt::LeftButton);
        QVERIFY(decline.answered());
        QVERIFY(QFile::exists(file_));
        QCOMPARE(dialog_->keyField(251)->text(), QStringLiteral("W"));

        QSignalSpy changed(Shortcuts::instance(), &Shortcuts::shortcutsChanged);
        ModalAnswerer accept;
        QString question;
        // The callback receives the open box before it is answered and keeps its text.
        accept.arm(QStringLiteral("ok"), 5000, [&](QWidget* box) { question = messageOf(box); });
        QTest::mouseClick(button("restore"), Qt::LeftButton);
        QVERIFY(accept.answered());
        QCOMPARE(question, QStringLiteral("是否要将键盘快捷键恢复到默认设置？"));
        QCOMPARE(dialog_->keyField(250)->text(), QStringLiteral("B"));
        QCOMPARE(dialog_->keyField(251)->text(), QStringLiteral("E"));
        QVERIFY(!dialog_->hasChanges());
        QVERIFY(!QFile::exists(file_));
        // The live table is back at once, and says so for every id.
        QCOMPARE(Shortcuts::instance()->keyMap(), Shortcuts().keyMap());
        QCOMPARE(changed.count(), Shortcuts().keyMap().size());

        QTest::mouseClick(button("cancel"), Qt::LeftButton);
        QVERIFY(!dialog_->isVisible());
        QCOMPARE(dialog_->result(), int(QDialog::Rejected));
        QVERIFY(!QFile::exists(file_));
        QCOMPARE(Shortcuts::instance()->keysOf(Shortcuts::ToolBrush), ShortcutKeys(Qt::Key_B));
    }

    void cancelDiscardsRecordedKeys() {
        open();
        press(4, Qt::Key_F2, Qt::NoModifier);
        QTest::mouseClick(button("cancel"), Qt::LeftButton);
        QVERIFY(!dialog_->isVisible());
        QCOMPARE(Shortcuts::instance()->keyMap(), Shortcuts().keyMap());
        QVERIFY(!QFile::exists(file_));
    }

private:
    // Each call builds a new dialog from the current live table and waits until it is active, so
    // later clicks and key presses reach it.
    void open() {
        dialog_.reset(new UIShortcutsDialog(nullptr));
        dialog_->show();
        dialog_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
    }

    // The field's parent is its row, and the row's visibility shows whether the group is folded.
    // keyField returns nullptr for an id without a row, such as 999.
    QWidget* row(int id) const { return dialog_->keyField(id)->parentWidget(); }

    QPushButton* button(const char* name) const {
        return dialog_->findChild<QPushButton*>(QLatin1String(name));
    }

    // Opens the group holding the id when the field is hidden, then clicks the field so it has
    // focus before the key arrives.
    void press(int id, Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QLineEdit* field = dialog_->keyField(id);
        if (!field->isVisible()) {
            const QList<shortcut_table::Group>& groups = shortcut_table::groups();
            for (int i = 0; i < groups.size(); ++i) {
                if (groups.at(i).ids.contains(ShortcutIds::ShortcutsId(id))) {
                    QTest::mouseClick(dialog_->groupHeader(i), Qt::LeftButton);
                }
            }
        }
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus());
        QTest::keyClick(field, key, modifiers);
    }

    void clickOk() { QTest::mouseClick(button("ok"), Qt::LeftButton); }

    // Clicks OK and answers the message box it opens; returns its text.
    QString clickOkAnswering(const char* answer) {
        // An unanswered box yields "<no message box>", so a missing box fails the comparison with
        // readable text.
        ModalAnswerer answerer;
        QString text;
        answerer.arm(QLatin1String(answer), 5000, [&](QWidget* box) { text = messageOf(box); });
        clickOk();
        return answerer.answered() ? text : QStringLiteral("<no message box>");
    }

    QTemporaryDir home_;
    QString file_;
    std::unique_ptr<UIShortcutsDialog> dialog_;
};

QTEST_MAIN(TestShortcutsDialog)
#include "tst_shortcuts_dialog.moc"
