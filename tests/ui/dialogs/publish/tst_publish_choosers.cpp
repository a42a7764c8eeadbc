/*
 * Drives the topic and activity choosers against a running service seeded by publish_fixture. The
 * tests expect 20 rows a page, so the 27 topics fall into 101–120 on page one and 121–125 plus
 * 201, 202 on page two. One service runs for the whole class, started in initTestCase. init
 * empties the saved topic history so each test begins with no recent topics. Requests are counted
 * from the service's own log by path, and the QTRY macros wait for replies that arrive
 * asynchronously.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "online/online_test_env.h"
#include "publish_service_fixture.h"
#include "ui/dialogs/publish/publish_widgets.h"
#include "ui/dialogs/publish/ui_activity.h"
#include "ui/dialogs/publish/ui_topic.h"
#include "ui/dialogs/ui_pick_rows.h"

namespace {

// Paths counted in the service log to show that a repeated search sends nothing new.
const QString kTopicPath = QStringLiteral("/api/faction/search");
const QString kActivityPath = QStringLiteral("/api/idea/getList");

// setText alone emits no returnPressed, so the key click is what starts the search.
void typeAndReturn(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Ids come back in row order, so comparisons check the order of the list as well as its contents.
QList<int> idsOf(const QList<UIOneTopic*>& rows) {
    QList<int> out;
    for (UIOneTopic* r : rows)
        out << r->id();
    return out;
}

QList<int> idsOf(const QList<UIOneActivity*>& rows) {
    QList<int> out;
    for (UIOneActivity* r : rows)
        out << r->id();
    return out;
}

// Inclusive at both ends: range(101, 105) gives five ids, and a first above last gives an empty
// list.
QList<int> range(int first, int last) {
    QList<int> out;
    for (int i = first; i <= last; ++i)
        out << i;
    return out;
}

}  // namespace

// The topic and activity choosers against the real service.
class TestPublishChoosers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void topicReturnTwiceSendsOneRequest();
    void topicKeywordHidesHistory();
    void topicCheckMirroredInBothLists();
    void topicCheckSurvivesSearches();
    void topicHistoryTrimmedOneAReload();
    void topicPaging();
    void activityReturnTwiceSendsOneRequest();
    void activityChoiceSurvivesSearches();
    void activityPagingMovesOn();

private:
    QTemporaryDir home_;
    std::unique_ptr<ServiceProcess> service_;
};

void TestPublishChoosers::initTestCase() {
    QVERIFY(home_.isValid());
    useTemporaryHome(home_);
    service_ = std::make_unique<ServiceProcess>();
    QString error;
    QVERIFY2(publish_fixture::start(*service_, QStringLiteral("13800000058"), &error),
             qPrintable(error));
}

void TestPublishChoosers::cleanupTestCase() {
    ZovApi::setServiceBase(QString());
    service_.reset();
}

// Settings are a shared singleton, so history left by one test would otherwise show up in the
// next.
void TestPublishChoosers::init() {
    Setting::instance()->publish.historyTopics.clear();
}

void TestPublishChoosers::topicReturnTwiceSendsOneRequest() {
    UITopic topic;
    // Twenty rows means the first page of all topics has arrived, so the count taken next already
    // includes the start-up request.
    QTRY_COMPARE(topic.resultRows().size(), 20);
    const int before = publish_fixture::requestsOf(*service_, kTopicPath);
    typeAndReturn(topic.searchEdit(), QStringLiteral("狗"));
    QTRY_COMPARE(idsOf(topic.resultRows()), (QList<int>{201, 202}));
    typeAndReturn(topic.searchEdit(), QStringLiteral("狗"));
    // The fixed wait gives any stray second request time to reach the log before the count is
    // compared.
    QTest::qWait(300);
    QCOMPARE(publish_fixture::requestsOf(*service_, kTopicPath), before + 1);
    // A new keyword starts again at page 1.
    typeAndReturn(topic.searchEdit(), QStringLiteral("猫"));
    QTRY_COMPARE(topic.resultRows().size(), 20);
    topic.nextPage();
    QCOMPARE(topic.pageNo(), 2);
    // The page-2 reply may come after the next search's: it is not shown.
    typeAndReturn(topic.searchEdit(), QStringLiteral("猫2"));
    QCOMPARE(topic.pageNo(), 1);
    // Names containing "猫2" are 猫2 and 猫20 to 猫25, hence ids 102 and 120–125. Only this list may
    // be on screen once all replies have settled.
    QTRY_COMPARE(idsOf(topic.resultRows()), (QList<int>{102, 120, 121, 122, 123, 124, 125}));
}

void TestPublishChoosers::topicKeywordHidesHistory() {
    UITopic topic;
    QVERIFY(!topic.historySection()->isHidden());
    typeAndReturn(topic.searchEdit(), QStringLiteral("狗"));
    QVERIFY(topic.historySection()->isHidden());
    typeAndReturn(topic.searchEdit(), QString());
    QVERIFY(!topic.historySection()->isHidden());
}

void TestPublishChoosers::topicCheckMirroredInBothLists() {
    // Both entries are history, and 101 is also on the first results page, so it appears in both
    // lists.
    Setting::instance()->publish.historyTopics = {
        {101, QString(), QStringLiteral("猫1"), QString()},
        {202, QString(), QStringLiteral("狗2"), QString()}};
    UITopic topic;
    QTRY_COMPARE(topic.resultRows().size(), 20);
    QSignalSpy spy(&topic, &UITopic::oneChecked);
    UIOneTopic* result = topic.resultRowsById().value(101);
    UIOneTopic* recent = topic.historyRows().value(101);
    QVERIFY(result && recent);
    QCOMPARE(result->plusButton()->text(), QStringLiteral("加"));

    result->plusButton()->click();
    QCOMPARE(spy.size(), 1);
    // The results row reports the name with a leading "#", while the history row in the next click
    // reports it without one.
    QCOMPARE(spy.at(0), (QList<QVariant>{101, QStringLiteral("#猫1"), true}));
    QVERIFY(recent->plusButton()->isChecked());
    QVERIFY(topic.checkedIds().contains(101));

    recent->plusButton()->click();
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(1), (QList<QVariant>{101, QStringLiteral("猫1"), false}));
    QVERIFY(!result->plusButton()->isChecked());

    // Unchecking an id shown nowhere only forgets it.
    topic.setChecked(999, true);
    topic.setChecked(999, false);
    QVERIFY(!topic.checkedIds().contains(999));
    QCOMPARE(spy.size(), 2);
}

void TestPublishChoosers::topicCheckSurvivesSearches() {
    UITopic topic;
    QTRY_COMPARE(topic.resultRows().size(), 20);
    // 103 is on the first page. After one search that hides it and one that brings it back, the
    // new row for 103 must come up checked while 104 stays unchecked.
    topic.resultRowsById().value(103)->plusButton()->click();
    typeAndReturn(topic.searchEdit(), QStringLiteral("狗"));
    QTRY_COMPARE(idsOf(topic.resultRows()), (QList<int>{201, 202}));
    typeAndReturn(topic.searchEdit(), QStringLiteral("猫"));
    QTRY_COMPARE(topic.resultRows().size(), 20);
    QVERIFY(topic.resultRowsById().value(103)->plusButton()->isChecked());
    QVERIFY(!topic.resultRowsById().value(104)->plusButton()->isChecked());
}

void TestPublishChoosers::topicHistoryTrimmedOneAReload() {
    QList<setting::Topic>& history = Setting::instance()->publish.historyTopics;
    for (int i = 1; i <= 7; ++i)
        history.append({100 + i, QString(), QStringLiteral("猫%1").arg(i), QString()});
    // Seven history entries: building the chooser leaves six, the first reload through changed()
    // leaves five, and a second reload still leaves five.
    UITopic topic;
    QCOMPARE(history.size(), 6);
    QCOMPARE(topic.historyRows().size(), 6);
    Q_EMIT Setting::instance()->publish.changed();
    QCOMPARE(history.size(), 5);
    QCOMPARE(topic.historyRows().keys(), range(101, 105));
    Q_EMIT Setting::instance()->publish.changed();
    QCOMPARE(history.size(), 5);
}

void TestPublishChoosers::topicPaging() {
    UITopic topic;
    // Before the first reply there is no next page to go to.
    topic.nextPage();
    QCOMPARE(topic.pageNo(), 1);
    QTRY_COMPARE(topic.resultRows().size(), 20);
    // nextPageIndex() is 2 while a further page exists and 0 on the last page, where the next
    // button is hidden.
    QCOMPARE(topic.nextPageIndex(), 2);
    QVERIFY(!topic.pager()->nextButton()->isHidden());
    QVERIFY(topic.pager()->prevButton()->isHidden());
    topic.pager()->nextButton()->click();
    // Page two holds the seven topics left after the first 20: 猫21 to 猫25 and both 狗 topics.
    QTRY_COMPARE(idsOf(topic.resultRows()), (range(121, 125) + QList<int>{201, 202}));
    QCOMPARE(topic.nextPageIndex(), 0);
    QVERIFY(topic.pager()->nextButton()->isHidden());
    QVERIFY(!topic.pager()->prevButton()->isHidden());
    topic.nextPage();  // no further page
    QCOMPARE(topic.pageNo(), 2);
    topic.pager()->prevButton()->click();
    QTRY_COMPARE(idsOf(topic.resultRows()), range(101, 120));
}

void TestPublishChoosers::activityReturnTwiceSendsOneRequest() {
    UIActivity activity;
    QTRY_COMPARE(activity.rows().size(), 20);
    const int before = publish_fixture::requestsOf(*service_, kActivityPath);
    typeAndReturn(activity.searchEdit(), QStringLiteral("冬日"));
    QTRY_COMPARE(idsOf(activity.rows()), QList<int>{601});
    typeAndReturn(activity.searchEdit(), QStringLiteral("冬日"));
    QTest::qWait(300);
    QCOMPARE(publish_fixture::requestsOf(*service_, kActivityPath), before + 1);
    // Activity names are shown with a leading "#".
    QVERIFY(activity.rows().first()->nameLabel()->text().startsWith(QLatin1Char('#')));
}

void TestPublishChoosers::activityChoiceSurvivesSearches() {
    UIActivity activity;
    QTRY_COMPARE(activity.rows().size(), 20);
    QSignalSpy spy(&activity, &UIActivity::oneChecked);
    activity.rowsById().value(502)->plusButton()->click();
    // The signal carries the name with its "#", as it is shown.
    QCOMPARE(spy.at(0), (QList<QVariant>{502, QStringLiteral("#夏日2"), true}));
    typeAndReturn(activity.searchEdit(), QStringLiteral("冬日"));
    QTRY_COMPARE(idsOf(activity.rows()), QList<int>{601});
    typeAndReturn(activity.searchEdit(), QString());
    QTRY_COMPARE(activity.rows().size(), 20);
    QVERIFY(activity.rowsById().value(502)->plusButton()->isChecked());
    // Unchecking an activity not on screen only forgets it.
    typeAndReturn(activity.searchEdit(), QStringLiteral("冬日"));
    QTRY_COMPARE(idsOf(activity.rows()), QList<int>{601});
    // 502 is not among the 冬日 results, so unchecking only drops it from checkedIds, and the spy
    // stays at one emission.
    activity.setChecked(502, false);
    QVERIFY(!activity.checkedIds().contains(502));
    QCOMPARE(spy.size(), 1);
}

void TestPublishChoosers::activityPagingMovesOn() {
    UIActivity activity;
    activity.nextPage();  // before the first reply: nothing
    QCOMPARE(activity.pageNo(), 1);
    // There are 26 activities: 501–520 on page one, and 521–525 plus 601 on page two.
    QTRY_COMPARE(idsOf(activity.rows()), range(501, 520));
    QVERIFY(!activity.pager()->nextButton()->isHidden());
    activity.pager()->nextButton()->click();
    // The second page, not the first one again.
    QTRY_COMPARE(idsOf(activity.rows()), (range(521, 525) + QList<int>{601}));
    QVERIFY(activity.pager()->nextButton()->isHidden());
    QVERIFY(!activity.pager()->prevButton()->isHidden());
    activity.nextPage();
    // On the last page nextPage() leaves the page number unchanged.
    QCOMPARE(activity.pageNo(), 2);
}

QTEST_MAIN(TestPublishChoosers)
#include "tst_publish_choosers.moc"
