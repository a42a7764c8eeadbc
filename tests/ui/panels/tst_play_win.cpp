// The replay window under a window manager (openbox on a display of its own):
// it opens maximised with the restore button, play and pause, the replay of
// a saved work to its end with the same pixels as the work, a replay again
// from the start, speed 16 from the menu, the bars hiding when the pointer
// rests near an edge and staying in the middle, and closing deleting only
// the replay work.

#include <QHoverEvent>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

#include "engine/history/replay_manager.h"
#include "engine/api/work_fixture.h"
#include "ui/kit/dragable_widget.h"
#include "ui/kit/radio_group.h"
#include "ui/kit/ui.h"
#include "ui/panels/replay/ui_play_speed_menu.h"
#include "ui/panels/replay/zov_play_win.h"

using namespace work_fixture;

class TestPlayWin : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    EngineRuntime* runtime_ = nullptr;
    QProcess openbox_;
    EngineWork* work_ = nullptr;
    QString document_;
    QList<QByteArray> painted_;

    ZovPlayWin* openReplay() {
        QString error;
        EngineWork* replay = runtime_->openWorkFile(document_, &error, true);
        if (!replay) {
            qWarning() << error;
            return nullptr;
        }
        auto* win = new ZovPlayWin(replay, nullptr);
        win->show();
        return win;
    }

    void hover(ZovPlayWin* win, QPoint pos) {
        QHoverEvent event(QEvent::HoverMove, pos, pos);
        QApplication::sendEvent(win, &event);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        openbox_.start(QStringLiteral("openbox"), QStringList());
        QVERIFY(openbox_.waitForStarted(5000));
        QTest::qWait(500);
        runtime_ = startRuntime(home_);
        if (qEnvironmentVariableIsSet("ZOV_SHOT_DIR")) {
            UI::applyAppStyle();
        }
        work_ = runtime_->newWork(QStringLiteral("replayed"), 256, 256, 72);
        QVERIFY(show(work_));
        runtime_->setCurrentWork(work_);
        for (int y = 40; y <= 220; y += 30) {
            paintStroke(work_, y, 20, 230);
        }
        QVERIFY(historyWritten(work_));
        painted_ = layerPixels(work_);
        document_ = home_.filePath(QStringLiteral("replayed.zov"));
        work_->saveTo(document_);
        QVERIFY(QFileInfo::exists(document_));
    }

    void cleanupTestCase() {
        closeAndDelete(work_);
        openbox_.terminate();
        openbox_.waitForFinished(3000);
    }

    void opensMaximisedAndPlaysToTheSamePixels() {
        ZovPlayWin* win = openReplay();
        QVERIFY(win);
        QPointer<ZovPlayWin> guard(win);
        QCOMPARE(win->windowTitle(), QStringLiteral("过程回放"));
        QCOMPARE(win->titleLabel()->text(), document_);
        QCOMPARE(win->playButton()->text(), QStringLiteral("暂停"));
        QCOMPARE(win->speedButton()->text(), QStringLiteral("播放速度 1"));
        QTRY_VERIFY(win->isMaximized());
        QVERIFY(win->restoreButton()->isVisible());
        QVERIFY(!win->maxButton()->isVisible());

        // Pause, then resume.
        QTest::mouseClick(win->playButton(), Qt::LeftButton);
        QCOMPARE(win->playButton()->text(), QStringLiteral("播放"));
        QVERIFY(!win->isPlaying());
        QTest::mouseClick(win->playButton(), Qt::LeftButton);
        QCOMPARE(win->playButton()->text(), QStringLiteral("暂停"));
        QVERIFY(win->isPlaying());

        // Speed 16 from the menu: the button says so, the replay takes it, the
        // play state stays.
        win->speedMenu()->group()->button(4)->click();
        QCOMPARE(win->speedButton()->text(), QStringLiteral("播放速度 16"));
        QCOMPARE(win->work()->canvasWidget()->replayManager()->speed(), 16);
        QVERIFY(win->isPlaying());

        QTRY_VERIFY_WITH_TIMEOUT(!win->isPlaying(), 60000);
        QCOMPARE(win->progressBar()->value(), 100);
        QCOMPARE(win->playButton()->text(), QStringLiteral("播放"));
        QCOMPARE(layerPixels(win->work()), painted_);
        // With ZOV_SHOT_DIR set: the screen with the finished replay.
        const QString shots = qEnvironmentVariable("ZOV_SHOT_DIR");
        if (!shots.isEmpty()) {
            win->speedMenu()->popup(win->speedButton()->mapToGlobal(QPoint(0, -110)));
            QTest::qWait(500);
            QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"),
                               shots + QStringLiteral("/replay.png")});
            win->speedMenu()->hide();
        }

        // A click after the end replays from the start.
        QTest::mouseClick(win->playButton(), Qt::LeftButton);
        QVERIFY(win->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(!win->isPlaying(), 60000);
        QCOMPARE(layerPixels(win->work()), painted_);

        // A double click on the title bar restores the window.
        QTest::mouseDClick(win->titleBar(), Qt::LeftButton, Qt::NoModifier, QPoint(300, 16));
        QTRY_VERIFY(!win->isMaximized());
        QVERIFY(win->maxButton()->isVisible());
        QVERIFY(!win->restoreButton()->isVisible());
        win->close();
        QTRY_VERIFY(guard.isNull());
    }

    void barsHideNearAnEdge() {
        ZovPlayWin* win = openReplay();
        QVERIFY(win);
        QPointer<ZovPlayWin> guard(win);
        QTRY_VERIFY(win->isMaximized());
        QTRY_VERIFY(win->width() > 200);

        // Resting in the middle: the bars stay over more than three ticks.
        hover(win, QPoint(win->width() / 2, win->height() / 2));
        QCOMPARE(win->idleTicks(), -1);
        QTest::qWait(3500);
        QVERIFY(win->titleBar()->isVisible());
        QVERIFY(win->ctrlBar()->isVisible());

        // Near the left edge: gone on the third tick.
        hover(win, QPoint(30, win->height() / 2));
        QCOMPARE(win->idleTicks(), 0);
        QVERIFY(win->titleBar()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!win->titleBar()->isVisible(), 4500);
        QVERIFY(!win->ctrlBar()->isVisible());

        // Any movement brings them back.
        hover(win, QPoint(win->width() / 2, win->height() / 2));
        QVERIFY(win->titleBar()->isVisible());
        QVERIFY(win->ctrlBar()->isVisible());
        win->close();
        QTRY_VERIFY(guard.isNull());
    }

    void closingDeletesOnlyTheReplayWork() {
        ZovPlayWin* win = openReplay();
        QVERIFY(win);
        QPointer<EngineWork> replay = win->work();
        QPointer<QWidget> replayCanvas = replay->canvas();
        QPointer<QWidget> ownCanvas = work_->canvas();
        win->close();
        QTRY_VERIFY(replay.isNull());
        QVERIFY(replayCanvas.isNull());
        QVERIFY(EngineWork::openWorks().contains(work_));
        QVERIFY(!ownCanvas.isNull());
        QCOMPARE(runtime_->currentWork(), work_);
        QCOMPARE(layerPixels(work_), painted_);
    }
};

ZOV_WORK_TEST_MAIN(TestPlayWin)
#include "tst_play_win.moc"
