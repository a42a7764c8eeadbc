/*
 * Tests history entry packing. wrapRecord puts a record in a PaintMsg envelope with user id, key
 * and frame id; packRecord packs a record straight into an Any; unwrapHistoryEntry reads either
 * form into an UnwrappedEntry. Further checks cover which types packHistoryEntry leaves outside
 * the envelope, empty, record-less and damaged envelopes, and how recordTypeOf reads a type URL.
 * newRecord builds a blank message of any RecordType from the generated descriptor pool, so the
 * data-driven test covers every type in the range.
 */
#include <google/protobuf/descriptor.h>
#include <google/protobuf/util/message_differencer.h>

#include <QtTest>
#include <memory>

#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"

Q_DECLARE_METATYPE(RecordType)

namespace {

// The data loop walks every integer from PaintMsg up to this value. A type added past it is not
// covered until this constant moves.
constexpr RecordType kLastType = RecordType::LayerToFrameAction;

std::unique_ptr<google::protobuf::Message> newRecord(RecordType type) {
    const google::protobuf::Descriptor* d =
        google::protobuf::DescriptorPool::generated_pool()->FindMessageTypeByName(
            recordTypeName(type));
    // A type name missing from the generated pool gives nullptr, which the QVERIFY(record) check
    // then reports.
    if (!d) {
        return nullptr;
    }
    return std::unique_ptr<google::protobuf::Message>(
        google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
}

}  // namespace

class TestHistoryEntry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyTypeWrapsAndUnwraps_data() {
        QTest::addColumn<RecordType>("type");
        for (int t = int(RecordType::PaintMsg); t <= int(kLastType); ++t) {
            QTest::newRow(recordTypeName(RecordType(t))) << RecordType(t);
        }
    }
    void everyTypeWrapsAndUnwraps() {
        QFETCH(RecordType, type);
        auto record = newRecord(type);
        QVERIFY(record);
        QCOMPARE(recordTypeOf(*record), type);
        // A field of the record set, so that "same record" means something.
        const auto* first = record->GetDescriptor()->field(0);
        // Only a singular string field is set. Other first fields stay at their defaults, and the
        // equality check below still holds for them.
        if (first->type() == google::protobuf::FieldDescriptor::TYPE_STRING &&
            !first->is_repeated()) {
            record->GetReflection()->SetString(record.get(), first, "0b4c2f3e-layer");
        }

        // The Any is always typed PaintMsg; the inner type and the three numbers come back through
        // unwrapHistoryEntry.
        const google::protobuf::Any wrapped = wrapRecord(*record, 42, -3, 7);
        QCOMPARE(recordTypeOf(wrapped), RecordType::PaintMsg);
        UnwrappedEntry entry;
        QVERIFY(unwrapHistoryEntry(wrapped, &entry));
        QVERIFY(entry.wrapped);
        QCOMPARE(entry.userId, 42);
        QCOMPARE(entry.key, -3);
        QCOMPARE(entry.frameId, 7);
        QCOMPARE(entry.type, type);
        auto back = newRecord(type);
        QVERIFY(entry.record.UnpackTo(back.get()));
        QVERIFY(google::protobuf::util::MessageDifferencer::Equals(*record, *back));

        const google::protobuf::Any direct = packRecord(*record);
        // The direct form uses the standard type URL prefix followed by the record's type name.
        QCOMPARE(direct.type_url(), "type.googleapis.com/" + std::string(recordTypeName(type)));
        QVERIFY(unwrapHistoryEntry(direct, &entry));
        // A PaintMsg packed directly is itself the envelope.
        QCOMPARE(entry.wrapped, type == RecordType::PaintMsg);
        if (type != RecordType::PaintMsg) {
            QCOMPARE(entry.type, type);
            // Unwrapping a direct entry hands back the same record bytes, with no copy or
            // re-encoding visible in the value.
            QCOMPARE(entry.record.value(), direct.value());
        }
    }

    // Which entries hold their record without the envelope.
    void historyPacksByTheRules() {
        ChangeCanvasSize size;
        size.set_newwidth(1200);
        // These types stay outside the envelope in every case.
        QCOMPARE(recordTypeOf(packHistoryEntry(size, 1, 0, 0)), RecordType::ChangeCanvasSize);
        QCOMPARE(recordTypeOf(packHistoryEntry(ScaleAction(), 1, 0, 0)), RecordType::ScaleAction);
        QCOMPARE(recordTypeOf(packHistoryEntry(AddFrameAction(), 1, 0, 0)),
                 RecordType::AddFrameAction);
        QCOMPARE(recordTypeOf(packHistoryEntry(LayerToFrameAction(), 1, 0, 0)),
                 RecordType::LayerToFrameAction);

        DrawLine line;
        line.set_layerid("l1");
        QCOMPARE(recordTypeOf(packHistoryEntry(line, 1, 0, 0)), RecordType::PaintMsg);
        // A stroke is enveloped by default and packed directly only when the fifth argument is
        // true.
        QCOMPARE(recordTypeOf(packHistoryEntry(line, 1, 0, 0, true)), RecordType::DrawLine);
        // Only strokes leave the envelope in selection mode.
        QCOMPARE(recordTypeOf(packHistoryEntry(PaintPotAction(), 1, 0, 0, true)),
                 RecordType::PaintMsg);
        QCOMPARE(recordTypeOf(packHistoryEntry(FilterAction(), 1, 0, 0)), RecordType::PaintMsg);
    }

    void envelopeOfMemberZeroCarriesOnlyTheRecord() {
        // An empty record still carries its type in the nested Any. Unwrapping reads the type from
        // the URL even though the value holds no bytes.
        RedoUndoMsg redo;  // undo false: an empty message that still names its type
        QCOMPARE(redo.ByteSizeLong(), size_t(0));
        const google::protobuf::Any entry = wrapRecord(redo, 0, 0, 0);
        PaintMsg msg;
        QVERIFY(entry.UnpackTo(&msg));
        PaintMsg onlyMsg;
        *onlyMsg.mutable_msg() = msg.msg();
        // Re-serializing only the msg field matches the full envelope, so wrapRecord added no user
        // id, key or frame id for zeros.
        QCOMPARE(msg.SerializeAsString(), onlyMsg.SerializeAsString());
        UnwrappedEntry unwrapped;
        QVERIFY(unwrapHistoryEntry(entry, &unwrapped));
        QCOMPARE(unwrapped.type, RecordType::RedoUndoMsg);
        QVERIFY(unwrapped.record.value().empty());
    }

    void envelopeWithoutRecordMatchesNothing() {
        // An envelope with a key but no record still unwraps, with type Unknown and an empty
        // record.
        PaintMsg msg;
        msg.set_key(5);
        google::protobuf::Any entry;
        entry.PackFrom(msg);
        UnwrappedEntry unwrapped;
        QVERIFY(unwrapHistoryEntry(entry, &unwrapped));
        QVERIFY(unwrapped.wrapped);
        QCOMPARE(unwrapped.key, 5);
        QCOMPARE(unwrapped.type, RecordType::Unknown);
        QVERIFY(unwrapped.record.type_url().empty());
    }

    void damagedEnvelopeIsReported() {
        google::protobuf::Any entry;
        entry.set_type_url("type.googleapis.com/PaintMsg");
        entry.set_value(std::string("\x1a\x05\x0a", 3));  // msg cut short
        UnwrappedEntry unwrapped;
        // The key is preset to 9, so the zero after failure shows that unwrapHistoryEntry resets
        // the whole output struct.
        unwrapped.key = 9;
        QTest::ignoreMessage(QtWarningMsg, "history entry: damaged PaintMsg, entry passed over");
        QVERIFY(!unwrapHistoryEntry(entry, &unwrapped));
        QCOMPARE(unwrapped.type, RecordType::Unknown);
        QVERIFY(!unwrapped.wrapped);
        QCOMPARE(unwrapped.key, 0);
    }

    // As with Any::Is, only the text after the last '/' counts, and the prefix before it is
    // ignored. A URL without '/', a nested message name, or a name in a different case maps to
    // Unknown.
    void typeUrlsAreRecognisedLikeAnyIs_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<RecordType>("type");
        QTest::newRow("standard prefix") << "type.googleapis.com/DrawLine" << RecordType::DrawLine;
        QTest::newRow("other prefix") << "example.org/x/FlipAction" << RecordType::FlipAction;
        QTest::newRow("no prefix") << "DrawLine" << RecordType::Unknown;
        QTest::newRow("empty") << "" << RecordType::Unknown;
        QTest::newRow("foreign") << "type.googleapis.com/Other" << RecordType::Unknown;
        QTest::newRow("nested filter params")
            << "type.googleapis.com/FilterAction.MosaicParams" << RecordType::Unknown;
        QTest::newRow("case matters") << "type.googleapis.com/drawline" << RecordType::Unknown;
    }
    void typeUrlsAreRecognisedLikeAnyIs() {
        QFETCH(QString, url);
        QFETCH(RecordType, type);
        google::protobuf::Any any;
        any.set_type_url(url.toStdString());
        QCOMPARE(recordTypeOf(any), type);
        if (type == RecordType::DrawLine) {
            QVERIFY(any.Is<DrawLine>());
        }
    }
};

QTEST_GUILESS_MAIN(TestHistoryEntry)
#include "tst_history_entry.moc"
