#pragma once

#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPoint>
#include <QPointF>

class CanvasView;
class QOpenGLVertexArrayObject;

// The navigator panel's small view of the whole composed canvas with the
// outline of the part the canvas widget shows; dragging in it pans the
// canvas. One for the process, made by the engine runtime and connected to
// every canvas it opens. It draws from the GL objects the canvas publishes
// (the contexts share objects) and holds no copy of the picture. GUI thread.
class NavigatorMap : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    static constexpr float kClearRed = 235.0f / 255.0f;
    static constexpr float kClearGreen = 236.0f / 255.0f;
    static constexpr float kClearBlue = 237.0f / 255.0f;

    explicit NavigatorMap(QWidget* parent = nullptr);
    ~NavigatorMap() override;

    // The pan that a drag from `last` to `now` asks of the view: the
    // navigator moves the picture under a fixed outline, so the pan goes
    // against the drag (with the drag horizontally in a mirrored view).
    static QPointF dragDelta(QPoint last, QPoint now, bool viewFlipped);
    bool isDragging() const { return dragging_ != 0; }

Q_SIGNALS:
    void viewAreaChanged();

protected:
    bool event(QEvent* event) override;
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void drawOutline();

    float clearColor_[3] = {kClearRed, kClearGreen, kClearBlue};
    float frameVertices_[12] = {};
    float frameNumbers_[4] = {0.0f, 1.0f, 2.0f, 3.0f};
    double viewportCorners_[8] = {};
    int dragging_ = 0;
    int lastX_ = 0;
    int lastY_ = 0;
    CanvasView* view_ = nullptr;
    GLuint defaultFramebuffer_ = 0;
    bool haveFramebuffer_ = false;
    QOpenGLVertexArrayObject* vao_ = nullptr;
};
