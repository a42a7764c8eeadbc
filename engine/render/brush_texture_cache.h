#pragma once

#include <QOpenGLFunctions>
#include <QString>
#include <deque>

// GPU textures of the brush shape and grain images already used, keyed by path,
// for the whole process. First in, first out: at the limit the texture loaded
// longest ago goes, however often it was used since, so callers ask again for
// every batch instead of keeping a texture name.
class BrushTextureCache : protected QOpenGLFunctions {
public:
    static constexpr GLuint kNoTexture = GLuint(-1);
    static constexpr int kLimit = 100;
    // Larger images are refused before they are decoded (brush images are a
    // few hundred pixels; a bigger one would only exhaust memory).
    static constexpr int kMaxImageSide = 8192;
    // Brush image files larger than this are not read at all.
    static constexpr qint64 kMaxFileBytes = 64LL * 1024 * 1024;

    // The shared cache, created on first use with a context current.
    static BrushTextureCache* instance();

    BrushTextureCache();
    // Deletes the held textures; needs a context of the share group current.
    ~BrushTextureCache();

    // The texture of the image at `path`, loaded on a miss; kNoTexture when the
    // file cannot be read or decoded (nothing is cached then, so the next call
    // tries again). Neither flag is part of the key.
    GLuint textureFor(const QString& path, bool mipmap, bool enciphered);
    int size() const { return int(entries_.size()); }

private:
    struct Entry {
        QString path;
        GLuint texture;
    };

    std::deque<Entry> entries_;
};
