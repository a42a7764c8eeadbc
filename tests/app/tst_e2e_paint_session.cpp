// The program as a person uses it: zov is started on a display of its own
// (Xvfb with openbox) and driven with xdotool: a new work through the
// new-draft dialog, a stroke with the mouse, undo, redo, save through the
// save dialog, a new layer from the layer panel and a second save, quit,
// start again, open the document from the start page's recent tile, and the
// canvas on the screen must show the pixels saved in the document's layers.
// Every wait polls with a
// generous bound instead of sleeping a fixed time.

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

#include "engine/history/draft_data.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "support/e2e_saved_document.h"
#include "support/e2e_screen.h"
#include "support/own_display.h"

namespace {

constexpr int kDocWidth = 1200;
constexpr int kDocHeight = 800;

}  // namespace

class TestE2ePaintSession : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    QProcessEnvironment env_;
    OwnDisplay display_;
    std::unique_ptr<QProcess> zov_;
    QString zovLog_;

    static QString zovProgram() { return QCoreApplication::applicationDirPath() + "/zov"; }

    // Runs a tool on the test's display; its standard output.
    QString run(const QString& program, const QStringList& args, int timeoutMs = 30000) {
        return runTool(env_, program, args, timeoutMs);
    }

    void xdo(const QStringList& args) { run("xdotool", args); }

    QImage screenshot() { return grabScreen(env_, home_.filePath("shot.png")); }

    static QRect documentRect(const QImage& shot) {
        return documentRectOnScreen(shot, QSize(kDocWidth, kDocHeight));
    }

    static int differingPixels(const QImage& a, const QImage& b, int tolerance) {
        if (a.size() != b.size()) {
            return -1;
        }
        int n = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                if (qAbs(qRed(p) - qRed(q)) > tolerance ||
                    qAbs(qGreen(p) - qGreen(q)) > tolerance ||
                    qAbs(qBlue(p) - qBlue(q)) > tolerance) {
                    ++n;
                }
            }
        }
        return n;
    }

    // The brush's red, not the black brush cursor.
    static int countPixels(const QImage& shot, const QRect& area,
                           const std::function<bool(QRgb)>& matches) {
        int n = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                n += matches(shot.pixel(x, y)) ? 1 : 0;
            }
        }
        return n;
    }

    static int redPixels(const QImage& shot, const QRect& area) {
        return countPixels(
            shot, area, [](QRgb p) { return qRed(p) > 150 && qGreen(p) < 150 && qBlue(p) < 150; });
    }

    // The brush cursor's dark grey cross, drawn over the canvas while the
    // pointer is on it.
    static int cursorPixels(const QImage& shot, const QRect& area) {
        return countPixels(shot, area,
                           [](QRgb p) { return qRed(p) < 64 && qGreen(p) < 64 && qBlue(p) < 64; });
    }

    static int inkPixels(const QImage& shot, const QRect& doc) {
        int n = 0;
        for (int y = doc.top(); y <= doc.bottom(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
            for (int x = doc.left(); x <= doc.right(); ++x) {
                if (qGray(line[x]) < 200)
                    ++n;
            }
        }
        return n;
    }

    // The file picture of the start page's first recent tile: the lowest
    // blue of the page's left half (the command buttons' blue icons lie
    // above the tiles, and nothing is shown below them offline).
    static QPoint recentEntry(const QImage& shot) {
        for (int y = shot.height() - 1; y >= 80; --y) {
            for (int x = 60; x < shot.width() / 2; ++x) {
                const QRgb p = shot.pixel(x, y);
                if (qBlue(p) > 170 && qRed(p) < 110 && qGreen(p) < 170) {
                    return QPoint(x, y);
                }
            }
        }
        return {};
    }

    bool startZov() {
        zov_ = std::make_unique<QProcess>();
        zov_->setProcessEnvironment(env_);
        zov_->setProcessChannelMode(QProcess::MergedChannels);
        zov_->start(zovProgram(), QStringList());
        if (!zov_->waitForStarted(20000)) {
            return false;
        }
        const bool framed = waitFor(
            [this] {
                zovLog_ += QString::fromUtf8(zov_->readAll());
                return zovLog_.contains("startup: first frame");
            },
            90000);
        if (!framed) {
            return false;
        }
        // The window manager has mapped and focused the main window.
        QString id;
        if (!waitFor(
                [&] {
                    id = run("xdotool", {"search", "--onlyvisible", "--name", "墨图岛"})
                             .split('\n')
                             .value(0);
                    return !id.isEmpty();
                },
                30000)) {
            return false;
        }
        xdo({"windowactivate", "--sync", id});
        return true;
    }

    // The id of a shown window with this title, empty when none showed up.
    QString waitForWindow(const QString& title) {
        QString id;
        waitFor(
            [&] {
                id = run("xdotool", {"search", "--onlyvisible", "--name", title})
                         .split('\n')
                         .value(0);
                return !id.isEmpty();
            },
            30000);
        return id;
    }

    // The longest run of pure white pixels on one row in the upper half of
    // the screen right of x0 (where the navigator shows the page).
    static int longestWhiteRun(const QImage& shot, int x0) {
        int best = 0;
        for (int y = 0; y < shot.height() / 2; ++y) {
            int run = 0;
            for (int x = qMax(0, x0); x < shot.width(); ++x) {
                run = (shot.pixel(x, y) & 0xffffff) == 0xffffff ? run + 1 : 0;
                best = qMax(best, run);
            }
        }
        return best;
    }

    // The program shows the document; its rectangle on the screen.
    QRect waitForDocument(QImage* shot) {
        QRect doc;
        waitFor(
            [&] {
                *shot = screenshot();
                doc = documentRect(*shot);
                return doc.isValid();
            },
            90000, 500);
        if (!doc.isValid()) {
            shot->save(QDir::current().filePath("e2e_paint_session_last.png"));
        }
        return doc;
    }

    // The saved document's layers composed over white, as the canvas shows
    // them at 100 % (the layer files hold premultiplied RGBA rows, bottom
    // row first).
    // `tag` names the folders the document is read into; `layers`, when
    // given, receives how many layers the document's record lists.
    QImage savedPixels(const QString& document, const QString& tag, int* layers = nullptr) {
        const QString folder = home_.filePath("imported-" + tag);
        QString error;
        auto drafts =
            importSavedDocument(document, folder, home_.filePath("extract-" + tag), &error);
        if (drafts.size() != 1) {
            qWarning() << "document not read:" << error;
            return {};
        }
        if (layers) {
            // The document's record is the saved one or, for a work saved
            // from its draft, the working one: the one that lists layers.
            *layers = 0;
            drafts.front()->load();
            for (const DrawData* record :
                 {drafts.front()->savedDrawData(), drafts.front()->workDrawData()}) {
                int n = 0;
                for (const auto& stack : record ? record->mplayers() : DrawData().mplayers()) {
                    n += stack.second.layers_size();
                }
                *layers = qMax(*layers, n);
            }
        }
        return layersOverWhite(folder + "/layers", QSize(kDocWidth, kDocHeight));
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        for (const char* tool : {"Xvfb", "openbox", "xdotool", "import"}) {
            if (QStandardPaths::findExecutable(tool).isEmpty()) {
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(tool)));
            }
        }
        // A display of our own: other tests share the suite's display, and
        // this one moves the pointer and reads the whole screen.
        const QString display = display_.startServer();
        QVERIFY(!display.isEmpty());
        env_ = userFoldersEnvironment(home_.path(), display);
        QVERIFY(display_.startWindowManager(env_));
    }

    void cleanupTestCase() {
        if (zov_ && zov_->state() != QProcess::NotRunning) {
            zov_->kill();
            zov_->waitForFinished(10000);
        }
        display_.stop();
    }

    void paintSaveReopen() {
        QVERIFY2(startZov(), qPrintable(zovLog_));

        // A new work through the new-draft dialog: its OK button has the
        // focus; backwards from it come "关闭", the resolution, the height's
        // unit, the height, the width's unit and the width.
        // The pointer off the canvas to be: the brush cursor shows where the
        // pointer is once the canvas is under it.
        xdo({"mousemove", "5", "600"});
        xdo({"key", "ctrl+n"});
        const QString newDraft = waitForWindow("新建草稿");
        QVERIFY2(!newDraft.isEmpty(), "no new-draft dialog");
        xdo({"windowactivate", "--sync", newDraft});
        xdo({"key", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "ctrl+a"});
        xdo({"type", "--delay", "20", QString::number(kDocHeight)});
        xdo({"key", "shift+Tab", "shift+Tab", "ctrl+a"});
        xdo({"type", "--delay", "20", QString::number(kDocWidth)});
        xdo({"key", "Return"});
        QImage shot;
        const QRect doc = waitForDocument(&shot);
        QVERIFY2(doc.isValid(), "no 1200 x 800 document on the screen");
        QCOMPARE(inkPixels(shot, doc), 0);
        // The navigator at the top right shows the new page, white (it once
        // stayed black until something was painted).
        QVERIFY2(waitFor(
                     [&] {
                         shot = screenshot();
                         return longestWhiteRun(shot, doc.right() + 100) >= 100;
                     },
                     30000, 500),
                 "the navigator does not show the white page");

        // A stroke with the mouse.
        const QPoint from = doc.topLeft() + QPoint(400, 300);
        xdo({"mousemove", QString::number(from.x()), QString::number(from.y())});
        xdo({"mousedown", "1"});
        for (int i = 1; i <= 30; ++i) {
            xdo({"mousemove", QString::number(from.x() + i * 12),
                 QString::number(from.y() + i * 5)});
        }
        xdo({"mouseup", "1"});
        xdo({"mousemove", "5", "600"});  // the brush cursor off the canvas
        // While the button is held the canvas keeps the newest part of the
        // stroke back (its end is not known yet); the release draws it up to
        // the pointer. Under load the screen can hold still for a while
        // before the release is handled, so the wait is for ink at the end
        // and for the brush cursor gone from the canvas: the window has then
        // handled the release and the move after it.
        const QRect end = QRect(from + QPoint(30 * 12, 30 * 5), QSize(1, 1)).adjusted(-6, -6, 6, 6);
        QImage painted;
        QVERIFY2(waitFor(
                     [&] {
                         painted = screenshot();
                         return inkPixels(painted, doc) > 200 && redPixels(painted, end) > 0 &&
                                cursorPixels(painted, doc) == 0;
                     },
                     60000, 500),
                 "the released stroke did not reach the pointer");
        // Settled: two screenshots alike.
        QVERIFY(waitFor(
            [&] {
                const QImage again = screenshot();
                const bool same = again.copy(doc) == painted.copy(doc);
                painted = again;
                return same;
            },
            30000, 500));
        const QImage strokeOnScreen = painted.copy(doc);

        xdo({"key", "ctrl+z"});
        QVERIFY2(waitFor([&] { return inkPixels(screenshot(), doc) == 0; }, 60000, 500),
                 "undo left the stroke");
        xdo({"key", "ctrl+shift+z"});
        // Redo draws the stroke again from its record: the picture the
        // released stroke left, pixel for pixel.
        QImage redone;
        const int ink = inkPixels(painted, doc);
        const bool back = waitFor(
            [&] {
                redone = screenshot().copy(doc);
                return differingPixels(redone, strokeOnScreen, 3) == 0;
            },
            60000, 500);
        if (!back) {
            strokeOnScreen.save(QDir::current().filePath("e2e_paint_session_live.png"));
            redone.save(QDir::current().filePath("e2e_paint_session_redone.png"));
        }
        QVERIFY2(back,
                 qPrintable(QStringLiteral("redo did not bring the stroke back: %1 pixels differ, "
                                           "%2 ink pixels")
                                .arg(differingPixels(redone, strokeOnScreen, 3))
                                .arg(ink)));

        // Save through the save dialog.
        const QString document = home_.filePath("painting.zov");
        xdo({"key", "ctrl+s"});
        QString dialog;
        QVERIFY2(waitFor(
                     [&] {
                         dialog = run("xdotool", {"search", "--onlyvisible", "--name", "保存草稿"})
                                      .split('\n')
                                      .value(0);
                         return !dialog.isEmpty();
                     },
                     30000),
                 "no save dialog");
        xdo({"windowactivate", "--sync", dialog});
        xdo({"key", "ctrl+a"});
        xdo({"type", "--delay", "20", document});
        xdo({"key", "Return"});
        QVERIFY2(waitFor([&] { return QFileInfo(document).size() > 0; }, 60000),
                 "the document was not written");
        QVERIFY(waitFor(
            [&] {
                return run("xdotool", {"search", "--onlyvisible", "--name", "保存草稿"}).isEmpty();
            },
            30000));

        // A new layer with the layer panel's first button (at the bottom
        // right of the window), then save again under the same name: the
        // document holds one layer more.
        int layersBefore = 0;
        QVERIFY(!savedPixels(document, "first", &layersBefore).isNull());
        const QDateTime firstSave = QFileInfo(document).lastModified();
        QTest::qWait(1100);  // a later modification time for the second save
        xdo({"mousemove", "1757", "1062", "click", "1"});
        xdo({"mousemove", "5", "600"});
        QTest::qWait(1000);
        xdo({"key", "ctrl+s"});
        QVERIFY2(waitFor([&] { return QFileInfo(document).lastModified() != firstSave; }, 60000),
                 "the second save did not write the document");
        QTest::qWait(1000);
        int layersAfter = 0;
        const QImage saved = savedPixels(document, "second", &layersAfter);
        QVERIFY(!saved.isNull());
        QCOMPARE(layersAfter, layersBefore + 1);

        // Quit with the close button of the title bar (top right).
        QVERIFY(waitFor(
            [&] {
                xdo({"mousemove", "1902", "10", "click", "1"});
                return zov_->waitForFinished(3000);
            },
            60000, 1000));
        QCOMPARE(zov_->exitStatus(), QProcess::NormalExit);

        // Start again and open the document from the recent list.
        zovLog_.clear();
        QVERIFY2(startZov(), qPrintable(zovLog_));
        QPoint entry;
        QImage startShot;
        const bool tiled = waitFor(
            [&] {
                startShot = screenshot();
                entry = recentEntry(startShot);
                return !entry.isNull();
            },
            30000, 500);
        if (!tiled) {
            startShot.save(QDir::current().filePath("e2e_paint_session_start.png"));
        }
        QVERIFY2(tiled, "no recent tile on the start page");
        xdo({"mousemove", QString::number(entry.x()), QString::number(entry.y()), "click", "1"});
        xdo({"mousemove", "5", "600"});
        QImage reopened;
        const QRect doc2 = waitForDocument(&reopened);
        QVERIFY2(doc2.isValid(), "the reopened document is not on the screen");
        QVERIFY(waitFor(
            [&] {
                reopened = screenshot();
                return inkPixels(reopened, doc2) > 200;
            },
            60000, 500));

        // The screen shows what the layer holds, pixel for pixel (the
        // outermost row and column are blended with the surround).
        // The opening's busy box ("完成！") may still stand over the canvas
        // for a moment: the screen is read again until it has gone.
        QImage onScreen;
        int compared = 0;
        int off = 0;
        int worst = 0;
        waitFor(
            [&] {
                onScreen = screenshot().copy(doc2);
                compared = off = worst = 0;
                for (int y = 1; y + 1 < kDocHeight; ++y) {
                    for (int x = 1; x + 1 < kDocWidth; ++x) {
                        const QRgb a = onScreen.pixel(x, y);
                        const QRgb b = saved.pixel(x, y);
                        const int d =
                            qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))),
                                 qAbs(qBlue(a) - qBlue(b)));
                        if (qGray(b) < 250 || qGray(a) < 250) {
                            ++compared;
                        }
                        worst = qMax(worst, d);
                        if (d > 3) {
                            ++off;
                        }
                    }
                }
                return off == 0;
            },
            20000, 500);
        if (off > 0) {
            onScreen.save(QDir::current().filePath("e2e_paint_session_screen.png"));
            saved.save(QDir::current().filePath("e2e_paint_session_layer.png"));
        }
        QVERIFY2(compared > 200, "no stroke in the saved layer");
        QVERIFY2(off == 0, qPrintable(QStringLiteral("%1 of %2 stroke pixels differ (worst %3)")
                                          .arg(off)
                                          .arg(compared)
                                          .arg(worst)));

        zov_->kill();
        zov_->waitForFinished(10000);
    }
};

QTEST_GUILESS_MAIN(TestE2ePaintSession)
#include "tst_e2e_paint_session.moc"
