// The clip-group tables of the layer stack: copy, delete, move and the
// clipping mask, each case written as the stack's clip fields before and
// after ("B1 M1 T1 -": base, middle and top of group 1, then a free layer;
// bottom first). Every case also checks that its listed changes, applied in
// the old direction, give the stack back.

#include <QStringList>
#include <QtTest>

#include "engine/canvas/rules/clip_group_rules.h"

using namespace clip_group_rules;

namespace {

// Turns a table string into a stack, one entry per space-separated token, bottom first. A "-"
// token keeps the entry's default type and group, so the round trip through format gives "-" back
// only if a default ClipEntry has type kNone and group 0.
ClipStack parse(const QString& text) {
    ClipStack stack;
    const QStringList tokens = text.split(' ', Qt::SkipEmptyParts);
    for (int i = 0; i < tokens.size(); ++i) {
        const QString& t = tokens.at(i);
        ClipEntry e;
        // Ids run 'a', 'b', 'c' in stack order, so every layer of a row gets a distinct one-letter
        // name.
        e.id = std::string(1, char('a' + i));
        if (t != QLatin1String("-")) {
            // Only the first letter picks the type, and any letter other than B or M counts as a
            // top. The rest is the group number, so "B12" gives group 12 and a non-numeric rest
            // gives 0.
            e.type = t.at(0) == 'B' ? kBottom : t.at(0) == 'M' ? kMiddle : kTop;
            e.group = t.mid(1).toInt();
        }
        stack.push_back(e);
    }
    return stack;
}

QString format(const ClipStack& stack) {
    QStringList out;
    for (const ClipEntry& e : stack) {
        // A layer prints as "-" only when both fields are clear. A kNone layer with a group prints
        // "N<group>", and a typed layer with group 0 prints e.g. "B0", so half-cleared layers fail
        // the comparison instead of passing as free.
        if (e.type == kNone && e.group == 0) {
            out << QStringLiteral("-");
        } else {
            const char* name = e.type == kBottom   ? "B"
                               : e.type == kMiddle ? "M"
                               : e.type == kTop    ? "T"
                                                   : "N";
            out << QString::fromLatin1(name) + QString::number(e.group);
        }
    }
    return out.join(' ');
}

}  // namespace

class TestClipGroupRules : public QObject {
    Q_OBJECT

    static void addColumns() {
        // All four tables share these columns. What a and b mean differs per test, as the comment
        // on each data function says.
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changes");
    }

    // QFETCH works in this helper only because it is called from a data-driven test function. The
    // stack must first match `after` with exactly `changes` listed changes. Undoing them must then
    // give `before` back, and redoing them must give `after` again, so the list has to be complete
    // and correct in both directions.
    static void check(ClipStack& stack, const ClipChanges& listed, const QString& before) {
        QFETCH(QString, after);
        QFETCH(int, changes);
        QCOMPARE(format(stack), after);
        QCOMPARE(int(listed.size()), changes);
        applyChanges(stack, listed, true);
        QCOMPARE(format(stack), before);
        applyChanges(stack, listed, false);
        QCOMPARE(format(stack), after);
    }

private Q_SLOTS:
    // The copy sits right above its source and carries its clip fields.
    void copy_data() {
        addColumns();  // a: source index, b: record version
        // In the first two rows the copy of the base already sits at index 1 as a second B1.
        // Version 1 turns it into a middle with one change, while version 0 clears the whole
        // group.
        QTest::newRow("base v1 extends") << "B1 B1 T1" << 0 << 1 << "B1 M1 T1" << 1;
        QTest::newRow("base v0 dissolves") << "B1 B1 T1" << 0 << 0 << "- - -" << 4;
        QTest::newRow("middle v1") << "B1 M1 M1 T1" << 1 << 1 << "B1 M1 M1 T1" << 1;
        QTest::newRow("middle v0 cuts above") << "B1 M1 M1 T1 -" << 1 << 0 << "B1 M1 T1 - -" << 2;
        QTest::newRow("top v1") << "B1 T1 T1" << 1 << 1 << "B1 M1 T1" << 2;
        QTest::newRow("top v0") << "B1 T1 T1" << 1 << 0 << "B1 M1 T1" << 1;
        // A free layer has no clip fields, so copying it changes nothing.
        QTest::newRow("free layer") << "- -" << 0 << 1 << "- -" << 0;
    }
    void copy() {
        QFETCH(QString, before);
        QFETCH(int, a);
        QFETCH(int, b);
        ClipStack stack = parse(before);
        // afterCopy rewrites the stack in place and returns the changes it made, which check then
        // replays.
        const ClipChanges changes = afterCopy(stack, a, b);
        check(stack, changes, before);
    }

    // `before` is the stack without the deleted layer.
    void deleteLayer_data() {
        addColumns();  // a: index, b: deleted type (its group is 1)
        QTest::newRow("top of a two-layer group") << "B1 -" << 1 << int(kTop) << "- -" << 1;
        QTest::newRow("top above a middle") << "B1 M1" << 2 << int(kTop) << "B1 T1" << 1;
        QTest::newRow("base releases the group") << "M1 T1 -" << 0 << int(kBottom) << "- - -" << 2;
        // With the top still present, removing a middle leaves the group intact, so there are no
        // changes.
        QTest::newRow("middle") << "B1 T1" << 1 << int(kMiddle) << "B1 T1" << 0;
        QTest::newRow("free layer") << "B1 T1" << 2 << int(kNone) << "B1 T1" << 0;
    }
    void deleteLayer() {
        QFETCH(QString, before);
        QFETCH(int, a);
        QFETCH(int, b);
        ClipStack stack = parse(before);
        // A free layer is deleted with group 0, and every other layer with group 1.
        const ClipChanges changes = afterDelete(stack, a, b, b == kNone ? 0 : 1);
        check(stack, changes, before);
    }

    // `before` is the stack with the layer already moved from a to b.
    void move_data() {
        addColumns();
        // Moving a layer onto its own index changes nothing.
        QTest::newRow("own index") << "B1 T1" << 1 << 1 << "B1 T1" << 0;
        QTest::newRow("free layer onto a base") << "B1 - T1" << 0 << 1 << "B1 M1 T1" << 1;
        QTest::newRow("free layer onto a top") << "B1 T1 -" << 0 << 2 << "B1 T1 -" << 0;
        // The top at index 2 now sits below its base, so the group breaks up. Both group members
        // are cleared in two changes.
        QTest::newRow("top leaves its group") << "T1 - B1" << 2 << 0 << "- - -" << 2;
        QTest::newRow("top leaves, middle takes over") << "T1 B1 M1" << 2 << 0 << "- B1 T1" << 2;
        // After the top moves below the last layer, the former middle now on top becomes the top
        // and the moved layer becomes a middle: two changes.
        QTest::newRow("top within its group") << "B1 M1 T1 M1" << 3 << 2 << "B1 M1 M1 T1" << 2;
        QTest::newRow("middle above the top") << "B1 T1 M1" << 1 << 2 << "B1 M1 T1" << 2;
        QTest::newRow("base leaves its group") << "M1 T1 - B1" << 0 << 3 << "- - - -" << 3;
        QTest::newRow("base onto its middle") << "M1 M1 B1 T1" << 0 << 2 << "- B1 T1 -" << 4;
        QTest::newRow("base onto its top moving up") << "T1 B1" << 0 << 1 << "- -" << 2;
    }
    void move() {
        QFETCH(QString, before);
        QFETCH(int, a);
        QFETCH(int, b);
        ClipStack stack = parse(before);
        const ClipChanges changes = afterMove(stack, a, b);
        check(stack, changes, before);
    }

    void clipMask_data() {
        addColumns();  // a: index, b: 1 sets, 0 clears
        // Setting the mask on index 1 above a free layer makes a new group, with the lower layer
        // as base and the layer as top.
        QTest::newRow("new group") << "- -" << 1 << 1 << "B1 T1" << 2;
        // Group 1 is taken, so the new group gets id 2.
        QTest::newRow("next free group id") << "B1 T1 - -" << 3 << 1 << "B1 T1 B2 T2" << 2;
        QTest::newRow("joins the group below") << "B1 T1 -" << 2 << 1 << "B1 M1 T1" << 2;
        QTest::newRow("base onto a top merges groups")
            << "B1 T1 B2 T2" << 2 << 1 << "B1 M1 M1 T1" << 3;
        QTest::newRow("base onto a free layer") << "- B2 T2" << 1 << 1 << "B2 M2 T2" << 2;
        // Index 0 has nothing below it to clip to, so setting its mask changes nothing.
        QTest::newRow("bottom layer") << "- -" << 0 << 1 << "- -" << 0;
        QTest::newRow("clear the only clipped layer") << "B1 T1" << 1 << 0 << "- -" << 2;
        QTest::newRow("clear the top above a middle") << "B1 M1 T1" << 2 << 0 << "B1 T1 -" << 2;
    }
    void clipMask() {
        QFETCH(QString, before);
        QFETCH(int, a);
        QFETCH(int, b);
        ClipStack stack = parse(before);
        const ClipChanges changes = setClipMask(stack, a, b != 0);
        check(stack, changes, before);
    }
};

// Only QString and container work is done, so no application object is created.
QTEST_APPLESS_MAIN(TestClipGroupRules)
#include "tst_clip_group_rules.moc"
