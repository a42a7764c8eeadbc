#pragma once

#include <QMap>
#include <limits>
#include <memory>
#include <vector>

#include "engine/render/dpoint.h"
#include "engine/render/int_rect.h"

class AllImgDeformation;
class CanvasView;
class DeformationParams;
class DistortionImgDeformation;
class FreeImgDeformation;
class ImgDeformation;
class MsgPoint;
class QOpenGLVertexArrayObject;
class RenderTexture;
class StandardImgDeformation;

namespace google {
namespace protobuf {
template <typename T>
class RepeatedPtrField;
}
}  // namespace google

// One transform of the canvas (or the replay of one recorded deformation):
// an editor per deformation type (0 standard, 1 free, 2 distortion, any
// other value the warp), each created on first use and kept until reset, so
// switching back returns to the shape as it was left. Pointer input and the
// step commands go to the editor of the current type.
//
// Creating editors with handles, reset and the drawing need the canvas's
// context current; with showHandles false (replays) nothing but the drawing
// touches GL.
class DeformationController {
public:
    DeformationController();
    ~DeformationController();
    DeformationController(const DeformationController&) = delete;
    DeformationController& operator=(const DeformationController&) = delete;

    void init(CanvasView* view, QOpenGLVertexArrayObject* vao, const DeformationParams& params,
              bool showHandles);
    void setType(int type);

    void press(float x, float y);
    void move(float x, float y);
    void release();
    void undoStep();
    void redoStep();
    void resetStep();
    void flipStep(bool horizontal);

    // The current editor's points and the parameters in force: what the
    // history record of the finished transform keeps.
    const std::vector<DPoint>& controlPoints() const;
    const DeformationParams* params() const { return params_.get(); }
    // The replay of a recorded DeformationAction.
    void applyParams(const google::protobuf::RepeatedPtrField<MsgPoint>& points);

    // Where the image was and where it is now.
    IntRect bounds() const;
    // The current editor's bounds (owned by the editor); null without one.
    const IntRect* currentBounds();

    void renderImage(int width, int height, RenderTexture* target, RenderTexture* source);
    void drawMesh();

    // Deletes the handle textures and the editors.
    void reset();

    int currentType() const { return currentType_; }
    ImgDeformation* current() const { return current_; }
    bool showHandles() const { return showHandles_; }
    float handleRadius() const { return handleRadius_; }
    const QMap<int, RenderTexture*>& handleTextures() const { return handleTextures_; }

private:
    void loadHandleTextures();
    void deleteHandleTextures();

    std::unique_ptr<StandardImgDeformation> standard_;
    std::unique_ptr<FreeImgDeformation> free_;
    std::unique_ptr<DistortionImgDeformation> distortion_;
    std::unique_ptr<AllImgDeformation> warp_;
    int currentType_ = std::numeric_limits<int>::min();
    ImgDeformation* current_ = nullptr;
    QMap<int, RenderTexture*> handleTextures_;
    float handleRadius_ = 0.0f;
    std::unique_ptr<DeformationParams> params_;
    bool showHandles_ = false;
    QOpenGLVertexArrayObject* vao_ = nullptr;
    CanvasView* view_ = nullptr;
};
