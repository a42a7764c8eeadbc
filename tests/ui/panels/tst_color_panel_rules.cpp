// The colour panel's list rules (memory colours, group cap, deleting the
// checked colour) and the swatch grid sizes.

#include <QtTest>

#include "ui/panels/colour/color_panel_rules.h"

namespace {

// Builds count distinct greys whose level equals from plus the index, so a test can tell any
// entry's grey level by its position.
QList<QColor> greys(int count, int from = 0) {
    QList<QColor> list;
    for (int i = 0; i < count; ++i) {
        list.append(QColor(from + i, from + i, from + i));
    }
    return list;
}

}  // namespace

class TestColorPanelRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // rememberPick puts the pick at the front and drops every other copy of it. The list holds at
    // most ten entries, so a new pick added to ten colours pushes the last one out.
    void memory_data() {
        QTest::addColumn<QList<QColor>>("memory");
        QTest::addColumn<QColor>("pick");
        QTest::addColumn<QList<QColor>>("expected");
        const QColor a(1, 0, 0), b(2, 0, 0), c(3, 0, 0);
        QTest::newRow("first pick") << QList<QColor>{} << a << QList<QColor>{a};
        QTest::newRow("new goes first") << QList<QColor>{a, b} << c << QList<QColor>{c, a, b};
        QTest::newRow("repeat moves to front")
            << QList<QColor>{a, b, c} << c << QList<QColor>{c, a, b};
        QTest::newRow("already first") << QList<QColor>{a, b} << a << QList<QColor>{a, b};
        QList<QColor> ten = greys(10);
        // The ten greys minus the last (grey 9), with the new colour in front, is what an eleventh
        // pick must leave.
        QList<QColor> eleventh = ten.mid(0, 9);
        eleventh.prepend(c);
        QTest::newRow("the 11th drops the oldest") << ten << c << eleventh;
        QList<QColor> repeatOfTen = ten;
        // Moving index 9 to the front is the whole effect of repeating the last colour: the same
        // ten colours, with the repeated one first.
        repeatOfTen.move(9, 0);
        QTest::newRow("repeat in a full list drops nothing") << ten << ten.last() << repeatOfTen;
        // A damaged or older file could hold duplicates: all of them go.
        QTest::newRow("duplicates go") << QList<QColor>{a, b, a} << a << QList<QColor>{a, b};
    }
    void memory() {
        QFETCH(QList<QColor>, memory);
        QFETCH(QColor, pick);
        QFETCH(QList<QColor>, expected);
        QCOMPARE(color_panel::rememberPick(memory, pick), expected);
    }

    // appendCapped adds at the end and holds a group to 40 colours. 39 greys plus one give 40,
    // with grey 0 still first. 40 greys plus one drop grey 0, so grey 1 leads.
    void groupCap_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("first");  // grey level of the first colour afterwards
        // An empty group just gains the new colour, so it is both first and last.
        QTest::newRow("empty") << 0 << 1 << 200;
        QTest::newRow("39") << 39 << 40 << 0;
        QTest::newRow("full group drops its first colour") << 40 << 40 << 1;
    }
    void groupCap() {
        QFETCH(int, count);
        QFETCH(int, size);
        QFETCH(int, first);
        const QList<QColor> after = color_panel::appendCapped(greys(count), QColor(200, 200, 200));
        QCOMPARE(after.size(), size);
        QCOMPARE(after.first(), QColor(first, first, first));
        QCOMPARE(after.last(), QColor(200, 200, 200));
    }

    // removalOf(count, position) says whether the checked colour is deleted and which index is
    // checked afterwards (-1 for none). Deleting the last of several colours (4 of 5) moves the
    // check to its predecessor, 3. Any other deletion leaves nothing checked. An emptied swatch or
    // no check (-1) deletes nothing.
    void removal_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("checkFirst");
        QTest::addColumn<bool>("remove");
        QTest::newRow("last of several") << 5 << 4 << 3 << true;
        QTest::newRow("middle") << 5 << 2 << -1 << true;
        QTest::newRow("first of several") << 5 << 0 << -1 << true;
        QTest::newRow("only colour") << 1 << 0 << -1 << true;
        QTest::newRow("emptied swatch") << 0 << 0 << -1 << false;
        QTest::newRow("nothing checked") << 3 << -1 << -1 << false;
    }
    void removal() {
        QFETCH(int, count);
        QFETCH(int, position);
        QFETCH(int, checkFirst);
        QFETCH(bool, remove);
        const color_panel::Removal r = color_panel::removalOf(count, position);
        QCOMPARE(r.checkFirst, checkFirst);
        QCOMPARE(r.remove, remove);
    }

    // Memory grids stay one row of ten whatever the count. Group grids have eight columns and one
    // row more than the rows filled, capped at ten. So 7 colours give 1 row, 8 give 2, 40 give 6
    // and 79 give 10, while 90 are still held to 10 rows, 80 swatches. Ring and palette kinds are
    // mixed freely here and are expected to give the same counts.
    void swatchCounts_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("colors");
        QTest::addColumn<int>("swatches");
        QTest::newRow("memory, 4 colours") << int(color_panel::RingMemory) << 4 << 10;
        QTest::newRow("memory, 10 colours") << int(color_panel::PaletteMemory) << 10 << 10;
        QTest::newRow("group, empty") << int(color_panel::RingGroup) << 0 << 8;
        QTest::newRow("group, 7 colours") << int(color_panel::PaletteGroup) << 7 << 8;
        QTest::newRow("group, 8 colours") << int(color_panel::PaletteGroup) << 8 << 16;
        QTest::newRow("group, 40 colours") << int(color_panel::PaletteGroup) << 40 << 48;
        QTest::newRow("group, 79 colours") << int(color_panel::RingGroup) << 79 << 80;
        QTest::newRow("group, 90 colours") << int(color_panel::PaletteGroup) << 90 << 80;
    }
    void swatchCounts() {
        QFETCH(int, kind);
        QFETCH(int, colors);
        QFETCH(int, swatches);
        const color_panel::GridShape shape = color_panel::gridOf(kind);
        // rowsFor gives rows only, and multiplying by the shape's columns turns that into
        // swatches.
        QCOMPARE(color_panel::rowsFor(colors, shape) * shape.columns, swatches);
    }

    void gridShapes() {
        const color_panel::GridShape memory = color_panel::gridOf(color_panel::RingMemory);
        QCOMPARE(memory.swatchSize, 20);
        QCOMPARE(memory.spacing, 2);
        // Ten 20-px swatches span 218 px, eight 24-px ones 213 px.
        QCOMPARE(memory.columns * memory.swatchSize + (memory.columns - 1) * memory.spacing, 218);
        // Eight 24-px swatches take 192 px, so the 213-px total leaves 21 px for seven gaps.
        const color_panel::GridShape group = color_panel::gridOf(color_panel::PaletteGroup);
        QCOMPARE(group.columns * group.swatchSize + (group.columns - 1) * group.spacing, 213);
    }

    // withDefinedHue turns achromatic colours (white, black, greys), for which QColor reports hue
    // -1, into HSV colours with hue 0 and the same value. A colour that has a hue passes through
    // unchanged in its RGB form.
    void definedHue_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("white") << QColor(Qt::white) << QColor::fromHsv(0, 0, 255);
        QTest::newRow("black") << QColor(Qt::black) << QColor::fromHsv(0, 0, 0);
        QTest::newRow("grey") << QColor(90, 90, 90) << QColor::fromHsv(0, 0, 90);
        QTest::newRow("chromatic kept") << QColor(10, 20, 30) << QColor(10, 20, 30);
    }
    void definedHue() {
        QFETCH(QColor, color);
        QFETCH(QColor, expected);
        const QColor c = color_panel::withDefinedHue(color);
        QCOMPARE(c, expected);
        // The hue is checked on its own as well as through equality, and must never be the -1
        // QColor uses for achromatic colours.
        QCOMPARE(c.hsvHue(), expected.hsvHue());
        QVERIFY(c.hsvHue() >= 0);
    }
};

// The rule functions are called directly, so no application object is created.
QTEST_APPLESS_MAIN(TestColorPanelRules)
#include "tst_color_panel_rules.moc"
