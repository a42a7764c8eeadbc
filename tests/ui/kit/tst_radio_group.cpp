/*
 * Checks RadioGroup: which index is checked, when oneChecked fires, and how each button's text
 * swaps between its checked and unchecked texts. Clicks are tried with and without allow-none. The
 * spy is attached after the buttons are added, so it counts only the later changes.
 */
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "ui/kit/radio_group.h"

class TstRadioGroup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checkedIndexAndSignal() {
        RadioGroup group(nullptr, false);
        QPushButton a, b;
        group.addButton(&a, "a", QString(), "A", QString(), false);
        group.addButton(&b, "b", QString(), QString(), QString(), false);
        QCOMPARE(group.checkedIndex(), -1);
        QSignalSpy spy(&group, &RadioGroup::oneChecked);
        group.setCheckedIndex(0);
        group.setCheckedIndex(0);  // unchanged: no signal
        QCOMPARE(spy.size(), 1);
        QVERIFY(a.isChecked());
        QCOMPARE(a.text(), QStringLiteral("A"));
        b.click();
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy[1][0].toInt(), 1);
        QVERIFY(!a.isChecked() && b.isChecked());
        QCOMPARE(a.text(), QStringLiteral("a"));
        QCOMPARE(b.text(), QStringLiteral("b"));  // empty checked text falls back
        b.click();                                // without allow-none the button stays checked
        QVERIFY(b.isChecked());
        QCOMPARE(spy.size(), 2);
        // An index past the buttons unchecks all of them without a signal, yet checkedIndex still
        // reports 10.
        group.setCheckedIndex(10);  // outside: everything unchecked, silently
        QVERIFY(!a.isChecked() && !b.isChecked());
        QCOMPARE(group.checkedIndex(), 10);
        QCOMPARE(spy.size(), 2);
    }

    void allowNone() {
        RadioGroup group(nullptr, true);
        QPushButton a;
        group.addButton(&a, QString(), QString(), QString(), QString(), true);
        QSignalSpy spy(&group, &RadioGroup::oneChecked);
        // In allow-none mode the click leaves the button unchecked and the signal carries -1,
        // meaning no button is checked.
        a.click();
        QVERIFY(!a.isChecked());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0][0].toInt(), -1);
    }
};

QTEST_MAIN(TstRadioGroup)
#include "tst_radio_group.moc"
