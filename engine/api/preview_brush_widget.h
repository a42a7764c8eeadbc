#pragma once

#include <QHash>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPointF>
#include <QString>
#include <memory>

class Brush;
class CanvasView;
class PaintSurface;
class QOpenGLVertexArrayObject;
class StrokeSampler;

// The brush panel's sample of the current brush: a fixed wave drawn with the
// real dab renderer over a checkerboard. It also renders the preview images
// the brush store asks for: the next paint while that brush is current writes
// the sample in black into a PNG at the requested path. One for the process,
// made by the engine runtime. GUI thread only.
class PreviewBrushWidget : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT
public:
    static constexpr int kSamplePoints = 60;

    explicit PreviewBrushWidget(QWidget* parent = nullptr);
    ~PreviewBrushWidget() override;

    // The sample's point i of 0 ... 59 in a width x height area, and its
    // pressure (rising and falling for tapered, else 100).
    static QPointF samplePoint(int i, double width, double height);
    static float samplePressure(int i, bool tapered);
    // The factor a brush is drawn at so that thick brushes fit the height.
    static float sampleScale(float width, float maxWidth, float height);

    bool isBuilt() const { return built_; }
    int pendingPreviews() const { return pending_.size(); }

public Q_SLOTS:
    // The brush store asks for a preview picture of a brush; a later request
    // for the same brush replaces the path.
    void onGenPreview(const QString& brushId, const QString& savePath);

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;

private:
    void buildSample(StrokeSampler* sampler, bool tapered);
    void drawSample(float height, bool toScreen);
    bool writePreview(const QString& path);
    Brush* currentBrush() const;

    PaintSurface* surface_ = nullptr;
    std::unique_ptr<StrokeSampler> tapered_;
    std::unique_ptr<StrokeSampler> flat_;
    QHash<QString, QString> pending_;
    CanvasView* view_ = nullptr;
    QOpenGLVertexArrayObject* vao_ = nullptr;
    bool built_ = false;
    double sampleWidth_ = 0;
    double sampleHeight_ = 0;
};
