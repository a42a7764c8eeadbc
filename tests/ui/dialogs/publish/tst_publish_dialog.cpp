/*
 * Tests the publish dialog end to end on a painted work. It covers the export of publish files,
 * the order of the form checks, uploads into the service's object store and the record the service
 * keeps. initTestCase starts the engine runtime and the seeded service once. init makes a fresh
 * 256×256 work with one stroke for each test, and cleanup closes it and points the client back at
 * the service, since two tests redirect it to an HttpFake. Results are read from outside the
 * client: works from the service database through the sqlite3 tool, uploads from the store folder
 * on disk, and message boxes through NextNotice.
 */
#include <QDateTimeEdit>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QtTest>
#include <algorithm>

#include "../http_fake.h"
#include "engine/api/work_fixture.h"
#include "publish_service_fixture.h"
#include "ui/dialogs/publish/publish_widgets.h"
#include "ui/dialogs/publish/ui_topic.h"
#include "ui/dialogs/publish/zov_publish_dialog.h"
#include "ui/dialogs/ui_pick_rows.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/ui.h"

using namespace work_fixture;

namespace {

// Counted in the service log to show that a failed check or upload sent no record.
const QString kPublishPath = QStringLiteral("/api/publish/publishImage");

// The designed items of a publish request, in order (the common client
// fields around them left out).
QStringList designedKeys(const QJsonArray& items) {
    // Each item is a [key, value] array. Keys are collected from "userId" on, and the loop ends
    // once "device" has been taken, so the fields before and after are left out.
    QStringList keys;
    bool inside = false;
    for (const QJsonValue& v : items) {
        const QString key = v.toArray().at(0).toString();
        inside = inside || key == QLatin1String("userId");
        if (inside)
            keys << key;
        if (key == QLatin1String("device"))
            break;
    }
    return keys;
}

QString valueOf(const QJsonArray& items, const QString& key) {
    for (const QJsonValue& v : items) {
        if (v.toArray().at(0).toString() == key)
            return v.toArray().at(1).toString();
    }
    return QStringLiteral("<none>");
}

// Arms an answerer for the next message box and returns where its text goes.
struct NextNotice {
    ModalAnswerer answerer;
    QString text;
    // The answerer presses "ok" on the next modal box within the timeout, after copying the text
    // of the label with that object name. text stays empty if no such label exists.
    explicit NextNotice(int timeoutMs = 30000) {
        answerer.arm(QStringLiteral("ok"), timeoutMs, [this](QWidget* w) {
            if (auto* label = w->findChild<QLabel*>(QStringLiteral("lb-14-4-2")))
                text = label->text();
        });
    }
};

}  // namespace

// The publish dialog on a real work: its checks, the preparation and the
// publication on the real service, files in its object store (a scripted
// server only for replies the service never gives).
class TestPublishDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void failedPreparationSaysSo();
    void validationOrder_data();
    void validationOrder();
    void pictureUploadsTwoFiles();
    void videoUploadsThreeFilesAndPlays();
    void failedThirdUploadSendsNoRecord();
    void replyWithoutWorkId_data();
    void replyWithoutWorkId();
    void emptySecurityTokenEndsQuietly();
    void screenshot();

private:
    // The dialog, shown, once its publish files exist.
    std::unique_ptr<ZovPublishDialog> openPrepared();
    // Chooses the first category and the topic "猫1".
    void fillForm(ZovPublishDialog& dialog);
    QJsonArray works() const;
    // The keys of the files in the service's object store, oldest first.
    QStringList storedFiles() const;
    QSet<QString> storedSince(const QStringList& before) const {
        QSet<QString> out;
        for (const QString& key : storedFiles())
            if (!before.contains(key))
                out.insert(key);
        return out;
    }

    QTemporaryDir home_;
    EngineRuntime* runtime_ = nullptr;
    EngineWork* work_ = nullptr;
    std::unique_ptr<ServiceProcess> service_;
};

void TestPublishDialog::initTestCase() {
    QVERIFY(home_.isValid());
    // Settings found through XDG_CONFIG_HOME land in the temporary home.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(QStringLiteral("config"))));
    runtime_ = startRuntime(home_);
    service_ = std::make_unique<ServiceProcess>();
    QString error;
    QVERIFY2(publish_fixture::start(*service_, QStringLiteral("13800000059"), &error),
             qPrintable(error));
}

void TestPublishDialog::cleanupTestCase() {
    ZovApi::setServiceBase(QString());
    ObjectStoreUploader::setEndpoint(QString());
    service_.reset();
}

void TestPublishDialog::init() {
    // The store of whichever service the test talks to.
    ObjectStoreUploader::setEndpoint(QString());
    Setting::instance()->menu.animationShown = false;
    Setting::instance()->user.vipId = 1;
    work_ = runtime_->newWork(QStringLiteral("publish"), 256, 256, 72);
    QVERIFY(work_);
    runtime_->setCurrentWork(work_);
    QVERIFY(show(work_));
    // The work gets one stroke, and the test waits until its history is written before any dialog
    // exports it.
    paintStroke(work_, 100);
    QVERIFY(historyWritten(work_));
}

void TestPublishDialog::cleanup() {
    if (work_) {
        closeAndDelete(work_);
        work_ = nullptr;
    }
    // Tests that redirect ZovApi to an HttpFake leave it there, so the service is restored for the
    // next test.
    ZovApi::setServiceBase(service_->baseUrl());
}

std::unique_ptr<ZovPublishDialog> TestPublishDialog::openPrepared() {
    auto dialog = std::make_unique<ZovPublishDialog>(nullptr);
    // Nothing to publish before the files exist.
    if (dialog->publishButton()->isEnabled())
        return nullptr;
    dialog->show();
    // Polls up to 1500 times at 20 ms, about 30 seconds, for the preparation to finish. It returns
    // null if preparation never finishes or leaves no params.
    for (int i = 0; i < 1500 && !dialog->publishButton()->isEnabled(); ++i)
        QTest::qWait(20);
    if (!dialog->publishButton()->isEnabled() || !dialog->params())
        return nullptr;
    return dialog;
}

void TestPublishDialog::fillForm(ZovPublishDialog& dialog) {
    // The category rows come from the service's two factions.
    QTRY_COMPARE(dialog.factionButtons().size(), 2);
    // The first row is lit but not chosen.
    QVERIFY(dialog.factionButtons().first()->isHighlighted());
    QVERIFY(dialog.factionTags()->ids().isEmpty());
    QTest::mouseClick(dialog.factionButtons().first(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(60, 5));
    QCOMPARE(dialog.factionTags()->ids(), QList<int>{1});
    // Topic rows load asynchronously after the dialog opens.
    QTRY_VERIFY(dialog.topic()->resultRowsById().contains(101));
    dialog.topic()->resultRowsById().value(101)->plusButton()->click();
    QCOMPARE(dialog.topicTags()->ids(), QList<int>{101});
}

QJsonArray TestPublishDialog::works() const {
    QProcess sqlite;
    // Each output line from sqlite3 is one row's items_json, oldest work first; a 10-second
    // timeout yields an empty array.
    sqlite.start(QStringLiteral("sqlite3"),
                 {service_->dataDir() + QStringLiteral("/service.db"),
                  QStringLiteral("SELECT items_json FROM works ORDER BY id")});
    if (!sqlite.waitForFinished(10000))
        return {};
    QJsonArray out;
    for (const QByteArray& line : sqlite.readAllStandardOutput().split('\n')) {
        if (!line.trimmed().isEmpty())
            out.append(QJsonDocument::fromJson(line).array());
    }
    return out;
}

QStringList TestPublishDialog::storedFiles() const {
    // One folder per user ("u<id>/"), then the key.
    const QDir root(service_->dataDir() + QStringLiteral("/objects/u") +
                    QString::number(Setting::instance()->user.id));
    QList<QFileInfo> files;
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files << it.fileInfo();
    }
    // Sorting by modification time puts the oldest file first, and keys are made relative to the
    // user's folder.
    std::sort(files.begin(), files.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.lastModified() < b.lastModified();
    });
    QStringList out;
    for (const QFileInfo& f : files)
        out << root.relativeFilePath(f.filePath());
    return out;
}

// Without a work to export no publish files come: the painter is told, and
// "发布" stays off.
void TestPublishDialog::failedPreparationSaysSo() {
    // With no current work there is nothing to export.
    runtime_->setCurrentWork(nullptr);
    NextNotice notice;
    ZovPublishDialog dialog(nullptr);
    dialog.show();
    QTRY_VERIFY_WITH_TIMEOUT(notice.answerer.answered(), 10000);
    QCOMPARE(notice.text, QStringLiteral("发布数据生成失败，无法发布作品！"));
    QVERIFY(!dialog.params());
    QVERIFY(!dialog.publishButton()->isEnabled());
    QVERIFY(dialog.isVisible());
}

void TestPublishDialog::validationOrder_data() {
    QTest::addColumn<bool>("category");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("scheduleMinutes");  // 0: at once
    QTest::addColumn<QString>("message");
    // The rows fix the order of the checks. Each row lets only its own check fail first: 1001
    // characters is one over the limit, and 29 minutes is one under the minimum.
    QTest::newRow("no category first") << false << 1001 << 29 << "请选择作品分类！";
    QTest::newRow("then the description")
        << true << 1001 << 29 << "作品描述过长，请确保1000字以内！";
    QTest::newRow("then the time") << true << 1000 << 29 << "定时发布时间至少30分钟后";
    // Every other field is valid here, so the message can only come from the closed tag.
    QTest::newRow("a closed category tag counts as none") << false << 10 << 0 << "请选择作品分类！";
}

void TestPublishDialog::validationOrder() {
    QFETCH(bool, category);
    QFETCH(int, length);
    QFETCH(int, scheduleMinutes);
    QFETCH(QString, message);
    std::unique_ptr<ZovPublishDialog> dialog = openPrepared();
    QVERIFY(dialog);
    // Taken before the click, so a record sent by a failed check would show as a difference.
    const int records = publish_fixture::requestsOf(*service_, kPublishPath);
    fillForm(*dialog);
    if (!category) {
        // Closing the tag clears the row's choice too.
        dialog->factionTags()
            ->tags()
            .first()
            ->findChild<QPushButton*>(QStringLiteral("close"))
            ->click();
        QVERIFY(!dialog->factionButtons().first()->isChecked());
    }
    dialog->editor()->textEdit()->setPlainText(QString(length, QLatin1Char('a')));
    if (scheduleMinutes > 0) {
        dialog->findChild<QRadioButton*>(QStringLiteral("schedule"))->click();
        QVERIFY(!dialog->publishNow());
        QVERIFY(!dialog->scheduleEdit()->isHidden());
        // The minimum was set when "定时" was chosen; time has gone by since.
        const QDateTime soon = QDateTime::currentDateTime().addSecs(scheduleMinutes * 60);
        // QDateTimeEdit clamps values below its minimum. Lowering the minimum to a minute before
        // the wanted time lets a 29-minute schedule stand.
        dialog->scheduleEdit()->setMinimumDateTime(soon.addSecs(-60));
        dialog->scheduleEdit()->setDateTime(soon);
    }
    NextNotice notice;
    dialog->publishButton()->click();
    QTRY_VERIFY(notice.answerer.answered());
    QCOMPARE(notice.text, message);
    QVERIFY(dialog->isVisible());
    // A failed check sends no record.
    QCOMPARE(publish_fixture::requestsOf(*service_, kPublishPath), records);
}

void TestPublishDialog::pictureUploadsTwoFiles() {
    std::unique_ptr<ZovPublishDialog> dialog = openPrepared();
    QVERIFY(dialog);
    QVERIFY(!dialog->isPreviewPlaying());
    QVERIFY(!dialog->cover()->icon().isNull());
    fillForm(*dialog);
    dialog->editor()->textEdit()->setPlainText(QStringLiteral("一只猫"));
    const int count = works().size();
    // Files present before the click, so only this publish's uploads are compared.
    const QStringList before = storedFiles();
    NextNotice notice;
    dialog->publishButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(notice.answerer.answered(), 30000);
    QCOMPARE(notice.text, QStringLiteral("发布成功！"));
    QTRY_VERIFY(!dialog->isVisible());

    // A still picture stores exactly the archive and the image, and no video.
    QCOMPARE(storedSince(before), (QSet<QString>{dialog->fileKey(), dialog->imgKey()}));
    QVERIFY(dialog->imgKey().startsWith(
        QStringLiteral("work/") + QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd/"))));
    QVERIFY(dialog->fileKey().endsWith(QLatin1String(".zip")));
    QVERIFY(dialog->videoKey().isEmpty());
    const QJsonArray all = works();
    QCOMPARE(all.size(), count + 1);
    const QJsonArray items = all.last().toArray();
    QCOMPARE(designedKeys(items),
             (QStringList{"userId",         "title",          "imgPath",        "width",
                          "height",         "filePath",       "totalLineCount", "videoPath",
                          "animFrameCount", "paintVer",       "status",         "hasPic",
                          "activeId",       "recommendStyle", "recommendType",  "coverWidth",
                          "coverHeight",    "factionId[]",    "factionId[]",    "targetType",
                          "ideaId",         "device"}));
    // The description becomes the title, and without animation the video path is empty and the
    // frame count is 0.
    QCOMPARE(valueOf(items, "title"), QStringLiteral("一只猫"));
    QCOMPARE(valueOf(items, "videoPath"), QString());
    QCOMPARE(valueOf(items, "animFrameCount"), QStringLiteral("0"));
    QCOMPARE(valueOf(items, "imgPath"), dialog->imgKey());
    QCOMPARE(valueOf(items, "status"), QStringLiteral("1"));
    QCOMPARE(valueOf(items, "recommendType"), QStringLiteral("-1"));
    QCOMPARE(valueOf(items, "ideaId"), QStringLiteral("-1"));
    // device carries the platform and the work's 256x256 size.
    QCOMPARE(valueOf(items, "device"), QStringLiteral("windows 256x256"));
}

void TestPublishDialog::videoUploadsThreeFilesAndPlays() {
    Setting::instance()->menu.animationShown = true;
    (*work_->animationOps())[0]();  // the timeline's first frame
    (*work_->animationOps())[4]();  // a second frame
    QCOMPARE(work_->frames()->size(), 2);
    std::unique_ptr<ZovPublishDialog> dialog = openPrepared();
    QVERIFY(dialog);
    // With two frames and the animation shown, the preview plays and the cover arrives later,
    // hence the wait below.
    QVERIFY(dialog->isPreviewPlaying());
    QTRY_VERIFY(!dialog->cover()->icon().isNull());
    fillForm(*dialog);
    const QStringList before = storedFiles();
    NextNotice notice;
    dialog->publishButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(notice.answerer.answered(), 30000);
    QCOMPARE(notice.text, QStringLiteral("发布成功！"));
    // An animation adds the video as a third stored file.
    QCOMPARE(storedSince(before),
             (QSet<QString>{dialog->fileKey(), dialog->imgKey(), dialog->videoKey()}));
    QVERIFY(dialog->videoKey().endsWith(QLatin1String(".mp4")));
    const QJsonArray items = works().last().toArray();
    QCOMPARE(valueOf(items, "videoPath"), dialog->videoKey());
    QVERIFY(valueOf(items, "animFrameCount").toInt() > 0);
}

void TestPublishDialog::failedThirdUploadSendsNoRecord() {
    Setting::instance()->menu.animationShown = true;
    (*work_->animationOps())[0]();
    (*work_->animationOps())[4]();
    std::unique_ptr<ZovPublishDialog> dialog = openPrepared();
    QVERIFY(dialog);
    fillForm(*dialog);
    // The video, uploaded third, is gone by the time of the upload.
    QVERIFY(QFile::remove(dialog->params()->sourcePath));
    const int records = publish_fixture::requestsOf(*service_, kPublishPath);
    const QStringList before = storedFiles();
    NextNotice notice;
    dialog->publishButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(notice.answerer.answered(), 30000);
    QCOMPARE(notice.text, QStringLiteral("作品上传失败！"));
    QVERIFY(dialog->isVisible());
    // The first two uploads still landed; only the record is withheld.
    QCOMPARE(storedSince(before), (QSet<QString>{dialog->fileKey(), dialog->imgKey()}));
    // The wait lets a late record reach the log before the count is compared.
    QTest::qWait(300);
    QCOMPARE(publish_fixture::requestsOf(*service_, kPublishPath), records);
}

void TestPublishDialog::replyWithoutWorkId_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("message");
    QTest::newRow("with msg") << QByteArray(R"({"status":1,"msg":"审核中"})")
                              << QStringLiteral("发布失败！审核中");
    QTest::newRow("without msg") << QByteArray(R"({"status":1})") << QStringLiteral("发布失败！");
}

void TestPublishDialog::replyWithoutWorkId() {
    QFETCH(QByteArray, reply);
    QFETCH(QString, message);
    // The service always answers a stored work with its id: a scripted
    // server gives the reply without one.
    HttpFake api;
    // Only the requests the dialog needs are scripted; any other path gets a 404 from the fake.
    api.answer("/index.php/api/publish/getFactions", 200,
               R"({"status":1,"data":[{"id":1,"name":"插画","description":"画"}]})");
    api.answer("/index.php/api/sts/getAccessId", 200,
               R"({"AccessKeyId":"a","AccessKeySecret":"s","SecurityToken":"t"})");
    api.answer("/index.php/api/publish/publishImage", 200, reply);
    // Every upload under /store/ gets an empty 200 reply.
    api.answer("/store/*", 200, QByteArray());
    ZovApi::setServiceBase(api.base());
    std::unique_ptr<ZovPublishDialog> dialog = openPrepared();
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->factionButtons().size(), 1);
    // Choosing the only category is enough for the form checks to pass.
    dialog->factionButtons().first()->radio()->click();
    NextNotice notice;
    dialog->publishButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(notice.answerer.answered(), 30000);
    QCOMPARE(notice.text, message);
    QVERIFY(dialog->isVisible());
    // The failure leaves the chosen category in place.
    QCOMPARE(dialog->factionTags()->ids(), QList<int>{1});
}

void TestPublishDialog::emptySecurityTokenEndsQuietly() {
    HttpFake api;
    api.answer("/index.php/api/publish/getFactions", 200,
               R"({"status":1,"data":[{"id":1,"name":"插画","description":"画"}]})");
    api.answer("/index.php/api/sts/getAccessId", 200,
               R"({"AccessKeyId":"a","AccessKeySecret":"s","SecurityToken":""})");
    ZovApi::setServiceBase(api.base());
    std::unique_ptr<ZovPublishDialog> dialog = openPrepared();
    QVERIFY(dialog);
    QTRY_COMPARE(dialog->factionButtons().size(), 1);
    dialog->factionButtons().first()->radio()->click();
    ModalAnswerer any;
    // Armed for 1.5 seconds and checked after 1.7, so any box opened in that time would have been
    // answered.
    any.arm(QStringLiteral("ok"), 1500);
    dialog->publishButton()->click();
    QTest::qWait(1700);
    QVERIFY(!any.answered());
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->publishButton()->isEnabled());
    // No request reached the publish route.
    for (const HttpFake::Request& r : api.requests())
        QVERIFY(!r.target.contains("publishImage"));
}

// ZOV_SHOT_DIR keeps pictures of the form (ZOV_SHOT_HOLD_MS holds each on the
// screen that long first, for a picture of the whole screen).
void TestPublishDialog::screenshot() {
    const QString out = qEnvironmentVariable("ZOV_SHOT_DIR");
    if (out.isEmpty())
        QSKIP("set ZOV_SHOT_DIR to keep pictures of the dialog");
    // The application style is applied so the pictures show the dialog as the program draws it.
    UI::applyAppStyle();
    std::unique_ptr<ZovPublishDialog> dialog = openPrepared();
    QVERIFY(dialog);
    fillForm(*dialog);
    QTRY_VERIFY(!dialog->recoOptions()->rows().isEmpty());
    QTRY_COMPARE(dialog->albums()->items().size(), 3);
    // Each picture waits 300 ms plus ZOV_SHOT_HOLD_MS for the layout to settle, then grabs only
    // the dialog.
    const auto hold = [&](const QString& name) {
        QTest::qWait(300 + qEnvironmentVariableIntValue("ZOV_SHOT_HOLD_MS"));
        dialog->grab().save(out + QLatin1Char('/') + name);
    };
    hold(QStringLiteral("publish-categories.png"));
    QList<UIFoldableBox*> boxes = dialog->findChildren<UIFoldableBox*>();
    QTest::mouseClick(boxes.at(1)->head(), Qt::LeftButton);  // topics
    hold(QStringLiteral("publish-topics.png"));
    QTest::mouseClick(boxes.at(3)->head(), Qt::LeftButton);  // albums
    hold(QStringLiteral("publish-albums.png"));
    dialog->findChild<QRadioButton*>(QStringLiteral("recommended"))->click();
    hold(QStringLiteral("publish-recommend.png"));
}

ZOV_WORK_TEST_MAIN(TestPublishDialog)
#include "tst_publish_dialog.moc"
