// How a menu row reads its flags: kind, action mode and width class, and what
// each kind lays out.
#include <QtTest>

#include "ui/kit/menu_row_rules.h"

class TestMenuRowRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decode_data() {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("actionMode");
        QTest::addColumn<int>("widthClass");
        QTest::addColumn<bool>("bindsKey");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<int>("width");
        // The table fits kind = flags & 0xFF, actionMode = flags & 0xFF00 and widthClass = flags &
        // 0xFF0000: 0x30303 gives kind 3, action mode 0x300 and width class 0x30000.
        QTest::newRow("plain") << 0x0 << 0 << 0 << 0 << false << false << 224;
        // bindsKey follows action mode 0x200, not the kind: here kind 0 still binds a key.
        QTest::newRow("key bound, not shown") << 0x200 << 0 << 0x200 << 0 << true << false << 224;
        QTest::newRow("key shown") << 0x201 << 1 << 0x200 << 0 << true << false << 224;
        // Only action mode 0x300 reads as checkable in this table.
        QTest::newRow("checkable") << 0x303 << 3 << 0x300 << 0 << false << true << 224;
        QTest::newRow("checkable, wide class")
            << 0x30303 << 3 << 0x300 << 0x30000 << false << true << 224;
        QTest::newRow("submenu") << 0x105 << 5 << 0x100 << 0 << false << false << 224;
        QTest::newRow("blue note") << 0x7 << 7 << 0 << 0 << false << false << 224;
        QTest::newRow("badge") << 0x8 << 8 << 0 << 0 << false << false << 224;
        QTest::newRow("export format") << 0x10002 << 2 << 0 << 0x10000 << false << false << 224;
        QTest::newRow("greyed recent") << 0x10004 << 4 << 0 << 0x10000 << false << false << 224;
        QTest::newRow("recent entry") << 0x10000 << 0 << 0 << 0x10000 << false << false << 224;
        // Width class 0x20000 gives rows 120 wide; the other classes here, 0 and 0x10000, give
        // 224.
        QTest::newRow("user menu") << 0x20000 << 0 << 0 << 0x20000 << false << false << 120;
        QTest::newRow("user menu, key shown")
            << 0x20201 << 1 << 0x200 << 0x20000 << true << false << 120;
    }
    void decode() {
        QFETCH(int, flags);
        const menu_row::Flags f = menu_row::decode(flags);
        QTEST(f.kind, "kind");
        QTEST(f.actionMode, "actionMode");
        QTEST(f.widthClass, "widthClass");
        QTEST(menu_row::bindsKeySequence(f), "bindsKey");
        QTEST(menu_row::isCheckable(f), "checkable");
        QTEST(menu_row::rowWidth(f.widthClass), "width");
        // Every decoded kind in the table must be a known kind.
        QVERIFY(menu_row::isKnownKind(f.kind));
    }

    void layoutOfKinds_data() {
        QTest::addColumn<int>("kind");
        // Margins are compared as one "left,top,right,bottom" string so a row can give all four in
        // one column.
        QTest::addColumn<QString>("margins");  // left,top,right,bottom
        QTest::addColumn<QString>("secondLabel");
        QTest::addColumn<bool>("hasSecondLabel");
        // Kinds without a second label expect an empty name, except kind 1, which names
        // "shortcuts" but still reports no second label.
        QTest::newRow("0") << 0 << "18,0,0,0"
                           << "" << false;
        QTest::newRow("1") << 1 << "18,0,18,0"
                           << "shortcuts" << false;
        QTest::newRow("2") << 2 << "18,0,0,0"
                           << "description" << true;
        QTest::newRow("3") << 3 << "4,0,0,0"
                           << "" << false;
        QTest::newRow("4") << 4 << "18,0,0,0"
                           << "" << false;
        QTest::newRow("5") << 5 << "18,0,16,0"
                           << "" << false;
        QTest::newRow("7") << 7 << "18,0,0,0"
                           << "description2" << true;
        QTest::newRow("8") << 8 << "18,0,0,0"
                           << "description3" << true;
    }
    void layoutOfKinds() {
        QFETCH(int, kind);
        const QMargins m = menu_row::margins(kind);
        QTEST(
            QStringLiteral("%1,%2,%3,%4").arg(m.left()).arg(m.top()).arg(m.right()).arg(m.bottom()),
            "margins");
        QTEST(menu_row::secondLabelName(kind), "secondLabel");
        QTEST(menu_row::hasSecondLabel(kind), "hasSecondLabel");
    }

    void unknownKindsShowNothing() {
        // 6 and 9 fall in the gaps between the kinds in the layout table, and 0x42 and 0xFF lie
        // above them; none of them has a second label.
        for (const int kind : {6, 9, 0x42, 0xFF}) {
            QVERIFY(!menu_row::isKnownKind(kind));
            QVERIFY(!menu_row::hasSecondLabel(kind));
        }
        // decode masks rather than rejects: all bits set still give kind 0xFF, and -1, with every
        // bit set, gives width class 0xFF0000.
        QCOMPARE(menu_row::decode(0x7FFFFFFF).kind, 0xFF);
        QCOMPARE(menu_row::decode(-1).widthClass, 0xFF0000);
    }
};

QTEST_MAIN(TestMenuRowRules)
#include "tst_menu_row_rules.moc"
