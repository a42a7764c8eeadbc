/*
 * Reads a handle image from a resource path through readEncryptedFile and decodes it as a PNG from
 * memory. It can also wrap the decoded image in a new RenderTexture. A missing or undecodable
 * resource logs a warning and yields a null image or a null texture.
 */
#include "engine/canvas/deform/handle_images.h"

#include <QBuffer>
#include <QDebug>
#include <QImageReader>

#include "engine/render/render_texture.h"
#include "foundation/encrypted_file.h"

namespace handle_images {

const char* const kScale = ":/engine/resource/images/canvas_scale.png";
const char* const kRotate = ":/engine/resource/images/canvas_rotate.png";
const char* const kCommon = ":/engine/resource/images/canvas_common.png";

QImage load(const QString& path) {
    // Binary mode keeps the cipher padding; the decoder stops at the image's end.
    QByteArray bytes = readEncryptedFile(path, false, true);
    // Nothing was read, so there is nothing to decode.
    if (bytes.isEmpty()) {
        qWarning() << "handle image missing:" << path;
        return QImage();
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is fixed to PNG rather than detected from the bytes.
    QImageReader reader(&buffer, "png");
    QImage image = reader.read();
    if (image.isNull()) {
        qWarning() << "handle image unreadable:" << path << reader.errorString();
    }
    return image;
}

RenderTexture* texture(const QString& path) {
    QImage image = load(path);
    if (image.isNull()) {
        return nullptr;
    }
    // The texture is heap-allocated and returned as a raw pointer, so the caller owns it.
    return new RenderTexture(image);
}

}  // namespace handle_images
