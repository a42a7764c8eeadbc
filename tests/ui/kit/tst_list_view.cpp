// The recycling lists: window and spacer arithmetic (row size 40, a list 400
// high, 100 rows), reuse of parked items, updates, clearing, load-more and
// the items' drag threshold.

#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

#include "ui/kit/custom_widget.h"
#include "ui/kit/list_view_rules.h"
#include "ui/kit/zov_list_view.h"
#include "ui/kit/zov_list_view_h.h"
#include "ui/kit/zov_list_view_item.h"

namespace {

// Counters are globals because the list builds its items itself through the creator; each test
// resets them just before the step it measures.
int g_setData = 0;
int g_recycled = 0;

// Item that counts fills and parks in the globals, keeps the last text it was given and records
// drags instead of starting one.
class CountingItem : public ZovListViewItem {
public:
    void setData(const QMap<int, QVariant>& data) override {
        ++g_setData;
        text = data.value(Qt::UserRole).toString();
    }
    void recycle() override { ++g_recycled; }
    void startDrag(const QPoint& pos) override {
        ++drags;
        dragFrom = pos;
    }
    // Exposed for the drag test.
    void sendMouse(QEvent::Type type, QPoint p) {
        // A release carries NoButton in its button state because no button is held any more; press
        // and move carry LeftButton.
        QMouseEvent e(type, p, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(this, &e);
    }
    QString text;
    int drags = 0;
    QPoint dragFrom;
};

// Gives every row the same width and height, so the vertical and horizontal lists share one size,
// and counts how many items the list asked for.
class Creator : public IZovListViewItemCreator {
public:
    explicit Creator(int size) : size_(size) {}
    ZovListViewItem* createItem() override {
        ++created;
        return new CountingItem;
    }
    int itemHeight() override { return size_; }
    int itemWidth() override { return size_; }
    int created = 0;

private:
    int size_;
};

// A creator that gives no row size.
class SizelessCreator : public IZovListViewItemCreator {
public:
    // Leaves the row size to the base class; the sizelessCreator test expects the list to act as
    // it does for size 0.
    ZovListViewItem* createItem() override { return new CountingItem; }
};

QMap<int, QVariant> row(int i) {
    return {{Qt::UserRole, QStringLiteral("row %1").arg(i)}};
}

// Lists the row index each shown item carries in its "row" property, in shown order.
QList<int> shownRows(const ZovListViewBase& list) {
    QList<int> out;
    for (ZovListViewItem* item : list.shownItems()) {
        out << item->property("row").toInt();
    }
    return out;
}

// Inclusive on both ends: range(0, 11) is the twelve rows 0 to 11.
QList<int> range(int from, int to) {
    QList<int> out;
    for (int i = from; i <= to; ++i) {
        out << i;
    }
    return out;
}

}  // namespace

class TestListView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowArithmetic_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("margin");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("lead");
        QTest::addColumn<int>("trail");
        // The table fits first = (value - margin) / size, lead = first * size and trail = (count -
        // next) * size; for "middle", 2000 / 40 = 50, the window holds 400 / 40 + 2 = 12 rows so
        // next is 62, lead is 2000 and trail is (100 - 62) * 40 = 1520.
        QTest::newRow("top") << 0 << 0 << 40 << 100 << 0 << 12 << 0 << 3520;
        QTest::newRow("middle") << 2000 << 0 << 40 << 100 << 50 << 62 << 2000 << 1520;
        QTest::newRow("less than a row on") << 2030 << 0 << 40 << 100 << 50 << 62 << 2000 << 1520;
        // At the end 3600 / 40 = 90 and next stops at the 100 rows, so the trail is 0; past the
        // rows next is 200 and the trail goes negative, -4000.
        QTest::newRow("end") << 3600 << 0 << 40 << 100 << 90 << 100 << 3600 << 0;
        QTest::newRow("margin") << 100 << 20 << 40 << 100 << 2 << 14 << 80 << 3440;
        // With size 0 the window runs from value itself to count and both spacers stay 0.
        QTest::newRow("no size") << 5 << 0 << 0 << 10 << 5 << 10 << 0 << 0;
        QTest::newRow("past the rows") << 8000 << 0 << 40 << 100 << 200 << 200 << 8000 << -4000;
        QTest::newRow("no rows") << 0 << 0 << 40 << 0 << 0 << 0 << 0 << 0;
    }
    void windowArithmetic() {
        QFETCH(int, value);
        QFETCH(int, margin);
        QFETCH(int, size);
        QFETCH(int, count);
        QFETCH(int, first);
        QFETCH(int, next);
        QFETCH(int, lead);
        QFETCH(int, trail);
        const list_view_rules::Window w = list_view_rules::window(value, margin, size, 400, count);
        QCOMPARE(w.first, first);
        QCOMPARE(w.next, next);
        QCOMPARE(w.leadSpacer, lead);
        QCOMPARE(w.trailSpacer, trail);
    }

    void wantsMore() {
        // 100 rows of 40 make 4000 of content that can scroll to 3600 in a 400-high list; 3590 is
        // close enough to ask, 3560 is not.
        QVERIFY(!list_view_rules::wantsMore(0, 0, 0, 40, 400, 100));
        QVERIFY(list_view_rules::wantsMore(3590, 0, 0, 40, 400, 100));
        QVERIFY(!list_view_rules::wantsMore(3560, 0, 0, 40, 400, 100));
        // Content shorter than the list never asks.
        QVERIFY(!list_view_rules::wantsMore(0, 0, 0, 40, 400, 5));
    }

    void recyclesItems() {
        Creator creator(40);
        ZovListView list(&creator);
        list.resize(300, 400);
        for (int i = 0; i < 100; ++i) {
            list.appendRow(row(i), false);
        }
        // Reset after the appends so the count covers only the fill done by onScroll.
        g_setData = 0;
        list.onScroll(0);
        QCOMPARE(shownRows(list), range(0, 11));
        QCOMPARE(list.trailSpacer()->maximumHeight(), 3520);
        QCOMPARE(list.leadSpacer()->maximumHeight(), 0);
        QCOMPARE(creator.created, 12);
        QCOMPARE(g_setData, 12);

        g_recycled = 0;
        list.onScroll(2000);
        QCOMPARE(shownRows(list), range(50, 61));
        QCOMPARE(list.leadSpacer()->maximumHeight(), 2000);
        // The old window is parked only after the new one is filled, so a
        // jump of more than a window makes new items once.
        QCOMPARE(creator.created, 24);
        // All twelve old items are parked and stay in the pool, since the new window was filled
        // with fresh ones.
        QCOMPARE(g_recycled, 12);
        QCOMPARE(list.poolSize(), 12);
        QCOMPARE(static_cast<CountingItem*>(list.shownItems().first())->text,
                 QStringLiteral("row 50"));

        // Less than a row further: the same items, not filled again.
        g_setData = 0;
        list.onScroll(2030);
        QCOMPARE(shownRows(list), range(50, 61));
        QCOMPARE(g_setData, 0);

        // Outside the window only the data change; inside, the item too.
        list.updateRow(3, {{Qt::UserRole, QStringLiteral("three")}});
        QCOMPARE(g_setData, 0);
        list.updateRow(52, {{Qt::UserRole, QStringLiteral("fifty-two")}});
        QCOMPARE(g_setData, 1);
        QCOMPARE(static_cast<CountingItem*>(list.shownItems().at(2))->text,
                 QStringLiteral("fifty-two"));
        // Indexes below 0 or at the row count are ignored rather than appended, so the row count
        // stays 100.
        list.updateRow(-1, row(0));  // ignored
        list.updateRow(100, row(0));
        QCOMPARE(list.rows().size(), 100);
        list.onScroll(0);
        // Rows 0 to 11 come from the parked items, and row 3 shows the text it was given while off
        // screen.
        QCOMPARE(creator.created, 24);  // back from the pool
        QCOMPARE(static_cast<CountingItem*>(list.shownItems().at(3))->text,
                 QStringLiteral("three"));
        list.refresh();

        // Cleared and refilled: parked items are filled before they show.
        list.onScroll(2000);
        // The pool size before clearing; clear keeps the parked items, as the last check shows
        // three of them taken back.
        const int parked = list.poolSize();
        QVERIFY(parked > 0);
        list.clear();
        QCOMPARE(list.shownItems().size(), 0);
        QCOMPARE(list.trailSpacer()->maximumHeight(), 0);
        for (int i = 0; i < 3; ++i) {
            list.appendRow({{Qt::UserRole, QStringLiteral("new %1").arg(i)}}, false);
        }
        g_setData = 0;
        list.onScroll(0);
        QCOMPARE(shownRows(list), range(0, 2));
        QCOMPARE(g_setData, 3);
        QCOMPARE(static_cast<CountingItem*>(list.shownItems().first())->text,
                 QStringLiteral("new 0"));
        // The three new rows reuse parked items, each filled with its new data before it shows.
        QCOMPARE(list.poolSize(), parked - 3);
    }

    void sizelessCreator() {
        SizelessCreator creator;
        ZovListView list(&creator);
        list.resize(300, 400);
        for (int i = 0; i < 10; ++i) {
            list.appendRow(row(i), false);
        }
        list.onScroll(5);
        QCOMPARE(shownRows(list), range(5, 9));
        QCOMPARE(list.leadSpacer()->maximumHeight(), 0);
        QCOMPARE(list.trailSpacer()->maximumHeight(), 0);
    }

    void loadMoreRepeats() {
        Creator creator(40);
        ZovListView list(&creator);
        list.resize(300, 400);
        // The footer starts with its fixed text before any rows exist.
        QCOMPARE(list.footer()->text(), QStringLiteral("没有更多数据了"));
        for (int i = 0; i < 100; ++i) {
            list.appendRow(row(i), false);
        }
        QSignalSpy more(&list, &ZovListView::loadMore);
        list.onScroll(3000);
        QCOMPARE(more.size(), 0);
        // The signal fires on every scroll inside the load-more zone, not only on entering it:
        // 3590 and 3591 each emit once.
        list.onScroll(3590);
        QCOMPARE(more.size(), 1);
        list.onScroll(3591);
        QCOMPARE(more.size(), 2);
    }

    void horizontalList() {
        Creator creator(40);
        ZovListViewH strip(&creator);
        strip.resize(400, 100);
        for (int i = 0; i < 100; ++i) {
            strip.appendRow(row(i), false);
        }
        strip.onScroll(2000);
        // Same numbers as the vertical "middle" row, taken on widths: rows 50 to 61, lead 2000,
        // trail 1520.
        QCOMPARE(shownRows(strip), range(50, 61));
        QCOMPARE(strip.leadSpacer()->maximumWidth(), 2000);
        QCOMPARE(strip.trailSpacer()->maximumWidth(), 1520);
    }

    void dragThreshold() {
        CountingItem item;
        item.resize(100, 40);
        // A move of d - 1 pixels from the press does not drag; a move of d does, and the drag
        // reports the press point, not the current one.
        const int d = QApplication::startDragDistance();
        item.sendMouse(QEvent::MouseButtonPress, QPoint(10, 10));
        item.sendMouse(QEvent::MouseMove, QPoint(10 + d - 1, 10));
        QCOMPARE(item.drags, 0);
        item.sendMouse(QEvent::MouseMove, QPoint(10 + d, 10));
        QCOMPARE(item.drags, 1);
        QCOMPARE(item.dragFrom, QPoint(10, 10));
        item.sendMouse(QEvent::MouseButtonRelease, QPoint(10 + d, 10));
        // After the release, moves no longer start a drag.
        item.sendMouse(QEvent::MouseMove, QPoint(50, 30));
        QCOMPARE(item.drags, 1);
    }
};

QTEST_MAIN(TestListView)
#include "tst_list_view.moc"
