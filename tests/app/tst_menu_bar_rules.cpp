// The menu bar's rules: export formats, the import note, the update badge and
// which menu a shortcut id rebuilds.
#include <QtTest>

#include "app/menu_bar_rules.h"

// Each case feeds fixed inputs to one menu_bar function; the _data slots build the rows that
// QFETCH reads by column name and QTEST compares against the named column.
class TestMenuBarRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The still list is checked by its format field and the animated one by its display text, so
    // both fields are covered; asking for animation keeps the three still rows in front and adds
    // MP4 and GIF.
    void exportRows() {
        QStringList still;
        for (const menu_bar::ExportRow& row : menu_bar::exportRows(false)) {
            still << row.format;
        }
        QCOMPARE(still, QStringList({"png", "jpg", "psd"}));
        QStringList animated;
        for (const menu_bar::ExportRow& row : menu_bar::exportRows(true)) {
            animated << row.text;
        }
        QCOMPARE(animated, QStringList({"PNG", "JPG", "PSD", "MP4", "GIF"}));
    }

    void importNote_data() {
        QTest::addColumn<bool>("tab");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("note");
        // The note is the room left, limit minus count, in parentheses: 10 - 3 gives "(7)"; at or
        // over the limit, with a zero limit, or with no tab it is empty.
        QTest::newRow("room for seven") << true << 10 << 3 << "(7)";
        QTest::newRow("one left") << true << 10 << 9 << "(1)";
        QTest::newRow("limit reached") << true << 10 << 10 << "";
        QTest::newRow("over the limit") << true << 10 << 12 << "";
        QTest::newRow("no limit") << true << 0 << 0 << "";
        QTest::newRow("no tab") << false << 10 << 0 << "";
    }
    void importNote() {
        QFETCH(bool, tab);
        QFETCH(int, limit);
        QFETCH(int, count);
        QTEST(menu_bar::importNote(tab, limit, count), "note");
    }

    void updateBadge_data() {
        QTest::addColumn<quint32>("local");
        QTest::addColumn<quint32>("newest");
        QTest::addColumn<QString>("badge");
        // A badge appears only when newest is above local; a newest of 0 counts as never checked
        // and gives no badge.
        QTest::newRow("newer") << 100u << 101u << "发现新版本";
        QTest::newRow("same") << 101u << 101u << "";
        QTest::newRow("never checked") << 101u << 0u << "";
        // Unsigned: a code with the top bit set is a large version, not a
        // negative one.
        QTest::newRow("top bit") << 5u << 0x80000000u << "发现新版本";
    }
    void updateBadge() {
        QFETCH(quint32, local);
        QFETCH(quint32, newest);
        QTEST(menu_bar::updateBadge(local, newest), "badge");
    }

    void menuOfShortcut_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("menu");
        using M = menu_bar::Menu;
        // The rows sample ids from each menu's group; ids of commands without a menu, and ids not
        // listed at all such as 999, give None.
        QTest::newRow("new") << 1 << int(M::File);
        QTest::newRow("save as") << 5 << int(M::File);
        QTest::newRow("image size") << 50 << int(M::Image);
        QTest::newRow("flip") << 52 << int(M::Image);
        QTest::newRow("new layer") << 100 << int(M::Layer);
        QTest::newRow("free transform") << 105 << int(M::Layer);
        QTest::newRow("hue") << 150 << int(M::Filter);
        QTest::newRow("redo") << 200 << int(M::None);
        QTest::newRow("brush") << 250 << int(M::None);
        QTest::newRow("added by a file") << 999 << int(M::None);
    }
    void menuOfShortcut() {
        QFETCH(int, id);
        QTEST(int(menu_bar::menuOfShortcut(id)), "menu");
    }
};

QTEST_MAIN(TestMenuBarRules)
#include "tst_menu_bar_rules.moc"
