// The work area's tab strip: activation, closing and the path lookup.

#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "app/zov_tab.h"
#include "app/zov_tabbar.h"
#include "ui/kit/item_styles.h"

// Each test builds its own ZovTabbar on the stack, so no tab, activation or signal state carries
// over from one test to the next. Tabs are added with a null argument throughout.
class TestZovTabbar : public QObject {
    Q_OBJECT

    static QList<ZovTab*> three(ZovTabbar* bar) {
        // The three tabs are returned in insertion order. Each added tab becomes the active one,
        // so index 2 is current when this returns.
        return {bar->addTab(nullptr), bar->addTab(nullptr), bar->addTab(nullptr)};
    }

private Q_SLOTS:
    // ZovTab* is a signal argument of tabActived and tabClosed. Registering the metatype lets
    // QSignalSpy record those arguments.
    void initTestCase() { qRegisterMetaType<ZovTab*>(); }

    void addedTabIsActiveAlone() {
        ZovTabbar bar;
        QSignalSpy activated(&bar, &ZovTabbar::tabActived);
        const QList<ZovTab*> tabs = three(&bar);
        // Each addTab emits one tabActived, so three adds give a count of 3, and only the newest
        // tab is left active.
        QCOMPARE(activated.count(), 3);
        QCOMPARE(bar.currentTab(), tabs[2]);
        QVERIFY(!tabs[0]->isActive());
        QVERIFY(!tabs[1]->isActive());
    }

    // A tab wears the strip's sheets: inactive grey, active light, with the
    // right border between tabs.
    void tabLooks() {
        ZovTabbar bar;
        // A fixed size gives the tabs real geometry, so grab() paints pixels at the sampled
        // points.
        bar.resize(400, 30);
        const QList<ZovTab*> tabs = three(&bar);
        QCOMPARE(tabs[0]->styleSheet(), tabStyleInactive);
        QCOMPARE(tabs[2]->styleSheet(), tabStyleActive);
        const QImage inactive = tabs[0]->grab().toImage();
        // Row 3 lies inside the tab's fill. The last column is the right border, which is a darker
        // grey than the inactive fill.
        QCOMPARE(inactive.pixelColor(60, 3), QColor(0xD9, 0xDA, 0xDC));
        QCOMPARE(inactive.pixelColor(inactive.width() - 1, 3), QColor(0xCA, 0xCA, 0xCC));
        QCOMPARE(tabs[2]->grab().toImage().pixelColor(60, 3), QColor(0xF0, 0xF0, 0xF1));
        // setActive on the tab alone swaps its sheet, without going through the bar.
        tabs[0]->setActive(true);
        QCOMPARE(tabs[0]->styleSheet(), tabStyleActive);
    }

    void closing_data() {
        QTest::addColumn<int>("active");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("expected");  // index in the original list; -1 none
        // With tab 1 active, closing it activates tab 2. With the last tab active, there is no
        // right neighbour, so tab 1 takes over. Closing an inactive tab leaves tab 0 current.
        QTest::newRow("active middle: right neighbour") << 1 << 1 << 2;
        QTest::newRow("active last: left neighbour") << 2 << 2 << 1;
        QTest::newRow("active first: right neighbour") << 0 << 0 << 1;
        QTest::newRow("inactive tab: activation unchanged") << 0 << 2 << 0;
    }
    void closing() {
        QFETCH(int, active);
        QFETCH(int, closed);
        QFETCH(int, expected);
        ZovTabbar bar;
        const QList<ZovTab*> tabs = three(&bar);
        // Both the tab and the bar are told, so the bar's current tab agrees with the active flag
        // before the close.
        tabs[active]->setActive(true);
        bar.onTabActive(tabs[active]);
        QList<ZovTab*> closedTabs;
        // The lambda is connected before closeTab and runs during the close, while the closed tab
        // still exists.
        connect(&bar, &ZovTabbar::tabClosed, [&](ZovTab* t) {
            // Still alive when the work area hears of it.
            QVERIFY(!t->isHidden() || t->parent());
            closedTabs << t;
        });
        QSignalSpy activated(&bar, &ZovTabbar::tabActived);
        // The QPointer is null once the tab is deleted. Checking it right after closeTab shows
        // that the bar destroys the closed tab before that call returns.
        QPointer<ZovTab> gone = tabs[closed];
        tabs[closed]->closeTab();
        QCOMPARE(closedTabs, QList<ZovTab*>({tabs[closed]}));
        QVERIFY(gone.isNull());
        QCOMPARE(bar.tabs().size(), 2);
        QCOMPARE(bar.currentTab(), tabs[expected]);
        // A new activation is emitted only when the closed tab was the active one.
        QCOMPARE(activated.count(), active == closed ? 1 : 0);
    }

    void closingTheOnlyTab() {
        ZovTabbar bar;
        ZovTab* tab = bar.addTab(nullptr);
        QSignalSpy closedSpy(&bar, &ZovTabbar::tabClosed);
        QSignalSpy activated(&bar, &ZovTabbar::tabActived);
        tab->closeTab();
        QCOMPARE(closedSpy.count(), 1);
        QCOMPARE(activated.count(), 0);
        // With nothing left to activate, no tabActived is emitted and currentTab becomes null.
        QVERIFY(!bar.currentTab());
    }

    void pressActivates() {
        ZovTabbar bar;
        const QList<ZovTab*> tabs = three(&bar);
        QSignalSpy activated(&bar, &ZovTabbar::tabActived);
        // QPoint(40, 12) lies inside the tab. mouseClick sends both a press and a release.
        QTest::mouseClick(tabs[0], Qt::LeftButton, {}, QPoint(40, 12));
        QCOMPARE(bar.currentTab(), tabs[0]);
        QCOMPARE(activated.count(), 1);
        QVERIFY(!tabs[2]->isActive());
        // A press on the active tab does nothing.
        QTest::mouseClick(tabs[0], Qt::LeftButton, {}, QPoint(40, 12));
        QCOMPARE(activated.count(), 1);
    }

    void findTabIgnoresCase() {
        ZovTabbar bar;
        ZovTab* unset = bar.addTab(nullptr);
        ZovTab* named = bar.addTab(nullptr);
        named->setInfo(QStringLiteral("/home/a/Picture.ZOV"), false);
        QCOMPARE(bar.findTab(QStringLiteral("/home/a/picture.zov")), named);
        // An empty path matches the tab whose info was never set.
        QCOMPARE(bar.findTab(QString()), unset);
        QCOMPARE(bar.findTab(QStringLiteral("/home/a/other.zov")), nullptr);
        // For a path, the title is the file name in its original case, and the tooltip is the full
        // path.
        QCOMPARE(named->title(), QStringLiteral("Picture.ZOV"));
        QCOMPARE(named->toolTip(), QStringLiteral("/home/a/Picture.ZOV"));
        // The second argument marks a draft. The title is then the id as given, and the tooltip is
        // the fixed unsaved-draft text instead of a path.
        unset->setInfo(QStringLiteral("draft-id"), true);
        QCOMPARE(unset->title(), QStringLiteral("draft-id"));
        QCOMPARE(unset->toolTip(), QStringLiteral("未保存的草稿文件"));
    }

    void arrowsAndScrolling() {
        ZovTabbar bar;
        // A width of 300 fits one tab but not seven, so the arrows show only once the row
        // overflows.
        bar.resize(300, 25);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        bar.addTab(nullptr);
        // QTRY_VERIFY keeps processing events until the condition holds or times out, which lets
        // the layout settle after each add.
        QTRY_VERIFY(!bar.leftArrow()->isVisible());
        for (int i = 0; i < 6; ++i) {
            bar.addTab(nullptr);
        }
        QTRY_VERIFY(bar.leftArrow()->isVisible());
        QVERIFY(bar.rightArrow()->isVisible());
        QScrollBar* scroll = bar.scrollArea()->horizontalScrollBar();
        QTRY_VERIFY(scroll->maximum() > 0);
        // Holding the left arrow at the start of the row stays at 0.
        QTest::mousePress(bar.leftArrow(), Qt::LeftButton);
        // Holding for 120 ms gives any repeated stepping time to fire, yet the value must stay
        // clamped at 0.
        QTest::qWait(120);
        QTest::mouseRelease(bar.leftArrow(), Qt::LeftButton);
        QCOMPARE(scroll->value(), 0);
        QTest::mousePress(bar.rightArrow(), Qt::LeftButton);
        // Each step of the right arrow is checked as 30 pixels, so a single step already reaches
        // 30.
        QTRY_VERIFY(scroll->value() >= 30);
        QTest::mouseRelease(bar.rightArrow(), Qt::LeftButton);
        const int stopped = scroll->value();
        QTest::qWait(150);
        // Once the button is released, the value no longer moves.
        QCOMPARE(scroll->value(), stopped);
        // Steps move by 30 unless clamped at the maximum. With a maximum of 100, the value could
        // rest at 90 or at 100.
        QCOMPARE(stopped % 30 == 0 || stopped == scroll->maximum(), true);
    }
};

// QTEST_MAIN creates the application and runs each private slot as a test. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestZovTabbar)
#include "tst_zov_tabbar.moc"
