/*
 * Decodes, encodes and draws images. Stored pictures must match a PNG or JPEG signature and stay
 * within a pixel limit before QImageReader decodes them. encodeImageInverted produces an
 * inverted-PNG form, and newImageFromData flips every byte back before decoding. loadImageFile and
 * loadStoredImageFile both read through readImageFileBytes, which refuses empty and oversized
 * files before any decoding. renderTextLabel draws a rounded translucent badge with white centred
 * text, and extremeAspect classifies width-to-height ratios.
 */
#include "foundation/image_utils.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <limits>

#include "foundation/screen_dpi.h"

namespace {

// The file holds the inverted PNG padded to the raw pixel size; 8 bytes per
// pixel covers 16-bit RGBA, and PNG grows noise only by a little.
constexpr qint64 kMaxImageFileBytes = kMaxDecodedImagePixels * 8 + 16 * 1024 * 1024;

void invertBytes(char* data, qint64 length) {
    for (qint64 i = 0; i < length; ++i) {
        // This is a bitwise NOT of each byte, and applying it twice restores the data, which is
        // how the inverted form round-trips.
        data[i] = char(~uchar(data[i]));
    }
}

}  // namespace

int extremeAspect(int width, int height) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    // For example, 300 by 100 gives a ratio of 3 and returns 2, 100 by 300 returns 1, and exactly
    // 2:1 returns 0 because both tests are strict.
    if (double(width) / double(height) > 2.0) {
        return 2;
    }
    if (double(height) / double(width) > 2.0) {
        return 1;
    }
    return 0;
}

QImage* renderTextLabel(const QString& text) {
    if (text.isEmpty()) {
        return nullptr;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        qWarning() << "renderTextLabel: fonts need a GUI application";
        return nullptr;
    }
    QFont font(QStringLiteral("宋体"), 9);
    font.setStyleStrategy(QFont::PreferAntialias);
    const QRect bounds = QFontMetrics(font).boundingRect(text);
    // Padding of 6 points across and 3 points down, converted to pixels, is added around the text
    // bounds.
    const int width = int(ptToPx(6)) + bounds.width();
    const int height = int(ptToPx(3)) + bounds.height();
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    auto* image = new QImage(width, height, QImage::Format_RGBA8888);
    image->fill(Qt::transparent);
    QPainter painter(image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font);
    const int radius = int(ptToPx(3));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 0x4A));
    painter.drawRoundedRect(image->rect(), radius, radius);
    painter.setPen(QColor(255, 255, 255, 255));
    painter.drawText(image->rect(), Qt::AlignCenter, text);
    painter.end();
    return image;
}

QImage decodeStoredImage(const QByteArray& bytes, int allowed) {
    static const char kPngSignature[] = "\x89PNG\r\n\x1a\n";
    static const char kJpegSignature[] = "\xff\xd8\xff";
    QByteArray format;
    // A format is chosen from the leading bytes only when the caller's allowed mask includes it,
    // and the PNG signature is compared over its full 8 bytes.
    if ((allowed & StoredPng) && bytes.startsWith(QByteArray::fromRawData(kPngSignature, 8))) {
        format = QByteArrayLiteral("png");
    } else if ((allowed & StoredJpeg) &&
               bytes.startsWith(QByteArray::fromRawData(kJpegSignature, 3))) {
        format = QByteArrayLiteral("jpeg");
    } else {
        qWarning() << "decodeStoredImage: not a picture in a stored format";
        return QImage();
    }
    QByteArray data = bytes;  // shares the bytes; QBuffer wants a non-const array
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return QImage();
    }
    QImageReader reader(&buffer, format);
    // With detection off, the reader uses only the format chosen from the signature, never one
    // guessed from the contents.
    reader.setAutoDetectImageFormat(false);
    // size() reads only the header, so the pixel limit is checked before any pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid()) {
        qWarning() << "decodeStoredImage: not a picture of known size";
        return QImage();
    }
    // The product is computed in 64 bits, so two large declared dimensions cannot overflow it.
    if (qint64(size.width()) * size.height() > kMaxDecodedImagePixels) {
        qWarning() << "decodeStoredImage: refusing a picture of declared size" << size;
        return QImage();
    }
    QImage image;
    if (!reader.read(&image)) {
        return QImage();
    }
    return image;
}

QByteArray* encodeImageInverted(const QImage* image) {
    if (!image) {
        return nullptr;
    }
    const qint64 rawBytes = image->sizeInBytes();
    // The raw pixel size must fit in half of int's range, and a null image is refused as well.
    if (image->isNull() || rawBytes < 0 || rawBytes > std::numeric_limits<int>::max() / 2) {
        qWarning() << "encodeImageInverted: cannot encode an image of" << image->size();
        return nullptr;
    }
    // The array starts at the raw pixel size, so the result is at least that long even when the
    // PNG is smaller.
    auto* bytes = new QByteArray(int(rawBytes), '\0');
    {
        // WriteOnly without Truncate writes over the zero bytes from the
        // start and keeps whatever lies beyond the end of the PNG.
        QBuffer buffer(bytes);
        if (!buffer.open(QIODevice::WriteOnly) || !image->save(&buffer, "PNG")) {
            qWarning() << "encodeImageInverted: PNG encoding failed";
            delete bytes;
            return nullptr;
        }
    }
    // The zero padding beyond the PNG is inverted as well and becomes 0xff bytes.
    invertBytes(bytes->data(), bytes->size());
    return bytes;
}

QImage* newImageFromData(char* data, int length) {
    if (!data || length <= 0) {
        // Empty input gives a null image rather than a null pointer, and the caller owns whichever
        // is returned.
        return new QImage();
    }
    // The inversion happens in place, so the caller's buffer is altered, and only PNG is accepted
    // afterwards.
    invertBytes(data, length);
    return new QImage(decodeStoredImage(QByteArray::fromRawData(data, length), StoredPng));
}

namespace {

// The whole file when it is not empty and small enough to hold an allowed
// picture; an empty array otherwise.
QByteArray readImageFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    const qint64 size = file.size();
    // Empty files are refused here, so loadImageFile returns null for them.
    if (size <= 0) {
        return QByteArray();
    }
    if (size > kMaxImageFileBytes) {
        qWarning() << "image file too large for an allowed picture:" << path;
        return QByteArray();
    }
    return file.readAll();
}

}  // namespace

QImage* loadImageFile(const QString& path) {
    QByteArray bytes = readImageFileBytes(path);
    if (bytes.isEmpty()) {
        return nullptr;
    }
    // bytes is a local array, so the in-place inversion in newImageFromData changes only this
    // copy.
    return newImageFromData(bytes.data(), bytes.size());
}

QImage loadStoredImageFile(const QString& path, int allowed) {
    const QByteArray bytes = readImageFileBytes(path);
    if (bytes.isEmpty()) {
        return QImage();
    }
    // Unlike loadImageFile, this expects the bytes exactly as stored, without inversion.
    return decodeStoredImage(bytes, allowed);
}
