#pragma once

#include <QMap>
#include <QMatrix4x4>
#include <QOpenGLFunctions>
#include <vector>

#include "engine/canvas/deform/deformation_step.h"
#include "engine/render/dpoint.h"
#include "engine/render/int_rect.h"

class CanvasView;
class DeformationParams;
class MsgPoint;
class QOpenGLVertexArrayObject;
class RenderTexture;

namespace google {
namespace protobuf {
template <typename T>
class RepeatedPtrField;
}
}  // namespace google

// One editor of the transform tool: the control points of one deformation
// kind, the press, drag and release rules shared by every kind, and the undo
// and redo steps of the point set. The kinds supply the point layout, the
// drag of a handle, the flips and the geometry the drawing passes need.
//
// Control points are canvas pixels; pointer positions and deltas are widget
// pixels, mapped through the canvas view. Only renderInto and drawMesh touch
// GL (the canvas's context current); everything else is arithmetic and runs
// without a context.
class ImgDeformation : protected QOpenGLFunctions {
public:
    ImgDeformation(CanvasView* view, QOpenGLVertexArrayObject* vao);
    virtual ~ImgDeformation();
    ImgDeformation(const ImgDeformation&) = delete;
    ImgDeformation& operator=(const ImgDeformation&) = delete;

    // Called once, right after construction.
    void setup(const QMap<int, RenderTexture*>* handleTextures, float handleRadius,
               const DeformationParams& params);

    // ---- What the kinds supply ----
    virtual void buildPoints(const DeformationParams& params) = 0;
    // Fills texCoords (and the kind's mesh); the size in bytes of the vertex
    // array the kind draws.
    virtual int buildMesh(const DeformationParams& params);
    virtual void allocLineBuffers();
    virtual void press(float x, float y);
    // Moves points for a drag of the pressed handle to (x, y); (dx, dy) is
    // the pointer delta since the last position used.
    virtual void dragHandle(float x, float y, float dx, float dy);
    virtual void release();
    virtual void drawLines();
    virtual void updateVertices();
    virtual QMatrix4x4 mvpMatrix();
    virtual void flipPoints(bool horizontal);
    virtual float centerX();
    virtual float centerY();
    virtual const IntRect* currentBounds();
    virtual IntRect initialBounds() const;
    virtual float renderScale() const { return 1.0f; }
    // Whether the current points give a shape the kind can draw. A drag step
    // that would turn a drawable shape into an undrawable one is refused: the
    // points and the last pointer position stay as they were before it.
    virtual bool shapeIsDrawable() { return true; }

    // ---- Pointer and steps ----
    // The nearest control point within 2.5 * radius of the widget point (the
    // later one on equal distances), also recorded as pressedIndex; or null.
    DPoint* hitTest(float x, float y, float radius);
    void move(float x, float y);
    void takeSnapshot();
    void commitDrag();
    void flip(bool horizontal);
    void resetPoints();
    void undo();
    void redo();
    // Takes the recorded points when their count is the editor's; otherwise
    // changes nothing.
    void applyPoints(const google::protobuf::RepeatedPtrField<MsgPoint>& recorded);
    void applyPoints(const std::vector<DPoint>& recorded);

    // Moves the point's widget position by (dx, dy) and maps it back.
    void moveByScreenDelta(DPoint& point, float dx, float dy);
    static IntRect boundsOf(const std::vector<DPoint>& pts);
    static void rotateAbout(DPoint& point, double cx, double cy, double sinA, double cosA);
    static QMatrix4x4 asGeneral(const QMatrix4x4& m);
    // A coordinate that may be anything a record held, as int32: clamped to
    // its range, NaN as 0.
    static qint32 clampedInt(double v);
    // The texture coordinate of a canvas point on the bmW x bmH bitmap
    // centred on the canvas; v runs downwards with reverseV, else upwards.
    static void textureCoordinate(const DPoint& p, const DeformationParams& params, float* uv);

    // ---- Drawing (the canvas's context current) ----
    // The deformed image of `source` into `target`, over transparency.
    void renderInto(int width, int height, RenderTexture* target, RenderTexture* source);
    // Handles and outline over the bound framebuffer.
    void drawMesh();
    // Widget-pixel geometry of the handles and of the outline.
    void buildHandleQuads();
    void buildLineVertices();

    // ---- Read access ----
    const std::vector<DPoint>& points() const { return points_; }
    const std::vector<DPoint>& initialPoints() const { return initialPoints_; }
    const std::vector<int>& handleKinds() const { return handleKinds_; }
    const std::vector<int>& outline() const { return outline_; }
    const std::vector<float>& texCoords() const { return texCoords_; }
    const std::vector<float>& vertices() const { return vertices_; }
    int vertexFloatCount() const { return vertexFloatCount_; }
    const std::vector<float>& handleQuads() const { return handleQuads_; }
    const std::vector<float>& lineVertices() const { return lineVertices_; }
    int pressedIndex() const { return pressedIndex_; }
    bool dragging() const { return dragging_; }
    bool movingAll() const { return movingAll_; }
    int flipX() const { return flipX_; }
    int flipY() const { return flipY_; }
    float dragThreshold() const { return dragThreshold_; }
    float handleRadius() const { return handleRadius_; }
    const std::vector<DeformationStep>& undoSteps() const { return undoSteps_; }
    const std::vector<DeformationStep>& redoSteps() const { return redoSteps_; }

protected:
    // (x, y) of a point in widget pixels.
    QPointF screenOf(const DPoint& p) const;
    bool glReady();

    std::vector<DPoint> points_;
    std::vector<DPoint> initialPoints_;
    std::vector<int> handleKinds_;
    DPoint* pressedPoint_ = nullptr;
    int pressedIndex_ = -1;
    float lastX_ = 0.0f;
    float lastY_ = 0.0f;
    std::vector<float> vertices_;
    int vertexFloatCount_ = 0;
    float canvasWidth_ = 0.0f;
    float canvasHeight_ = 0.0f;
    float dragThreshold_ = 0.0f;
    bool dragging_ = false;
    // Indices into points_ tracing the border, closed by repeating the first.
    std::vector<int> outline_;
    bool movingAll_ = false;
    std::vector<float> texCoords_;
    std::vector<float> lineVertices_;
    int lineFloatCount_ = 0;
    std::vector<float> lineIndices_;
    int lineCount_ = 0;
    int flipX_ = 1;
    int flipY_ = 1;
    IntRect bounds_;
    double pressStartX_ = 0.0;
    double pressStartY_ = 0.0;
    float handleRadius_ = 0.0f;
    const QMap<int, RenderTexture*>* handleTextures_ = nullptr;
    std::vector<float> handleTexCoords_;
    std::vector<float> handleQuads_;
    std::vector<float> handleIndexAttr_;
    std::vector<float> handleKindAttr_;
    float lineColor_[4] = {};
    bool snapshotTaken_ = false;
    std::vector<DeformationStep> redoSteps_;
    std::vector<DeformationStep> undoSteps_;
    std::vector<DPoint> pendingBefore_;
    QOpenGLVertexArrayObject* vao_ = nullptr;
    CanvasView* view_ = nullptr;

private:
    bool glInitialized_ = false;
};
