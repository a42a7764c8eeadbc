// The outgoing paint frames: how payloads are cut into chunks and put into
// envelopes, the three builders, and what protoc (the outside tool) reads from
// a payload joined again from our frames.
#include <QJsonArray>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "support/protoc_decode.h"
#include "team/chunk_reassembly.h"
#include "team/paint_frames.h"
#include "team/team_vocabulary.h"

namespace {

// Expected shape of one outgoing frame, checked field by field in chunking(). Across the rows, a
// lone chunk carries marker 4, a first chunk 1, a middle chunk 3 and a last chunk 2.
struct Chunk {
    int marker = 0;
    int size = 0;  // payload bytes after the marker
    // Zero on every chunk but the last. The test reads these with toInt(-1), so a 0 here also
    // asserts that the key is present rather than missing.
    int startId = 0;
    int endId = 0;
    bool hasPens = false;
};

// Gives bytes that follow a pattern but do not repeat a single value, so a chunk that is dropped,
// doubled or out of order changes the rejoined payload. Byte i is (i*131+7) & 0xff: i=0 gives 7,
// i=1 gives 138, i=2 gives 269 & 255 = 13.
QByteArray payloadOf(int size) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i) {
        bytes[i] = char((i * 131 + 7) & 0xff);
    }
    return bytes;
}

// The envelopes of frames as they arrive.
std::vector<std::unique_ptr<WebSocketDataEntity>> received(const PaintFrames& frames) {
    // Keeps one slot per frame, in frame order, even when decode yields a null pointer; joined()
    // checks for that null, and the other tests index these slots directly.
    std::vector<std::unique_ptr<WebSocketDataEntity>> out;
    for (const QByteArray& frame : frames) {
        // Runs each frame through the same decode a receiver uses, so the tests see the envelope
        // as it arrives, not as it was built.
        out.emplace_back(WebSocketDataEntity::decode(frame));
    }
    return out;
}

// The chunk travels as base64 text under "data". A missing or non-string value decodes to an empty
// array.
QByteArray chunkOf(const WebSocketDataEntity& entity) {
    return QByteArray::fromBase64(entity.data.value(QStringLiteral("data")).toString().toLatin1());
}

// The payload joined again from the frames, as a receiver does.
QByteArray joined(const PaintFrames& frames) {
    // Every chunk goes to the reassembler with the same first argument, 9. Whenever take() hands
    // back a value, that value replaces the result, so the function returns the last completed
    // payload, or an empty array if none completed.
    ChunkReassembler reassembler;
    QByteArray payload;
    for (const auto& entity : received(frames)) {
        if (!entity) {
            // Returns readable text instead of a half-joined payload, so the comparison or parse
            // that follows reports the failure.
            return "<undecodable frame>";
        }
        if (auto done = reassembler.take(9, chunkOf(*entity))) {
            payload = *done;
        }
    }
    return payload;
}

// Builds a stroke of `points` points and wraps it with wrapRecord. For point i, x is i*1.25, y is
// i mod 97 and pressure is i mod 100; i=98 gives x 122.5, y 1, pressure 98. With 400 points, two
// of these entries push a batch past two chunks.
google::protobuf::Any strokeEntry(int points) {
    DrawLine line;
    for (int i = 0; i < points; ++i) {
        DrawPoint* p = line.add_points();
        p->set_x(float(i) * 1.25f);
        p->set_y(float(i % 97));
        p->set_pressure(float(i % 100));
    }
    line.set_layerid("L1");
    line.set_penid("1001");
    return wrapRecord(line, 5, 1, 0);
}

}  // namespace

// QTest::addColumn needs a registered meta-type, so this declaration lets a list of Chunk be a
// column of chunking_data.
Q_DECLARE_METATYPE(QList<Chunk>)

class TestPaintFrames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The rows fix the chunk body at 5120 bytes, with one marker byte in front of each body. A
    // payload that fits in one chunk is sent as a single chunk carrying marker 4, while a longer
    // one is split into first, middle and last chunks.
    void chunking_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("withPens");
        QTest::addColumn<QList<Chunk>>("chunks");
        // An empty payload produces no envelopes at all, not one empty chunk.
        QTest::newRow("empty payload") << 0 << true << QList<Chunk>{};
        QTest::newRow("1 byte") << 1 << true << QList<Chunk>{{4, 1, 11, 12, true}};
        QTest::newRow("5120 bytes: one whole chunk")
            << 5120 << true << QList<Chunk>{{4, 5120, 11, 12, true}};
        // 5121 = 5120 + 1, so the last chunk holds a single byte.
        QTest::newRow("5121 bytes: first and a 1-byte last")
            << 5121 << true << QList<Chunk>{{1, 5120, 0, 0, false}, {2, 1, 11, 12, true}};
        // 12000 = 5120 + 5120 + 1760: one middle chunk and a short last one.
        QTest::newRow("12000 bytes: first, middle, last")
            << 12000 << true
            << QList<Chunk>{
                   {1, 5120, 0, 0, false}, {3, 5120, 0, 0, false}, {2, 1760, 11, 12, true}};
        // Exactly two full bodies: the split must not add an empty third chunk.
        QTest::newRow("10240 bytes: first and a full last")
            << 10240 << true << QList<Chunk>{{1, 5120, 0, 0, false}, {2, 5120, 11, 12, true}};
        // Without a pen list, not even the last chunk has a penIds key.
        QTest::newRow("no pen list")
            << 5121 << false << QList<Chunk>{{1, 5120, 0, 0, false}, {2, 1, 11, 12, false}};
    }
    // Checks every envelope's fixed fields, that its text is single-line canonical base64, and
    // that its marker, size and ids match the row. It then strips each marker byte and joins the
    // bodies, which must rebuild the payload exactly.
    void chunking() {
        QFETCH(int, size);
        QFETCH(bool, withPens);
        QFETCH(QList<Chunk>, chunks);
        const QByteArray payload = payloadOf(size);
        // The pen list is present as {7, 8} or absent, never empty, to match the hasPens column.
        const auto pens = withPens ? std::optional<QList<int>>(QList<int>{7, 8}) : std::nullopt;
        // 11 and 12 are the start and end ids the rows expect on the last chunk only.
        const auto entities = makeSendPaintDataEntities(payload.constData(), payload.size(), 11, 12,
                                                        pens, SendPaintDataType::Brush);
        // The count is compared first, so the indexed loop below cannot run past the entities.
        QCOMPARE(int(entities.size()), chunks.size());
        QByteArray rejoined;
        for (int i = 0; i < chunks.size(); ++i) {
            const WebSocketDataEntity& e = *entities[size_t(i)];
            const Chunk& want = chunks.at(i);
            QCOMPARE(e.action, QStringLiteral("paint.broadcast"));
            QCOMPARE(e.msgType, QStringLiteral("request"));
            QCOMPARE(e.direction, QStringLiteral("c2s"));
            QCOMPARE(e.status, 0);
            QVERIFY(e.msg.isEmpty() && e.responseFor.isEmpty());
            const QString text = e.data.value(QStringLiteral("data")).toString();
            QVERIFY(!text.contains(QLatin1Char('\n')));
            const QByteArray chunk = QByteArray::fromBase64(text.toLatin1());
            // Decoding and then re-encoding must give back the same text. Lenient decoding alone
            // would accept other alphabets or missing padding.
            QCOMPARE(QString::fromLatin1(chunk.toBase64()), text);  // standard, padded
            QCOMPARE(int(chunk.at(0)), want.marker);
            QCOMPARE(chunk.size() - 1, want.size);
            QCOMPARE(e.data.value(QStringLiteral("startId")).toInt(-1), want.startId);
            QCOMPARE(e.data.value(QStringLiteral("endId")).toInt(-1), want.endId);
            // SendPaintDataType::Brush travels as type 1 on every chunk, not only the last.
            QCOMPARE(e.data.value(QStringLiteral("type")).toInt(-1), 1);
            QCOMPARE(e.data.contains(QStringLiteral("penIds")), want.hasPens);
            if (want.hasPens) {
                QCOMPARE(e.data.value(QStringLiteral("penIds")).toArray(), (QJsonArray{7, 8}));
            }
            // mid(1) drops the marker byte, so only body bytes are joined.
            rejoined += chunk.mid(1);
        }
        QCOMPARE(rejoined, payload);
    }

    void userInfoFrames_data() {
        QTest::addColumn<QString>("nick");
        QTest::addColumn<QByteArray>("sent");
        // The nick goes out as UTF-8 bytes.
        QTest::newRow("nick") << QStringLiteral("小画家") << QByteArray("小画家");
        // An empty nick is not sent empty: it travels as one space.
        QTest::newRow("empty nick travels as a space") << QString() << QByteArray(" ");
    }
    // Expects one frame of type 2 with no penIds, whose joined payload is a google.protobuf.Any
    // holding a UserInfo with zero position.
    void userInfoFrames() {
        QFETCH(QString, nick);
        QFETCH(QByteArray, sent);
        // The test reads back 3 as the key, 42 as the user id, and 42 as both startId and endId.
        const PaintFrames frames = makeUserInfoFrames(3, 42, nick, 42);
        QCOMPARE(frames.size(), 1);
        auto e = received(frames);
        QVERIFY(e[0]);
        QCOMPARE(e[0]->data.value(QStringLiteral("type")).toInt(-1), 2);
        QCOMPARE(e[0]->data.value(QStringLiteral("startId")).toInt(), 42);
        QCOMPARE(e[0]->data.value(QStringLiteral("endId")).toInt(), 42);
        QVERIFY(!e[0]->data.contains(QStringLiteral("penIds")));
        google::protobuf::Any any;
        const QByteArray payload = joined(frames);
        QVERIFY(anyFromBytes(payload.constData(), payload.size(), &any));
        UserInfo info;
        QVERIFY(any.UnpackTo(&info));
        QCOMPARE(info.key(), 3);
        QCOMPARE(info.userid(), 42);
        // Compares raw bytes, so the UTF-8 encoding of the nick is checked, not only a round trip
        // through QString.
        QCOMPARE(QByteArray::fromStdString(info.nick()), sent);
        QVERIFY(info.posx() == 0 && info.posy() == 0);
    }

    // A brush batch goes in one frame of type 1, whose ids and only pen are all the certificate,
    // 1234.
    void brushFrames() {
        Brush brush;
        brush.set_id("b1");
        brush.set_name("铅笔");
        const PaintFrames frames = makeBrushFrames(brush, 1234);
        auto e = received(frames);
        QCOMPARE(int(e.size()), 1);
        QCOMPARE(e[0]->data.value(QStringLiteral("type")).toInt(-1), 1);
        QCOMPARE(e[0]->data.value(QStringLiteral("startId")).toInt(), 1234);
        QCOMPARE(e[0]->data.value(QStringLiteral("endId")).toInt(), 1234);
        QCOMPARE(e[0]->data.value(QStringLiteral("penIds")).toArray(), QJsonArray{1234});
        google::protobuf::Any any;
        const QByteArray payload = joined(frames);
        QVERIFY(anyFromBytes(payload.constData(), payload.size(), &any));
        BrushMsg msg;
        QVERIFY(any.UnpackTo(&msg));
        QCOMPARE(msg.certificate(), 1234);
        QCOMPARE(msg.brush().name(), std::string("铅笔"));
    }

    // No brushes and no entries give no frames, not an empty envelope.
    void paintMsgFramesWithoutEntriesAreNone() {
        QVERIFY(makePaintMsgFrames({}, {}, 1, 1).isEmpty());
    }

    // A batch without brushes still names its (empty) pen list.
    void paintMsgFramesWithoutBrushes() {
        // A paint batch is type 0, and its penIds key holds an empty array rather than being left
        // out.
        const PaintFrames frames = makePaintMsgFrames({}, {strokeEntry(3)}, 6, 6);
        auto e = received(frames);
        QCOMPARE(int(e.size()), 1);
        QCOMPARE(e[0]->data.value(QStringLiteral("type")).toInt(-1), 0);
        QCOMPARE(e[0]->data.value(QStringLiteral("penIds")).toArray(), QJsonArray());
    }

    // A batch long enough for three chunks, joined from our frames: protoc
    // reads it as a google.protobuf.Any holding our MPSendMsg.
    void protocReadsTheJoinedAny() {
        // This test runs only where protoc can be found on the PATH.
        const QString protoc = QStandardPaths::findExecutable(QStringLiteral("protoc"));
        if (protoc.isEmpty()) {
            QSKIP("protoc is not installed");
        }
        Brush brush;
        brush.set_id("b1");
        BrushMsg brushMsg;
        brushMsg.set_certificate(1001);
        *brushMsg.mutable_brush() = brush;
        // Two 400-point strokes and one 2-point stroke; the test expects the joined payload to
        // need three frames.
        const std::vector<google::protobuf::Any> entries{strokeEntry(400), strokeEntry(400),
                                                         strokeEntry(2)};
        const PaintFrames frames = makePaintMsgFrames({brushMsg}, entries, 20, 22);
        QCOMPARE(frames.size(), 3);
        // Holds all three envelopes. Index 2 is the last frame, which carries ids 20 and 22 and
        // the brush certificate 1001 as its pen; index 0 is the first frame, whose startId is 0.
        auto last = received(frames);
        QCOMPARE(last[2]->data.value(QStringLiteral("startId")).toInt(), 20);
        QCOMPARE(last[2]->data.value(QStringLiteral("endId")).toInt(), 22);
        QCOMPARE(last[2]->data.value(QStringLiteral("penIds")).toArray(), QJsonArray{1001});
        QCOMPARE(last[0]->data.value(QStringLiteral("startId")).toInt(-1), 0);

        const QByteArray payload = joined(frames);
        const std::string bytes(payload.constData(), size_t(payload.size()));
        // protoc reads the outer bytes as an Any whose text must begin with the MPSendMsg type
        // URL.
        const QString anyText =
            protocDecode(protoc, QStringLiteral(ZOV_SCHEMA_DIR), "google.protobuf.Any", bytes);
        QVERIFY2(
            anyText.startsWith(QStringLiteral("type_url: \"type.googleapis.com/MPSendMsg\"\n")),
            qPrintable(anyText));
        google::protobuf::Any any;
        QVERIFY(anyFromBytes(payload.constData(), payload.size(), &any));
        // The Any's inner value, read as MPSendMsg, must start at 20, hold one PaintMsg per entry
        // (three here), and carry the brush message with certificate 1001.
        const QString batchText =
            protocDecode(protoc, QStringLiteral(ZOV_SCHEMA_DIR), "MPSendMsg", any.value());
        QVERIFY2(batchText.contains(QStringLiteral("startNumber: 20\n")), qPrintable(batchText));
        QCOMPARE(batchText.count(QStringLiteral("type_url: \"type.googleapis.com/PaintMsg\"")), 3);
        QVERIFY2(batchText.contains(QStringLiteral("brushMsgs {\n  certificate: 1001\n")),
                 qPrintable(batchText));
    }

    void anyFromBytesRefusesDamage() {
        google::protobuf::Any any;
        // anyFromBytes must return false for this input rather than accept a partial message.
        const QByteArray junk("\x0a\xff\xff\xff\x0f", 5);  // a length far past the end
        QVERIFY(!anyFromBytes(junk.constData(), junk.size(), &any));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestPaintFrames)
#include "tst_paint_frames.moc"
