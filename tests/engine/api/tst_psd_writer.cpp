// The PSD writer against its format and against ImageMagick, which reads
// our documents back: layers, their properties and the composite.

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <vector>

#include "engine/api/pack_bits.h"
#include "engine/api/psd_writer.h"
#include "export_tools.h"

namespace {

// Sizes the buffer with packBitsBound, the worst case for the row, then keeps only the n bytes
// packBits reports having written.
QByteArray packed(const QByteArray& row) {
    std::vector<uchar> out(size_t(packBitsBound(row.size())));
    const int n = packBits(reinterpret_cast<const uchar*>(row.constData()), row.size(), out.data());
    return QByteArray(reinterpret_cast<const char*>(out.data()), n);
}

// A layer of one colour in a rectangle, transparent elsewhere; rows bottom
// up as the GL read-back gives them.
PsdLayerSource colourLayer(const QString& name, int width, int height, QRect area, QRgb colour) {
    PsdLayerSource layer;
    layer.name = name;
    // Captures by value because the lambda outlives this call. Buffer row y holds image row height
    // − 1 − y, so with height 48 buffer row 0 is image row 47. Pixels outside area get all four
    // channels zero.
    layer.readPixels = [=](uchar* rgba) {
        for (int y = 0; y < height; ++y) {
            const int imageRow = height - 1 - y;
            for (int x = 0; x < width; ++x) {
                uchar* p = rgba + (size_t(y) * width + x) * 4;
                const bool inside = area.contains(x, imageRow);
                p[0] = inside ? qRed(colour) : 0;
                p[1] = inside ? qGreen(colour) : 0;
                p[2] = inside ? qBlue(colour) : 0;
                p[3] = inside ? qAlpha(colour) : 0;
            }
        }
        return true;
    };
    return layer;
}

// A device that takes `room` bytes and then refuses, as a full disk does.
class FullDevice : public QBuffer {
public:
    explicit FullDevice(qint64 room) : room_(room) {}

protected:
    // Refuses a whole write that would pass room, with no partial write: with room 100, pos 90 and
    // size 20, it returns −1 and sets the message the writer is expected to pass on.
    qint64 writeData(const char* data, qint64 size) override {
        if (pos() + size > room_) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return QBuffer::writeData(data, size);
    }

private:
    qint64 room_;
};

// Reads a big-endian 32-bit value, the byte order PSD uses for lengths and counts.
quint32 u32At(const QByteArray& bytes, int at) {
    return quint32(uchar(bytes[at])) << 24 | quint32(uchar(bytes[at + 1])) << 16 |
           quint32(uchar(bytes[at + 2])) << 8 | quint32(uchar(bytes[at + 3]));
}

}  // namespace

class TestPsdWriter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void packBitsVectors_data();
    void packBitsVectors();
    void recordLayout();
    void readByImageMagick();
    void oddLayerInfoLengthIsRead();
    void longNameIsCutOnCharacterBoundary();
    void refusesWhatTheFormatCannotHold();
    void deviceErrorFailsWithMessage();
    void fullDiskLeavesNoFile();
};

// A header byte n from 0 to 127 is followed by n + 1 literal bytes; a header n from 129 to 255
// repeats the next byte 257 − n times. So 01 61 62 is two literals, ff 63 is two 'c's, and 00 7a
// is a single literal.
void TestPsdWriter::packBitsVectors_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("run then literal")
        << QByteArray::fromHex("616162") << QByteArray::fromHex("ff6100 62").replace(' ', "");
    QTest::newRow("literal then run")
        << QByteArray::fromHex("61626363") << QByteArray::fromHex("016162ff63");
    QTest::newRow("one byte") << QByteArray::fromHex("7a") << QByteArray::fromHex("007a");
    QTest::newRow("300 equal") << QByteArray(300, 'b')
                               << QByteArray::fromHex("8262826 2d362").replace(' ', "");
    QByteArray literal128;
    for (int i = 0; i < 128; ++i) {
        literal128.append(char(i));
    }
    // 128 different bytes end the row: the last byte joins the full block.
    QTest::newRow("128 literal at the end")
        << literal128 << (QByteArray(1, char(127)) + literal128);
    // 128 distinct bytes followed by two 200s: a 127-byte literal (header 126), the 128th byte as
    // a one-byte literal (00), then ff c8 for the pair.
    QByteArray literal129 = literal128 + QByteArray(2, char(200));
    QTest::newRow("127 literal then block")
        << literal129
        << (QByteArray(1, char(126)) + literal128.left(127) + QByteArray(1, char(0)) +
            literal128.mid(127) + QByteArray::fromHex("ffc8"));
    // 128 'x' fits one code, 0x81 (257 − 129 = 128). 129 'x' is written as 127 (0x82) plus 2
    // (0xff), not as 128 plus a one-byte literal.
    QTest::newRow("run of 128") << QByteArray(128, 'x') << QByteArray::fromHex("8178");
    QTest::newRow("run of 129") << QByteArray(129, 'x') << QByteArray::fromHex("8278ff78");
}

void TestPsdWriter::packBitsVectors() {
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, expected);
    // Hex with spaces makes a mismatch readable byte by byte.
    QCOMPARE(packed(row).toHex(' '), expected.toHex(' '));
}

// Offsets: the 26-byte header, the colour mode and image resource lengths (4 + 4) and the two
// section lengths at 34 and 38 (4 + 4) precede a 2-byte layer count, so the first layer record
// starts at 44. Inside the record, the blend key sits at 46, opacity at 50, clipping at 51, flags
// at 52 and the extra-data length at 54; 58 + 78 gives the 136-byte record.
void TestPsdWriter::recordLayout() {
    // "图层1" is 7 UTF-8 bytes: field of 8 (length byte 7), 3 UTF-16 units,
    // extra data 78, record 136 bytes.
    std::vector<PsdLayerSource> layers{colourLayer(QStringLiteral("图层1"), 1, 1, QRect(), 0)};
    layers[0].visible = false;
    layers[0].lockAlpha = true;
    layers[0].opacity = 127;
    layers[0].clipped = true;
    layers[0].blendKey = psd::blendKey(1);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    // A half-transparent composite, as a work with its background hidden
    // gives.
    QImage merged(1, 1, QImage::Format_ARGB32);
    merged.fill(qRgba(200, 100, 50, 128));
    QString error;
    QVERIFY2(psd::writeDocument(&buffer, 1, 1, layers, merged, &error), qPrintable(error));
    const QByteArray bytes = buffer.data();
    QCOMPARE(bytes.left(4), QByteArray("8BPS"));
    const int record = 44;
    QCOMPARE(bytes.mid(record + 46, 4), QByteArray("mul "));
    QCOMPARE(uchar(bytes[record + 50]), uchar(127));
    QCOMPARE(uchar(bytes[record + 51]), uchar(1));
    // Flags 3 combine bit 0 (transparency locked, from lockAlpha) and bit 1 (hidden, from visible
    // = false).
    QCOMPARE(uchar(bytes[record + 52]), uchar(3));
    QCOMPARE(u32At(bytes, record + 54), 78u);
    QCOMPARE(uchar(bytes[record + 106]), uchar(7));
    QCOMPARE(bytes.mid(record + 107, 7), QStringLiteral("图层1").toUtf8());
    QCOMPARE(bytes.mid(record + 114, 8), QByteArray("8BIMluni"));
    QCOMPARE(u32At(bytes, record + 126), 3u);
    // Channel data of a 1 x 1 layer: compression, one row length 2, "00 b".
    QCOMPARE(bytes.mid(record + 136, 6).toHex(), QByteArray("000100020000"));
    // Every channel is 6 bytes long in the channel information.
    for (int c = 0; c < 4; ++c) {
        // Channel entries start 18 bytes into the record, after the bounds and channel count; each
        // is a 2-byte id and a 4-byte length.
        QCOMPARE(u32At(bytes, record + 18 + c * 6 + 2), 6u);
    }
    // The section length at 34 covers the layer info, its own 4-byte length field and the 4-byte
    // global mask length, hence + 8. The layer info is the 2-byte count, the 136-byte record and 4
    // channels × 6 bytes = 162.
    const quint32 infoLength = u32At(bytes, 38);
    QCOMPARE(u32At(bytes, 34), infoLength + 8);
    QCOMPARE(infoLength, 2u + 136u + 24u);
    // The merged image ends the file: compression, four row lengths of 2,
    // then R, G and B premultiplied by the alpha (200, 100, 50 at 128 of 255
    // give 100, 50, 25) and the alpha itself.
    QCOMPARE(bytes.right(18).toHex(' '),
             QByteArray::fromHex("0001 0002000200020002 0064 0032 0019 0080").toHex(' '));
}

void TestPsdWriter::readByImageMagick() {
    // Needs both ImageMagick tools. Setting ZOV_KEEP_EXPORTS keeps the directory for inspection.
    if (!haveTool("identify") || !haveTool("convert")) {
        QSKIP("ImageMagick is not installed");
    }
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("ZOV_KEEP_EXPORTS"));
    const int w = 64;
    const int h = 48;
    std::vector<PsdLayerSource> layers;
    layers.push_back(colourLayer(QStringLiteral("背景"), w, h, QRect(0, 0, w, h), 0xFFFFFFFF));
    layers.push_back(colourLayer(QStringLiteral("red"), w, h, QRect(4, 4, 20, 10), 0xFFFF0000));
    // 127 of 255 is what the identify check below expects as 32639 of 65535 (127 × 257).
    layers.back().opacity = 127;
    layers.push_back(
        colourLayer(QStringLiteral("hidden"), w, h, QRect(30, 20, 10, 10), 0xFF00FF00));
    layers.back().visible = false;
    QImage merged(w, h, QImage::Format_ARGB32);
    merged.fill(0xFFFFFFFF);
    // The composite is the red at half opacity over white, (255, 128, 128), inside the rectangle
    // and white elsewhere.
    for (int y = 4; y < 14; ++y) {
        for (int x = 4; x < 24; ++x) {
            merged.setPixel(x, y, qRgb(255, 128, 128));
        }
    }
    const QString path = dir.filePath("work.psd");
    QString error;
    QVERIFY2(psd::writeFile(path, w, h, layers, merged, &error), qPrintable(error));

    int code = 0;
    const QString listing =
        runTool("identify", {"-format", "%[scene] %w %h %l %[opacity] %[compose]|\n", path}, &code);
    QCOMPARE(code, 0);
    const QStringList lines = listing.split("|\n", Qt::SkipEmptyParts);
    // Scene 0 is the composite, and scenes 1 to 3 are the layers in the order given.
    QCOMPARE(lines.size(), 4);  // the composite and three layers
    QVERIFY2(lines[1].startsWith("1 64 48 背景"), qPrintable(lines[1]));
    QVERIFY2(lines[2].startsWith("2 64 48 red"), qPrintable(lines[2]));
    QVERIFY2(lines[3].startsWith("3 64 48 hidden"), qPrintable(lines[3]));
    // Opacity (in sixteen bits) and visibility as ImageMagick reports them.
    const QString red = runTool("identify", {"-verbose", path + "[2]"});
    QVERIFY2(red.contains("psd:layer.opacity: 32639"), qPrintable(red));
    QVERIFY(!red.contains("psd:layer.invisible: true"));
    const QString hidden = runTool("identify", {"-verbose", path + "[3]"});
    QVERIFY2(hidden.contains("psd:layer.invisible: true"), qPrintable(hidden));
    // A hidden layer keeps its full opacity; visibility is reported separately.
    QVERIFY(hidden.contains("psd:layer.opacity: 65535"));

    // A layer's own pixels, top row first: the red rectangle and nothing
    // else, where it was painted.
    const QString layerPng = dir.filePath("red.png");
    // PNG32 forces RGBA output, so the zero alpha outside the rectangle survives the conversion.
    runTool("convert", {path + "[2]", "PNG32:" + layerPng}, &code);
    QCOMPARE(code, 0);
    const QImage layer = QImage(layerPng).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(layer.size(), QSize(w, h));
    const QRect painted(4, 4, 20, 10);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = layer.pixel(x, y);
            const bool inside = painted.contains(x, y);
            // Inside the rectangle the colour may be off by 2 a channel; outside, alpha must be
            // exactly 0.
            QVERIFY2(inside ? (qAlpha(p) > 0 && qRed(p) >= 253 && qGreen(p) <= 2 && qBlue(p) <= 2)
                            : qAlpha(p) == 0,
                     qPrintable(
                         QString("layer pixel %1,%2: %3").arg(x).arg(y).arg(p, 8, 16, QChar('0'))));
        }
    }

    // The composite equals what the canvas showed, within 2 a channel.
    const QString png = dir.filePath("composite.png");
    runTool("convert", {path + "[0]", png}, &code);
    QCOMPARE(code, 0);
    const QImage read = QImage(png).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(read.size(), merged.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb a = read.pixel(x, y);
            const QRgb b = merged.pixel(x, y);
            QVERIFY2(qAbs(qRed(a) - qRed(b)) <= 2 && qAbs(qGreen(a) - qGreen(b)) <= 2 &&
                         qAbs(qBlue(a) - qBlue(b)) <= 2 && qAbs(qAlpha(a) - qAlpha(b)) <= 2,
                     qPrintable(QString("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

// Each channel is the compression (2), one row length (2) and a 3-byte literal of 2 bytes, so 7
// bytes, which makes the layer info length odd. The oddness check runs before the ImageMagick
// skip, so it is made on every machine.
void TestPsdWriter::oddLayerInfoLengthIsRead() {
    // Two different pixels pack to an odd channel length (2 + 2 + 3).
    PsdLayerSource layer;
    layer.name = "ab";
    layer.readPixels = [](uchar* rgba) {
        const uchar pixels[8] = {10, 20, 30, 255, 40, 50, 60, 255};
        std::memcpy(rgba, pixels, 8);
        return true;
    };
    QImage merged(2, 1, QImage::Format_ARGB32);
    merged.fill(0xFF0A141E);
    QTemporaryDir dir;
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("ZOV_KEEP_EXPORTS"));
    const QString path = dir.filePath("odd.psd");
    QVERIFY(psd::writeFile(path, 2, 1, {layer}, merged, nullptr));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QCOMPARE(u32At(bytes, 38) % 2, 1u);  // written unpadded
    if (!haveTool("identify")) {
        QSKIP("ImageMagick is not installed");
    }
    int code = 0;
    const QString listing = runTool("identify", {"-format", "%[scene] %l\n", path}, &code);
    QCOMPARE(code, 0);
    // The composite scene has an empty label; the layer comes back as "ab".
    QCOMPARE(listing, QString("0 \n1 ab\n"));
}

void TestPsdWriter::longNameIsCutOnCharacterBoundary() {
    // Each of these characters takes three UTF-8 bytes, so the cut keeps 85 whole characters (255
    // bytes). 300 ASCII bytes are cut to 255 as well.
    const QString name = QString(100, QChar(0x56FE));  // 300 UTF-8 bytes
    const QByteArray cut = psd::pascalName(name);
    QCOMPARE(cut.size(), 255);
    QCOMPARE(QString::fromUtf8(cut), QString(85, QChar(0x56FE)));
    const QString ascii = QString(300, 'a');
    QCOMPARE(psd::pascalName(ascii).size(), 255);

    // The "luni" block keeps the whole name.
    std::vector<PsdLayerSource> layers{colourLayer(name, 1, 1, QRect(), 0)};
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QImage merged(1, 1, QImage::Format_ARGB32);
    QVERIFY(psd::writeDocument(&buffer, 1, 1, layers, merged, nullptr));
    const QByteArray bytes = buffer.data();
    // A 1-byte length plus 255 name bytes fills a 256-byte field. The luni count at +12 (8-byte
    // signature and key, 4-byte length) holds all 100 UTF-16 units.
    QCOMPARE(uchar(bytes[44 + 106]), uchar(255));  // field of 256 bytes
    QCOMPARE(bytes.mid(44 + 106 + 256, 8), QByteArray("8BIMluni"));
    QCOMPARE(u32At(bytes, 44 + 106 + 256 + 12), 100u);
}

void TestPsdWriter::refusesWhatTheFormatCannotHold() {
    QImage merged(1, 1, QImage::Format_ARGB32);
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QString error;
    // One layer over kMaxLayers is refused before anything is written: the buffer stays empty and
    // the message names the limit.
    std::vector<PsdLayerSource> tooMany(size_t(psd::kMaxLayers) + 1,
                                        colourLayer("x", 1, 1, QRect(), 0));
    QVERIFY(!psd::writeDocument(&buffer, 1, 1, tooMany, merged, &error));
    QVERIFY2(error.contains(QString::number(psd::kMaxLayers)), qPrintable(error));
    QCOMPARE(buffer.size(), qint64(0));

    // The width check applies even with no layers.
    QImage wide(psd::kMaxSide + 1, 1, QImage::Format_ARGB32);
    error.clear();
    QVERIFY(!psd::writeDocument(&buffer, wide.width(), 1, {}, wide, &error));
    QVERIFY(!error.isEmpty());
}

void TestPsdWriter::deviceErrorFailsWithMessage() {
    const int w = 32;
    const int h = 32;
    std::vector<PsdLayerSource> layers{colourLayer("a", w, h, QRect(0, 0, w, h), 0xFF102030)};
    QImage merged(w, h, QImage::Format_ARGB32);
    merged.fill(0xFF102030);
    // Rooms of 10, 100 and 300 bytes make the device fail at different points of the document, and
    // each failure must carry the device's own message.
    for (qint64 room : {qint64(10), qint64(100), qint64(300)}) {
        FullDevice device(room);
        device.open(QIODevice::ReadWrite);
        QString error;
        QVERIFY(!psd::writeDocument(&device, w, h, layers, merged, &error));
        QVERIFY2(error.contains("No space left on device"), qPrintable(error));
    }
    // A layer that cannot be read fails the export too.
    layers[0].readPixels = [](uchar*) { return false; };
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QString error;
    QVERIFY(!psd::writeDocument(&buffer, w, h, layers, merged, &error));
    QVERIFY(!error.isEmpty());
}

void TestPsdWriter::fullDiskLeavesNoFile() {
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("full");
    QDir().mkpath(mountPoint);
    // Mounting needs privileges, so the test skips where the mount fails.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=64k", "tmpfs", mountPoint}) != 0) {
        QSKIP("a small tmpfs cannot be mounted here");
    }
    const int w = 400;
    const int h = 400;
    std::vector<PsdLayerSource> layers;
    for (int i = 0; i < 3; ++i) {
        // Noise does not pack: about 640 KB a layer, far over the 64 KB.
        PsdLayerSource layer;
        layer.name = QString::number(i);
        // A per-layer seeded linear congruential sequence whose top byte fills each sample, so the
        // PackBits compression gains nothing.
        layer.readPixels = [w, h, i](uchar* rgba) {
            quint32 seed = 1234u + quint32(i);
            for (int k = 0; k < w * h * 4; ++k) {
                seed = seed * 1664525u + 1013904223u;
                rgba[k] = uchar(seed >> 24);
            }
            return true;
        };
        layers.push_back(layer);
    }
    QImage merged(w, h, QImage::Format_ARGB32);
    merged.fill(0xFF808080);
    const QString path = mountPoint + "/work.psd";
    QString error;
    const bool written = psd::writeFile(path, w, h, layers, merged, &error);
    // The listing is taken before unmounting, since afterwards the directory would show the empty
    // mount point. The checks come after umount so that a failed QVERIFY, which returns, still
    // leaves the tmpfs unmounted.
    const QStringList left = QDir(mountPoint).entryList(QDir::Files | QDir::Hidden);
    QProcess::execute("umount", {mountPoint});
    QVERIFY(!written);
    QVERIFY2(!error.isEmpty(), "no message");
    QVERIFY2(left.isEmpty(), qPrintable(left.join(",")));
}

// No QApplication is needed: layers come from lambdas and images are plain QImage.
QTEST_GUILESS_MAIN(TestPsdWriter)
#include "tst_psd_writer.moc"
