/*
 * Routes a transform's input and step commands to one of four editors chosen by type. Each editor
 * is created on first use through editorFor and kept until reset. init must come first: it clears
 * earlier editors and textures, loads handle textures when handles show, copies the parameters and
 * selects the editor for their type. Every forwarding call does nothing while no editor is
 * current.
 */
#include "engine/canvas/deform/deformation_controller.h"

#include "engine/canvas/deform/all_img_deformation.h"
#include "engine/canvas/deform/distortion_img_deformation.h"
#include "engine/canvas/deform/free_img_deformation.h"
#include "engine/canvas/deform/standard_img_deformation.h"
#include "engine/protobuf/LayerAction.pb.h"

namespace {

// controlPoints returns this when no editor exists, so callers always get a valid reference.
const std::vector<DPoint> kNoPoints;

template <typename Kind>
ImgDeformation* editorFor(std::unique_ptr<Kind>& slot, CanvasView* view,
                          QOpenGLVertexArrayObject* vao, const QMap<int, RenderTexture*>* textures,
                          float radius, const DeformationParams& params) {
    // An existing editor is returned untouched, keeping its shape. setup runs only once, with the
    // radius and parameters in force at that moment.
    if (!slot) {
        slot = std::make_unique<Kind>(view, vao);
        slot->setup(textures, radius, params);
    }
    return slot.get();
}

}  // namespace

DeformationController::DeformationController() = default;

DeformationController::~DeformationController() {
    reset();
}

void DeformationController::init(CanvasView* view, QOpenGLVertexArrayObject* vao,
                                 const DeformationParams& params, bool showHandles) {
    // reset deletes the editors and textures of any previous transform before the new view and
    // array object are stored.
    reset();
    current_ = nullptr;
    // The radius stays 0 unless loadHandleTextures sets it, so editors created without handles get
    // a zero radius.
    handleRadius_ = 0.0f;
    showHandles_ = showHandles;
    vao_ = vao;
    view_ = view;
    if (showHandles_) {
        loadHandleTextures();
    }
    // The sentinel matches no real type, so the setType call below always goes through.
    currentType_ = std::numeric_limits<int>::min();
    params_ = std::make_unique<DeformationParams>(params);
    setType(params_->type());
}

void DeformationController::setType(int type) {
    // Repeating the current type, or calling before init, changes nothing.
    if (type == currentType_ || !params_) {
        return;
    }
    currentType_ = type;
    // A fresh copy carrying the new type replaces the parameters, so params() reports the type
    // last chosen.
    auto next = std::make_unique<DeformationParams>(*params_);
    next->set_type(PhotoDeformationType(type));
    params_ = std::move(next);
    // Every kind starts from the rectangle of the parameters, not from the
    // shape another kind has made.
    const QMap<int, RenderTexture*>* textures = &handleTextures_;
    switch (type) {
        case 0:
            current_ = editorFor(standard_, view_, vao_, textures, handleRadius_, *params_);
            break;
        case 1:
            current_ = editorFor(free_, view_, vao_, textures, handleRadius_, *params_);
            break;
        case 2:
            current_ = editorFor(distortion_, view_, vao_, textures, handleRadius_, *params_);
            break;
        default:
            // Type 3 and any other value, negative ones included, select the warp editor.
            current_ = editorFor(warp_, view_, vao_, textures, handleRadius_, *params_);
            break;
    }
}

void DeformationController::press(float x, float y) {
    if (current_) {
        current_->press(x, y);
    }
}

void DeformationController::move(float x, float y) {
    if (current_) {
        current_->move(x, y);
    }
}

void DeformationController::release() {
    if (current_) {
        current_->release();
    }
}

void DeformationController::undoStep() {
    if (current_) {
        current_->undo();
    }
}

void DeformationController::redoStep() {
    if (current_) {
        current_->redo();
    }
}

void DeformationController::resetStep() {
    if (current_) {
        current_->resetPoints();
    }
}

void DeformationController::flipStep(bool horizontal) {
    if (current_) {
        current_->flip(horizontal);
    }
}

const std::vector<DPoint>& DeformationController::controlPoints() const {
    return current_ ? current_->points() : kNoPoints;
}

void DeformationController::applyParams(
    const google::protobuf::RepeatedPtrField<MsgPoint>& points) {
    if (current_) {
        current_->applyPoints(points);
    }
}

IntRect DeformationController::bounds() const {
    if (!current_) {
        return IntRect();
    }
    IntRect r = current_->initialBounds();
    const IntRect* c = current_->currentBounds();
    // The union covers both where the image started and its current shape; a null or empty current
    // rectangle leaves just the initial one.
    if (c && !c->isEmpty()) {
        r.unite(*c);
    }
    return r;
}

const IntRect* DeformationController::currentBounds() {
    return current_ ? current_->currentBounds() : nullptr;
}

void DeformationController::renderImage(int width, int height, RenderTexture* target,
                                        RenderTexture* source) {
    if (current_) {
        current_->renderInto(width, height, target, source);
    }
}

void DeformationController::drawMesh() {
    // Mesh and handles are drawn only when handles were requested at init.
    if (showHandles_ && current_) {
        current_->drawMesh();
    }
}

void DeformationController::reset() {
    // Textures go first, then each editor. current_ is cleared so that no later call reaches a
    // destroyed editor.
    deleteHandleTextures();
    standard_.reset();
    free_.reset();
    distortion_.reset();
    warp_.reset();
    current_ = nullptr;
}
