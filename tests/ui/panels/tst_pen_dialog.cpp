/*
 * Tests UIPenDialog's three modal dialogs: new group, rename and add brush. Before each blocking
 * exec call, answer arms a helper that waits for the dialog to appear, runs a callback that checks
 * the dialog's frame and types into it, then leaves by a button or a key. Each test then compares
 * the return value and the values written back with its data row. answer must be called before
 * exec, because exec does not return until the dialog closes.
 */
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "ui/kit/modal_answerer.h"
#include "ui/panels/brush/ui_pen_dialog.h"

using Groups = QList<QPair<QString, QString>>;

namespace {

// How the painter leaves the dialog.
enum class Leave { Ok, Cancel, Return, Escape };

// Runs `act` on the dialog once it is on screen, then leaves it as told:
// the buttons through ModalAnswerer, the keys typed into the name field.
void answer(ModalAnswerer& answerer, Leave leave, std::function<void(QWidget*)> act) {
    // Button exits go through the answerer, given the button's object name, a 5000 limit and the
    // callback.
    if (leave == Leave::Ok || leave == Leave::Cancel) {
        answerer.arm(leave == Leave::Ok ? QStringLiteral("ok") : QStringLiteral("cancel"), 5000,
                     act);
        return;
    }
    // The timer is parented to the answerer, so it goes when the answerer does. It polls every 10
    // ms until a visible modal widget exists.
    auto* timer = new QTimer(&answerer);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, leave, act]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible()) {
            return;
        }
        // Stopping first means the callback and the key run only once.
        timer->stop();
        act(modal);
        // The key goes to the name field; the data rows show that Return accepts and Escape
        // rejects.
        QTest::keyClick(modal->findChild<QLineEdit*>(QStringLiteral("name")),
                        leave == Leave::Return ? Qt::Key_Return : Qt::Key_Escape);
    });
    timer->start();
}

// The frame every brush group dialog shares.
void checkFrame(QWidget* dialog, const QString& title) {
    QCOMPARE(dialog->windowTitle(), title);
    // The dialog has the fixed width for a frame without a close button, and no close button
    // exists.
    QCOMPARE(dialog->width(), FramelessDialog::kWidthWithoutClose);
    QVERIFY(!dialog->findChild<QPushButton*>(QStringLiteral("close")));
    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("ok"));
    auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("cancel"));
    QVERIFY(ok && cancel);
    QCOMPARE(ok->text(), QStringLiteral("确定"));
    QCOMPARE(cancel->text(), QStringLiteral("取消"));
    QLineEdit* edit = dialog->findChild<QLineEdit*>(QStringLiteral("name"));
    QVERIFY(edit);
    QVERIFY(edit->parentWidget()->styleSheet().startsWith(
        QStringLiteral("QLineEdit{  padding-left:10px;  background:#FFFFFF;")));
}

void retype(QWidget* dialog, const QString& text) {
    QLineEdit* edit = dialog->findChild<QLineEdit*>(QStringLiteral("name"));
    edit->clear();
    // One key event per character, as a keyboard or input method sends it
    // (QTest's key clicks know only ASCII).
    for (const QChar c : text) {
        // A key press carrying the character as its text, with key code 0, is enough for the line
        // edit to insert it; no release is sent.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
    }
}

}  // namespace

// Registers Leave so it can be a QTest data column.
Q_DECLARE_METATYPE(Leave)

class TstPenDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The two name dialogs check nothing: whatever stands in the field comes
    // back, also after a cancel (callers then ignore it).
    void nameDialogs_data() {
        // A null typed value keeps the proposal, while an empty non-null one is typed and clears
        // the field, as the emptied row shows coming back accepted and empty.
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("proposal");
        QTest::addColumn<QString>("typed");  // null: the proposal is kept
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("name");
        const QString group = QStringLiteral("新建画笔组");
        // A 300-character name, checked to come back whole.
        const QString longName(300, QChar(u'长'));
        QTest::newRow("group: ok keeps the proposal")
            << false << group << QString() << Leave::Ok << true << group;
        QTest::newRow("group: typed, Return") << false << group << QStringLiteral("水彩")
                                              << Leave::Return << true << QStringLiteral("水彩");
        QTest::newRow("group: emptied is not refused")
            << false << group << QStringLiteral("") << Leave::Ok << true << QString("");
        QTest::newRow("group: cancel") << false << group << QStringLiteral("丢掉") << Leave::Cancel
                                       << false << QStringLiteral("丢掉");
        QTest::newRow("rename: Escape") << true << QStringLiteral("铅笔") << QStringLiteral("炭笔")
                                        << Leave::Escape << false << QStringLiteral("炭笔");
        QTest::newRow("rename: blanks kept")
            << true << QStringLiteral("铅笔") << QStringLiteral("  笔  ") << Leave::Ok << true
            << QStringLiteral("  笔  ");
        QTest::newRow("rename: a long name whole")
            << true << QStringLiteral("铅笔") << longName << Leave::Ok << true << longName;
        QTest::newRow("rename: markup is text")
            << true << QStringLiteral("<b>铅笔</b>") << QString() << Leave::Return << true
            << QStringLiteral("<b>铅笔</b>");
    }
    void nameDialogs() {
        QFETCH(bool, rename);
        QFETCH(QString, proposal);
        QFETCH(QString, typed);
        QFETCH(Leave, leave);
        QFETCH(bool, accepted);
        QFETCH(QString, name);

        ModalAnswerer answerer;
        QString shownFirst;
        bool framed = false;
        // The callback records the first text shown, and sets framed only for a 315 by 26 field
        // and exactly two labels.
        answer(answerer, leave, [&](QWidget* dialog) {
            checkFrame(dialog,
                       rename ? QStringLiteral("重命名画笔") : QStringLiteral("新建画笔组"));
            auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("name"));
            shownFirst = edit->text();
            framed = edit->size() == QSize(315, 26) &&
                     dialog->findChildren<QLabel*>().size() == 2;  // title and "名称"
            if (!typed.isNull()) {
                retype(dialog, typed);
            }
        });
        UIPenDialog dialog;
        QString value = proposal;
        // The same string carries the proposal in and the field's final text out, on cancel too.
        const bool result = rename ? dialog.execRename(value) : dialog.execNewGroup(value);
        // Proves the field opened with the proposal before any retyping.
        QCOMPARE(shownFirst, proposal);
        QVERIFY(framed);
        QCOMPARE(result, accepted);
        QCOMPARE(value, name);
    }

    void addBrush_data() {
        QTest::addColumn<Groups>("groups");
        // choose -1 leaves the combo box on its first group.
        QTest::addColumn<int>("choose");  // -1: no choice made
        QTest::addColumn<bool>("uncheck");
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("groupId");
        QTest::addColumn<bool>("useCurrent");
        const Groups one{{QStringLiteral("我的"), QStringLiteral("g1")}};
        const Groups two{{QStringLiteral("我的"), QStringLiteral("g1")},
                         {QStringLiteral("<i>水彩</i>"), QStringLiteral("g2")}};
        QTest::newRow("one group, no choice")
            << one << -1 << false << Leave::Ok << true << QStringLiteral("g1") << true;
        QTest::newRow("second group, from defaults")
            << two << 1 << true << Leave::Ok << true << QStringLiteral("g2") << false;
        QTest::newRow("Return accepts")
            << two << 1 << false << Leave::Return << true << QStringLiteral("g2") << true;
        QTest::newRow("cancel") << two << 1 << true << Leave::Cancel << false
                                << QStringLiteral("g2") << false;
    }
    void addBrush() {
        QFETCH(Groups, groups);
        QFETCH(int, choose);
        QFETCH(bool, uncheck);
        QFETCH(Leave, leave);
        QFETCH(bool, accepted);
        QFETCH(QString, groupId);
        QFETCH(bool, useCurrent);

        ModalAnswerer answerer;
        bool checkedAtOpen = false;
        QStringList entries;
        answer(answerer, leave, [&](QWidget* dialog) {
            checkFrame(dialog, QStringLiteral("添加自定义画笔"));
            auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("group"));
            auto* current = dialog->findChild<QCheckBox*>(QStringLiteral("use-current"));
            QVERIFY(combo && current);
            QVERIFY(qobject_cast<QListView*>(combo->view()));
            QCOMPARE(combo->size(), QSize(238, 26));
            QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("name"))->size(), QSize(238, 26));
            QCOMPARE(dialog->findChild<QWidget*>(QStringLiteral("preview"))->size(), QSize(60, 60));
            QCOMPARE(current->text(), QStringLiteral("使用当前画笔参数新建画笔"));
            checkedAtOpen = current->isChecked();
            for (int i = 0; i < combo->count(); ++i) {
                entries << combo->itemText(i);
            }
            if (choose >= 0) {
                combo->setCurrentIndex(choose);
            }
            if (uncheck) {
                // The click lands 8 pixels in, at mid height, on the check box's indicator.
                QTest::mouseClick(current, Qt::LeftButton, {}, QPoint(8, current->height() / 2));
            }
            retype(dialog, QStringLiteral("新笔"));
        });
        UIPenDialog dialog;
        // Starts from a name other than the one typed, so the typed name must be written back, as
        // it is even after a cancel.
        QString name = QStringLiteral("铅笔-复制");
        QString id;
        // Starts opposite to the expected value, so the test sees the dialog write it. The box
        // still opens checked in every row, whatever value came in.
        bool current = !useCurrent;
        const bool result = dialog.execAddBrush(name, groups, id, current);
        QVERIFY(checkedAtOpen);
        QStringList names;
        for (const auto& g : groups) {
            names << g.first;
        }
        // The combo box lists the group names in the given order, the markup name as its text.
        QCOMPARE(entries, names);
        QCOMPARE(result, accepted);
        QCOMPARE(name, QStringLiteral("新笔"));
        QCOMPARE(id, groupId);
        QCOMPARE(current, useCurrent);
    }
};

QTEST_MAIN(TstPenDialog)
#include "tst_pen_dialog.moc"
