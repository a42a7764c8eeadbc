// Publishing as a painter meets it: the real service (with categories and
// topics in its seed) and a real zov with a stored sign-in, on a display of
// the test's own (Xvfb with openbox), driven with xdotool. A new 256 x 256
// work is painted, the timeline is opened from the window menu and a second
// frame added with its button, a second stroke painted, and "发布" saves the
// work and opens the publish form: a description, a category, a topic from
// the topic chooser, "发布". The service then holds the work's record with
// the form's items in the order the client sends them, and the stored cover,
// data archive and video are read back by ImageMagick, unzip and ffprobe.
// Every wait polls with a generous bound; screenshots of failures land in
// the test's working folder.

#include <QDate>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "support/e2e_screen.h"
#include "support/own_display.h"
#include "support/service_process.h"
#include "support/stored_sign_in.h"

namespace {

constexpr int kDocSize = 256;
const QString kPhone = QStringLiteral("13300000061");
// Characters a form body must escape.
const QString kTitle = QStringLiteral("Two frames + a topic & more");
// The seeded category and topic the form picks (the second of each list,
// so that neither the first row's highlight nor a default can pass for it).
constexpr int kFactionId = 2;
constexpr int kTopicId = 102;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

struct ToolResult {
    int exitCode = -1;
    QString out;
};

// A tool's exit code and its standard output and error together.
ToolResult runChecked(const QString& program, const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAll()).trimmed()};
}

bool isRed(QRgb p) {
    return qRed(p) > 150 && qGreen(p) < 120 && qBlue(p) < 120;
}

int countPixels(const QImage& shot, const QRect& area, const std::function<bool(QRgb)>& matches) {
    int n = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            n += matches(shot.pixel(x, y)) ? 1 : 0;
        }
    }
    return n;
}

int redPixels(const QImage& shot, const QRect& area) {
    return countPixels(shot, area, isRed);
}

// The brush cursor's dark cross, drawn over the canvas while the pointer is
// on it.
int cursorPixels(const QImage& shot, const QRect& area) {
    return countPixels(shot, area,
                       [](QRgb p) { return qRed(p) < 64 && qGreen(p) < 64 && qBlue(p) < 64; });
}

// The work's rectangle on the screen at 100 %.
QRect documentRect(const QImage& shot) {
    return documentRectOnScreen(shot, QSize(kDocSize, kDocSize), 5);
}

}  // namespace

class TestE2ePublish : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QProcessEnvironment env_;
    OwnDisplay display_;
    ServiceProcess* service_ = nullptr;
    std::unique_ptr<QProcess> zov_;
    QString zovLog_;
    qint64 userId_ = 0;
    QImage filledForm_;  // kept for a failure after the form was filled

    QString run(const QString& program, const QStringList& args, int timeoutMs = 30000) {
        return runTool(env_, program, args, timeoutMs);
    }
    void xdo(const QStringList& args) { run("xdotool", args); }

    QImage screenshot() { return grabScreen(env_, home_.filePath("shot.png")); }
    void keepShot(const QString& name) {
        screenshot().save(QDir::current().filePath("e2e_publish_" + name + ".png"));
    }
    QString logs() {
        if (zov_) {
            zovLog_ += QString::fromUtf8(zov_->readAll());
        }
        return "--- service:\n" + service_->log().right(3000) + "\n--- zov:\n" +
               zovLog_.right(3000);
    }

    QString findWindow(const QString& titleRegex) {
        return run("xdotool", {"search", "--onlyvisible", "--name", titleRegex})
            .split('\n')
            .value(0);
    }
    QString waitForWindow(const QString& titleRegex, int ms = 60000) {
        QString id;
        waitFor([&] { return !(id = findWindow(titleRegex)).isEmpty(); }, ms);
        return id;
    }
    QRect geometry(const QString& id) {
        return parseWindowGeometry(run("xdotool", {"getwindowgeometry", "--shell", id}));
    }
    void click(const QPoint& at) {
        xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        xdo({"click", "1"});
    }
    // The pointer off the canvas: the brush cursor would cover its pixels.
    void pointerAway() { xdo({"mousemove", "5", "600"}); }

    // Waits until area of the screen holds still (two screenshots alike),
    // after a click has changed it.
    QImage settled(const QRect& area, int ms = 30000) {
        QImage last;
        QImage now;
        waitFor(
            [&] {
                now = screenshot().copy(area);
                const bool same = !last.isNull() && now == last;
                last = now;
                return same;
            },
            ms, 400);
        return now;
    }

    // The program shows the document; its rectangle on the screen, once it
    // stands still at the same place twice over (the timeline moves it).
    QRect waitForDocument(const QRect& notAt = {}) {
        QRect doc;
        QRect last;
        QImage shot;
        waitFor(
            [&] {
                shot = screenshot();
                const QRect now = documentRect(shot);
                const bool steady = now.isValid() && now == last && now != notAt;
                last = now;
                doc = steady ? now : QRect();
                return steady;
            },
            90000, 500);
        return doc;
    }

    // A stroke with the mouse from `from` by 20 steps; waits until the
    // released stroke has reached its end on the screen and the brush cursor
    // has left the canvas.
    bool stroke(const QRect& doc, const QPoint& from, const QPoint& step) {
        xdo({"mousemove", "--sync", QString::number(from.x()), QString::number(from.y())});
        xdo({"mousedown", "1"});
        for (int i = 1; i <= 20; ++i) {
            const QPoint at = from + step * i;
            xdo({"mousemove", QString::number(at.x()), QString::number(at.y())});
        }
        xdo({"mouseup", "1"});
        pointerAway();
        const QRect end = QRect(from + step * 20, QSize(1, 1)).adjusted(-6, -6, 6, 6);
        return waitFor(
            [&] {
                const QImage shot = screenshot();
                return redPixels(shot, end) > 0 && cursorPixels(shot, doc) == 0;
            },
            60000, 500);
    }

    // The works table as the sqlite3 shell reads it (read-only).
    QJsonArray storedWorks() {
        const QString db = service_->dataDir() + "/service.db";
        const ToolResult r = runChecked(
            "sqlite3", {"-readonly", "-json", db,
                        "SELECT id, user_id, title, img_path, file_path, video_path, width, "
                        "height, status, items_json FROM works ORDER BY id"});
        if (r.exitCode != 0) {
            qWarning() << "sqlite3:" << r.out;
            return {};
        }
        return QJsonDocument::fromJson(r.out.toUtf8()).array();
    }

    QString storedObject(const QString& key) const {
        return service_->dataDir() + "/objects/u" + QString::number(userId_) + "/" + key;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        for (const char* tool :
             {"Xvfb", "openbox", "xdotool", "import", "sqlite3", "identify", "unzip", "ffprobe"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
            }
        }
        // The lists of the publish form.
        const QString data = home_.filePath("service");
        QVERIFY(writeFile(data + "/seed.json", R"({
            "factions": [{"id": 1, "name": "插画", "description": "插画作品"},
                         {"id": 2, "name": "动画", "description": "逐帧动画"}],
            "topics": [{"id": 101, "name": "猫", "coverUrl": "", "memberCount": 12},
                       {"id": 102, "name": "夏天", "coverUrl": "", "memberCount": 7}]})"));
        service_ = new ServiceProcess(data);
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        const QString display = display_.startServer();
        QVERIFY(!display.isEmpty());
        env_ = userFoldersEnvironment(home_.path(), display);
        env_.insert("ZOV_SERVICE_URL", service_->baseUrl());
        QVERIFY(display_.startWindowManager(env_));
        // Signed in before (a stored sign-in), so no sign-in dialog comes up.
        const QJsonObject user = service_->registerAndSignIn(kPhone, "publish-pw", &error);
        QVERIFY2(!user.isEmpty(), qPrintable(error));
        userId_ = ServiceProcess::idOf(user);
        QVERIFY(storeSignIn(home_.path(), user));
    }

    void cleanup() {
        if (QTest::currentTestFailed()) {
            keepShot("last");
            if (!filledForm_.isNull())
                filledForm_.save(QDir::current().filePath("e2e_publish_filled_form.png"));
        }
    }

    void cleanupTestCase() {
        if (zov_ && zov_->state() != QProcess::NotRunning) {
            zov_->kill();
            zov_->waitForFinished(10000);
        }
        display_.stop();
        delete service_;
    }

    void paintAnimateAndPublish() {
        zov_ = std::make_unique<QProcess>();
        zov_->setProcessEnvironment(env_);
        zov_->setProcessChannelMode(QProcess::MergedChannels);
        zov_->start(QCoreApplication::applicationDirPath() + "/zov", QStringList());
        QVERIFY(zov_->waitForStarted(20000));
        QVERIFY2(waitFor(
                     [this] {
                         zovLog_ += QString::fromUtf8(zov_->readAll());
                         return zovLog_.contains("startup: first frame");
                     },
                     90000),
                 qPrintable(logs()));
        const QString main = waitForWindow("^墨图岛$");
        QVERIFY2(!main.isEmpty(), qPrintable(logs()));
        xdo({"windowactivate", "--sync", main});
        const QRect win = geometry(main);

        // A new 256 x 256 work through the new-draft dialog: its OK button
        // has the focus; backwards from it come "关闭", the resolution, the
        // height's unit, the height, the width's unit and the width.
        pointerAway();
        xdo({"key", "ctrl+n"});
        const QString newDraft = waitForWindow("^新建草稿$");
        if (newDraft.isEmpty())
            keepShot("no_new_draft");
        QVERIFY2(!newDraft.isEmpty(), qPrintable(logs()));
        xdo({"windowactivate", "--sync", newDraft});
        xdo({"key", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "ctrl+a"});
        xdo({"type", "--delay", "20", QString::number(kDocSize)});
        xdo({"key", "shift+Tab", "shift+Tab", "ctrl+a"});
        xdo({"type", "--delay", "20", QString::number(kDocSize)});
        xdo({"key", "Return"});
        QRect doc = waitForDocument();
        if (!doc.isValid())
            keepShot("no_document");
        QVERIFY2(doc.isValid(), "no 256 x 256 document on the screen");

        // The first stroke, across the upper half.
        QVERIFY2(stroke(doc, doc.topLeft() + QPoint(30, 30), QPoint(8, 4)),
                 "the first stroke did not show");

        // The timeline from the window menu ("窗口", its last row).
        const QRect menuArea(win.left() + 270, win.top() + 25, 250, 170);
        const QImage beforeMenu = screenshot().copy(menuArea);
        click(win.topLeft() + QPoint(302, 13));
        const bool menuShown =
            waitFor([&] { return screenshot().copy(menuArea) != beforeMenu; }, 30000, 300);
        if (!menuShown)
            keepShot("no_window_menu");
        QVERIFY2(menuShown, "the window menu did not open");
        settled(menuArea);
        click(win.topLeft() + QPoint(345, 174));
        pointerAway();
        // The canvas moves up to make room for the timeline below it.
        const QRect withTimeline = waitForDocument(doc);
        if (!withTimeline.isValid())
            keepShot("no_timeline");
        QVERIFY2(withTimeline.isValid(), "the timeline did not open");
        doc = withTimeline;

        // A second frame with the timeline's add button (right of its play
        // button): its thumbnail, a copy of the first, shows the stroke.
        const QRect secondThumb(win.left() + 338, win.bottom() - 80, 67, 64);
        QCOMPARE(redPixels(screenshot(), secondThumb), 0);
        click(QPoint(win.left() + 591, win.bottom() - 101));
        pointerAway();
        const bool added =
            waitFor([&] { return redPixels(screenshot(), secondThumb) > 5; }, 60000, 500);
        if (!added)
            keepShot("no_second_frame");
        QVERIFY2(added, "no second frame in the timeline");

        // The second stroke, across the lower half, on the second frame.
        QVERIFY2(stroke(doc, doc.topLeft() + QPoint(30, 160), QPoint(8, 2)),
                 "the second stroke did not show");

        // The service has told the program whether the phone is bound (it is:
        // the account was made with it).
        QVERIFY2(waitFor([this] { return service_->log().contains("getUserBalance"); }, 30000),
                 qPrintable(logs()));

        // "发布" at the right of the title bar's lower row: the work was never
        // saved, so the program asks to save it first, then asks for a name.
        click(QPoint(win.right() - 43, win.top() + 50));
        const QString ask = waitForWindow("^发布$");
        if (ask.isEmpty())
            keepShot("no_save_question");
        QVERIFY2(!ask.isEmpty(), qPrintable(logs()));
        xdo({"windowactivate", "--sync", ask});
        xdo({"key", "Return"});
        const QString saveDialog = waitForWindow("^保存草稿$");
        if (saveDialog.isEmpty())
            keepShot("no_save_dialog");
        QVERIFY2(!saveDialog.isEmpty(), qPrintable(logs()));
        const QString document = home_.filePath("animation.zov");
        xdo({"windowactivate", "--sync", saveDialog});
        xdo({"key", "ctrl+a"});
        xdo({"type", "--delay", "20", document});
        xdo({"key", "Return"});

        // The publish form: its preview plays the exported video, so red
        // shows in the cover once the preparation has ended.
        const QString form = waitForWindow("^发布作品$", 90000);
        if (form.isEmpty())
            keepShot("no_publish_form");
        QVERIFY2(!form.isEmpty(), qPrintable(logs()));
        QVERIFY(QFileInfo(document).size() > 0);
        xdo({"windowactivate", "--sync", form});
        const QRect f = geometry(form);
        const QRect preview(f.left() + 35, f.top() + 52, 330, 500);
        const bool prepared =
            waitFor([&] { return redPixels(screenshot(), preview) > 50; }, 120000, 500);
        if (!prepared)
            keepShot("not_prepared");
        QVERIFY2(prepared, qPrintable("no cover in the publish form\n" + logs()));
        const QRect fields(f.left() + 380, f.top() + 40, f.width() - 390, f.height() - 50);

        // The description.
        click(f.topLeft() + QPoint(649, 124));
        xdo({"type", "--delay", "20", kTitle});
        settled(fields);
        // The category: its head opens the rows; the second row is chosen,
        // which folds the section again.
        click(f.topLeft() + QPoint(649, 230));
        const QRect firstRowBar(f.left() + 400, f.top() + 262, 14, 28);
        const bool rows = waitFor(
            [&] {
                return countPixels(screenshot(), firstRowBar, [](QRgb p) {
                           return qBlue(p) > 200 && qRed(p) < 90 && qGreen(p) > 90 &&
                                  qGreen(p) < 160;
                       }) > 10;
            },
            30000, 400);
        if (!rows)
            keepShot("no_categories");
        QVERIFY2(rows, qPrintable("the categories did not show\n" + logs()));
        click(f.topLeft() + QPoint(461, 306));
        settled(fields);
        // The topics: their head opens the chooser; "加" of the second
        // seeded topic turns blue once it is chosen.
        click(f.topLeft() + QPoint(649, 277));
        const QPoint add = f.topLeft() + QPoint(835, 499);
        const QRect addButton = QRect(add, QSize(1, 1)).adjusted(-21, -11, 21, 11);
        // The row is there once its button's grey frame shows (the search
        // was sent when the form was made; its reply may come late).
        const bool listed = waitFor(
            [&] {
                return countPixels(screenshot(), addButton, [](QRgb p) {
                           return qAbs(qRed(p) - 0xCB) < 12 && qAbs(qGreen(p) - 0xCB) < 12 &&
                                  qAbs(qBlue(p) - 0xCB) < 12;
                       }) > 20;
            },
            30000, 400);
        if (!listed)
            keepShot("no_topics");
        QVERIFY2(listed, qPrintable("the topics did not show\n" + logs()));
        settled(fields);
        click(add);
        pointerAway();
        const bool chosen = waitFor(
            [&] {
                return countPixels(screenshot(), addButton, [](QRgb p) {
                           return qBlue(p) > 200 && qRed(p) < 90 && qGreen(p) > 90 &&
                                  qGreen(p) < 160;
                       }) > 20;
            },
            30000, 400);
        if (!chosen)
            keepShot("topic_not_chosen");
        QVERIFY2(chosen, "the topic was not chosen");
        filledForm_ = screenshot();

        // "发布": credentials, the three uploads and the record; then
        // "发布成功！", and the form closes once it is dismissed.
        click(f.topLeft() + QPoint(843, 606));
        const bool published =
            waitFor([&] { return service_->log().contains("published work"); }, 120000, 500);
        if (!published)
            keepShot("not_published");
        QVERIFY2(published, qPrintable(logs()));
        const QString done = waitForWindow("^提示$");
        if (done.isEmpty())
            keepShot("no_success_notice");
        QVERIFY2(!done.isEmpty(), qPrintable(logs()));
        xdo({"windowactivate", "--sync", done});
        xdo({"key", "Return"});
        const bool closed = waitFor([&] { return findWindow("^发布作品$").isEmpty(); }, 30000, 500);
        if (!closed)
            keepShot("form_stayed");
        QVERIFY2(closed, "the publish form stayed after the success notice");

        // The record: one work of this user, its items as the client sent
        // them, in order (the client's common fields follow them).
        const QJsonArray works = storedWorks();
        QCOMPARE(works.size(), 1);
        const QJsonObject work = works.first().toObject();
        QCOMPARE(work.value("user_id").toVariant().toLongLong(), userId_);
        QCOMPARE(work.value("title").toString(), kTitle);
        QCOMPARE(work.value("width").toInt(), kDocSize);
        QCOMPARE(work.value("height").toInt(), kDocSize);
        QCOMPARE(work.value("status").toInt(), 1);
        const QJsonArray items =
            QJsonDocument::fromJson(work.value("items_json").toString().toUtf8()).array();
        QStringList keys;
        QStringList values;
        for (const QJsonValue& item : items) {
            keys << item.toArray().at(0).toString();
            values << item.toArray().at(1).toString();
        }
        const QStringList designed{
            "userId",     "title",          "imgPath",     "width",          "height",
            "filePath",   "totalLineCount", "videoPath",   "animFrameCount", "paintVer",
            "status",     "hasPic",         "activeId",    "recommendStyle", "recommendType",
            "coverWidth", "coverHeight",    "factionId[]", "factionId[]",    "targetType",
            "ideaId",     "device"};
        QCOMPARE(keys.mid(0, designed.size()), designed);
        QVERIFY(!keys.contains("token"));
        QVERIFY(!keys.contains("scheduleTime"));
        QVERIFY(!keys.contains("albumIds[]"));
        const auto value = [&](int i) { return values.value(i); };
        QCOMPARE(value(0), QString::number(userId_));
        QCOMPARE(value(1), kTitle);
        QCOMPARE(value(3), QString::number(kDocSize));
        QCOMPARE(value(4), QString::number(kDocSize));
        QVERIFY2(value(6).toInt() >= 2, qPrintable(value(6)));  // at least the two strokes
        // The video export hands the encoder one frame more than the
        // timeline holds (the last frame again).
        QCOMPARE(value(8), QStringLiteral("3"));
        QCOMPARE(value(9), QStringLiteral("28"));
        QCOMPARE(value(10), QStringLiteral("1"));   // visible to everyone
        QCOMPARE(value(11), QStringLiteral("0"));   // no placed pictures
        QCOMPARE(value(12), QStringLiteral("-1"));  // no activity record
        QCOMPARE(value(13), QStringLiteral("-1"));  // not recommended
        QCOMPARE(value(14), QStringLiteral("-1"));
        QCOMPARE(value(15), QString::number(kDocSize));
        QCOMPARE(value(16), QString::number(kDocSize));
        QCOMPARE(value(17), QString::number(kFactionId));
        QCOMPARE(value(18), QString::number(kTopicId));
        QCOMPARE(value(19), QStringLiteral("2"));
        QCOMPARE(value(20), QStringLiteral("-1"));
        QCOMPARE(value(21), QStringLiteral("windows 256x256"));

        // The three keys share the day's prefix, each with a fresh name; the
        // record's columns name the same objects.
        const QRegularExpression keyForm(
            QStringLiteral("^work/\\d{4}/\\d{2}/\\d{2}/[0-9a-f]{32}\\.(jpg|zip|mp4)$"));
        const QString imgKey = value(2);
        const QString fileKey = value(5);
        const QString videoKey = value(7);
        for (const QString& key : {imgKey, fileKey, videoKey}) {
            QVERIFY2(keyForm.match(key).hasMatch(), qPrintable(key));
            QCOMPARE(key.left(16), imgKey.left(16));
        }
        QVERIFY(imgKey.endsWith(".jpg") && fileKey.endsWith(".zip") && videoKey.endsWith(".mp4"));
        QVERIFY(imgKey != fileKey && fileKey != videoKey && imgKey != videoKey);
        QCOMPARE(work.value("img_path").toString(), imgKey);
        QCOMPARE(work.value("file_path").toString(), fileKey);
        QCOMPARE(work.value("video_path").toString(), videoKey);

        // The stored objects, read by outside tools.
        const ToolResult cover =
            runChecked("identify", {"-format", "%m %wx%h", storedObject(imgKey)});
        QCOMPARE(cover.exitCode, 0);
        QCOMPARE(cover.out, QStringLiteral("JPEG 256x256"));
        // The cover is the painted frame, not a blank one.
        const QImage coverImage(storedObject(imgKey));
        QVERIFY2(redPixels(coverImage, coverImage.rect()) > 200,
                 qPrintable(QString::number(redPixels(coverImage, coverImage.rect()))));
        const ToolResult archive = runChecked("unzip", {"-t", storedObject(fileKey)});
        QVERIFY2(archive.exitCode == 0 && archive.out.contains("No errors detected"),
                 qPrintable(archive.out));
        const ToolResult video =
            runChecked("ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0",
                                   "-show_entries", "stream=nb_read_frames,width,height", "-of",
                                   "default=nw=1", storedObject(videoKey)});
        QCOMPARE(video.exitCode, 0);
        QVERIFY2(video.out.contains("width=256") && video.out.contains("height=256"),
                 qPrintable(video.out));
        QVERIFY2(video.out.contains("nb_read_frames=3"), qPrintable(video.out));
    }
};

QTEST_GUILESS_MAIN(TestE2ePublish)
#include "tst_e2e_publish.moc"
