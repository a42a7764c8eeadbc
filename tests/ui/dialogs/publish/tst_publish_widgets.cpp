/*
 * Exercises the publish form's widgets one by one without a network. Each slot builds a widget and
 * drives it with simulated clicks, hover events or hand-built JSON replies. It then checks the
 * visible state and the signals caught by QSignalSpy. Data-driven slots pair a _data table with a
 * test that fetches each row, so every row runs the test once on a fresh widget. The star check
 * compares the stars the widget draws with publish_rules::starsFor, so the two must agree.
 */
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QtTest>

#include "ui/dialogs/publish/publish_rules.h"
#include "ui/dialogs/publish/publish_widgets.h"
#include "ui/kit/image_widget.h"

// The publish form's small widgets, offline (no service is configured, so
// the recommendation zones come only from the replies the tests hand over).
class TestPublishWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void editorCounter_data();
    void editorCounter();
    void oneBoxOpenAtATime();
    void headOnlyBoxToggles();
    void tagsCloseAnnouncesThenRemoves();
    void albumColumns_data();
    void albumColumns();
    void albumClickToggles();
    void hoverLightsOneRowOfTheProcess();
    void rowClickChoosesAndSetCheckedIsSilent();
    void stars_data();
    void stars();
    void recoTypesRows();
    void visibleOptionsSelectFirst();
    void pagerEndText_data();
    void pagerEndText();
};

// The counter shows how many characters remain out of 1000. Once the text is longer, it switches
// to a message carrying the limit and the current length. The 1000 row shows that reaching the
// limit exactly still counts down to 0.
void TestPublishWidgets::editorCounter_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << 0 << QStringLiteral("1000");
    QTest::newRow("one") << 1 << QStringLiteral("999");
    QTest::newRow("exactly 1000") << 1000 << QStringLiteral("0");
    QTest::newRow("1001") << 1001 << QStringLiteral("限制1000个字，当前1001");
}

void TestPublishWidgets::editorCounter() {
    QFETCH(int, length);
    QFETCH(QString, shown);
    UIEditor editor;
    QCOMPARE(editor.counter()->text(), QStringLiteral("1000"));
    // One repeated CJK character makes the text exactly `length` characters long, so each
    // character counts as one toward the limit.
    editor.textEdit()->setPlainText(QString(length, QChar(0x732B)));  // "猫"
    QCOMPARE(editor.counter()->text(), shown);
    // The editor does not cut the text at the limit: the 1001 row still reads back 1001
    // characters.
    QCOMPARE(editor.text().size(), length);
}

void TestPublishWidgets::oneBoxOpenAtATime() {
    QWidget host;
    // Both boxes share a parent, and opening one closes the other, so at most one box in the host
    // is open.
    auto* first = new UIFoldableBox(false, &host);
    auto* second = new UIFoldableBox(false, &host);
    QSignalSpy firstChanged(first, &UIFoldableBox::changed);
    QTest::mouseClick(first->head(), Qt::LeftButton);
    QVERIFY(first->isOpened() && first->isActive());
    QVERIFY(!first->body()->isHidden());

    QTest::mouseClick(second->head(), Qt::LeftButton);
    QVERIFY(second->isOpened() && second->isActive());
    QVERIFY(!first->isOpened() && !first->isActive());
    QVERIFY(first->body()->isHidden());
    // The first box reported twice: true when it opened, then false when the click on the second
    // box closed it.
    QCOMPARE(firstChanged.size(), 2);
    QCOMPARE(firstChanged.at(1).at(0).toBool(), false);

    // The head of an open box folds it and leaves it highlighted.
    QTest::mouseClick(second->head(), Qt::LeftButton);
    QVERIFY(!second->isOpened());
    QVERIFY(second->isActive());
    // The highlight colour is in the head style sheet of the active box only.
    QVERIFY(second->head()->styleSheet().contains(QStringLiteral("#377BF6")));
    QVERIFY(!first->head()->styleSheet().contains(QStringLiteral("#377BF6")));
}

void TestPublishWidgets::headOnlyBoxToggles() {
    // With true the box has only a head and no body, yet a click on the head still flips its open
    // state.
    UIFoldableBox box(true);
    QVERIFY(!box.body());
    QSignalSpy changed(&box, &UIFoldableBox::changed);
    QTest::mouseClick(box.head(), Qt::LeftButton);
    QTest::mouseClick(box.head(), Qt::LeftButton);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
}

void TestPublishWidgets::tagsCloseAnnouncesThenRemoves() {
    UITags tags;
    tags.addTag(7, QStringLiteral("插画"));
    tags.addTag(9, QStringLiteral("#猫"));
    tags.removeTag(42);  // unknown: nothing
    QCOMPARE(tags.ids(), (QList<int>{7, 9}));
    QList<int> idsWhenAnnounced;
    // The handler runs while tag 7 is still listed, which proves tagClosed is emitted before the
    // tag is taken out.
    connect(&tags, &UITags::tagClosed, this, [&](int id) {
        QCOMPARE(id, 7);
        idsWhenAnnounced = tags.ids();
    });
    // The close button is looked up by its object name inside the first tag widget.
    tags.tags().first()->findChild<QPushButton*>(QStringLiteral("close"))->click();
    QCOMPARE(idsWhenAnnounced, (QList<int>{7, 9}));
    QCOMPARE(tags.ids(), QList<int>{9});
}

// Albums fill a two-column grid row by row: album n lands in row (n-1)/2, column (n-1)%2, so the
// third starts row 1 at column 0. A lone album gets a placeholder in row 0, column 1.
void TestPublishWidgets::albumColumns_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("lastRow");
    QTest::addColumn<int>("lastColumn");
    QTest::addColumn<bool>("placeholder");
    QTest::newRow("one: empty second column") << 1 << 0 << 0 << true;
    QTest::newRow("two fill the row") << 2 << 0 << 1 << false;
    QTest::newRow("third starts row 1") << 3 << 1 << 0 << false;
}

void TestPublishWidgets::albumColumns() {
    QFETCH(int, count);
    QFETCH(int, lastRow);
    QFETCH(int, lastColumn);
    QFETCH(bool, placeholder);
    UIAlbums albums;
    for (int i = 1; i <= count; ++i)
        albums.addAlbum(300 + i, QStringLiteral("画集%1").arg(i), QString());
    int row = -1, column = -1, rs = 0, cs = 0;
    // Reads the grid cell of the last added album. Row and column start at -1, so an item missing
    // from the grid would fail the comparison.
    albums.grid()->getItemPosition(albums.grid()->indexOf(albums.items().last()), &row, &column,
                                   &rs, &cs);
    QCOMPARE(row, lastRow);
    QCOMPARE(column, lastColumn);
    QCOMPARE(albums.placeholder() != nullptr, placeholder);
    if (placeholder) {
        albums.grid()->getItemPosition(albums.grid()->indexOf(albums.placeholder()), &row, &column,
                                       &rs, &cs);
        QCOMPARE(row, 0);
        QCOMPARE(column, 1);
    }
    // Only the items and the placeholder are in the grid.
    QCOMPARE(albums.grid()->count(), count + (placeholder ? 1 : 0));
    QCOMPARE(albums.nameOf(301), QStringLiteral("画集1"));
    // An unknown id gives an empty name rather than an error.
    QCOMPARE(albums.nameOf(999), QString());
}

void TestPublishWidgets::albumClickToggles() {
    UIAlbums albums;
    albums.addAlbum(301, QStringLiteral("一"), QString());
    albums.addAlbum(302, QStringLiteral("二"), QString());
    // albumChecked carries the new checked state first and the album id second.
    QSignalSpy spy(&albums, &UIAlbums::albumChecked);
    QWidget* second = albums.items().at(1);
    // Clicking the same album twice checks it and then unchecks it, with one signal each.
    QTest::mouseClick(second, Qt::LeftButton);
    QTest::mouseClick(second, Qt::LeftButton);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0), (QList<QVariant>{true, 302}));
    QCOMPARE(spy.at(1), (QList<QVariant>{false, 302}));
    albums.setChecked(301, true);  // silent
    albums.setChecked(999, true);  // unknown: nothing
    QCOMPARE(spy.size(), 2);
    QVERIFY(albums.isChecked(301));
    // setChecked still restyles the item with the highlight colour, although it emits nothing.
    QVERIFY(albums.items().at(0)->styleSheet().contains(QStringLiteral("#377BF6")));
}

void TestPublishWidgets::hoverLightsOneRowOfTheProcess() {
    // Two different parents: the rule is across the process, not a parent.
    QWidget a;
    QWidget b;
    // The second constructor argument is what switched later reports, not the shown text.
    auto* one = new UICheckButton(QStringLiteral("插画"), QStringLiteral("画"), &a);
    auto* two = new UICheckButton(QStringLiteral("漫画"), QStringLiteral("故事"), &b);
    auto* three = new UICheckButton(QStringLiteral("手绘"), QStringLiteral("手"), &b);
    // The first button starts lit, so the test can see that hovering another button turns it off.
    one->setHighlighted(true);
    QSignalSpy switched(two, &UICheckButton::switched);
    QEvent enter(QEvent::Enter);
    // A synthetic Enter event stands in for the pointer. It lights the second button and darkens
    // every other button, even those under another parent.
    QApplication::sendEvent(two, &enter);
    QVERIFY(two->isHighlighted());
    QVERIFY(!one->isHighlighted());
    QVERIFY(!three->isHighlighted());
    QCOMPARE(switched.size(), 1);
    QCOMPARE(switched.at(0).at(0).toString(), QStringLiteral("故事"));
    // The bar stays lit after the pointer leaves.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(two, &leave);
    QVERIFY(two->isHighlighted());
}

void TestPublishWidgets::rowClickChoosesAndSetCheckedIsSilent() {
    UICheckButton row(QStringLiteral("插画"), QStringLiteral("画"));
    QSignalSpy spy(&row, &UICheckButton::checked);
    // The point (80, 5) lies inside the row, so the click reaches it as a real pointer press
    // would.
    QTest::mouseClick(&row, Qt::LeftButton, Qt::NoModifier, QPoint(80, 5));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QVERIFY(row.isChecked());
    // A second click keeps the choice, like a radio of a group.
    QTest::mouseClick(&row, Qt::LeftButton, Qt::NoModifier, QPoint(80, 5));
    // The repeated click is still reported, so listeners hear every choice even when the state
    // does not change.
    QCOMPARE(spy.size(), 2);
    QVERIFY(row.isChecked());
    // setChecked changes the state without a checked signal, so code can restore a choice without
    // echoing it.
    row.setChecked(false);
    QVERIFY(!row.isChecked());
    QCOMPARE(spy.size(), 2);
}

void TestPublishWidgets::stars_data() {
    QTest::addColumn<QString>("difficulty");
    QTest::addColumn<int>("full");
    QTest::addColumn<bool>("half");
    QTest::newRow("3.5") << "3.5" << 3 << true;
    QTest::newRow("3.0") << "3.0" << 3 << false;
    QTest::newRow("2.7") << "2.7" << 3 << false;
    QTest::newRow("2.3") << "2.3" << 2 << true;
    QTest::newRow("0.5") << "0.5" << 0 << true;
    QTest::newRow("not a number") << "x" << 0 << false;
}

void TestPublishWidgets::stars() {
    QFETCH(QString, difficulty);
    QFETCH(int, full);
    QFETCH(bool, half);
    // Through the widget: one zone with that difficulty, as the service words it.
    UIRecoOptions options;
    // The difficulty is sent as a string, as in a service reply, so the widget must convert it
    // itself.
    options.onTypesReply(
        QJsonObject{{QStringLiteral("types"),
                     QJsonArray{QJsonObject{{QStringLiteral("id"), 3},
                                            {QStringLiteral("name"), QStringLiteral("新人专区")},
                                            {QStringLiteral("difficultStart"), difficulty}}}}});
    // Stars are counted by object name among the widget's image children.
    QCOMPARE(options.findChildren<ImageWidget*>(QStringLiteral("star")).size(), full);
    QCOMPARE(options.findChildren<ImageWidget*>(QStringLiteral("star-half")).size(), half ? 1 : 0);
    // The same value passed through publish_rules::starsFor must agree with what the widget drew.
    const publish_rules::Stars s = publish_rules::starsFor(difficulty.toDouble());
    QCOMPARE(s.full, full);
    QCOMPARE(s.half, half);
}

void TestPublishWidgets::recoTypesRows() {
    UIRecoOptions options;
    QSignalSpy changed(&options, &UIRecoOptions::changed);
    QJsonArray types;
    // Four zones are offered, but only ids 3 and 5 end up as rows; ids 1 and 2 produce none.
    for (int id : {1, 2, 3, 5}) {
        types.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("name"), QStringLiteral("专区%1").arg(id)},
                                 {QStringLiteral("difficultStart"), QStringLiteral("1.5")}});
    }
    options.onTypesReply(
        QJsonObject{{QStringLiteral("status"), 0}, {QStringLiteral("types"), types}});
    QCOMPARE(options.rows().size(), 2);
    QCOMPARE(options.rows().at(0)->text(), QStringLiteral("专区3"));
    QCOMPARE(options.rows().at(1)->text(), QStringLiteral("专区5"));
    // The first row is chosen at once, and changed is emitted a single time with its id and name.
    QVERIFY(options.rows().at(0)->isChecked());
    QCOMPARE(options.selectedId(), 3);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0), (QList<QVariant>{3, QStringLiteral("专区3")}));
    // A click on another row moves the selection to that row's id.
    options.rows().at(1)->click();
    QCOMPARE(options.selectedId(), 5);
    // A reply without "types" adds nothing.
    options.onTypesReply(QJsonObject{{QStringLiteral("status"), 1}});
    QCOMPARE(options.rows().size(), 2);
}

void TestPublishWidgets::visibleOptionsSelectFirst() {
    UIVisibleOptions options;
    QSignalSpy changed(&options, &UIVisibleOptions::changed);
    // Button order maps to ids 1, 3, 6 and 4, so the second button reports id 3.
    options.buttons().at(1)->click();
    QCOMPARE(changed.last(), (QList<QVariant>{3, QStringLiteral("粉丝可见")}));
    // selectFirst picks the first button and reports its id and text the way a click does.
    options.selectFirst();
    QCOMPARE(changed.last(), (QList<QVariant>{1, QStringLiteral("所有人可见")}));
    const int before = changed.size();
    options.selectFirst();  // already checked: no second report
    QCOMPARE(changed.size(), before);
    QList<int> ids;
    for (QRadioButton* b : options.buttons())
        ids << b->property("id").toInt();
    // Each radio button keeps its id in a dynamic property named id.
    QCOMPARE(ids, (QList<int>{1, 3, 6, 4}));
}

void TestPublishWidgets::pagerEndText_data() {
    QTest::addColumn<bool>("hasPrev");
    QTest::addColumn<bool>("hasNext");
    // Each combination of previous and next pages is tried on a new pager.
    QTest::newRow("neither") << false << false;
    QTest::newRow("previous only") << true << false;
    QTest::newRow("next only") << false << true;
    QTest::newRow("both") << true << true;
}

void TestPublishWidgets::pagerEndText() {
    QFETCH(bool, hasPrev);
    QFETCH(bool, hasNext);
    UIPager pager;
    // A new pager shows both buttons and hides the end label until setState is called.
    QVERIFY(!pager.prevButton()->isHidden() && !pager.nextButton()->isHidden());
    QVERIFY(pager.endLabel()->isHidden());
    pager.setState(hasPrev, hasNext);
    QCOMPARE(!pager.prevButton()->isHidden(), hasPrev);
    QCOMPARE(!pager.nextButton()->isHidden(), hasNext);
    // The end label appears only when there is neither a previous nor a next page. Its text stays
    // the same whatever the state.
    QCOMPARE(!pager.endLabel()->isHidden(), !hasPrev && !hasNext);
    QCOMPARE(pager.endLabel()->text(), QStringLiteral("~没有更多数据了~"));
}

QTEST_MAIN(TestPublishWidgets)
#include "tst_publish_widgets.moc"
