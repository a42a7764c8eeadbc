#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include "foundation/housekeeping.h"

class PreviewBrushWidget;
class NavigatorMap;
class EngineBrush;

// One group of the brush panel: a brush package and its brushes.
struct BrushGroup {
    QString id;
    QString name;
    bool builtIn = false;
    QList<EngineBrush*> brushes;
};

// The process-wide face of the engine: exists before any work is open and
// outlives every work. Its recursive mutex serialises brush edits on the GUI
// thread against brush-package saves on the settings worker thread.
class EngineRuntime : public QObject, public Housekeeping {
    Q_OBJECT
public:
    explicit EngineRuntime(QObject* parent = nullptr);

    static EngineRuntime* instance();

    QMutex* mutex() { return &mutex_; }

    QString cacheDir() const { return cacheDir_; }
    void setCacheDir(const QString& dir) { cacheDir_ = dir; }
    double screenScale() const { return screenScale_; }
    void setScreenScale(double scale) { screenScale_ = scale; }
    double bucketOpacity() const { return bucketOpacity_; }
    void setBucketOpacity(double v) { bucketOpacity_ = v; }
    double leafPenOpacity() const { return leafPenOpacity_; }
    void setLeafPenOpacity(double v) { leafPenOpacity_ = v; }

    // The brush store's start-up: the user's brush folder ("brushes" in the
    // cache folder) and the program's "icons" folder with the built-in shapes
    // and textures.
    void initBrushPackages(const QString& brushFolder, const QString& iconsFolder);
    // Asks the brush preview to redraw (a brush's image changed).
    void requestPreviewRepaint() { Q_EMIT previewRepaintRequested(); }

    // Housekeeping, run on the settings worker thread.
    void saveBrushPackages() override;
    void purgeDiscardedDrafts() override;

Q_SIGNALS:
    void pickNewColor(unsigned int rgba);
    void previewRepaintRequested();

private:
    QString cacheDir_;
    QList<BrushGroup> groups_;
    PreviewBrushWidget* previewWidget_ = nullptr;
    QMutex mutex_{QMutex::Recursive};
    double bucketOpacity_ = 1.0;
    double screenScale_ = 1.0;
    double leafPenOpacity_ = 1.0;
    NavigatorMap* navigator_ = nullptr;
};
