// Cloud drafts as a painter meets them: the real service and two real zov
// processes, each in home folders of its own with the same account's stored
// sign-in, on a display of the test's own (Xvfb with openbox), driven with
// xdotool. In the first home the painter draws a stroke in a new work, saves
// it, and uploads the document with "上传云端" in the start page's "云草稿";
// in the second home the draft shows up in "云草稿", its history menu's
// "下载" writes it to a file, and the work opened from that file shows the
// pixels of the first home's layers. Every wait polls with a generous bound;
// screenshots of failures land in the test's working folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "support/e2e_saved_document.h"
#include "support/e2e_screen.h"
#include "support/own_display.h"
#include "support/service_process.h"
#include "support/stored_sign_in.h"

namespace {

constexpr int kDocWidth = 1200;
constexpr int kDocHeight = 800;
const QString kPhone = QStringLiteral("13500000061");
const QString kDocumentName = QStringLiteral("cloud-e2e");

// Where the start page's command buttons (160 x 50, 12 apart) stand in the
// main window: "打开" second, "云草稿" fourth.
constexpr QPoint kOpenButton{340, 170};
constexpr QPoint kCloudButton{684, 170};

constexpr QRgb kUploadBlue = qRgb(0x37, 0x7B, 0xF6);
constexpr QRgb kCoverGrey = qRgb(0xF0, 0xF0, 0xF1);

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool near(QRgb p, QRgb q, int tolerance) {
    return qAbs(qRed(p) - qRed(q)) <= tolerance && qAbs(qGreen(p) - qGreen(q)) <= tolerance &&
           qAbs(qBlue(p) - qBlue(q)) <= tolerance;
}

// The bounding box of the pixels of area near colour (empty when none).
QRect colourBox(const QImage& shot, const QRect& area, QRgb colour, int tolerance = 6) {
    QRect box;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (near(shot.pixel(x, y), colour, tolerance)) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

int inkPixels(const QImage& shot, const QRect& area) {
    int n = 0;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (qGray(shot.pixel(x, y)) < 200)
                ++n;
        }
    }
    return n;
}

// The lines of text in area: bounding boxes of runs of rows that hold
// pixels darker than the light backgrounds, top to bottom.
QList<QRect> textLines(const QImage& shot, const QRect& area) {
    QList<QRect> lines;
    QRect line;
    const QRect r = area.intersected(shot.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRect row;
        for (int x = r.left(); x <= r.right(); ++x) {
            if (qGray(shot.pixel(x, y)) < 200)
                row |= QRect(x, y, 1, 1);
        }
        if (!row.isEmpty()) {
            line |= row;
        } else if (!line.isEmpty()) {
            lines.append(line);
            line = QRect();
        }
    }
    if (!line.isEmpty())
        lines.append(line);
    return lines;
}

QRect documentRect(const QImage& shot) {
    return documentRectOnScreen(shot, QSize(kDocWidth, kDocHeight));
}

// One painter: a zov process in home folders of its own.
struct Painter {
    QString tag;
    QString home;
    QProcessEnvironment env;
    std::unique_ptr<QProcess> process;
    QString log;
    QString window;
};

}  // namespace

class TestE2eCloudDrafts : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QString displayName_;
    QProcessEnvironment env_;
    OwnDisplay display_;
    ServiceProcess* service_ = nullptr;
    QJsonObject user_;
    Painter one_{"one"}, two_{"two"};
    QString uploaded_;  // the document saved in the first home

    QString run(const QString& program, const QStringList& args, int timeoutMs = 30000) {
        return runTool(env_, program, args, timeoutMs);
    }
    void xdo(const QStringList& args) { run("xdotool", args); }

    QImage screenshot() { return grabScreen(env_, home_.filePath("shot.png")); }
    void keepShot(const QString& name) {
        screenshot().save(QDir::current().filePath("e2e_cloud_drafts_" + name + ".png"));
    }
    QString logs() {
        for (Painter* p : {&one_, &two_}) {
            if (p->process) {
                p->log += QString::fromUtf8(p->process->readAll());
            }
        }
        return "--- service:\n" + service_->log().right(2500) + "\n--- one:\n" +
               one_.log.right(2500) + "\n--- two:\n" + two_.log.right(2500);
    }

    // The shown windows of painter p whose title matches titleRegex.
    QStringList windowsOf(Painter& p, const QString& titleRegex) {
        return run("xdotool", {"search", "--all", "--onlyvisible", "--pid",
                               QString::number(p.process->processId()), "--name", titleRegex})
            .split('\n', Qt::SkipEmptyParts);
    }
    QString windowOf(Painter& p, const QString& titleRegex, int ms = 30000) {
        QString id;
        waitFor(
            [&] {
                id = windowsOf(p, titleRegex).value(0);
                return !id.isEmpty();
            },
            ms);
        return id;
    }
    QRect geometry(const QString& id) {
        return parseWindowGeometry(run("xdotool", {"getwindowgeometry", "--shell", id}));
    }
    void click(const QPoint& at) {
        xdo({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
        xdo({"click", "1"});
    }

    // Types path into the file dialog titled title and accepts it.
    bool answerFileDialog(Painter& p, const QString& title, const QString& path) {
        const QString dialog = windowOf(p, title, 60000);
        if (dialog.isEmpty()) {
            keepShot(p.tag + "_no_file_dialog");
            return false;
        }
        xdo({"windowactivate", "--sync", dialog});
        QTest::qWait(300);
        xdo({"key", "ctrl+a"});
        xdo({"type", "--delay", "20", path});
        xdo({"key", "Return"});
        return waitFor([&] { return windowsOf(p, title).isEmpty(); }, 30000);
    }

    // Starts zov for painter p in its home with the account's stored
    // sign-in; its main window is shown and active.
    bool start(Painter& p) {
        p.home = home_.filePath("home-" + p.tag);
        p.env = userFoldersEnvironment(p.home, displayName_);
        p.env.insert("ZOV_SERVICE_URL", service_->baseUrl());
        if (!storeSignIn(p.home, user_)) {
            return false;
        }
        p.log.clear();
        p.process = std::make_unique<QProcess>();
        p.process->setProcessEnvironment(p.env);
        p.process->setProcessChannelMode(QProcess::MergedChannels);
        p.process->start(QCoreApplication::applicationDirPath() + "/zov", QStringList());
        if (!p.process->waitForStarted(20000)) {
            return false;
        }
        if (!waitFor(
                [&] {
                    p.log += QString::fromUtf8(p.process->readAll());
                    return p.log.contains("startup: first frame");
                },
                90000)) {
            return false;
        }
        p.window = windowOf(p, "墨图岛");
        if (p.window.isEmpty()) {
            return false;
        }
        xdo({"windowactivate", "--sync", p.window});
        QTest::qWait(300);
        return true;
    }

    // Ends painter p's zov with the window's close key, killing it when it
    // does not go.
    void quit(Painter& p) {
        if (!p.process || p.process->state() == QProcess::NotRunning)
            return;
        xdo({"windowactivate", "--sync", p.window});
        xdo({"key", "--clearmodifiers", "alt+F4"});
        if (!p.process->waitForFinished(30000)) {
            p.process->kill();
            p.process->waitForFinished(10000);
        }
        p.log += QString::fromUtf8(p.process->readAll());
    }

    // Membership is granted by whoever runs the service, with its own switch.
    bool grantMembership(const QString& phone) {
        QProcess grant;
        grant.start(QCoreApplication::applicationDirPath() + QStringLiteral("/zov-service"),
                    {QStringLiteral("--data"), service_->dataDir(), QStringLiteral("--set-member"),
                     phone, QStringLiteral("1")});
        return grant.waitForFinished(30000) && grant.exitStatus() == QProcess::NormalExit &&
               grant.exitCode() == 0;
    }

    // The account's cloud drafts as the service lists them.
    QJsonArray cloudDrafts() {
        ServiceItems items;
        ServiceProcess::addCommonFields(items, user_);
        return service_->get("/index.php/api/draft/getDraft", items).value("data").toArray();
    }

    // Waits for the document on painter p's screen; its rectangle.
    QRect waitForDocument(Painter& p) {
        QImage shot;
        QRect doc;
        waitFor(
            [&] {
                shot = screenshot();
                doc = documentRect(shot);
                return doc.isValid();
            },
            90000, 500);
        if (!doc.isValid()) {
            shot.save(QDir::current().filePath("e2e_cloud_drafts_" + p.tag + "_no_document.png"));
        }
        return doc;
    }

    // Opens "云草稿" from painter p's start page; the dialog's window.
    QString openCloudDrafts(Painter& p) {
        xdo({"windowactivate", "--sync", p.window});
        click(geometry(p.window).topLeft() + kCloudButton);
        const QString dialog = windowOf(p, "^云端草稿$", 60000);
        if (dialog.isEmpty())
            keepShot(p.tag + "_no_cloud_dialog");
        return dialog;
    }

    // The cover of the first card in the cloud drafts dialog: its grey
    // square of 160 x 160, once it is shown.
    QRect waitForCard(Painter& p, const QRect& dialog, int ms = 60000) {
        QRect cover;
        const QRect grid = dialog.adjusted(0, 100, 0, 0);
        waitFor(
            [&] {
                // Square (antialiased text below may come near its grey).
                const QRect box = colourBox(screenshot(), grid, kCoverGrey, 1);
                cover = QRect(box.topLeft(), QSize(box.width(), box.width()));
                return box.width() >= 150 && box.height() >= 150;
            },
            ms, 500);
        if (!(cover.width() >= 150 && cover.height() >= 150)) {
            keepShot(p.tag + "_no_card");
            return {};
        }
        return cover;
    }

    // Waits for the card's cover picture in the grey square: the work's
    // white with its stroke in colour.
    bool waitForCoverPicture(Painter& p, const QRect& cover) {
        const QRect inside = cover.adjusted(12, 12, -12, -12);
        int white = 0;
        int coloured = 0;
        const bool shown = waitFor(
            [&] {
                const QImage shot = screenshot();
                white = coloured = 0;
                for (int y = inside.top(); y <= inside.bottom(); ++y) {
                    for (int x = inside.left(); x <= inside.right(); ++x) {
                        const QRgb c = shot.pixel(x, y);
                        white += near(c, qRgb(255, 255, 255), 4) ? 1 : 0;
                        coloured += qAbs(qRed(c) - qGreen(c)) > 60 ? 1 : 0;
                    }
                }
                return white > 2000 && coloured > 3;
            },
            30000, 500);
        if (!shown) {
            qWarning() << "cover:" << white << "white," << coloured << "coloured pixels";
            keepShot(p.tag + "_no_cover");
        }
        return shown;
    }

    // The saved document's layers composed over white, as the canvas shows
    // them at 100 %.
    QImage savedPixels(const QString& document, const QString& tag) {
        const QString folder = home_.filePath("imported-" + tag);
        QString error;
        const auto drafts =
            importSavedDocument(document, folder, home_.filePath("extract-" + tag), &error);
        if (drafts.size() != 1) {
            qWarning() << "document not read:" << error;
            return {};
        }
        return layersOverWhite(folder + "/layers", QSize(kDocWidth, kDocHeight));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
        }
        service_ = new ServiceProcess(home_.filePath("service"));
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        user_ = service_->registerAndSignIn(kPhone, "cloud-pw", &error);
        QVERIFY2(!user_.isEmpty(), qPrintable(error));
        QVERIFY2(grantMembership(kPhone),
                 "the account was not made a member with zov-service --set-member");
        displayName_ = display_.startServer();
        QVERIFY(!displayName_.isEmpty());
        env_ = userFoldersEnvironment(home_.filePath("tools"), displayName_);
        QVERIFY(display_.startWindowManager(env_));
    }

    void cleanupTestCase() {
        for (Painter* p : {&one_, &two_}) {
            if (p->process && p->process->state() != QProcess::NotRunning) {
                p->process->kill();
                p->process->waitForFinished(10000);
            }
        }
        display_.stop();
        delete service_;
    }

    // First home: a stroke in a new work, saved, then uploaded from "云草稿".
    void uploadFromOneHome() {
        QVERIFY2(start(one_), qPrintable(logs()));

        // A new 1200 x 800 work through the new-draft dialog (its OK button
        // has the focus; backwards come "关闭", the resolution, the height's
        // unit, the height, the width's unit and the width).
        xdo({"mousemove", "5", "600"});
        xdo({"key", "ctrl+n"});
        const QString newDraft = windowOf(one_, "新建草稿");
        QVERIFY2(!newDraft.isEmpty(), "no new-draft dialog");
        xdo({"windowactivate", "--sync", newDraft});
        xdo({"key", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "ctrl+a"});
        xdo({"type", "--delay", "20", QString::number(kDocHeight)});
        xdo({"key", "shift+Tab", "shift+Tab", "ctrl+a"});
        xdo({"type", "--delay", "20", QString::number(kDocWidth)});
        xdo({"key", "Return"});
        const QRect doc = waitForDocument(one_);
        QVERIFY2(doc.isValid(), "no 1200 x 800 document on the screen");

        // A stroke with the mouse; the wait is for its ink and the brush
        // cursor gone (the release and the move after it are handled).
        const QPoint from = doc.topLeft() + QPoint(300, 250);
        xdo({"mousemove", QString::number(from.x()), QString::number(from.y())});
        xdo({"mousedown", "1"});
        for (int i = 1; i <= 30; ++i) {
            xdo({"mousemove", QString::number(from.x() + i * 15),
                 QString::number(from.y() + i * 8)});
        }
        xdo({"mouseup", "1"});
        xdo({"mousemove", "5", "600"});
        QImage last;
        QVERIFY2(waitFor(
                     [&] {
                         const QImage now = screenshot().copy(doc);
                         const bool settled = now == last && inkPixels(now, now.rect()) > 300;
                         last = now;
                         return settled;
                     },
                     60000, 1000),
                 "the stroke did not settle on the canvas");

        // Saved through the save dialog.
        uploaded_ = one_.home + "/" + kDocumentName + ".zov";
        xdo({"key", "ctrl+s"});
        QVERIFY2(answerFileDialog(one_, "保存草稿", uploaded_), "no save dialog");
        QVERIFY2(waitFor([&] { return QFileInfo(uploaded_).size() > 0; }, 60000),
                 "the document was not written");
        QVERIFY(!savedPixels(uploaded_, "one").isNull());

        // Back to the start page (the work is saved: nothing is asked).
        QTest::qWait(1000);
        xdo({"key", "ctrl+w"});
        QVERIFY2(waitFor([&] { return !documentRect(screenshot()).isValid(); }, 30000, 500),
                 "the work did not close");

        // "云草稿", then "上传云端" (the blue button of its top row) with the
        // saved document.
        const QString dialog = openCloudDrafts(one_);
        QVERIFY2(!dialog.isEmpty(), qPrintable(logs()));
        const QRect g = geometry(dialog);
        QRect upload;
        waitFor(
            [&] {
                upload =
                    colourBox(screenshot(), QRect(g.left(), g.top(), g.width(), 160), kUploadBlue);
                return upload.width() > 60 && upload.height() > 20;
            },
            20000, 500);
        keepShot("one_dialog");
        QVERIFY2(upload.width() > 60, "no upload button");
        QVERIFY(cloudDrafts().isEmpty());
        click(upload.center());
        QVERIFY2(answerFileDialog(one_, "^选择文件$", uploaded_), "no file dialog for the upload");

        // The waiting box runs its steps and closes; the service lists the
        // draft under the document's name and the dialog shows its card.
        QJsonArray listed;
        const bool registered = waitFor(
            [&] {
                listed = cloudDrafts();
                return !listed.isEmpty();
            },
            90000, 1000);
        if (!registered)
            keepShot("one_upload");
        QVERIFY2(registered, qPrintable(logs()));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.at(0).toObject().value("name").toString(), kDocumentName);
        const QRect cover = waitForCard(one_, g);
        QVERIFY2(!cover.isEmpty(), "no card after the upload");
        QVERIFY2(waitForCoverPicture(one_, cover), "the card shows no cover");
        keepShot("one_uploaded");
        QVERIFY2(waitFor([&] { return windowsOf(one_, "^云端草稿$").size() == 1; }, 30000),
                 "a box stayed over the dialog");
        xdo({"windowactivate", "--sync", dialog});
        xdo({"key", "Escape"});
        QVERIFY(waitFor([&] { return windowsOf(one_, "^云端草稿$").isEmpty(); }, 20000));
        quit(one_);
    }

    // Second home: the draft is in "云草稿"; downloaded through its history
    // menu and opened, it shows the first home's pixels.
    void downloadAndOpenInAnotherHome() {
        QVERIFY(!uploaded_.isEmpty());
        QVERIFY2(start(two_), qPrintable(logs()));
        const QString dialog = openCloudDrafts(two_);
        QVERIFY2(!dialog.isEmpty(), qPrintable(logs()));
        const QRect g = geometry(dialog);
        const QRect cover = waitForCard(two_, g);
        QVERIFY2(!cover.isEmpty(), qPrintable(logs()));
        QVERIFY2(waitForCoverPicture(two_, cover), "the card shows no cover");

        // The card's date button, the lowest line of text under the cover
        // (below the name), opens the history menu.
        QRect date;
        waitFor(
            [&] {
                const QList<QRect> lines =
                    textLines(screenshot(), QRect(cover.left(), cover.bottom() + 4, 100, 60));
                date = lines.size() == 2 ? lines.last() : QRect();
                return date.width() > 30;
            },
            20000, 500);
        keepShot("two_card");
        QVERIFY2(date.width() > 30, "no date button under the card");
        click(date.center());

        // The menu's one version row: "下载" at its right end, once the
        // history has come.
        QRect row;
        const QRect menuArea(date.left() - 20, date.bottom(), 300, 260);
        waitFor(
            [&] {
                // Under the heading "历史记录": the row's date and "下载".
                const QList<QRect> lines = textLines(screenshot(), menuArea);
                row = lines.size() >= 2 ? lines.last() : QRect();
                return row.width() > 120 && row.height() < 30;
            },
            30000, 500);
        keepShot("two_menu");
        QVERIFY2(row.width() > 120, "no version row in the history menu");
        click(QPoint(row.right() - 12, row.center().y()));

        // "确定要下载此草稿吗？" (a box titled like the dialog), then the
        // target file.
        QString ask;
        waitFor(
            [&] {
                const QStringList both = windowsOf(two_, "^云端草稿$");
                ask =
                    both.size() == 2 ? (both.at(0) == dialog ? both.at(1) : both.at(0)) : QString();
                return !ask.isEmpty();
            },
            20000);
        if (ask.isEmpty())
            keepShot("two_no_question");
        QVERIFY2(!ask.isEmpty(), "no question before the download");
        xdo({"windowactivate", "--sync", ask});
        xdo({"key", "Return"});
        const QString downloaded = two_.home + "/downloaded.zov";
        QVERIFY2(answerFileDialog(two_, "^保存文件$", downloaded), "no save dialog");
        const QByteArray original = readFile(uploaded_);
        QVERIFY2(waitFor([&] { return readFile(downloaded) == original; }, 60000),
                 qPrintable(QStringLiteral("the download wrote %1 bytes of %2")
                                .arg(QFileInfo(downloaded).size())
                                .arg(original.size())));

        // The busy box says "完成！" and goes; the dialog is closed and the
        // file opened from the start page's "打开".
        QVERIFY(waitFor([&] { return windowsOf(two_, "^云端草稿$").size() == 1; }, 30000));
        xdo({"windowactivate", "--sync", dialog});
        xdo({"key", "Escape"});
        QVERIFY(waitFor([&] { return windowsOf(two_, "^云端草稿$").isEmpty(); }, 20000));
        xdo({"windowactivate", "--sync", two_.window});
        click(geometry(two_.window).topLeft() + kOpenButton);
        xdo({"mousemove", "5", "600"});
        QVERIFY2(answerFileDialog(two_, "^打开文件$", downloaded), "no open dialog");
        const QRect doc = waitForDocument(two_);
        QVERIFY2(doc.isValid(), "the downloaded work is not on the screen");

        // The screen shows what the first home's layers hold (the outermost
        // row and column are blended with the surround). The opening's busy
        // box may stand over the canvas for a moment.
        const QImage expected = savedPixels(uploaded_, "expected");
        QVERIFY(!expected.isNull());
        QImage onScreen;
        int compared = 0;
        int off = 0;
        int worst = 0;
        waitFor(
            [&] {
                onScreen = screenshot().copy(doc);
                compared = off = worst = 0;
                for (int y = 1; y + 1 < kDocHeight; ++y) {
                    for (int x = 1; x + 1 < kDocWidth; ++x) {
                        const QRgb a = onScreen.pixel(x, y);
                        const QRgb b = expected.pixel(x, y);
                        const int d =
                            qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                                 qAbs(qBlue(a) - qBlue(b)));
                        if (qGray(b) < 250 || qGray(a) < 250)
                            ++compared;
                        worst = qMax(worst, d);
                        if (d > 3)
                            ++off;
                    }
                }
                return off == 0 && compared > 300;
            },
            60000, 500);
        if (off > 0 || compared <= 300) {
            onScreen.save(QDir::current().filePath("e2e_cloud_drafts_two_screen.png"));
            expected.save(QDir::current().filePath("e2e_cloud_drafts_one_layers.png"));
        }
        QVERIFY2(compared > 300, "no stroke in the first home's layers");
        QVERIFY2(off == 0, qPrintable(QStringLiteral("%1 of %2 stroke pixels differ (worst %3)")
                                          .arg(off)
                                          .arg(compared)
                                          .arg(worst)));
        quit(two_);
    }
};

QTEST_GUILESS_MAIN(TestE2eCloudDrafts)
#include "tst_e2e_cloud_drafts.moc"
