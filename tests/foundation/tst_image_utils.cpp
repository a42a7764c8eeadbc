/*
 * Checks the image helpers. encodeImageInverted stores an image as PNG with every byte inverted,
 * newImageFromData inverts the caller's buffer in place and decodes it, and loadImageFile and
 * loadStoredImageFile read such data from disk. The cases cover round trips across pixel formats,
 * bad and truncated input, a size limit read from a forged PNG header before decoding, decoding
 * restricted to the stored formats by their signature, the aspect check and the rendering of a
 * text label. Sample pictures come from a seeded generator, so every run sees the same pixels.
 */
#include <zlib.h>

#include <QBuffer>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "foundation/image_utils.h"
#include "foundation/screen_dpi.h"

namespace {

// Draws a fixed picture in ARGB32, either seed-42 noise or a gradient with alpha 200, and then
// converts it to the requested format.
QImage sample(int w, int h, QImage::Format format, bool noise) {
    QImage image(w, h, QImage::Format_ARGB32);
    QRandomGenerator rng(42);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint v = noise ? rng.generate() : qRgba(x % 256, y % 256, (x * y) % 256, 200);
            image.setPixel(x, y, v);
        }
    }
    return image.convertToFormat(format);
}

// A PNG whose header declares `w` x `h` pixels, carrying the pixels of a 1 x 1
// picture: enough for a reader to learn the size, never enough to decode.
QByteArray pngDeclaring(quint32 w, quint32 h) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // Saving a 1 x 1 image gives a valid PNG whose IHDR fields are then overwritten.
    QImage(1, 1, QImage::Format_ARGB32).save(&buffer, "PNG");
    // Signature (8), IHDR length (4) and type (4), then width and height.
    auto put32 = [&png](int at, quint32 v) {
        // Writes v big-endian at byte offset at, which is how PNG stores its numbers.
        for (int i = 0; i < 4; ++i) {
            png[at + i] = char(v >> (24 - 8 * i));
        }
    };
    put32(16, w);
    put32(20, h);
    // The CRC covers the 4-byte chunk type and the 13 bytes of IHDR data, 17 bytes from offset 12,
    // and is stored right after them at offset 29, so readers accept the forged header.
    const auto* ihdr = reinterpret_cast<const Bytef*>(png.constData() + 12);
    put32(29, quint32(crc32(0, ihdr, 17)));
    return png;
}

// Flips every bit of every byte; doing it twice gives back the input, which lets stored bytes be
// compared with plain PNG.
QByteArray inverted(QByteArray bytes) {
    for (char& c : bytes) {
        c = char(~uchar(c));
    }
    return bytes;
}

}  // namespace

class TestImageUtils : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    void aspect_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("expected");
        // From the rows: a width more than twice the height gives 2, a height more than twice the
        // width gives 1, and exact 2:1 or 1:2 ratios and zero or negative sizes give 0.
        QTest::newRow("wide") << 300 << 100 << 2;
        QTest::newRow("tall") << 100 << 201 << 1;
        QTest::newRow("exactly 2:1") << 200 << 100 << 0;
        QTest::newRow("exactly 1:2") << 100 << 200 << 0;
        QTest::newRow("zero width") << 0 << 100 << 0;
        QTest::newRow("negative height") << 100 << -5 << 0;
    }
    void aspect() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, expected);
        QCOMPARE(extremeAspect(w, h), expected);
    }

    void invertedPngRoundTrip_data() {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<bool>("pngLonger");
        // pngLonger marks a PNG larger than the raw pixel data; random noise hardly compresses, so
        // its PNG outgrows sizeInBytes.
        QTest::newRow("argb32 flat") << sample(120, 80, QImage::Format_ARGB32, false) << false;
        QTest::newRow("argb32 noise") << sample(64, 48, QImage::Format_ARGB32, true) << true;
        QTest::newRow("rgb32") << sample(50, 70, QImage::Format_RGB32, false) << false;
        QTest::newRow("rgba8888") << sample(33, 17, QImage::Format_RGBA8888, false) << false;
        QTest::newRow("grayscale8") << sample(40, 40, QImage::Format_Grayscale8, false) << false;
    }
    void invertedPngRoundTrip() {
        QFETCH(QImage, image);
        QFETCH(bool, pngLonger);
        const std::unique_ptr<QByteArray> bytes(encodeImageInverted(&image));
        QVERIFY(bytes);
        // The output is never shorter than the raw pixel data, because a short PNG is padded up to
        // sizeInBytes.
        QVERIFY(bytes->size() >= image.sizeInBytes());
        // Stored bytes are the inverted PNG: the signature reads inverted.
        QCOMPARE(inverted(bytes->left(8)), QByteArray("\x89PNG\r\n\x1a\n"));
        if (!pngLonger) {
            // The padding after the PNG was zero and is stored as 0xFF.
            QCOMPARE(bytes->size(), int(image.sizeInBytes()));
            QCOMPARE(bytes->right(16), QByteArray(16, char(0xff)));
        } else {
            QVERIFY(bytes->size() > image.sizeInBytes());
        }

        // Decoding works on a copy, because newImageFromData inverts the buffer it is given.
        QByteArray copy = *bytes;
        const std::unique_ptr<QImage> decoded(newImageFromData(copy.data(), copy.size()));
        QVERIFY(decoded && !decoded->isNull());
        QCOMPARE(copy, inverted(*bytes));  // the caller's bytes are inverted in place
        QCOMPARE(decoded->size(), image.size());
        // Both sides are compared in ARGB32, so an image kept as RGB32, RGBA8888 or Grayscale8 can
        // be matched with the decoded one.
        QCOMPARE(decoded->convertToFormat(QImage::Format_ARGB32),
                 image.convertToFormat(QImage::Format_ARGB32));

        const QString path = dir_.filePath(QString::fromLatin1(QTest::currentDataTag()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The stored bytes go to disk unchanged, so loadImageFile must invert and decode them
        // itself.
        file.write(*bytes);
        file.close();
        const std::unique_ptr<QImage> loaded(loadImageFile(path));
        QVERIFY(loaded);
        QCOMPARE(loaded->convertToFormat(QImage::Format_ARGB32),
                 image.convertToFormat(QImage::Format_ARGB32));
    }

    void badInput() {
        QVERIFY(!encodeImageInverted(nullptr));
        const QImage nullImage;
        QVERIFY(!encodeImageInverted(&nullImage));  // nothing could be encoded

        // Even on failure, newImageFromData returns an object, a null image rather than nullptr,
        // so callers check isNull.
        const std::unique_ptr<QImage> none(newImageFromData(nullptr, 0));
        QVERIFY(none && none->isNull());
        QByteArray garbage("definitely not an image");
        const std::unique_ptr<QImage> bad(newImageFromData(garbage.data(), garbage.size()));
        QVERIFY(bad && bad->isNull());

        // A truncated picture fails to decode and yields a null image.
        const QImage image = sample(40, 40, QImage::Format_ARGB32, true);
        const std::unique_ptr<QByteArray> bytes(encodeImageInverted(&image));
        // A third of the stored bytes keeps the signature but holds too little data to decode.
        QByteArray cut = bytes->left(bytes->size() / 3);
        const std::unique_ptr<QImage> truncated(newImageFromData(cut.data(), cut.size()));
        QVERIFY(truncated && truncated->isNull());

        // loadImageFile returns nullptr for a missing or empty file, while loadStoredImageFile
        // returns a null QImage.
        QVERIFY(!loadImageFile(dir_.filePath("missing")));
        QFile empty(dir_.filePath("empty"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(!loadImageFile(empty.fileName()));
        QVERIFY(loadStoredImageFile(empty.fileName(), StoredPng).isNull());
    }

    // A plain file is decoded as it is, only in the formats allowed.
    void plainStoredFile() {
        const QImage image = sample(12, 9, QImage::Format_ARGB32, true);
        const QString png = dir_.filePath("plain.png");
        const QString jpeg = dir_.filePath("plain.jpg");
        QVERIFY(image.save(png, "PNG"));
        QVERIFY(image.save(jpeg, "JPEG"));
        QCOMPARE(loadStoredImageFile(png, StoredPng).convertToFormat(QImage::Format_ARGB32),
                 image.convertToFormat(QImage::Format_ARGB32));
        // A JPEG asked for only as PNG is refused with this warning and gives a null image; asked
        // for as JPEG, the same file decodes.
        QTest::ignoreMessage(QtWarningMsg, "decodeStoredImage: not a picture in a stored format");
        QVERIFY(loadStoredImageFile(jpeg, StoredPng).isNull());
        QVERIFY(!loadStoredImageFile(jpeg, StoredJpeg).isNull());
        QVERIFY(loadStoredImageFile(dir_.filePath("missing"), StoredPng).isNull());
    }

    void oversizedPictureIsRefusedBeforeDecoding_data() {
        QTest::addColumn<quint32>("w");
        QTest::addColumn<quint32>("h");
        QTest::addColumn<bool>("refused");
        // 6000 x 6000 is accepted, and one more row is refused before any decoding starts.
        QTest::newRow("largest canvas") << 6000u << 6000u << false;
        QTest::newRow("one row more") << 6000u << 6001u << true;
        QTest::newRow("huge") << 100000u << 100000u << true;
    }
    void oversizedPictureIsRefusedBeforeDecoding() {
        QFETCH(quint32, w);
        QFETCH(quint32, h);
        QFETCH(bool, refused);
        QByteArray data = inverted(pngDeclaring(w, h));
        // The handler lambda has no captures, so it reports through a static flag that is reset
        // for each row.
        static bool s_refused = false;
        s_refused = false;
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                s_refused = s_refused || text.contains("refusing a picture");
            });
        // Either refused up front, or (for an allowed size) failing to decode
        // the missing pixels: both give a null image, never a huge one.
        const std::unique_ptr<QImage> image(newImageFromData(data.data(), data.size()));
        // The previous handler is restored right after the call, so only messages from this decode
        // are inspected.
        qInstallMessageHandler(previous);
        QVERIFY(image && image->isNull());
        QCOMPARE(s_refused, refused);
    }

    // Stored pictures are decoded only as the formats the program writes,
    // picked by their signature: an SVG "photo" whose <image> pulls in a
    // local file never reaches the canvas.
    void storedFormatsOnly() {
        QFile svgPhoto(
            QStringLiteral(ZOV_FUZZ_CORPUS_DIR "/image_data/photo-svg-external-image.inverted"));
        QVERIFY(svgPhoto.open(QIODevice::ReadOnly));
        QByteArray data = svgPhoto.readAll();
        const std::unique_ptr<QImage> photo(newImageFromData(data.data(), data.size()));
        QVERIFY(photo && photo->isNull());
        // Inverted in place, the bytes are the SVG itself.
        QVERIFY(data.startsWith("<svg"));
        // Even as plain bytes, the SVG is refused when only PNG and JPEG are allowed.
        QVERIFY(decodeStoredImage(data, StoredPng | StoredJpeg).isNull());

        const QImage image = sample(8, 6, QImage::Format_RGB32, false);
        auto encode = [&image](const char* format) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, format);
            return bytes;
        };
        const QByteArray png = encode("PNG");
        const QByteArray jpeg = encode("JPEG");
        const QByteArray bmp = encode("BMP");
        // Each format decodes only when its own flag is given, and BMP is refused under both.
        QCOMPARE(decodeStoredImage(png, StoredPng).size(), QSize(8, 6));
        QCOMPARE(decodeStoredImage(jpeg, StoredJpeg).size(), QSize(8, 6));
        QVERIFY(decodeStoredImage(jpeg, StoredPng).isNull());
        QVERIFY(decodeStoredImage(png, StoredJpeg).isNull());
        QVERIFY(decodeStoredImage(bmp, StoredPng | StoredJpeg).isNull());
        // A placed photo stored as JPEG is not one the program wrote.
        QByteArray invertedJpeg = inverted(jpeg);
        const std::unique_ptr<QImage> fromJpeg(
            newImageFromData(invertedJpeg.data(), invertedJpeg.size()));
        // Inverted JPEG is refused just like the SVG above; in these cases newImageFromData
        // decodes only PNG.
        QVERIFY(fromJpeg && fromJpeg->isNull());
    }

    void textLabel() {
        // An empty text gives nullptr.
        QVERIFY(!renderTextLabel(QString()));
        // A fixed logical DPI of 96 makes the label size predictable; it is set back to 0 right
        // after rendering.
        setScreenLogicalDpi(96);
        const std::unique_ptr<QImage> label(renderTextLabel(QStringLiteral("画师")));
        setScreenLogicalDpi(0);
        QVERIFY(label);
        QCOMPARE(label->format(), QImage::Format_RGBA8888);
        QFont font(QStringLiteral("宋体"), 9);
        font.setStyleStrategy(QFont::PreferAntialias);
        const QRect bounds = QFontMetrics(font).boundingRect(QStringLiteral("画师"));
        // The label is the text bounds plus 8 pixels across and 4 down, using a 9-point font that
        // prefers antialiasing.
        QCOMPARE(label->size(), QSize(8 + bounds.width(), 4 + bounds.height()));
        // Rounded corners stay clear; the plate is dark and translucent; the
        // text is white.
        QCOMPARE(qAlpha(label->pixel(0, 0)), 0);
        // Halfway along the row just inside the top edge, the plate is black with alpha 0x4A.
        QCOMPARE(label->pixelColor(label->width() / 2, 1), QColor(0, 0, 0, 0x4A));
        bool white = false;
        // Stops at the first pixel that is nearly white and nearly opaque, which shows that text
        // was drawn.
        for (int y = 0; y < label->height() && !white; ++y) {
            for (int x = 0; x < label->width() && !white; ++x) {
                const QColor c = label->pixelColor(x, y);
                white = c.red() > 200 && c.alpha() > 200;
            }
        }
        QVERIFY(white);
    }
};

QTEST_MAIN(TestImageUtils)
#include "tst_image_utils.moc"
