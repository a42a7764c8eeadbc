// The handle textures of a transform.

#include "engine/canvas/deform/deformation_controller.h"
#include "engine/canvas/deform/handle_images.h"
#include "engine/render/render_texture.h"

void DeformationController::loadHandleTextures() {
    deleteHandleTextures();
    // Kinds 0, 1 and 2 (scale, vertical and horizontal scale) each get a
    // texture of the scale image, 3 the rotate image, 4 the plain one.
    handleTextures_.insert(0, handle_images::texture(handle_images::kScale));
    handleTextures_.insert(1, handle_images::texture(handle_images::kScale));
    handleTextures_.insert(2, handle_images::texture(handle_images::kScale));
    handleTextures_.insert(3, handle_images::texture(handle_images::kRotate));
    handleTextures_.insert(4, handle_images::texture(handle_images::kCommon));
    const RenderTexture* scale = handleTextures_.value(0);
    // Half the drawn side: a quarter of the 60-pixel image, 15 widget pixels.
    handleRadius_ = scale ? float(scale->width()) * 0.25f : 0.0f;
}

void DeformationController::deleteHandleTextures() {
    for (RenderTexture* texture : handleTextures_) {
        delete texture;
    }
    handleTextures_.clear();
}
