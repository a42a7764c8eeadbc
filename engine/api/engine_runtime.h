#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include "engine/history/document_draft_matcher.h"
#include "foundation/housekeeping.h"

class EngineBrush;
class EngineDraft;
class EngineWork;
class NavigatorMap;
class PreviewBrushWidget;

// One group of the brush panel: a brush package and its brushes.
struct BrushGroup {
    QString id;
    QString name;
    bool builtIn = false;
    QList<EngineBrush*> brushes;
};

// The process-wide face of the engine: exists before any work is open and
// outlives every work. It runs the engine's part of start-up, opens works
// and wires each canvas to the navigator and to colour picking, decides
// which draft receives an imported document, holds the tool values shared
// by all canvases and forwards the brush panel's package operations to the
// brush store. Its recursive mutex serialises brush edits on the GUI thread
// against brush-package saves on the settings worker thread.
//
// Sources: engine_runtime.cpp (start-up, shared values), engine_runtime_works.cpp
// (opening works, document matching), engine_runtime_brushes.cpp (brush groups).
class EngineRuntime : public QObject, public Housekeeping, public DocumentDraftMatcher {
    Q_OBJECT
public:
    // The paint data version sent to the room server.
    static constexpr int kPaintVersion = 4;

    explicit EngineRuntime(QObject* parent = nullptr);
    ~EngineRuntime() override;

    static EngineRuntime* instance();

    // ---- Start-up ----
    // The engine's start-up, after the settings are loaded and before the
    // main window: the screen scale, the cache folder, the brush store (the
    // user's brush folder and the program's "icons" folder) and the draft
    // list; then it installs the document matching, the brush-file messages'
    // toasts and the pen-proximity watch.
    void startUp(double screenScale, const QString& cacheDir, const QString& brushFolder,
                 const QString& iconsFolder);
    void setScreenScale(double scale) { screenScale_ = scale; }
    double screenScale() const { return screenScale_; }
    // The active window's device pixel ratio, else the start-up scale.
    double devicePixelRatio() const;
    QString cacheDir() const { return cacheDir_; }
    // Also where the draft store looks for "drafts".
    void setCacheDir(const QString& dir);
    void initBrushPackages(const QString& brushFolder, const QString& iconsFolder);
    void loadDrafts();
    const QList<EngineDraft*>& drafts() const;
    EngineDraft* findDraft(const QString& id) const;
    int paintVersion() const { return kPaintVersion; }

    // ---- Shared objects and values ----
    QMutex* mutex() { return &mutex_; }
    PreviewBrushWidget* previewBrushWidget();
    NavigatorMap* navigatorMap();
    // Read by the canvas when a fill is applied and a leaf-pen stroke begins.
    double bucketOpacity() const { return bucketOpacity_; }
    void setBucketOpacity(double v);
    double leafPenOpacity() const { return leafPenOpacity_; }
    void setLeafPenOpacity(double v);
    // The work the shell shows (set by the work area); the runtime's own
    // commands act on it.
    void setCurrentWork(EngineWork* work);
    EngineWork* currentWork() const;
    void setViewFlipped(bool flipped);
    // Asks the brush preview to redraw (a brush's image changed).
    void requestPreviewRepaint() { Q_EMIT previewRepaintRequested(); }

    // ---- Works (each the new work, or null after deleting a half-made one) ----
    EngineWork* openDraft(EngineDraft* draft, QString* error);
    EngineWork* openTeamWork(int roomId);
    EngineWork* openWorkFile(const QString& documentPath, QString* error, bool forReplay);
    EngineWork* newWork(const QString& name, int width, int height, int ppi);
    EngineWork* newWorkFromImage(const QString& imagePath, QString* error);
    void deleteWork(EngineWork* work);

    // ---- Documents ----
    // The data folder of the draft that receives an imported ".zov" document.
    QString matchDraftForFile(const QString& saveKey, const QString& documentPath) override;
    // While one lives, imported documents go into `folder` and touch no
    // draft (a replay-only open).
    class ScratchImport {
    public:
        explicit ScratchImport(const QString& folder);
        ~ScratchImport();
        ScratchImport(const ScratchImport&) = delete;
        ScratchImport& operator=(const ScratchImport&) = delete;

    private:
        QString previous_;
    };

    // ---- Brush groups (under the engine mutex) ----
    QList<BrushGroup> brushGroups();
    BrushGroup addBrushGroup(const QString& name);
    EngineBrush* addBrush(const QString& name, const QString& packageId, EngineBrush* templ);
    QList<EngineBrush*> importBrushes(const QString& path, const QString& packageId);
    bool exportBrushes(const QList<EngineBrush*>& brushes, const QString& path);
    bool removeBrush(EngineBrush* brush);
    bool removeBrushGroup(const QString& packageId);

    // Housekeeping, run on the settings worker thread.
    void saveBrushPackages() override;
    void purgeDiscardedDrafts() override;

Q_SIGNALS:
    void pickNewColor(unsigned int rgba);
    void previewRepaintRequested();

protected:
    // Pen proximity reaches the application object, not a widget.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Connects a new canvas to the navigator and to colour picking.
    void wireWork(EngineWork* work);
    bool draftQualifies(const EngineDraft* draft, const QString& saveKey) const;
    EngineDraft* firstQualifyingDraft(const QString& saveKey) const;

    QString cacheDir_;
    QList<BrushGroup> groups_;
    QList<EngineBrush*> retiredBrushes_;
    PreviewBrushWidget* previewWidget_ = nullptr;
    QMutex mutex_{QMutex::Recursive};
    double bucketOpacity_ = 1.0;
    double screenScale_ = 1.0;
    double leafPenOpacity_ = 1.0;
    NavigatorMap* navigator_ = nullptr;
    QPointer<EngineWork> currentWork_;
    QString scratchImportFolder_;
    bool proximityWatched_ = false;
};
