#pragma once

#include <QList>
#include <QOpenGLFunctions>
#include <memory>

#include "engine/render/dpoint.h"
#include "engine/render/int_rect.h"

class CanvasView;
class MirrorInfo;
class QOpenGLVertexArrayObject;
class RenderTexture;

// The symmetry guide of the local painter: its settings (a MirrorInfo), the
// axis lines and handles drawn over the canvas, the drags of its centre and,
// in radial mode, of its axes, and the mapping of a stroke's changed
// rectangle onto the rectangles of all its mirrored copies.
//
// Mirror types: 0 off, 1 horizontal axis, 2 vertical axis, 3 both axes,
// 4 radial sections. Section counts, wherever they come from, are used
// clamped to 1..8 (at most 8 lines and 7 copies); a radial guide with no
// section at all draws no line.
//
// Only draw() touches GL (the canvas's context current).
class MirrorController : protected QOpenGLFunctions {
public:
    static constexpr int kMaxLines = 8;
    static constexpr int kMaxCopies = 7;

    // Maps through `view`, by default the process-wide canvas view.
    explicit MirrorController(CanvasView* view = nullptr);
    ~MirrorController();
    MirrorController(const MirrorController&) = delete;
    MirrorController& operator=(const MirrorController&) = delete;

    // The pointer on the guide, widget pixels; true when the guide takes it.
    bool press(float x, float y);
    bool move(float x, float y);
    bool release();
    // The handle within `radius` of the widget point (the later one on equal
    // distances; the rotate handle only in radial mode), or null.
    DPoint* hitTest(float x, float y, float radius);
    void dragHandle(float x, float y, float dx, float dy);
    void draw(QOpenGLVertexArrayObject* vao);
    // What draw() computes before it draws: the centre on the first call,
    // the guide lines in the shader's units, the rotate handle's place and
    // the handle quads. Arithmetic only.
    void updateGeometry();

    // The rectangles to recompose for a stroke that changed `dirty`, by the
    // stroke's own MirrorInfo: one union rectangle when the copies overlap
    // much, else the seven copy rectangles (those without a copy empty; the
    // caller recomposes `dirty` itself then). Null when mirroring is off.
    // The list belongs to the controller and the next call overwrites it.
    const QList<IntRect>* mirrorRects(const IntRect* dirty, int canvasWidth, int canvasHeight,
                                      const MirrorInfo* info);
    // The image of (x, y) in copy k >= 1.
    static DPoint mirrorPoint(int type, int k, double x, double y, double cx, double cy,
                              int sectionCount);

    MirrorInfo* info() const { return info_.get(); }
    bool active() const { return active_; }
    void setActive(bool active) { active_ = active; }
    bool locked() const { return locked_; }
    void setLocked(bool locked) { locked_ = locked; }
    // The lines are drawn in device pixels; the canvas keeps this current.
    void setDevicePixelRatio(float ratio) { devicePixelRatio_ = ratio > 0.0f ? ratio : 1.0f; }

    float axisAngle() const { return axisAngle_; }
    float handleRadius() const { return handleRadius_; }
    int pressedIndex() const { return pressedIndex_; }
    bool dragging() const { return dragging_; }
    const DPoint& handle(int index) const { return handles_[index]; }
    const float* lineK() const { return lineK_; }
    const float* lineB() const { return lineB_; }
    const float* lineAngle() const { return lineAngle_; }
    int lineCount() const { return lineCount_; }
    float rotateDistance() const { return rotateDistance_; }

private:
    CanvasView* view_;
    std::unique_ptr<MirrorInfo> info_;
    float lineK_[kMaxLines] = {};
    float lineB_[kMaxLines] = {};
    float lineAngle_[kMaxLines] = {};
    int lineCount_ = 0;
    float unitTexCoords_[12] = {};
    std::unique_ptr<RenderTexture> commonTexture_;
    std::unique_ptr<RenderTexture> rotateTexture_;
    float handleTexCoords_[24] = {};
    float handleQuads_[36] = {};
    float handleIndexAttr_[12] = {};
    float handleKindAttr_[12] = {};
    int handleKinds_[2] = {4, 3};
    DPoint handles_[2];
    float handleRadius_ = 0.0f;
    int pressedIndex_ = -1;
    DPoint* pressedHandle_ = nullptr;
    float lastX_ = 0.0f;
    float lastY_ = 0.0f;
    float dragThreshold_ = 2.0f;
    bool dragging_ = false;
    bool centreInitialised_ = false;
    float rotateDistance_ = -1.0f;
    float axisAngle_ = 90.0f;
    bool active_ = false;
    bool locked_ = false;
    float devicePixelRatio_ = 1.0f;
    bool texturesLoaded_ = false;
    QList<IntRect> sectionRects_;
    QList<IntRect> unionList_;
};
