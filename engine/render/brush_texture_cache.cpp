#include "engine/render/brush_texture_cache.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include "foundation/encrypted_file.h"
#include "foundation/image_utils.h"

namespace {

// Brush images come from the built-in set, brush packages, ".bru" files and
// the textures folder of drafts and documents, so they are outside input:
// they are decoded only as the formats the program stores (PNG shapes and
// pictures, JPEG grains), picked by their signature bytes, never by content
// detection (an SVG could pull other local files into the texture).
QImage loadImage(const QString& path, bool enciphered) {
    QByteArray bytes;
    if (enciphered) {
        // Binary mode keeps the cipher padding; decoders ignore bytes after the image.
        bytes = readEncryptedFile(path, false, true);
    } else {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > BrushTextureCache::kMaxFileBytes) {
            return QImage();
        }
        bytes = file.readAll();
    }
    const QImage image = decodeStoredImage(bytes, StoredPng | StoredJpeg);
    if (image.width() > BrushTextureCache::kMaxImageSide ||
        image.height() > BrushTextureCache::kMaxImageSide) {
        return QImage();
    }
    return image;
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
