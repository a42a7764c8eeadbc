// The room envelope and its frames: what we write, read back and refuse, and
// what an outside LZ4 reader (python3-lz4) makes of our frames.
#include <lz4.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "team/team_vocabulary.h"
#include "team/web_socket_data_entity.h"

namespace {

// Writes n as four bytes with the least significant byte first, the order the script's struct '<I'
// reads; 0x01020304 becomes 04 03 02 01.
QByteArray le32(quint32 n) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) {
        b[i] = char((n >> (8 * i)) & 0xff);
    }
    return b;
}

QByteArray lz4Block(const QByteArray& text) {
    // LZ4_compressBound gives the worst-case output size for this input, so the buffer can hold
    // any result before it is cut down.
    QByteArray out(LZ4_compressBound(text.size()), '\0');
    // Truncates to the byte count LZ4_compress_default reports written; on failure that count is 0
    // and the block comes back empty. The block carries no size of its own, so the frame header
    // must supply it.
    out.truncate(LZ4_compress_default(text.constData(), out.data(), text.size(), out.size()));
    return out;
}

// A frame from its parts, so that the declared length can lie.
QByteArray frameOf(quint32 declared, const QByteArray& block) {
    // The header is simply concatenated in front of the block, with nothing between them.
    return le32(declared) + block;
}

QByteArray frameOf(const QByteArray& text) {
    // Builds an honest frame whose declared length is the text's byte count; a 7-byte text gets
    // the header 07 00 00 00.
    return frameOf(quint32(text.size()), lz4Block(text));
}

std::unique_ptr<WebSocketDataEntity> decoded(const QByteArray& frame) {
    // Wraps the pointer decode returns so it is deleted when the test ends; a null pointer gives
    // an empty unique_ptr, which is how the tests check that a frame was refused.
    return std::unique_ptr<WebSocketDataEntity>(WebSocketDataEntity::decode(frame));
}

// The system's python, which Debian's python3-lz4 extends (a python of the
// user's own may come first on the path).
QString python() {
    const QString system = QStringLiteral("/usr/bin/python3");
    // Falls back to whichever python3 the path finds when the system one is absent.
    return QFile::exists(system) ? system : QStringLiteral("python3");
}

// What python3-lz4 reads from the frame: the JSON text, or an error text.
QString pythonRead(const QByteArray& frame, const QString& folder) {
    const QString path = folder + QStringLiteral("/frame.bin");
    QFile f(path);
    // A failed open or short write returns a marker that can never equal an expected JSON text, so
    // the comparison fails rather than the script reading a partial file.
    if (!f.open(QIODevice::WriteOnly) || f.write(frame) != frame.size()) {
        return QStringLiteral("<not written>");
    }
    f.close();
    // Reads the length, decompresses the block with exactly that size, and
    // checks that the text is compact JSON with every object's keys ascending.
    const char* script = R"(
import json, struct, sys, lz4.block
b = open(sys.argv[1], 'rb').read()
n = struct.unpack('<I', b[:4])[0]
t = lz4.block.decompress(b[4:], uncompressed_size=n).decode('utf-8')
def ordered(pairs):
    keys = [k for k, _ in pairs]
    if keys != sorted(keys):
        raise SystemExit('keys out of order: %r' % keys)
    return dict(pairs)
doc = json.loads(t, object_pairs_hook=ordered)
if json.dumps(doc, separators=(',', ':'), sort_keys=True, ensure_ascii=False) != t:
    raise SystemExit('not compact: ' + t)
sys.stdout.write(t)
)";
    QProcess py;
    // The script goes in through -c, and the file path follows it as sys.argv[1].
    py.start(python(), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    // A timeout after 30 s or any nonzero exit, such as the script's SystemExit on unordered keys,
    // yields "<failed>" plus stderr, so QCOMPARE shows the reason in its diff.
    if (!py.waitForFinished(30000) || py.exitCode() != 0) {
        return QStringLiteral("<failed> ") + QString::fromUtf8(py.readAllStandardError());
    }
    return QString::fromUtf8(py.readAllStandardOutput());
}

bool pythonHasLz4() {
    QProcess py;
    // Only checks that the module imports; nothing is decompressed here.
    py.start(python(), {QStringLiteral("-c"), QStringLiteral("import lz4.block")});
    // An interpreter that crashes or exits nonzero counts as lacking the module, so the callers
    // skip instead of failing.
    return py.waitForFinished(30000) && py.exitStatus() == QProcess::NormalExit &&
           py.exitCode() == 0;
}

}  // namespace

// QtTest runs each private slot as a test; a slot ending in _data feeds table rows to the slot of
// the same name without that suffix.
class TestWebSocketDataEntity : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newEntityEncodesItsDefaults() {
        WebSocketDataEntity entity;
        const QByteArray frame = WebSocketDataEntity::encode(entity);
        // A default entity must still encode to more than the four length bytes, so even an empty
        // envelope carries a compressed block.
        QVERIFY(frame.size() > 4);
        auto back = decoded(frame);
        QVERIFY(back);
        QCOMPARE(back->direction, QStringLiteral("s2c"));
        QCOMPARE(back->status, 0);
        QVERIFY(back->data.isEmpty());
        QVERIFY(back->msg.isEmpty());
    }

    void roundTrip() {
        WebSocketDataEntity entity;
        // The non-ASCII msg, the negative status and data keys given out of order check that text,
        // sign and nested JSON all survive encode then decode.
        entity.msg = QStringLiteral("房间已满");
        entity.status = -7;
        entity.action = TeamAction::RoomError;
        entity.msgType = TeamMsgType::Notice;
        entity.direction = TeamMsgType::C2S;
        entity.responseFor = QStringLiteral("r1");
        entity.data = QJsonObject{{"b", 1}, {"a", QJsonArray{1, 2}}};
        auto back = decoded(WebSocketDataEntity::encode(entity));
        QVERIFY(back);
        QCOMPARE(back->msg, entity.msg);
        QCOMPARE(back->status, entity.status);
        QCOMPARE(back->action, entity.action);
        QCOMPARE(back->msgType, entity.msgType);
        QCOMPARE(back->direction, entity.direction);
        QCOMPARE(back->responseFor, entity.responseFor);
        QCOMPARE(back->data, entity.data);
    }

    // The outside reader gets exactly the compact text with every key present
    // and in ascending order, also inside data.
    void pythonLz4ReadsOurFrames_data() {
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("text");
        // The expected texts have no spaces, list every key in ascending order and keep empty
        // strings and the empty data object instead of dropping them.
        QTest::newRow("new entity")
            << QString() << QJsonObject()
            << R"({"action":"","data":{},"direction":"s2c","msg":"","msgType":"","responseFor":"","status":0})";
        QTest::newRow("nested keys")
            << QStringLiteral("合画")
            << QJsonObject{{"type", 0},
                           {"data", "BA=="},
                           {"startId", 3},
                           {"endId", 4},
                           {"penIds", QJsonArray{7}}}
            << R"({"action":"","data":{"data":"BA==","endId":4,"penIds":[7],"startId":3,"type":0},"direction":"s2c","msg":"合画","msgType":"","responseFor":"","status":0})";
    }
    void pythonLz4ReadsOurFrames() {
        if (!pythonHasLz4()) {
            QSKIP("python3-lz4 is not installed (tools/install-deps.sh installs it)");
        }
        QFETCH(QString, msg);
        QFETCH(QJsonObject, data);
        QFETCH(QString, text);
        // The temporary folder holding frame.bin is removed when the test ends.
        QTemporaryDir dir;
        WebSocketDataEntity entity;
        entity.msg = msg;
        entity.data = data;
        QCOMPARE(pythonRead(WebSocketDataEntity::encode(entity), dir.path()), text);
    }

    // A frame another LZ4 writer made is read like ours.
    void framesOfAnotherWriterDecode() {
        if (!pythonHasLz4()) {
            QSKIP("python3-lz4 is not installed (tools/install-deps.sh installs it)");
        }
        QProcess py;
        // Python writes a 4-byte little-endian length and a bare block; store_size=False stops lz4
        // from prepending its own size, so the frame matches the layout frameOf builds.
        py.start(
            python(),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, struct, lz4.block\n"
                            "t = b'{\"action\":\"system.busy\",\"msg\":\"busy\",\"status\":3}'\n"
                            "sys.stdout.buffer.write(struct.pack('<I', len(t)) + "
                            "lz4.block.compress(t, store_size=False))")});
        QVERIFY(py.waitForFinished(30000));
        QCOMPARE(py.exitCode(), 0);
        auto entity = decoded(py.readAllStandardOutput());
        QVERIFY(entity);
        QCOMPARE(entity->action, QStringLiteral("system.busy"));
        QCOMPARE(entity->msg, QStringLiteral("busy"));
        QCOMPARE(entity->status, 3);
        // Direction is absent from this JSON and decodes as empty, not as the "s2c" a new entity
        // holds.
        QVERIFY(entity->direction.isEmpty());
    }

    void decodeReadsMissingKeysAsDefaults_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("dataKeys");
        // Values of the wrong type fall back to defaults: a fraction, a string or a number past 32
        // bits gives status 0, a non-string action gives an empty action, and non-object data
        // gives no keys.
        QTest::newRow("no status")
            << QByteArray(R"({"action":"room.kick","data":{"a":1}})") << 0 << "room.kick" << 1;
        QTest::newRow("no data") << QByteArray(R"({"status":5})") << 5 << "" << 0;
        QTest::newRow("data not an object")
            << QByteArray(R"({"data":[1],"status":5})") << 5 << "" << 0;
        QTest::newRow("status a fraction") << QByteArray(R"({"status":1.5})") << 0 << "" << 0;
        QTest::newRow("status a string") << QByteArray(R"({"status":"2"})") << 0 << "" << 0;
        QTest::newRow("status past 32 bits")
            << QByteArray(R"({"status":4294967296})") << 0 << "" << 0;
        QTest::newRow("action not a string") << QByteArray(R"({"action":7})") << 0 << "" << 0;
        // The text ends at its first zero byte.
        QTest::newRow("zero byte ends the text")
            << QByteArray("{\"status\":9}\0garbage", 20) << 9 << "" << 0;
    }
    void decodeReadsMissingKeysAsDefaults() {
        QFETCH(QByteArray, text);
        QFETCH(int, status);
        QFETCH(QString, action);
        QFETCH(int, dataKeys);
        // frameOf declares the full byte count; for the zero-byte row that is 20 (12 bytes of
        // JSON, the zero, 7 of garbage), so decompression succeeds and only the JSON before the
        // zero is parsed.
        auto entity = decoded(frameOf(text));
        QVERIFY(entity);
        QCOMPARE(entity->status, status);
        QCOMPARE(entity->action, action);
        QCOMPARE(entity->data.size(), dataKeys);
    }

    // Every damaged frame gives nothing, and none makes us allocate what it
    // declares (a declared 4 GiB would fail the allocation or the test).
    void damagedFramesDecodeToNothing_data() {
        QTest::addColumn<QByteArray>("frame");
        const QByteArray text = R"({"action":"room.expire"})";
        // One small text and its block serve every row, so each row differs from a valid frame
        // only in the part it damages.
        const QByteArray block = lz4Block(text);
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("length only") << le32(quint32(text.size()));
        QTest::newRow("declared 0") << frameOf(0, block);
        QTest::newRow("declared above the cap")
            << frameOf(WebSocketDataEntity::kMaxTextLength + 1, block);
        QTest::newRow("declared 4 GiB") << frameOf(0xffffffffu, block);
        QTest::newRow("declared beyond what the block can hold")
            << frameOf(quint32(block.size()) * WebSocketDataEntity::kMaxBlockRatio + 1, block);
        // An off-by-one length in either direction must also fail, so the declared size has to
        // match the decompressed size exactly rather than merely bound it.
        QTest::newRow("declared one byte more") << frameOf(quint32(text.size()) + 1, block);
        QTest::newRow("declared one byte less") << frameOf(quint32(text.size()) - 1, block);
        QTest::newRow("block cut short")
            << frameOf(quint32(text.size()), block.left(block.size() - 2));
        // Twelve 0xff bytes stand where a block should be.
        QTest::newRow("block not LZ4") << frameOf(quint32(text.size()), QByteArray(12, '\xff'));
        // Valid LZ4 holding valid JSON still fails when the top-level value is not an object.
        QTest::newRow("an array") << frameOf("[1,2,3]");
        QTest::newRow("not JSON") << frameOf("{\"action\":");
        // A text message holding plain JSON has neither the length nor the block.
        QTest::newRow("plain JSON text") << text;
    }
    void damagedFramesDecodeToNothing() {
        QFETCH(QByteArray, frame);
        QVERIFY(!decoded(frame));
    }

    // A large text at the cap still travels (a room state of a full room).
    void largeTextRoundTrips() {
        WebSocketDataEntity entity;
        // 200000 one-byte characters make a text of just over 200000 bytes, and the repeated 'x'
        // compresses to a small block, so the declared length far exceeds the block's size.
        entity.msg = QString(200000, QLatin1Char('x'));
        auto back = decoded(WebSocketDataEntity::encode(entity));
        QVERIFY(back);
        QCOMPARE(back->msg.size(), 200000);
    }
};

// Gives a main with a QCoreApplication and no GUI; the moc include that follows is needed because
// this Q_OBJECT class is declared in the .cpp file.
QTEST_GUILESS_MAIN(TestWebSocketDataEntity)
#include "tst_web_socket_data_entity.moc"
