#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Largest picture decoded from stored data: the largest canvas the program
// allows (6000 x 6000). A declared size above it is refused before decoding,
// so a damaged or hostile file cannot make us allocate gigabytes.
constexpr qint64 kMaxDecodedImagePixels = 6000LL * 6000LL;

// 2 when width / height > 2, else 1 when height / width > 2, else 0 (also 0
// when a side is not positive). Cuts very wide or tall publish covers.
int extremeAspect(int width, int height);

// A new name tag image: `text` in white, 9-point "宋体", on a rounded dark
// translucent plate. Null for empty text or without a GUI application.
QImage* renderTextLabel(const QString& text);

// The formats the program writes into drafts, documents and messages: PNG
// for placed photos, JPEG for covers. Stored images are decoded only as one
// of these, chosen by their signature bytes.
enum StoredImageFormat { StoredPng = 1, StoredJpeg = 2 };

// Decodes `bytes` as one of the `allowed` formats (a combination of
// StoredImageFormat), chosen by the signature at the start, never by content
// detection: formats that can pull in other files (SVG with its image
// references, and the like) are never used. A null image for anything else,
// when decoding fails, or when the declared size is above
// kMaxDecodedImagePixels.
QImage decodeStoredImage(const QByteArray& bytes, int allowed);

// Placed photos are stored as PNG with every byte inverted. The array is at
// least as long as the raw pixel data: the PNG is written over that many zero
// bytes, which stay (as 0xFF after inversion) when the PNG is shorter.
// Null for a null pointer or when the image cannot be encoded.
QByteArray* encodeImageInverted(const QImage* image);

// Inverts the `length` bytes at `data` in place (they stay the caller's) and
// decodes them as PNG (decodeStoredImage). Always a new image; a null image
// when they are no PNG, decoding fails or the declared size is above
// kMaxDecodedImagePixels.
QImage* newImageFromData(char* data, int length);

// Reads a file written from encodeImageInverted and decodes it. Null when the
// file cannot be opened, is empty or is too large to hold an allowed picture.
QImage* loadImageFile(const QString& path);

// Reads a file holding a picture as it is (not inverted) and decodes it as
// one of the `allowed` formats (decodeStoredImage). A null image when the
// file cannot be opened, is empty, is too large to hold an allowed picture
// or does not decode.
QImage loadStoredImageFile(const QString& path, int allowed);
