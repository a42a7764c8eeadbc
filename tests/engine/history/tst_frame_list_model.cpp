/*
 * Unit tests for FrameListModel that build a fresh model in each test, either over the
 * FakeLayerSource filled once in initTestCase or with no source at all. Frames go in through
 * addFrame and addFrames, whose first argument names the frame to place the new one after. The
 * tests then read the order back through the ids helper and check the layer visibility maps given
 * to new frames, the selection left after takeFrame, the cover position, and how clearFrames
 * treats the list, the preview and the callback table.
 */
#include <QtTest>

#include "engine/history/fake_layer_source.h"
#include "engine/history/frame_list_model.h"

namespace {

// Gives the frame ids in list order, so one QList comparison checks both which frames exist and
// where they stand.
QList<int> ids(const FrameListModel& model) {
    QList<int> out;
    for (const GifFrameData& f : model.frames()) {
        out << f.id();
    }
    return out;
}

// Builds a one-entry map marked visible at the given opacity, for tests that pass an explicit map
// instead of one taken from the layers.
VisLayerMap mapOf(const char* id, float opacity) {
    VisLayerMap map;
    map[id].set_opacity(opacity);
    map[id].set_visible(true);
    return map;
}

}  // namespace

class TstFrameListModel : public QObject {
    Q_OBJECT
    FakeLayerSource layers_;

private Q_SLOTS:
    // All four layers use the same first argument 1 that the models below are built with, and only
    // "shown" is visible.
    void initTestCase() {
        layers_.addLayer(1, "shown", true, 0.75f);
        layers_.addLayer(1, "hidden-full", false, 1.0f);
        layers_.addLayer(1, "hidden-half", false, 0.5f);
        // Close enough to 1 to count as full.
        layers_.addLayer(1, "hidden-almost", false, 0.999999f);
    }

    // Ids start at 1, take the largest + 1 and come back after a delete.
    void idsAndTheirReuse() {
        FrameListModel model(&layers_, 1);
        // With no frame data set yet, the rate reads as 10.
        QCOMPARE(model.frameRate(), 10);
        // Ids come out 1, 2, 3, each frame placed after the one before it.
        QCOMPARE(model.addFrame(-1, -1, nullptr, true).id, 1);
        QCOMPARE(model.addFrame(1, -1, nullptr, true).id, 2);
        QCOMPARE(model.addFrame(2, -1, nullptr, true).id, 3);
        QVERIFY(model.takeFrame(3));
        // With 3 taken the largest id left is 2, so the new frame gets 3 again.
        QCOMPARE(model.addFrame(2, -1, nullptr, true).id, 3);
        // An explicit id of 9 is kept and the frame goes after frame 1, giving 1, 9, 2, 3.
        QCOMPARE(model.addFrame(1, 9, nullptr, false).id, 9);
        QCOMPARE(ids(model), (QList<int>{1, 9, 2, 3}));
        // Position 1 holds frame 9, which was added with false as the last argument.
        QVERIFY(!model.frames().Get(1).bgvisible());
    }

    // Without a source the map comes from the layers (hidden layers at full
    // opacity left out); an unknown source puts the frame first with an
    // empty map; a known one is copied; -1 means the selected frame.
    void sourceMaps() {
        FrameListModel model(&layers_, 1);
        const AddedFrame first = model.addFrame(0, -1, nullptr, true);
        const auto& map = first.frame->allvislayersinfo();
        // Two entries survive: "shown" and "hidden-half"; "hidden-full" at 1.0 and "hidden-almost"
        // at 0.999999 are both dropped.
        QCOMPARE(int(map.size()), 2);
        QCOMPARE(map.at("shown").opacity(), 0.75f);
        QVERIFY(map.at("shown").visible());
        QCOMPARE(map.at("hidden-half").opacity(), 0.5f);
        QVERIFY(!map.at("hidden-half").visible());

        // The result still reports 42 as srcFrameId, while the new frame, id 2, goes in front of
        // frame 1.
        const AddedFrame unknown = model.addFrame(42, -1, nullptr, true);
        QCOMPARE(unknown.srcFrameId, 42);
        QCOMPARE(ids(model), (QList<int>{2, 1}));
        QVERIFY(model.frames().Get(0).allvislayersinfo().empty());

        model.setSelFrameId(1);
        // -1 resolves to selected frame 1, so the copy, id 3, lands right after it and takes its
        // two-entry map.
        const AddedFrame copy = model.addFrame(-1, -1, nullptr, false);
        QCOMPARE(copy.srcFrameId, 1);
        QCOMPARE(ids(model), (QList<int>{2, 1, 3}));
        QCOMPARE(int(copy.frame->allvislayersinfo().size()), 2);
        QCOMPARE(model.selFrameId(), 1);  // adding selects nothing

        const VisLayerMap given = mapOf("x", 0.25f);
        // Goes after frame 2 at the front, so the order becomes 2, 4, 1, 3.
        const AddedFrame explicitMap = model.addFrame(2, -1, &given, true);
        QCOMPARE(int(explicitMap.frame->allvislayersinfo().size()), 1);
        QCOMPARE(ids(model), (QList<int>{2, 4, 1, 3}));

        // Replaces frame 2's map with the one-entry map and returns false when the id is not in
        // the list.
        QVERIFY(model.setFrameVisibility(2, given));
        QCOMPARE(int(model.frames().Get(0).allvislayersinfo().size()), 1);
        QVERIFY(!model.setFrameVisibility(77, given));
    }

    // Copies follow each other behind the source; unknown ids are skipped.
    void addFramesCopiesInOrder() {
        FrameListModel model(nullptr, 1);
        const VisLayerMap a = mapOf("a", 1);
        const VisLayerMap b = mapOf("b", 0.5f);
        model.addFrame(0, 1, &a, true);
        model.addFrame(1, 2, &b, true);
        // Copies of 2 and 1 are made and the unknown id 5 yields none. The first copy, id 3, goes
        // after frame 1 and takes frame 2's map "b". The second, id 4, goes after copy 3 (its
        // srcFrameId) and takes frame 1's map "a", giving 1, 3, 4, 2.
        const QList<AddedFrame> added = model.addFrames({2, 5, 1}, 1, false);
        QCOMPARE(added.size(), 2);
        QCOMPARE(added[0].id, 3);
        QCOMPARE(added[0].srcFrameId, 1);
        QCOMPARE(added[1].id, 4);
        QCOMPARE(added[1].srcFrameId, 3);
        QCOMPARE(ids(model), (QList<int>{1, 3, 4, 2}));
        QVERIFY(model.frames().Get(1).allvislayersinfo().contains("b"));
        QVERIFY(model.frames().Get(2).allvislayersinfo().contains("a"));
    }

    // Taking a frame selects the one before it, or the new first frame.
    void selectionAfterTake() {
        FrameListModel model(nullptr, 1);
        for (int i = 0; i < 3; ++i) {
            // With i = 0 on an empty list the first frame gets id 1, and each next one goes after
            // the id just made.
            model.addFrame(i, -1, nullptr, true);
        }
        QCOMPARE(ids(model), (QList<int>{1, 2, 3}));
        // An id not in the list yields an empty result and leaves the frames alone.
        QVERIFY(!model.takeFrame(8));

        auto taken = model.takeFrame(2);
        // The taken frame's predecessor is reported both as an id and as the neighbour frame, and
        // it becomes the selection.
        QCOMPARE(taken->prevFrameId, 1);
        QCOMPARE(taken->frame->id(), 2);
        QCOMPARE(taken->neighbour->id(), 1);
        QCOMPARE(model.selFrameId(), 1);

        taken = model.takeFrame(1);
        // With no frame before it, prevFrameId is 0 and the neighbour is the new first frame, 3.
        QCOMPARE(taken->prevFrameId, 0);
        QCOMPARE(taken->neighbour->id(), 3);
        QCOMPARE(model.selFrameId(), 3);

        taken = model.takeFrame(3);
        QCOMPARE(taken->prevFrameId, 0);
        // Taking the last frame leaves no neighbour and sets the selection to 0.
        QVERIFY(!taken->neighbour);
        QCOMPARE(model.selFrameId(), 0);
        QVERIFY(model.frames().empty());
    }

    // The cover is the selected frame, the first when it no longer exists.
    void coverFallsBackToFirst() {
        FrameListModel model(nullptr, 1);
        for (int i = 0; i < 3; ++i) {
            model.addFrame(i, -1, nullptr, true);
        }
        model.setSelFrameId(3);
        model.selectCoverFrame();
        // Frame 3 sits at position 2 of 1, 2, 3.
        QCOMPARE(model.frameData()->coverpos(), 2);
        QVERIFY(model.hasSelectedFrame());
        // Id 7 is not in the list, so no frame counts as selected.
        model.setSelFrameId(7);
        QVERIFY(!model.hasSelectedFrame());
        model.selectCoverFrame();
        QCOMPARE(model.frameData()->coverpos(), 0);
    }

    // Clearing empties the list, stops the preview and calls the canvas.
    void clearFramesCallsTheCanvas() {
        FrameListModel model(nullptr, 1);
        model.addFrame(0, -1, nullptr, true);
        model.setSelFrameId(1);
        model.setPreviewPlaying(true);
        // No callback table is set, so only the model's own state is cleared.
        model.clearFrames();  // no table: nothing to call
        int calls = 0;
        auto* ops = new FrameListModel::AnimationOps;
        (*ops)[FrameListModel::kClearedOp] = [&calls] { ++calls; };
        model.setCallbacks(ops);
        model.addFrame(0, -1, nullptr, true);
        model.setPreviewPlaying(true);
        model.clearFrames();
        QCOMPARE(calls, 1);
        QCOMPARE(model.selFrameId(), 0);
        QVERIFY(model.frames().empty());
        QVERIFY(!model.isPreviewPlaying());

        auto* replacement = new GifAllFrameData;
        replacement->set_framerate(24);
        // setFrameData hands back the previous frame data, which the test frees through
        // unique_ptr, and the rate is then read from the replacement.
        std::unique_ptr<GifAllFrameData> previous(model.setFrameData(replacement));
        QVERIFY(previous);
        QCOMPARE(model.frameRate(), 24);
    }
};

QTEST_MAIN(TstFrameListModel)
#include "tst_frame_list_model.moc"
