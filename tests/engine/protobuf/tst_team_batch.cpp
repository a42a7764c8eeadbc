/*
 * Tests team batching in team_batch.h on both sides. The send side picks at most kMaxBatchEntries
 * new entries, builds an MPSendMsg with actions and brush messages, and extracts strokes from
 * entries. The receive side is receiveBatch. It gives each entry a disposition from its number,
 * its member key, and the numbers already recorded in the document's receivenumbers map, and it
 * raises transfermarknumber. strokeEntry builds numbered history entries, batchOf wraps them with
 * a start number, and dispositions reduces results for comparison.
 */
#include <QtTest>
#include <limits>

#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/team_batch.h"

using Disposition = BatchAction::Disposition;

namespace {

google::protobuf::Any strokeEntry(int key, const char* layer) {
    DrawLine line;
    line.set_layerid(layer);
    line.set_penid("17");
    // Gives user id 100+key, the given member key and frame 1, matching the order userId, key,
    // frameId.
    return wrapRecord(line, 100 + key, key, 1);
}

MPSendMsg batchOf(int startNumber, const std::vector<google::protobuf::Any>& entries) {
    MPSendMsg batch;
    // No brush messages are attached.
    makeBatch(entries, startNumber, {}, &batch);
    return batch;
}

QList<Disposition> dispositions(const QVector<BatchAction>& actions) {
    QList<Disposition> out;
    for (const BatchAction& a : actions) {
        out.append(a.disposition);
    }
    return out;
}

}  // namespace

class TestTeamBatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sendTakesAtMostTwentyNewEntries() {
        QVector<int> numbers;
        for (int n = 1; n <= 25; ++n) {
            numbers.append(n);
        }
        // The second argument is the last number already sent; the result is the indices of later
        // entries, capped. Here numbers 1..25 after 0 give indices 0..19, after number 20 give
        // 20..24, and after 25 give nothing.
        const QVector<int> first = pickBatchEntries(numbers, 0);
        QCOMPARE(first.size(), kMaxBatchEntries);
        QCOMPARE(first.front(), 0);
        QCOMPARE(first.back(), 19);
        const QVector<int> second = pickBatchEntries(numbers, numbers.at(first.back()));
        QCOMPARE(second, (QVector<int>{20, 21, 22, 23, 24}));
        QVERIFY(pickBatchEntries(numbers, 25).isEmpty());
    }

    void batchCarriesEntriesAndBrushes() {
        Brush brush;
        brush.set_id("b");
        BrushMsg brushMsg;
        // The certificate is stored as given, even when negative.
        makeBatchBrushMsg(brush, -5, &brushMsg);
        QCOMPARE(brushMsg.certificate(), -5);
        QVERIFY(brushMsg.brush().mpsend());
        // mpsend is set only on the brush copy in the message; the caller's brush is left
        // unchanged.
        QVERIFY(!brush.mpsend());

        const MPSendMsg batch = [&] {
            MPSendMsg b;
            makeBatch({strokeEntry(1, "a"), strokeEntry(1, "b")}, 0, {brushMsg}, &b);
            return b;
        }();
        QCOMPARE(batch.actions_size(), 2);
        QCOMPARE(batch.brushmsgs_size(), 1);
        // A first entry numbered 0 leaves startNumber off the wire.
        MPSendMsg noBrushes = batch;
        noBrushes.clear_brushmsgs();
        MPSendMsg onlyActions;
        *onlyActions.mutable_actions() = batch.actions();
        // With brushes removed, the batch must match a message holding only the actions, so no
        // start-number field was written.
        QCOMPARE(noBrushes.SerializeAsString(), onlyActions.SerializeAsString());
    }

    void strokesOfEntriesIncludeSelectionStrokes() {
        // A plain DrawLine entry yields exactly one stroke.
        QCOMPARE(strokesOfEntry(strokeEntry(0, "a")).size(), size_t(1));
        LayerSelectionDeformation selection;
        DrawLine s1;
        s1.set_penid("1");
        DrawLine s2;
        s2.set_penid("2");
        selection.add_allactions()->PackFrom(s1);
        selection.add_allactions()->PackFrom(ClearLayerAction());
        selection.add_allactions()->PackFrom(s2);
        const std::vector<DrawLine> strokes = strokesOfEntry(wrapRecord(selection, 1, 0, 0));
        QCOMPARE(strokes.size(), size_t(2));
        QCOMPARE(strokes[0].penid(), std::string("1"));
        QCOMPARE(strokes[1].penid(), std::string("2"));
        // Non-stroke actions inside a selection are skipped, with strokes kept in order; an entry
        // with no DrawLine yields none.
        QVERIFY(strokesOfEntry(wrapRecord(FilterAction(), 1, 0, 0)).empty());
    }

    void receivingTwiceAppliesOnce() {
        DrawData doc;
        const MPSendMsg batch =
            batchOf(5, {strokeEntry(2, "a"), strokeEntry(2, "b"), strokeEntry(2, "c")});
        const QVector<BatchAction> first = receiveBatch(batch, &doc);
        QCOMPARE(dispositions(first),
                 (QList<Disposition>{Disposition::Apply, Disposition::Apply, Disposition::Apply}));
        QCOMPARE(first.at(2).number, 7);
        QCOMPARE(first.at(2).key, 2);
        QCOMPARE(first.at(2).type, RecordType::DrawLine);
        QCOMPARE(doc.receivenumbers().at(2), 7);
        // The transfer mark becomes one past the highest number received: 7 + 1 = 8.
        QCOMPARE(doc.transfermarknumber(), 8);

        // Numbers at or below the recorded 7 are duplicates, so a resend changes nothing.
        const QVector<BatchAction> again = receiveBatch(batch, &doc);
        QCOMPARE(dispositions(again),
                 (QList<Disposition>{Disposition::AlreadyApplied, Disposition::AlreadyApplied,
                                     Disposition::AlreadyApplied}));
        QCOMPARE(doc.receivenumbers().at(2), 7);
    }

    void overlappingBatchAppliesOnlyNewActions() {
        DrawData doc;
        (*doc.mutable_receivenumbers())[4] = 6;
        doc.set_transfermarknumber(20);
        const QVector<BatchAction> actions = receiveBatch(
            batchOf(5, {strokeEntry(4, "a"), strokeEntry(4, "b"), strokeEntry(4, "c")}), &doc);
        // Key 4 has recorded 6, so entries 5 and 6 are skipped and only 7 is applied.
        QCOMPARE(dispositions(actions),
                 (QList<Disposition>{Disposition::AlreadyApplied, Disposition::AlreadyApplied,
                                     Disposition::Apply}));
        QCOMPARE(doc.receivenumbers().at(4), 7);
        QCOMPARE(doc.transfermarknumber(), 20);  // never lowered
    }

    // Older peers number their first entry 0; it is applied even when the key
    // already has a number, and the key's number is not lowered.
    void actionZeroIsAppliedAndLogged() {
        // The batch numbers its entries 0 and 1; 0 is applied despite the recorded 3, and 1 is at
        // most 3, so it is skipped.
        DrawData doc;
        (*doc.mutable_receivenumbers())[1] = 3;
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("action 0 of member key 1 applied although"));
        const QVector<BatchAction> actions =
            receiveBatch(batchOf(0, {strokeEntry(1, "a"), strokeEntry(1, "b")}), &doc);
        QCOMPARE(dispositions(actions),
                 (QList<Disposition>{Disposition::Apply, Disposition::AlreadyApplied}));
        QCOMPARE(doc.receivenumbers().at(1), 3);
        // The mark still rises to one past the highest number seen, 1 + 1 = 2.
        QCOMPARE(doc.transfermarknumber(), 2);
    }

    void onlyEnvelopedActionsThatRoomsShareAreApplied() {
        DrawData doc;
        DeformationAction picture;
        picture.set_type(0);
        DeformationAction layerMove;
        layerMove.set_type(2);
        google::protobuf::Any bare;
        bare.PackFrom(DrawLine());
        google::protobuf::Any damaged;
        damaged.set_type_url("type.googleapis.com/PaintMsg");
        // These bytes do not parse as a PaintMsg, which gives the Damaged disposition and the
        // warning expected below.
        damaged.set_value(std::string("\x1a\x09", 2));
        PaintMsg empty;  // no msg: numbered, but changes nothing
        empty.set_key(3);
        google::protobuf::Any emptyEntry;
        emptyEntry.PackFrom(empty);

        QTest::ignoreMessage(QtWarningMsg, "history entry: damaged PaintMsg, entry passed over");
        // Entries are numbered 1 through 7 in order; the three room-excluded records have key 3,
        // and so does the last entry.
        const QVector<BatchAction> actions = receiveBatch(
            batchOf(1, {wrapRecord(ChangeCanvasSize(), 1, 3, 0), wrapRecord(ScaleAction(), 1, 3, 0),
                        wrapRecord(picture, 1, 3, 0), wrapRecord(layerMove, 1, 3, 0), bare, damaged,
                        emptyEntry}),
            &doc);
        QCOMPARE(dispositions(actions),
                 (QList<Disposition>{Disposition::NotInRoom, Disposition::NotInRoom,
                                     Disposition::NotInRoom, Disposition::Apply,
                                     Disposition::NotPaintMsg, Disposition::Damaged,
                                     Disposition::Apply}));
        // An envelope without msg is applied but carries no record type.
        QCOMPARE(actions.at(6).type, RecordType::Unknown);
        // Dropped actions still count as received; the last numbered one is 7.
        QCOMPARE(doc.receivenumbers().at(3), 7);
        QCOMPARE(doc.transfermarknumber(), 8);
    }

    // A start number at the top of the range must not wrap into numbers that
    // were used already.
    void numbersBeyondTheRangeAreRefused() {
        DrawData doc;
        const int top = std::numeric_limits<int>::max();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("out of range"));
        // Start top-2 numbers the entries top-2, top-1 and top; the last is refused because the
        // mark after it, top+1, would not fit in an int.
        const QVector<BatchAction> actions = receiveBatch(
            batchOf(top - 2, {strokeEntry(1, "a"), strokeEntry(1, "b"), strokeEntry(1, "c")}),
            &doc);
        QCOMPARE(dispositions(actions), (QList<Disposition>{Disposition::Apply, Disposition::Apply,
                                                            Disposition::Damaged}));
        QCOMPARE(doc.receivenumbers().at(1), top - 1);
        QCOMPARE(doc.transfermarknumber(), top);
    }
};

// Main without a GUI; the moc include serves the Q_OBJECT class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTeamBatch)
#include "tst_team_batch.moc"
