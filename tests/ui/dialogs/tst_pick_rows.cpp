/*
 * Checks the topic and activity pick rows against an owner that records its calls. A user click on
 * the plus button emits the owner's oneChecked signal first, with the row id, the label text at
 * that moment and the new state. After that the owner's setChecked is called and the button icon
 * changes. Checking the button from code changes only the icon and reaches neither the signal nor
 * the owner.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

#include "ui/dialogs/ui_pick_rows.h"

namespace {
// Records each setChecked call in order, so the test can tell whether it came before or after the
// signal.
class RecordingPicker : public PickRowOwner {
public:
    void setChecked(int id, bool checked) override { calls << qMakePair(id, checked); }
    QList<QPair<int, bool>> calls;
};
}  // namespace

class TestPickRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void clickAnnouncesThenRecords_data() {
        QTest::addColumn<bool>("topic");
        QTest::newRow("topic") << true;
        QTest::newRow("activity") << false;
    }
    void clickAnnouncesThenRecords() {
        QFETCH(bool, topic);
        RecordingPicker picker;
        // Both row kinds are built through the UIPickRow base so one test body serves both data
        // rows. The row is declared after the picker, so it is destroyed first.
        std::unique_ptr<UIPickRow> row(
            topic ? static_cast<UIPickRow*>(new UIOneTopic(7, QStringLiteral("风景"), &picker))
                  : new UIOneActivity(7, QStringLiteral("风景"), &picker));
        QList<QString> order;
        // Notes how many setChecked calls existed when the signal fired; "signal:0" means the
        // signal came before any call.
        connect(&picker, &PickRowOwner::oneChecked, &picker, [&](int, QString, bool) {
            order << QStringLiteral("signal:%1").arg(picker.calls.size());
        });
        QSignalSpy spy(&picker, &PickRowOwner::oneChecked);
        row->nameLabel()->setText(
            QStringLiteral("风景写生"));  // the label's text at the click counts
        row->plusButton()->click();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy[0][0].toInt(), 7);
        QCOMPARE(spy[0][1].toString(), QStringLiteral("风景写生"));
        QCOMPARE(spy[0][2].toBool(), true);
        QCOMPARE(order, QList<QString>{QStringLiteral("signal:0")});  // signal before setChecked
        QCOMPARE(picker.calls, (QList<QPair<int, bool>>{{7, true}}));
        QCOMPARE(row->plusButton()->property("iconPath").toString(),
                 QStringLiteral(":/rc/svgs/jiahao#377BF6.svg"));
        // The second click unchecks: the signal carries false and the owner records (7, false).
        row->plusButton()->click();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy[1][2].toBool(), false);
        QCOMPARE(picker.calls.last(), qMakePair(7, false));
    }
    void checkFromCodeOnlySwapsTheIcon() {
        RecordingPicker picker;
        UIOneTopic row(3, QStringLiteral("人物"), &picker);
        QSignalSpy spy(&picker, &PickRowOwner::oneChecked);
        // setChecked from code changes the icon path, yet the spy and the recorder stay empty.
        row.plusButton()->setChecked(true);
        QCOMPARE(row.plusButton()->property("iconPath").toString(),
                 QStringLiteral(":/rc/svgs/jiahao#377BF6.svg"));
        row.plusButton()->setChecked(false);
        QCOMPARE(row.plusButton()->property("iconPath").toString(),
                 QStringLiteral(":/rc/svgs/jiahao.svg"));
        QCOMPARE(spy.count(), 0);
        QVERIFY(picker.calls.isEmpty());
    }
};

QTEST_MAIN(TestPickRows)
#include "tst_pick_rows.moc"
