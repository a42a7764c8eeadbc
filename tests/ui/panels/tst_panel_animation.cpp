// The animation timeline on a real work: item marks and refused drags, the
// strip's selection sequence through real clicks, copy, paste and delete,
// real pointer drags (xdotool) between frames, the rate and repetition boxes
// with the preview ending by itself or running until stopped, the cover
// mark, and the playing flag cleared when the timeline hides or goes.

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include "engine/api/work_fixture.h"
#include "engine/history/frame_list_model.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/ui.h"
#include "ui/panels/animation/panel_animation.h"
#include "ui/panels/animation/ui_ani_frame_list.h"
#include "ui/panels/animation/ui_animation_item.h"

using namespace work_fixture;

namespace {

// Gives the ids in the work's frame order, so comparing these lists checks the order after moves,
// pastes and deletes.
QList<int> frameIds(EngineWork* work) {
    QList<int> ids;
    for (const GifFrameData& frame : *work->frames()) {
        ids << frame.id();
    }
    return ids;
}

// Finds a panel menu action by its visible text, and gives nullptr when no text matches.
QAction* menuAction(PanelAnimation* panel, const QString& text) {
    for (QAction* action : panel->menu()->actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// A drag with the real pointer from the centre of one item to x in another.
bool pointerDrag(QWidget* from, QWidget* to, int x) {
    // Screen coordinates are used because xdotool moves the system pointer. The drag starts at the
    // centre of from, and ends at x on the vertical middle of to.
    const QPoint a = from->mapToGlobal(QPoint(from->width() / 2, from->height() / 2));
    const QPoint b = to->mapToGlobal(QPoint(x, to->height() / 2));
    QStringList args = {QStringLiteral("mousemove"), QString::number(a.x()),
                        QString::number(a.y()),      QStringLiteral("sleep"),
                        QStringLiteral("0.2"),       QStringLiteral("mousedown"),
                        QStringLiteral("1")};
    // Six moves 80 ms apart, each a further sixth of the way from a to b, carry the press across
    // as a drag. The target then sees the pointer arrive over several events.
    for (int step = 1; step <= 6; ++step) {
        const QPoint p = a + (b - a) * step / 6;
        args << QStringLiteral("sleep") << QStringLiteral("0.08") << QStringLiteral("mousemove")
             << QString::number(p.x()) << QString::number(p.y());
    }
    args << QStringLiteral("mousemove") << QString::number(b.x() + 1) << QString::number(b.y())
         << QStringLiteral("sleep") << QStringLiteral("0.3") << QStringLiteral("mousemove")
         << QString::number(b.x()) << QString::number(b.y()) << QStringLiteral("sleep")
         << QStringLiteral("0.3") << QStringLiteral("mouseup") << QStringLiteral("1");
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    // Gives false when xdotool does not start within 3 s, so the caller's QVERIFY fails.
    if (!xdotool.waitForStarted(3000)) {
        return false;
    }
    // Polls for up to 500 × 10 ms (5 s) while xdotool runs, so the event loop handles the drag as
    // it happens. It then waits 200 ms more for the drop to settle. Success is an exit code of 0.
    for (int i = 0; i < 500 && xdotool.state() != QProcess::NotRunning; ++i) {
        QTest::qWait(10);
    }
    QTest::qWait(200);
    return xdotool.exitCode() == 0;
}

}  // namespace

class TestPanelAnimation : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // runtime_ lasts for the whole test case, while work_ and panel_ are made by openWithFrames
    // and torn down in cleanup after each test.
    EngineRuntime* runtime_ = nullptr;
    EngineWork* work_ = nullptr;
    PanelAnimation* panel_ = nullptr;

    UIAniFrameList* strip() { return panel_->frameList(); }

    // A new work with `count` frames shown in a timeline; the first frame
    // current.
    void openWithFrames(int count) {
        // Each test gets a new 256 by 256 work, which is made current and shown before the panel
        // is built on it.
        work_ = runtime_->newWork(QStringLiteral("anim"), 256, 256, 72);
        QVERIFY(work_);
        runtime_->setCurrentWork(work_);
        QVERIFY(show(work_));
        QVERIFY(work_->animationOps());
        panel_ = new PanelAnimation(work_, nullptr);
        panel_->resize(600, 120);
        panel_->move(0, 400);
        panel_->show();
        QVERIFY(QTest::qWaitForWindowExposed(panel_));
        (*work_->animationOps())[0]();  // openTimeline: the first frame
        // Each press of the add button adds one frame, so the loop stops once the work has count
        // frames.
        while (work_->frames()->size() < count) {
            panel_->addButton()->click();
        }
        // Frame 0 is made current so every test starts from the same frame. The rows are there at
        // once, but the shown items may come later, hence QTRY.
        work_->selectFrame(work_->frames()->Get(0).id());
        QCOMPARE(strip()->rows().size(), count);
        QTRY_COMPARE(strip()->shownItems().size(), count);
    }

    UIAnimationItem* item(int index) { return strip()->itemAt(index); }

    void click(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(item(index), Qt::LeftButton, modifiers, QPoint(30, 30));
        QTest::mouseRelease(item(index), Qt::LeftButton, modifiers, QPoint(30, 30));
    }

    // Gives the indices of the items drawn as checked, so the look can be compared with
    // strip()->selection().
    QSet<int> checkedItems() {
        QSet<int> out;
        for (int i = 0; i < strip()->rows().size(); ++i) {
            if (item(i)->isChecked()) {
                out.insert(i);
            }
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        runtime_ = startRuntime(home_);
    }

    void cleanup() {
        // The panel is deleted before the work it was built on is closed.
        delete panel_;
        panel_ = nullptr;
        if (work_) {
            closeAndDelete(work_);
            work_ = nullptr;
        }
    }

    void itemMarksAndRefusedDrags() {
        openWithFrames(3);
        UIAnimationItem* first = item(0);
        QCOMPARE(first->indexLabel()->text(), QStringLiteral("1"));
        // Only the cover frame, here the first, shows the cover mark, and that mark is checked.
        // The current frame gets the blue border, and the others the grey one.
        QVERIFY(first->coverMark()->isVisible());
        QVERIFY(!item(1)->coverMark()->isVisible());
        QVERIFY(first->isChecked());
        QVERIFY(first->coverMark()->isChecked());
        QVERIFY(first->borderStyle().contains(QStringLiteral("border:1px solid #297CFF")));
        QVERIFY(item(1)->borderStyle().contains(QStringLiteral("border:1px solid #E6E6E6")));
        QVERIFY(first->thumbnailRenders() >= 1);

        // A refill of the same frame without role 258 renders nothing; with
        // it, the thumbnail is rendered again.
        const int renders = first->thumbnailRenders();
        strip()->refreshRows(false);
        QCOMPARE(first->thumbnailRenders(), renders);
        strip()->refreshRows(true);
        QCOMPARE(first->thumbnailRenders(), renders + 1);

        // A "zov/frame" drag that did not start in this strip is refused.
        QMimeData mime;
        mime.setData(QStringLiteral("zov/frame"), "0");
        QDragEnterEvent enter(QPoint(10, 30), Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        // Sent straight to an item: no drag started in the strip, so the enter event is left
        // unaccepted.
        QApplication::sendEvent(item(1), &enter);
        QVERIFY(!enter.isAccepted());

        // A row's drop marks replace the checked look.
        QMap<int, QVariant> row = strip()->rows().at(0);
        // Setting LeftMarkRole on the first row makes dropMark 1. The border becomes grey with
        // only a blue left edge, even though the item is still checked.
        row[UIAniFrameList::LeftMarkRole] = true;
        first->setData(row);
        QCOMPARE(first->dropMark(), 1);
        QVERIFY(first->borderStyle().contains(
            QStringLiteral("border:1px solid #E6E6E6;border-left:1px solid #297CFF")));
    }

    void selectionSequence() {
        openWithFrames(6);
        const QList<int> ids = frameIds(work_);
        // Making frame 2 current before the rows are rebuilt gives the starting selection {2}, the
        // same start as the rules test.
        work_->selectFrame(ids.at(2));
        strip()->rebuildRows();
        QTRY_COMPARE(strip()->shownItems().size(), 6);
        QCOMPARE(strip()->selection(), QSet<int>({2}));

        // The same sequence as the rules test, through real clicks. A plain click moves the
        // current frame, while shift and ctrl clicks only widen the selection. The checked look
        // follows the selection at each step.
        click(4);
        QCOMPARE(strip()->selection(), QSet<int>({4}));
        QCOMPARE(work_->currentFrameId(), ids.at(4));
        QCOMPARE(checkedItems(), QSet<int>({4}));
        click(1, Qt::ShiftModifier);
        QCOMPARE(strip()->selection(), QSet<int>({1, 2, 3, 4}));
        QCOMPARE(work_->currentFrameId(), ids.at(4));
        QCOMPARE(checkedItems(), QSet<int>({1, 2, 3, 4}));
        click(0, Qt::ControlModifier);
        QCOMPARE(strip()->selection(), QSet<int>({0, 1, 2, 3, 4}));
        QCOMPARE(work_->currentFrameId(), ids.at(4));
        QCOMPARE(checkedItems(), QSet<int>({0, 1, 2, 3, 4}));
    }

    // A frame chosen from elsewhere (undo or redo going back to a stroke's
    // frame) replaces the strip's selection: one frame shows as chosen, and
    // delete takes that one.
    void frameChosenElsewhereReplacesTheSelection() {
        openWithFrames(3);
        const QList<int> ids = frameIds(work_);
        click(0);
        QCOMPARE(checkedItems(), QSet<int>({0}));
        // The frame is chosen through the work, not by a click on the strip.
        work_->selectFrame(ids.at(2));
        QCOMPARE(strip()->selection(), QSet<int>({2}));
        QCOMPARE(checkedItems(), QSet<int>({2}));
        // Delete removes only frame 2, the last, which leaves the first two ids.
        panel_->deleteButton()->click();
        QCOMPARE(frameIds(work_), ids.mid(0, 2));
    }

    void copyPasteDelete() {
        openWithFrames(6);
        const QList<int> ids = frameIds(work_);
        // After a click on 4 and a ctrl-click on 1, the copied list is in strip order, 1 before 4,
        // not in click order.
        click(4);
        click(1, Qt::ControlModifier);
        strip()->onCopyFrames();
        QCOMPARE(work_->canvasWidget()->copiedFrames(), QList<int>({ids.at(1), ids.at(4)}));

        // The copies come in after frame 4, the last of them current.
        strip()->onPasteFrames();
        // Eight frames: 0..4 as before, the copies at 5 and 6, and old frame 5 pushed to 7. The
        // second copy is current and is the only frame selected.
        const QList<int> after = frameIds(work_);
        QCOMPARE(after.size(), 8);
        QCOMPARE(after.mid(0, 5), ids.mid(0, 5));
        QCOMPARE(after.at(7), ids.at(5));
        QCOMPARE(work_->currentFrameId(), after.at(6));
        QCOMPARE(strip()->selection(), QSet<int>({6}));

        // Delete frames 0 and 2: only the new current frame is selected.
        QTRY_COMPARE(strip()->shownItems().size(), 8);
        // After two of the eight frames are deleted, the current frame is one of the survivors, so
        // its index is looked up rather than fixed.
        click(0);
        click(2, Qt::ControlModifier);
        panel_->deleteButton()->click();
        const QList<int> left = frameIds(work_);
        QCOMPARE(left.size(), 6);
        QVERIFY(!left.contains(after.at(0)) && !left.contains(after.at(2)));
        const int current = left.indexOf(work_->currentFrameId());
        QVERIFY(current >= 0);
        QCOMPARE(strip()->selection(), QSet<int>({current}));
    }

    void pasteOnEmptyStripDoesNothing() {
        openWithFrames(2);
        click(0);
        strip()->onCopyFrames();
        strip()->clear();  // a strip without rows
        // The copied frames are still held, yet a paste with no rows adds nothing.
        strip()->onPasteFrames();
        QCOMPARE(work_->frames()->size(), 2);
    }

    void pointerDrags_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("onto");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("to");  // -1: nothing moves
        // x is the pointer's position inside the target item: 45 on its right half and 12 on its
        // left. Rows expecting -1 drop into a gap next to the dragged frame and change nothing.
        QTest::newRow("0 onto the right half of 2") << 0 << 2 << 45 << 2;
        QTest::newRow("4 onto the left half of 1") << 4 << 1 << 12 << 1;
        QTest::newRow("3 onto the left half of 0") << 3 << 0 << 12 << 0;
        QTest::newRow("1 onto the right half of the last") << 1 << 4 << 45 << 4;
        QTest::newRow("3 onto the right half of 2") << 3 << 2 << 45 << -1;
        QTest::newRow("3 onto the left half of 4") << 3 << 4 << 12 << -1;
    }
    void pointerDrags() {
        QFETCH(int, from);
        QFETCH(int, onto);
        QFETCH(int, x);
        QFETCH(int, to);
        openWithFrames(5);
        panel_->activateWindow();
        const QList<int> before = frameIds(work_);
        QVERIFY(pointerDrag(item(from), item(onto), x));
        QList<int> expected = before;
        if (to >= 0) {
            // QList::move(from, to) gives the same order the drop should produce, with to as the
            // dragged frame's final index.
            expected.move(from, to);
        }
        QCOMPARE(frameIds(work_), expected);
        // The strip forgets the drag and every mark.
        QCOMPARE(strip()->draggedFrameId(), -1);
        QVERIFY(!strip()->gap().valid());
        for (const auto& row : strip()->rows()) {
            QVERIFY(!row.value(UIAniFrameList::LeftMarkRole).toBool());
            QVERIFY(!row.value(UIAniFrameList::RightMarkRole).toBool());
        }
    }

    // The strip rebuilt while one of its frames is being dragged (the engine
    // changed the frames meanwhile): the dragged item lives until its drag
    // has ended, then goes.
    void rebuildDuringADragKeepsTheDraggedItem() {
        openWithFrames(3);
        panel_->activateWindow();
        // The QPointer becomes null once the item is deleted, which shows whether it outlived the
        // rebuild and then went.
        QPointer<UIAnimationItem> dragged(item(0));
        QList<UIAnimationItem*> ended;
        // When the drag starts, a rebuild is queued 150 ms later. That falls inside the xdotool
        // drag, whose pauses alone add up to more than a second.
        connect(dragged, &UIAnimationItem::drag, this,
                [this] { QTimer::singleShot(150, strip(), [this] { strip()->rebuildRows(); }); });
        connect(dragged, &UIAnimationItem::dragOver, this,
                [&ended](UIAnimationItem* i) { ended << i; });
        QVERIFY(pointerDrag(dragged, item(2), 45));
        // dragOver fires once, from the item the drag started on, even though the strip was
        // rebuilt in the meantime.
        QCOMPARE(ended.size(), 1);
        QTRY_VERIFY(dragged.isNull());
        QTRY_COMPARE(strip()->shownItems().size(), 3);
    }

    void rateAndRepetitions() {
        openWithFrames(3);
        // The rate box index is the rate minus one, so index 23 selects 24 frames per second.
        QCOMPARE(panel_->rateBox()->currentIndex(), FrameListModel::kDefaultFrameRate - 1);
        panel_->rateBox()->setCurrentIndex(23);
        QCOMPARE(work_->frameList()->frameRate(), 24);

        // Each frame shown during the preview arrives as a gifRefresh with three false arguments,
        // so counting those counts the frames shown.
        QSignalSpy steps(work_, &EngineWork::gifRefresh);
        QSignalSpy playing(&Setting::instance()->runTime, &setting::RunTime::animationPlaying);
        for (int repetitions : {1, 2}) {
            // Index 0 is one pass and index 1 is two. Each run restarts from frame 0, so three
            // frames are expected per pass.
            panel_->countBox()->setCurrentIndex(repetitions - 1);
            work_->selectFrame(work_->frames()->Get(0).id());
            steps.clear();
            // While the preview plays, the rate box and the strip are disabled and the shared
            // runtime flag is set. All of this is undone when a finite preview ends by itself.
            panel_->playButton()->click();
            QVERIFY(panel_->isPlaying());
            QVERIFY(!panel_->rateBox()->isEnabled());
            QVERIFY(!strip()->isEnabled());
            QVERIFY(Setting::instance()->runTime.isAnimationPlaying);
            QTRY_VERIFY_WITH_TIMEOUT(!panel_->isPlaying(), 5000);
            int shown = 0;
            for (const QList<QVariant>& args : steps) {
                shown += args == QList<QVariant>({false, false, false}) ? 1 : 0;
            }
            QCOMPARE(shown, 3 * repetitions);
            QVERIFY(panel_->rateBox()->isEnabled());
            QVERIFY(strip()->isEnabled());
            QVERIFY(!Setting::instance()->runTime.isAnimationPlaying);
            QCOMPARE(playing.last().first().toBool(), false);
        }

        // "永远" plays on until stopped.
        panel_->countBox()->setCurrentIndex(2);
        // Index 2 is the endless entry. A second press of play stops it, which clears both the
        // work's flag and the shared flag.
        panel_->playButton()->click();
        QTest::qWait(600);  // more than two passes of three frames at 41 ms
        QVERIFY(panel_->isPlaying());
        QVERIFY(work_->isAnimationPlaying());
        panel_->playButton()->click();
        QVERIFY(!panel_->isPlaying());
        QVERIFY(!work_->isAnimationPlaying());
        QVERIFY(!Setting::instance()->runTime.isAnimationPlaying);
    }

    void hidingOrClosingStopsThePreview() {
        openWithFrames(3);
        panel_->countBox()->setCurrentIndex(2);
        panel_->playButton()->click();
        QVERIFY(Setting::instance()->runTime.isAnimationPlaying);
        // Hiding the panel stops an endless preview at once, without a press on play.
        panel_->hide();
        QVERIFY(!panel_->isPlaying());
        QVERIFY(!work_->isAnimationPlaying());
        QVERIFY(!Setting::instance()->runTime.isAnimationPlaying);

        panel_->show();
        panel_->playButton()->click();
        QVERIFY(Setting::instance()->runTime.isAnimationPlaying);
        // The spy is attached only after the restart, so the one animationPlaying signal it counts
        // comes from deleting the panel.
        QSignalSpy playing(&Setting::instance()->runTime, &setting::RunTime::animationPlaying);
        delete panel_;
        // Set to null so cleanup does not delete the panel a second time.
        panel_ = nullptr;
        QVERIFY(!work_->isAnimationPlaying());
        QVERIFY(!Setting::instance()->runTime.isAnimationPlaying);
        QCOMPARE(playing.size(), 1);
    }

    // With ZOV_SHOT_DIR set: a picture of the timeline in the program's look.
    void screenshot() {
        // Runs only when ZOV_SHOT_DIR names a directory. It then saves timeline.png there after
        // applying the app style and selecting frames 1..3.
        const QString dir = qEnvironmentVariable("ZOV_SHOT_DIR");
        if (dir.isEmpty()) {
            QSKIP("ZOV_SHOT_DIR not set");
        }
        UI::applyAppStyle();
        openWithFrames(6);
        work_->canvasWidget()->resize(600, 300);
        click(1);
        click(3, Qt::ShiftModifier);
        QTest::qWait(300);
        QVERIFY(panel_->grab().save(dir + QStringLiteral("/timeline.png")));
    }

    void coverAndClose() {
        openWithFrames(3);
        click(2);
        // Menu actions are found by their visible text. This one sets the current frame, 2, as the
        // cover, which moves the cover mark there.
        menuAction(panel_, QStringLiteral("设为动画封面"))->trigger();
        QCOMPARE(work_->coverPos(), 2);
        QVERIFY(item(2)->coverMark()->isVisible());
        QVERIFY(!item(0)->coverMark()->isVisible());

        QSignalSpy changed(&Setting::instance()->menu, &setting::Menu::animationChanged);
        // animationShown is set first so that closing has a change to report: the close action
        // clears it and emits animationChanged once.
        Setting::instance()->menu.animationShown = true;
        menuAction(panel_, QStringLiteral("关闭"))->trigger();
        QCOMPARE(changed.size(), 1);
        QVERIFY(!Setting::instance()->menu.animationShown);

        // "删除动画" deletes every frame.
        menuAction(panel_, QStringLiteral("删除动画"))->trigger();
        // Deleting the whole animation removes every frame, and the strip is left with no rows.
        QCOMPARE(work_->frames()->size(), 0);
        QCOMPARE(strip()->rows().size(), 0);
    }
};

ZOV_WORK_TEST_MAIN(TestPanelAnimation)
#include "tst_panel_animation.moc"
