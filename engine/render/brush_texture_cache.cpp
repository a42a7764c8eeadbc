#include "engine/render/brush_texture_cache.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QImageReader>

#include "foundation/encrypted_file.h"

namespace {

bool sizeAcceptable(const QSize& size) {
    // An unknown size (formats that do not declare one) is left to the decoder.
    return !size.isValid() || (size.width() <= BrushTextureCache::kMaxImageSide &&
                               size.height() <= BrushTextureCache::kMaxImageSide);
}

QImage decode(QImageReader& reader) {
    if (!sizeAcceptable(reader.size())) {
        return QImage();
    }
    QImage image = reader.read();
    if (image.width() > BrushTextureCache::kMaxImageSide ||
        image.height() > BrushTextureCache::kMaxImageSide) {
        return QImage();
    }
    return image;
}

QImage loadImage(const QString& path, bool enciphered) {
    if (enciphered) {
        // Binary mode keeps the cipher padding; decoders ignore bytes after the image.
        QByteArray bytes = readEncryptedFile(path, false, true);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        return decode(reader);
    }
    QImageReader reader(path);
    return decode(reader);
}

}  // namespace

BrushTextureCache* BrushTextureCache::instance() {
    static BrushTextureCache* cache = new BrushTextureCache;
    return cache;
}

BrushTextureCache::BrushTextureCache() {
    initializeOpenGLFunctions();
}

BrushTextureCache::~BrushTextureCache() {
    for (const Entry& e : entries_) {
        glDeleteTextures(1, &e.texture);
    }
}

GLuint BrushTextureCache::textureFor(const QString& path, bool mipmap, bool enciphered) {
    const QString key = QDir::toNativeSeparators(path);
    for (const Entry& e : entries_) {
        if (e.path == key) {
            return e.texture;
        }
    }

    QImage image = loadImage(key, enciphered);
    if (image.isNull()) {
        return kNoTexture;
    }
    image = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);

    GLuint texture = 0;
    glGenTextures(1, &texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.width(), image.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, image.constBits());
    if (mipmap) {
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    if (int(entries_.size()) >= kLimit) {
        glDeleteTextures(1, &entries_.front().texture);
        entries_.pop_front();
    }
    entries_.push_back({key, texture});
    return texture;
}
