// Pictures from drafts, documents, records and peers: placed photos (inverted
// PNG) and stored images in the formats the program writes.
#include <QByteArray>
#include <QImage>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "foundation/image_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) {
        return 0;
    }
    QByteArray copy(reinterpret_cast<const char*>(data), int(size));
    const std::unique_ptr<QImage> photo(newImageFromData(copy.data(), copy.size()));
    if (!photo || qint64(photo->width()) * photo->height() > kMaxDecodedImagePixels) {
        std::abort();
    }
    const QImage stored =
        decodeStoredImage(QByteArray::fromRawData(reinterpret_cast<const char*>(data), int(size)),
                          StoredPng | StoredJpeg);
    if (qint64(stored.width()) * stored.height() > kMaxDecodedImagePixels) {
        std::abort();
    }
    return 0;
}
