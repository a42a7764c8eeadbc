#pragma once

#include <QImage>
#include <QString>

class RenderTexture;

// The on-canvas handle images ship enciphered beside the shaders.
namespace handle_images {

extern const char* const kScale;   // a diagonal double arrow in a white disc
extern const char* const kRotate;  // a circular arrow in a white disc
extern const char* const kCommon;  // a white disc with a grey rim

// The decoded image of a resource, or a null image when it cannot be read.
QImage load(const QString& path);
// A texture of the image (the canvas's context current); null when the
// image cannot be read.
RenderTexture* texture(const QString& path);

}  // namespace handle_images
