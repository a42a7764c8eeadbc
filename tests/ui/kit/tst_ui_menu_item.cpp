// Menu rows: what each kind shows, the check mark and the highlight under the
// pointer, the note and badge, and the actions addItem and addSubmenu make,
// triggered by a click in an open menu and by their bound key.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSignalSpy>
#include <QWidgetAction>
#include <QtTest>

#include "ui/kit/custom_menu.h"
#include "ui/kit/ui.h"
#include "ui/kit/ui_menu_item.h"

namespace {

// addItem and addSubmenu return QWidgetActions whose default widget is the row; the static_cast
// relies on that, and qobject_cast gives null for any other widget.
UIMenuItem* rowOf(QAction* action) {
    return qobject_cast<UIMenuItem*>(static_cast<QWidgetAction*>(action)->defaultWidget());
}

// Enter and Leave are sent straight to the row, so hover is tested without moving a real pointer.
void enter(QWidget* w) {
    QEvent event(QEvent::Enter);
    QApplication::sendEvent(w, &event);
}

void leave(QWidget* w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

// A row counts as highlighted when its style sheet carries the highlight colour.
bool highlighted(UIMenuItem* row) {
    return row->styleSheet().contains(QStringLiteral("#1290F0"));
}

}  // namespace

class TestUIMenuItem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows are styled by the application style, so it is applied once before any row is built.
    void initTestCase() { UI::applyAppStyle(); }

    void kinds_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("shown");  // the visible labels' texts, left to right
        QTest::addColumn<int>("width");
        // The columns give the kind flags, the second text, the visible label texts joined by "|",
        // and the row's expected width.
        QTest::newRow("plain") << 0x0 << ""
                               << "打开" << 224;
        // 0x200 binds the key to the action but shows no label for it; 0x201 also shows the key.
        QTest::newRow("key bound, not shown") << 0x200 << "Ctrl+N"
                                              << "打开" << 224;
        QTest::newRow("key shown") << 0x201 << "Ctrl+N"
                                   << "打开|Ctrl+N" << 224;
        // This kind shows the second text as a second label next to the title.
        QTest::newRow("format") << 0x10002 << "无损压缩"
                                << "打开|无损压缩" << 224;
        // The greyed kind shows its title in the label named "text-disable", checked below.
        QTest::newRow("greyed") << 0x10004 << ""
                                << "打开" << 224;
        QTest::newRow("empty note") << 0x7 << ""
                                    << "打开" << 224;
        QTest::newRow("note") << 0x7 << "(3)"
                              << "打开|(3)" << 224;
        QTest::newRow("empty badge") << 0x8 << ""
                                     << "打开" << 224;
        // This kind makes a narrower row, 120 px instead of 224.
        QTest::newRow("user menu") << 0x20000 << ""
                                   << "打开" << 120;
        // A kind that isn't recognised shows no label at all, even with a second text.
        QTest::newRow("unknown kind") << 0x6 << "x"
                                      << "" << 224;
    }
    void kinds() {
        QFETCH(int, flags);
        QFETCH(QString, second);
        CustomMenu menu(0);
        UIMenuItem* row = rowOf(UIMenuItem::addItem(&menu, QStringLiteral("打开"), second, flags));
        QStringList shown;
        for (QLabel* label : row->findChildren<QLabel*>()) {
            // isVisibleTo tests visibility relative to the row, so labels hidden in the row are
            // left out even though the menu is never shown.
            if (!label->text().isEmpty() && label->isVisibleTo(row)) {
                shown << label->text();
            }
        }
        QTEST(shown.join('|'), "shown");
        QTEST(row->width(), "width");
        // Every kind is expected to give a 30 px high row.
        QCOMPARE(row->height(), 30);
        if (flags == 0x10004) {
            QCOMPARE(row->findChild<QLabel*>(QStringLiteral("text-disable"))->text(),
                     QStringLiteral("打开"));
        }
    }

    // Rows show file names: markup in them is shown, never read.
    void outsideTextStaysPlain() {
        CustomMenu menu(1);
        UIMenuItem* row = rowOf(UIMenuItem::addItem(&menu, "<b>粗</b>.zov", "<i>x</i>", 0x10002));
        for (QLabel* label : row->findChildren<QLabel*>()) {
            // Plain text keeps markup in file names from being read: "<b>" is shown as it stands.
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        QCOMPARE(row->text(), QStringLiteral("<b>粗</b>.zov"));
    }

    void keyBindingFollowsMode() {
        CustomMenu menu(0);
        QAction* bound = UIMenuItem::addItem(&menu, "新建...", "Ctrl+N", 0x201);
        QAction* hidden = UIMenuItem::addItem(&menu, "水平翻转画布", "H", 0x200);
        // With this kind "(3)" is a note, not a key, so no shortcut is bound and the action isn't
        // checkable.
        QAction* plain = UIMenuItem::addItem(&menu, "导入", "(3)", 0x7);
        // This kind makes the action checkable with no key bound.
        QAction* check = UIMenuItem::addItem(&menu, "导航器", "", 0x303);
        QCOMPARE(bound->shortcut(), QKeySequence(Qt::CTRL + Qt::Key_N));
        QCOMPARE(hidden->shortcut(), QKeySequence(Qt::Key_H));
        QVERIFY(plain->shortcut().isEmpty());
        QVERIFY(!plain->isCheckable());
        QVERIFY(check->isCheckable());
        // The menu keeps the actions in the order they were added.
        QCOMPARE(menu.actions(), QList<QAction*>({bound, hidden, plain, check}));
        // The row refers back to the action that holds it.
        QCOMPARE(rowOf(bound)->action(), static_cast<QWidgetAction*>(bound));
    }

    void checkMarkFollowsActionAndPointer() {
        CustomMenu menu(0);
        QAction* action = UIMenuItem::addItem(&menu, "导航器", "", 0x303);
        UIMenuItem* row = rowOf(action);
        // An unchecked action shows no check mark.
        QCOMPARE(row->checkIconPath(), QString());
        action->setChecked(true);
        QCOMPARE(row->checkIconPath(), QStringLiteral(":/rc/svgs/xuanzhong.svg"));
        enter(row);
        // Under the pointer the check mark switches to its white variant and the row is
        // highlighted; leaving restores the plain mark.
        QCOMPARE(row->checkIconPath(), QStringLiteral(":/rc/svgs/xuanzhong#ffffff.svg"));
        QVERIFY(highlighted(row));
        leave(row);
        QCOMPARE(row->checkIconPath(), QStringLiteral(":/rc/svgs/xuanzhong.svg"));
        QVERIFY(!highlighted(row));
        action->setChecked(false);
        QCOMPARE(row->checkIconPath(), QString());
    }

    void noteAndBadgeShowOnlyWithText_data() {
        QTest::addColumn<int>("flags");
        QTest::newRow("note") << 0x7;
        QTest::newRow("badge") << 0x8;
    }
    void noteAndBadgeShowOnlyWithText() {
        QFETCH(int, flags);
        CustomMenu menu(0);
        UIMenuItem* row = rowOf(UIMenuItem::addItem(&menu, "更新", "", flags));
        // The second label stays hidden while its text is empty, appears once setDescription gives
        // it text, and hides again when the text is cleared.
        QVERIFY(!row->secondLabel()->isVisibleTo(row));
        row->setDescription("发现新版本");
        QVERIFY(row->secondLabel()->isVisibleTo(row));
        QCOMPARE(row->secondLabel()->text(), QStringLiteral("发现新版本"));
        row->setDescription(QString());
        QVERIFY(!row->secondLabel()->isVisibleTo(row));
    }

    void oneHighlightedRowAcrossSubmenus() {
        CustomMenu top(QStringLiteral("文件"), 0);
        CustomMenu recent(1);
        UIMenuItem::addItem(&recent, "a.zov", "", 0x10000);
        QAction* open = UIMenuItem::addItem(&top, "打开...", "Ctrl+O", 0x201);
        QAction* sub = UIMenuItem::addSubmenu(&top, "最近打开", &recent);
        QAction* close = UIMenuItem::addItem(&top, "关闭", "Ctrl+W", 0x201);
        UIMenuItem* subRow = rowOf(sub);
        // The submenu action carries the submenu, while its row is kind 5, has action mode 0x100
        // and no action of its own.
        QCOMPARE(sub->menu(), &recent);
        QCOMPARE(subRow->kind(), 5);
        QCOMPARE(subRow->actionMode(), 0x100);
        QVERIFY(subRow->action() == nullptr);
        QCOMPARE(subRow->arrowIconPath(), QStringLiteral(":/rc/svgs/jiantou-r.svg"));

        // The pointer enters the submenu row, goes into the submenu (its row
        // gets no leave event while the submenu is open) and comes back on
        // another row of the top menu.
        enter(subRow);
        QCOMPARE(subRow->arrowIconPath(), QStringLiteral(":/rc/svgs/jiantou-r#ffffff.svg"));
        UIMenuItem* recentRow = rowOf(recent.actions().first());
        enter(recentRow);  // width class 0x10000: no part in the highlight
        QVERIFY(highlighted(subRow));
        // Entering another row of the top menu takes the highlight and the white arrow off the
        // submenu row.
        enter(rowOf(close));
        QVERIFY(!highlighted(subRow));
        QCOMPARE(subRow->arrowIconPath(), QStringLiteral(":/rc/svgs/jiantou-r.svg"));
        // Exactly one row of the top menu may be lit at a time.
        int lit = 0;
        for (QAction* a : top.actions()) {
            lit += highlighted(rowOf(a)) ? 1 : 0;
        }
        QCOMPARE(lit, 1);
        // hoveredItem is shared by all rows, across menus.
        QCOMPARE(UIMenuItem::hoveredItem(), rowOf(close));
        Q_UNUSED(open);

        // A deleted hovered row leaves no dangling highlight behind.
        delete close;
        // Deleting the action deletes its row as its default widget, and the shared hovered
        // pointer must be cleared with it.
        QVERIFY(UIMenuItem::hoveredItem() == nullptr);
    }

    void greyedRowNeverHighlights() {
        CustomMenu menu(1);
        UIMenuItem* row = rowOf(UIMenuItem::addItem(&menu, "无", "", 0x10004));
        enter(row);
        QVERIFY(!highlighted(row));
        // The greyed row still counts as hovered, but it is never lit.
        QVERIFY(row->isHovered());
    }

    void clickInOpenMenuTriggers() {
        CustomMenu menu(0);
        UIMenuItem::addItem(&menu, "新建...", "", 0x0);
        QAction* second = UIMenuItem::addItem(&menu, "打开...", "", 0x0);
        QSignalSpy triggered(second, &QAction::triggered);
        menu.popup(QPoint(200, 200));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        UIMenuItem* row = rowOf(second);
        // The pointer is moved onto the row first so it is hovered before the click.
        QTest::mouseMove(row, QPoint(40, 15));
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(40, 15));
        // Triggering and closing are waited for with QTRY, since neither is checked to happen
        // within the click call itself.
        QTRY_COMPARE(triggered.count(), 1);
        QTRY_VERIFY(!menu.isVisible());
    }

    // The key is bound without being shown, and works from the menu bar of a
    // window whose menu has not been opened.
    void boundKeyTriggersFromWindow() {
        QMainWindow window;
        auto* menu = new CustomMenu(QStringLiteral("文件"), 0);
        window.menuBar()->addMenu(menu);
        QAction* action = UIMenuItem::addItem(menu, "新建...", "Ctrl+N", 0x200);
        // Kind 0x200 builds no "shortcuts" label, yet the key is still bound.
        QVERIFY(rowOf(action)->findChild<QLabel*>(QStringLiteral("shortcuts")) == nullptr);
        QSignalSpy triggered(action, &QAction::triggered);
        window.resize(400, 300);
        window.show();
        // The shortcut reaches the action only once the window is active, so the test waits for
        // that before pressing Ctrl+N.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QTRY_COMPARE(triggered.count(), 1);
        // The menu is deleted by hand, since QMenuBar::addMenu(QMenu*) does not take ownership of
        // it.
        delete menu;
    }
};

QTEST_MAIN(TestUIMenuItem)
#include "tst_ui_menu_item.moc"
