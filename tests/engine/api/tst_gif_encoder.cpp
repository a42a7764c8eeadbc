// The GIF encoder: its LZW stream, its frames as gifsicle and ImageMagick
// read them back, and the task that pulls frames through a provider.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <vector>

#include "engine/api/gif_encoder.h"
#include "engine/api/gif_helper.h"
#include "engine/api/image_provider.h"
#include "export_tools.h"

namespace {

// A plain GIF LZW decoder (minimum code size 8) that also notes where clear
// codes come and at which width.
struct Decoded {
    std::vector<uchar> indices;
    std::vector<int> codesBeforeClear;  // codes read since the previous clear
    std::vector<int> clearWidths;
    int widthAfterFirstClear = 0;
    bool ended = false;
};

Decoded lzwDecode(const std::vector<uchar>& data) {
    Decoded out;
    std::vector<uchar> bytes;
    // Byte 0 holds the minimum code size and is skipped. The data sub-blocks start right after it.
    size_t at = 1;  // after the minimum code size
    // Each sub-block starts with its length byte n and holds n bytes. A zero length ends the data,
    // e.g. bytes 8, 3, a, b, c, 0 give the three bytes a b c.
    while (at < data.size() && data[at] != 0) {
        const size_t n = data[at];
        bytes.insert(bytes.end(), data.begin() + ptrdiff_t(at + 1),
                     data.begin() + ptrdiff_t(at + 1 + n));
        at += 1 + n;
    }
    std::vector<std::vector<uchar>> table;
    auto reset = [&] {
        table.clear();
        // Codes 0 to 255 stand for their own index. Codes 256 (clear) and 257 (end) get empty
        // slots, so the first new entry lands at 258.
        for (int i = 0; i < 258; ++i) {
            table.push_back(i < 256 ? std::vector<uchar>{uchar(i)} : std::vector<uchar>{});
        }
    };
    reset();
    int width = 9;
    size_t bit = 0;
    int previous = -1;
    int sinceClear = 0;
    bool first = true;
    bool watchWidth = false;
    // Stops when fewer than width bits remain, so the padding bits of the last byte are never read
    // as a code.
    while (bit + size_t(width) <= bytes.size() * 8) {
        int code = 0;
        for (int k = 0; k < width; ++k, ++bit) {
            // GIF packs codes least significant bit first: bit k of the code is bit (bit % 8) of
            // byte bit / 8. For example, a 9-bit code starting at bit 6 takes 2 bits from byte 0
            // and 7 from byte 1.
            code |= ((bytes[bit / 8] >> (bit % 8)) & 1) << k;
        }
        // The clear code that opens the stream is not recorded. Every later one logs how many
        // codes came since the previous clear and at what width, then resets the table, the width
        // and the previous code.
        if (code == 256) {
            if (!first) {
                out.codesBeforeClear.push_back(sinceClear);
                out.clearWidths.push_back(width);
                watchWidth = true;
            }
            first = false;
            reset();
            width = 9;
            previous = -1;
            sinceClear = 0;
            continue;
        }
        if (code == 257) {
            out.ended = true;
            break;
        }
        // Set by every recorded clear that data codes follow, so it keeps the width of the first
        // data code after the last such clear.
        if (watchWidth) {
            out.widthAfterFirstClear = width;
            watchWidth = false;
        }
        ++sinceClear;
        std::vector<uchar> entry;
        // A known code yields its string, and the previous string plus this string's first byte
        // becomes the next entry. The first code after a clear adds nothing, because previous is
        // -1.
        if (code < int(table.size())) {
            entry = table[size_t(code)];
            if (previous >= 0) {
                std::vector<uchar> added = table[size_t(previous)];
                added.push_back(entry[0]);
                table.push_back(added);
            }
        } else {
            // A code not yet in the table can only be the entry about to be added: the previous
            // string followed by its own first byte, e.g. previous "ab" gives "aba".
            entry = table[size_t(previous)];
            entry.push_back(entry[0]);
            table.push_back(entry);
        }
        out.indices.insert(out.indices.end(), entry.begin(), entry.end());
        previous = code;
        // Width grows as soon as the table reaches 2^width entries (512 at 9 bits) and stops at 12
        // bits.
        if (int(table.size()) == (1 << width) && width < 12) {
            ++width;
        }
    }
    return out;
}

// setPixel converts each ARGB value to RGBA8888, so constBits() yields R, G, B, A bytes per pixel
// with no row padding, and that is what writeFrame is fed.
QImage rgbaFrame(int w, int h, const std::function<QRgb(int, int)>& colour) {
    QImage image(w, h, QImage::Format_RGBA8888);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            image.setPixel(x, y, colour(x, y));
        }
    }
    return image;
}

// Needs at least one frame, whose size goes to begin. Every frame gets the same delay, and the
// first failing step returns false without calling end.
bool writeGif(const QString& path, GifWriter::Mode mode, int frameRate,
              const QList<QImage>& frames) {
    GifWriter writer(mode);
    const int delay = GifWriter::delayFor(frameRate);
    if (!writer.begin(path, frames[0].width(), frames[0].height(), delay)) {
        return false;
    }
    for (const QImage& frame : frames) {
        if (!writer.writeFrame(frame.constBits(), frame.width(), frame.height(), delay)) {
            return false;
        }
    }
    return writer.end();
}

// The frames of a GIF as ImageMagick composes them for display.
QList<QImage> coalesced(const QString& path, const QString& folder) {
    // The tool's output is not checked. The frame count comes from loading frame-0.png,
    // frame-1.png and so on until one is missing, so the folder must hold no frames from an
    // earlier call.
    runTool("convert", {path, "-coalesce", "PNG32:" + folder + "/frame-%d.png"});
    QList<QImage> frames;
    for (int i = 0;; ++i) {
        const QImage image(folder + QStringLiteral("/frame-%1.png").arg(i));
        if (image.isNull()) {
            break;
        }
        // Converted so that pixel() returns plain QRgb values comparable with the source frames.
        frames.append(image.convertToFormat(QImage::Format_ARGB32));
    }
    return frames;
}

// Compares red, green and blue only; callers check alpha separately with qAlpha.
bool near(QRgb a, QRgb b, int tolerance) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

class FullDevice : public QBuffer {
public:
    explicit FullDevice(qint64 room) : room_(room) {}

protected:
    qint64 writeData(const char* data, qint64 size) override {
        // A write that would end past room_ is refused whole, returning -1 with the error string
        // set, while writes that fit go to the buffer. For example, with room 300 a 200-byte write
        // at position 150 fails.
        if (pos() + size > room_) {
            setErrorString(QStringLiteral("No space left on device"));
            return -1;
        }
        return QBuffer::writeData(data, size);
    }

private:
    qint64 room_;
};

}  // namespace

class TestGifEncoder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void delays_data();
    void delays();
    void lzwClearCode_data();
    void lzwClearCode();
    void readByGifsicleAndImageMagick_data();
    void readByGifsicleAndImageMagick();
    void unchangedFrameIsAllTransparent();
    void transparentModeKeepsUnchangedColours();
    void transparentAndBlackPixels();
    void failures();
    void helperPullsFramesAndReports();
    void helperCancelledWhileWaiting();
};

void TestGifEncoder::delays_data() {
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<int>("delay");
    // The expected delays match 100 divided by the rate, rounded: 100 / 12 = 8.33 gives 8, 100 / 8
    // = 12.5 gives 13, and 100 / 201 = 0.497 gives 0.
    QTest::newRow("10") << 10 << 10;
    QTest::newRow("12") << 12 << 8;
    QTest::newRow("24") << 24 << 4;
    QTest::newRow("30") << 30 << 3;
    QTest::newRow("8") << 8 << 13;
    QTest::newRow("201") << 201 << 0;
}

void TestGifEncoder::delays() {
    QFETCH(int, frameRate);
    QFETCH(int, delay);
    // Checked before the tool test, so delayFor is still tested where the skip follows.
    QCOMPARE(GifWriter::delayFor(frameRate), delay);
    if (!haveTool("identify") || !haveTool("gifsicle")) {
        QSKIP("ImageMagick or gifsicle is not installed");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("d.gif");
    // The two frames differ, so both must come out as separate images.
    const QImage a = rgbaFrame(8, 8, [](int x, int) { return x < 4 ? 0xFFFF0000 : 0xFF0000FF; });
    const QImage b = rgbaFrame(8, 8, [](int, int y) { return y < 4 ? 0xFF00FF00 : 0xFF0000FF; });
    QVERIFY(writeGif(path, GifWriter::Mode::Opaque, frameRate, {a, b}));
    QCOMPARE(runTool("identify", {"-format", "%T ", path}), QString("%1 %1 ").arg(delay));
    const QString info = runTool("gifsicle", {"--info", path});
    QVERIFY2(info.contains("2 images"), qPrintable(info));
    // The file must loop forever exactly when the delay is non-zero, which the 201 row checks.
    QCOMPARE(info.contains("loop forever"), delay != 0);
}

void TestGifEncoder::lzwClearCode_data() {
    QTest::addColumn<int>("pixels");
    QTest::addColumn<int>("clears");
    // Pseudo-random indices: nearly every pixel adds a table entry.
    QTest::newRow("short frame, no clear") << 1000 << 0;
    QTest::newRow("one clear") << 5000 << 1;
    QTest::newRow("several clears") << 20000 << 5;
}

void TestGifEncoder::lzwClearCode() {
    QFETCH(int, pixels);
    QFETCH(int, clears);
    // Four bytes per pixel with the index in the first byte, matching the stride of 4 passed to
    // gifLzwEncode; the other three bytes stay 0.
    std::vector<uchar> indices(size_t(pixels) * 4, 0);
    quint32 seed = 99;
    for (int i = 0; i < pixels; ++i) {
        // A linear congruential generator; bits 16 to 23 of each state become the index.
        seed = seed * 1103515245u + 12345u;
        indices[size_t(i) * 4] = uchar(seed >> 16);
    }
    std::vector<uchar> data;
    gifLzwEncode(indices.data(), size_t(pixels), 4, &data);
    // The stream must start with minimum code size 8 and end with the zero-length block that
    // lzwDecode stops at.
    QCOMPARE(int(data.front()), 8);
    QCOMPARE(int(data.back()), 0);
    const Decoded decoded = lzwDecode(data);
    QVERIFY(decoded.ended);
    // Every pixel must come back, in order, from its first byte.
    QCOMPARE(int(decoded.indices.size()), pixels);
    for (int i = 0; i < pixels; ++i) {
        QCOMPARE(decoded.indices[size_t(i)], indices[size_t(i) * 4]);
    }
    // Clear codes mid-stream follow 3,838 codes (entries 258 ... 4095), at
    // 12 bits, and the codes then continue at 9 bits; the last clear code
    // closes every stream.
    QCOMPARE(int(decoded.codesBeforeClear.size()), clears + 1);
    for (int i = 0; i < clears; ++i) {
        QCOMPARE(decoded.codesBeforeClear[size_t(i)], 3838);
        QCOMPARE(decoded.clearWidths[size_t(i)], 12);
    }
    // Only streams that cleared mid-stream have a width after a clear to check.
    if (clears > 0) {
        QCOMPARE(decoded.widthAfterFirstClear, 9);
    }
}

void TestGifEncoder::readByGifsicleAndImageMagick_data() {
    QTest::addColumn<QList<QRgb>>("colours");  // the rectangle's colour in each frame
    QTest::addColumn<int>("step");             // how far it moves right each frame
    // A step of 10 puts the 12-pixel-wide rectangle at x 0, 10 and 20, so each later frame both
    // uncovers and covers pixels.
    QTest::newRow("moving, every channel changes")
        << QList<QRgb>{0xFFE03020, 0xFF20A040, 0xFF3050D0} << 10;
    // A later frame writes only the pixels that changed: a change in one
    // channel alone must count.
    QTest::newRow("only red changes") << QList<QRgb>{0xFF406080, 0xFFC06080, 0xFF406080} << 0;
    QTest::newRow("only green changes") << QList<QRgb>{0xFF406080, 0xFF40E080, 0xFF406080} << 0;
    QTest::newRow("only blue changes") << QList<QRgb>{0xFF406080, 0xFF4060F0, 0xFF406080} << 0;
}

void TestGifEncoder::readByGifsicleAndImageMagick() {
    QFETCH(QList<QRgb>, colours);
    QFETCH(int, step);
    if (!haveTool("convert") || !haveTool("gifsicle")) {
        QSKIP("ImageMagick or gifsicle is not installed");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("a.gif");
    QList<QImage> frames;
    for (int i = 0; i < 3; ++i) {
        frames.append(rgbaFrame(48, 32, [&](int x, int y) {
            // Rows 0 to 19, starting at x = i * step and twelve pixels wide, over a white
            // background.
            return (x >= i * step && x < i * step + 12 && y < 20) ? colours[i] : 0xFFFFFFFF;
        }));
    }
    QVERIFY(writeGif(path, GifWriter::Mode::Opaque, 12, frames));
    const QString info = runTool("gifsicle", {"--info", path});
    QVERIFY2(info.contains("3 images") && info.contains("48x32"), qPrintable(info));
    // 12 frames per second gives a delay of 8, which gifsicle shows as 0.08s, once for each frame.
    QCOMPARE(info.count("delay 0.08s"), 3);
    const QList<QImage> shown = coalesced(path, dir.path());
    QCOMPARE(shown.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Samples every third pixel in each direction. Tolerance 0 demands the exact source colour
        // after ImageMagick composes each frame over the ones before it.
        for (int y = 0; y < 32; y += 3) {
            for (int x = 0; x < 48; x += 3) {
                const QRgb expected = frames[i].pixel(x, y);
                QVERIFY2(near(shown[i].pixel(x, y), expected, 0),
                         qPrintable(QString("frame %1 at %2,%3: %4, expected %5")
                                        .arg(i)
                                        .arg(x)
                                        .arg(y)
                                        .arg(shown[i].pixel(x, y) & 0xFFFFFF, 6, 16, QChar('0'))
                                        .arg(expected & 0xFFFFFF, 6, 16, QChar('0'))));
            }
        }
    }
}

void TestGifEncoder::unchangedFrameIsAllTransparent() {
    if (!haveTool("convert")) {
        QSKIP("ImageMagick is not installed");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("same.gif");
    // Sixteen colours: the palette holds each exactly.
    const QImage a =
        rgbaFrame(16, 16, [](int x, int y) { return qRgb(x / 4 * 60, y / 4 * 60, 77); });
    // The same frame twice, so nothing changes in the second.
    QVERIFY(writeGif(path, GifWriter::Mode::Opaque, 10, {a, a}));
    // The second frame as written (not composed): every pixel transparent.
    const QString png = dir.filePath("second.png");
    runTool("convert", {path + "[1]", "PNG32:" + png});
    const QImage second = QImage(png).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(second.size(), QSize(16, 16));
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            QCOMPARE(qAlpha(second.pixel(x, y)), 0);
        }
    }
}

void TestGifEncoder::transparentModeKeepsUnchangedColours() {
    if (!haveTool("convert")) {
        QSKIP("ImageMagick is not installed");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("t.gif");
    // The left half stays red; the right half turns from green to blue.
    const QImage a = rgbaFrame(32, 16, [](int x, int) { return x < 16 ? 0xFFFF0000 : 0xFF00FF00; });
    const QImage b = rgbaFrame(32, 16, [](int x, int) { return x < 16 ? 0xFFFF0000 : 0xFF0000FF; });
    // Frames a, b, a: the right half changes in the second frame and changes back in the third.
    QVERIFY(writeGif(path, GifWriter::Mode::Transparent, 10, {a, b, a}));
    const QList<QImage> shown = coalesced(path, dir.path());
    QCOMPARE(shown.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QImage& expected = i == 1 ? b : a;
        for (int x = 0; x < 32; x += 5) {
            // Row 8 at every fifth column covers both halves. Each composed pixel must be exact
            // and fully opaque.
            QVERIFY2(near(shown[i].pixel(x, 8), expected.pixel(x, 8), 0),
                     qPrintable(QString("frame %1 at %2").arg(i).arg(x)));
            QCOMPARE(qAlpha(shown[i].pixel(x, 8)), 255);
        }
    }
}

void TestGifEncoder::transparentAndBlackPixels() {
    if (!haveTool("convert")) {
        QSKIP("ImageMagick is not installed");
    }
    QTemporaryDir dir;
    const QString path = dir.filePath("black.gif");
    // Left: nothing (0, 0, 0, 0); middle: opaque black; right: grey.
    const QImage a = rgbaFrame(30, 10, [](int x, int) -> QRgb {
        return x < 10 ? 0x00000000 : x < 20 ? 0xFF000000 : 0xFF808080;
    });
    QVERIFY(writeGif(path, GifWriter::Mode::Transparent, 10, {a}));
    const QList<QImage> shown = coalesced(path, dir.path());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(qAlpha(shown[0].pixel(5, 5)), 0);
    QCOMPARE(qAlpha(shown[0].pixel(15, 5)), 255);
    // Opaque black passes anywhere from 0 to 2 per channel, since the tolerance is 1 around (1, 1,
    // 1). Grey must be exact.
    QVERIFY(near(shown[0].pixel(15, 5), qRgb(1, 1, 1), 1));
    QVERIFY(near(shown[0].pixel(25, 5), qRgb(128, 128, 128), 0));
}

void TestGifEncoder::failures() {
    const QImage a =
        rgbaFrame(64, 64, [](int x, int y) { return qRgb(x * 4, y * 4, (x ^ y) * 4); });
    // No folder: the file cannot be opened.
    GifWriter writer(GifWriter::Mode::Opaque);
    // begin fails for the missing folder, and the same writer then refuses both frames and end.
    QVERIFY(!writer.begin(QDir::temp().filePath("no/such/folder/a.gif"), 64, 64, 10));
    QVERIFY(!writer.writeFrame(a.constBits(), 64, 64, 10));
    QVERIFY(!writer.end());
    // A device that fills up fails the frame.
    FullDevice device(300);
    device.open(QIODevice::WriteOnly);
    // The writer begins again after the failed begin. The 300 bytes of room are expected to hold
    // what begin writes but not a 64x64 frame of many colours.
    QVERIFY(writer.begin(&device, 64, 64, 10));
    QVERIFY(!writer.writeFrame(a.constBits(), 64, 64, 10));
    // The device's own error string must reach the writer's errorString.
    QVERIFY(writer.errorString().contains("No space left on device"));
    QVERIFY(!writer.end());

    // A full file system: the export fails and leaves no file.
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath("full");
    QDir().mkpath(mountPoint);
    // QProcess::execute returns the exit code, or a negative value when mount cannot run. Anything
    // but 0, such as missing privileges, skips the rest.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=16k", "tmpfs", mountPoint}) != 0) {
        QSKIP("a small tmpfs cannot be mounted here");
    }
    QList<QImage> frames;
    for (int i = 0; i < 10; ++i) {
        // Colours vary with position and frame index, so each frame differs from the last; ten
        // such frames are expected to outgrow the 16k mount.
        frames.append(rgbaFrame(64, 64, [i](int x, int y) {
            return qRgb((x * 37 + i * 11) & 255, (y * 53 + i) & 255, (x * y + i * 7) & 255);
        }));
    }
    const bool written = writeGif(mountPoint + "/a.gif", GifWriter::Mode::Opaque, 10, frames);
    // Listed, hidden files included, while still mounted, since afterwards the folder would show
    // only the empty mount point.
    const QStringList left = QDir(mountPoint).entryList(QDir::Files | QDir::Hidden);
    // Unmounted before the checks, so a failing check does not leave the tmpfs mounted.
    QProcess::execute("umount", {mountPoint});
    QVERIFY(!written);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(",")));
}

void TestGifEncoder::helperPullsFramesAndReports() {
    QTemporaryDir dir;
    const QImage frame =
        rgbaFrame(16, 16, [](int x, int) { return x < 8 ? 0xFF112233 : 0xFF445566; });
    for (const QString& path : {dir.filePath("ok.gif"), dir.filePath("missing/ok.gif")}) {
        auto* provider = new ImageProvider(4, false, false, true);
        QCOMPARE(provider->frameCount(), 4);
        QList<int> asked;
        // Queued, so each reply runs from the event loop that finished.wait spins and not inside
        // the emit.
        QObject::connect(
            provider, &ImageProvider::getNextImage, this,
            [&, provider](int index, bool, bool, bool isGif) {
                QVERIFY(isGif);
                asked.append(index);
                // const_cast because notifyProcessNextImage takes a non-const pointer. The same
                // 16x16 frame answers every request.
                provider->notifyProcessNextImage(const_cast<uchar*>(frame.constBits()));
            },
            Qt::QueuedConnection);
        QSignalSpy finished(provider, &ImageProvider::finishAll);
        GifHelper helper(provider, 10);
        helper.genGif(path, QSize(16, 16), false);
        QVERIFY(finished.wait(10000));
        // Every frame is pulled, also when the file could not be opened.
        QCOMPARE(asked, QList<int>({0, 1, 2, 3}));
        // The second path lies in a folder that does not exist, so the export must report false
        // and leave no file.
        const bool ok = !path.contains("missing");
        QCOMPARE(finished.at(0).at(0).toBool(), ok);
        QCOMPARE(QFile::exists(path), ok);
    }
}

void TestGifEncoder::helperCancelledWhileWaiting() {
    QTemporaryDir dir;
    auto* provider = new ImageProvider(3, false, false, true);
    // No slot answers getNextImage, so the task blocks on its first request.
    QSignalSpy asked(provider, &ImageProvider::getNextImage);
    auto helper = std::make_unique<GifHelper>(provider, 10);
    helper->genGif(dir.filePath("never.gif"), QSize(16, 16), false);
    // The task waits for a frame nobody renders.
    QTRY_VERIFY_WITH_TIMEOUT(asked.count() > 0, 5000);
    helper.reset();  // cancels and joins: no deadlock
    // The cancelled export must leave no file behind.
    QVERIFY(!QFile::exists(dir.filePath("never.gif")));
}

QTEST_GUILESS_MAIN(TestGifEncoder)
#include "tst_gif_encoder.moc"
