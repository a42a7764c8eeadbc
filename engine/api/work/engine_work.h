#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>
#include <memory>

#include "engine/canvas/view/canvas_view_state.h"

class CoreFunctionWidget;
class EngineDraft;
class EngineLayer;
class FrameListModel;
class GifFrameData;
class ImageDraftParams;
class Layer;
struct PublishParams;
namespace google {
namespace protobuf {
class Message;
template <typename T>
class RepeatedPtrField;
}  // namespace protobuf
}  // namespace google

// The signed-in user's id, passed with every recorded canvas operation.
int currentUserId();

// One open work as panels, menus and dialogs see it: a draft tied to the
// canvas that edits it. Every operation forwards to one canvas operation
// with the member key, the user id and the selected frame; the facade itself
// refuses nothing (the canvas's toasts do). The canvas's notifications come
// back as this object's signals.
//
// Works are made and deleted by EngineRuntime. GUI thread only. Sources by
// concern:
//   engine_work.cpp          construction, accessors, attaching the canvas
//   engine_work_open.cpp     the five ways of opening
//   engine_work_save.cpp     save, save as a draft, export, close, undo and redo
//   engine_work_layers.cpp   layer lists and operations, background, pictures, flip
//   engine_work_view.cpp     the view relay, view commands, canvas size
//   engine_work_tools.cpp    tool switching, the abandon question, selection and
//                            transform commands, tool options
//   engine_work_filters.cpp  filter previews and their parameter records
//   engine_work_frames.cpp   animation frames, onion skin, symmetry
//   engine_work_replay.cpp   replay controls and the team-room accessors
class EngineWork : public QObject, public NotifyCanvasTransform {
    Q_OBJECT
public:
    // An unlisted work (a replay) is never in openWorks(), so matching an
    // imported document against open works cannot find it.
    explicit EngineWork(bool unlisted = false, QObject* parent = nullptr);
    ~EngineWork() override;

    // The open works, in order of creation; replay works excluded.
    static const QList<EngineWork*>& openWorks();

    // ---- Opening (the runtime deletes the work when one returns false) ----
    // A new blank work of that size in a new draft.
    bool createNew(const QString& name, int width, int height, int ppi);
    // A new work from a picture. A picture that cannot be used fails with
    // its message in `error` and creates no draft.
    bool createFromImage(const QString& imagePath, QString* error);
    // An existing draft. False, changing nothing, when another work has it
    // open.
    bool openDraft(EngineDraft* draft, QString* error);
    // The work of a team room in the signed-in user's draft of the room: the
    // canvas loads (or makes) the room's work once the room's data arrives.
    bool openTeamWork(int roomId);
    // A ".zov" document: for editing (its draft found or made through the
    // runtime's document matching) or, with `replay`, for replay only.
    bool openForReplay(const QString& documentPath, QString* error, bool replay);

    // ---- Accessors ----
    int memberKey() const;
    int selFrameId() const;
    EngineDraft* draft() const { return draft_; }
    void setDraft(EngineDraft* draft) { draft_ = draft; }
    QWidget* canvas() const;
    CoreFunctionWidget* canvasWidget() const;
    QString filePath() const { return documentPath_; }
    bool isFilePathEmpty() const { return documentPath_.isEmpty(); }
    bool isReplay() const { return replay_; }
    // Unsaved canvas changes, or a draft that is not saved.
    bool isModified() const;
    int picCount() const;
    QSize canvasSize() const;
    int ppi() const;
    quint32 memoryBytes() const;
    quint32 memoryBytesFor(int width, int height) const;
    bool isLayerOptLocked() const { return layerOptLocked_; }

    // ---- Document ----
    // Saves into the ".zov" document at `path` (see engine_work_save.cpp).
    // False when a document to be written was not written (the canvas has
    // shown its message); the work then keeps its path and stays modified.
    bool saveTo(const QString& path);
    void saveAsNewDraft(const QString& target, const QString& name);
    // "png", "jpg" or "psd"; false otherwise.
    bool exportAs(const QString& format, const QString& path);
    // The animation as a GIF or a video, written in the background; the canvas
    // tells the result itself ("GIF生成成功", "视频生成失败", ...).
    void exportGif(const QString& path);
    void exportVideo(const QString& path);
    // The publish cover and data (type 2: the publish video); the canvas then
    // emits notifyPublishWork, which reaches the panels as canPublish.
    void exportPublishFiles(int type);
    // Whether a GIF or video export of the work is still encoding.
    bool isExportRunning() const;
    void closeWork();

    // ---- History ----
    void undo();
    void redo();

    // ---- Layers ----
    QList<EngineLayer*> layers(int key);
    void addLayer();
    void deleteLayer(EngineLayer* layer);
    void copyLayer(EngineLayer* layer);
    void mergeDown(EngineLayer* layer);
    void moveLayer(EngineLayer* layer, int from, int firstTarget, int secondTarget);
    void renameLayer(EngineLayer* layer, const QString& name);

    // ---- Background ----
    void setBackgroundVisible(bool visible);
    bool isBackgroundVisible() const;
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const;

    // ---- Pictures (each starts the transform of the placed picture) ----
    void placeImageFile(const QString& path);
    void placeImage(QImage* image);
    void placeTextImage(QImage* image);

    // ---- Flip: 0 horizontal, 1 vertical, 2/3 quarter turns, 4 the menu's ----
    void flip(int kind, bool wholeCanvas);

    // ---- View ----
    void viewChanged(const CanvasViewState& state) override;
    void scrollHorizontal(int value);
    void scrollVertical(int value);
    void setZoom(float factor);
    void resetView(int mode);
    void setRotation(int degrees);
    void setViewFlipped(bool flipped);
    bool isViewFlipped() const;
    void resizeCanvas(int width, int height, bool scaleContent, int anchor);

    // ---- Tools ----
    bool confirmAbandonOperation();
    bool setWorkMode(int tool, bool confirm);

    // ---- Selection and transform ----
    bool hasSelection() const;
    void copySelection();
    void cutSelection();
    void clearSelectionContent();
    void flipTransform(bool horizontal);
    void setDeformationMode(int mode);
    void setPlaceOnNewLayer(bool newLayer, const std::function<void()>* refused);
    void resetTransform();
    void cancelTransform(bool reselect);
    void applyTransform(bool reselect);

    // ---- Tool options ----
    void setLeafPenSubtract(bool subtract);
    bool leafPenSubtract() const;
    // Process-wide, read when a fill or a stroke begins: no work needs to be
    // open.
    static void setFillSampleAllLayers(bool all);
    static void setStabilizer(int level);
    static int stabilizer();

    // ---- Filters ----
    void filterColorElements(float hue, float brightness, float saturation, float contrast);
    void filterGaussianBlur(int size, int step);
    void filterGrid(bool lines, float edgeWidth, float distance, bool colorGrid);
    void filterGrain(float strength);
    void filterBloom(float lighten, float spread);
    void filterMosaic(int size);
    void filterOpposition();
    void filterSharpen(float sharpness);
    void filterBrightToTrans();
    void filterDispersion(float strength, float centerX, float centerY);
    void filterOil(float strength);
    void filterEmboss(float strength);
    void filterColorBalance(int range, float r, float g, float b, bool preserveLuminosity);
    google::protobuf::Message* filterParams() const;
    void applyFilter();
    void cancelFilter();

    // ---- Animation ----
    FrameListModel* frameList() const;
    // The frames, and the animation operations the animation panel invokes.
    const google::protobuf::RepeatedPtrField<GifFrameData>* frames() const;
    std::array<std::function<void()>, 16>* animationOps() const;
    int currentFrameId() const { return selFrameId(); }
    int coverPos() const;
    void setOnionSkin(bool on);
    void setOnionSkinOpacity(float opacity);
    void copyFrames(const QList<int>& frames);
    void pasteFrames(int sourceFrame);
    // A new image of that frame, for the frame strip's thumbnails (null
    // without a canvas); counts of 0 or less leave the preview's count.
    QImage* frameImage(int index);
    void setAnimationPlayCount(int count);
    // The operations of the animation record that take arguments. Each does
    // nothing without a canvas; ids and indices not in the list change
    // nothing.
    void selectFrame(int id);
    void deleteFrames(const QList<int>& ids);
    void moveFrame(int from, int to);
    // Plays the preview from the current frame; `finished` runs when the
    // repetitions are over (not after a stop). Nothing while one plays.
    void playAnimation(std::function<void()> finished);
    void stopAnimation();
    bool isAnimationPlaying() const;

    // ---- Symmetry ----
    int mirrorType() const;
    int mirrorCount() const;
    bool isMirrorLocked() const;
    void setMirrorAxis(int kind, bool on);
    void setMirrorCount(int count);
    void setMirrorEditing(bool on);
    void toggleMirrorLock();

    // ---- Replay ----
    void playReplay();
    void pauseReplay();
    void setReplaySpeed(int speed);

    // ---- Team room ----
    // The canvas's room protocol (a TandemHelper), to which the work book
    // hands the room's messages; null outside rooms.
    QObject* teamHelper() const;
    bool isMemberLayerVisible(int key) const;
    // Not recorded.
    void setMemberLayerVisible(int key, bool visible);

Q_SIGNALS:
    void playProgressChanged(int percent);
    void playComplete();
    void reloadLayers(int key);
    void refreshLayers();
    void canvasMoved(int rangeh, int valueh, int steph, int rangev, int valuev, int stepv);
    void canvasZoomed(int zoom);
    void canvasRotated(int angle);
    void canPublish(PublishParams* params);
    void importImage(QImage* image);
    void lockLayerOpt(bool lock);
    void teamLoadHistoryData(int beginSeq, int roomId);
    void teamLoadOver();
    void teamBgChanged();
    void gifShouldOpen(bool open);
    void gifRefresh(bool reload, bool refreshThumb, bool scrollToCurrent);
    void gifStartPreview();
    // The canvas could not load the work (the reason is the canvas's text).
    // The canvas then stays empty and shows nothing of it: whoever shows
    // the work says why and closes it; its draft is kept as it is.
    void loadFailed(const QString& reason);

private Q_SLOTS:
    void onLayersCountChanged(int key);
    void onContentChanged();
    void onLockLayerOpt(bool lock);

private:
    enum class Kind { Ordinary, FromImage, Team, Replay };
    // Creates the canvas from the parameters and makes the connections of
    // the work's kind.
    void attachCanvas(ImageDraftParams& params, Kind kind);
    void linkDraft(EngineDraft* draft);
    // Builds the member's list from the canvas's layers (last layer first).
    QList<EngineLayer*> buildLayerList(int key, QMap<Layer*, EngineLayer*>* byLayer);
    bool saveWithKey(const QString& path, const QString& key);
    // Hands a new filter record to the canvas and keeps whichever record the
    // canvas now holds.
    void startFilter(int type, std::unique_ptr<google::protobuf::Message> params);
    void dropEndedFilterParams();
    void endSelectionOfMember();

    QString documentPath_;
    EngineDraft* draft_ = nullptr;
    // The widget tree owns the canvas once the work book embeds it.
    QPointer<CoreFunctionWidget> canvas_;
    QMap<Layer*, EngineLayer*> layersByLayer_;
    QMap<int, QList<EngineLayer*>> layerLists_;
    bool layerOptLocked_ = false;
    qint64 lastAbandonQuestion_ = 0;

    bool listed_ = true;
    bool replay_ = false;
    // The picture of a work made from one: the canvas reads it when it loads.
    std::unique_ptr<QImage> picture_;
    // The running filter preview's parameters (the canvas points at them).
    std::unique_ptr<google::protobuf::Message> filterParams_;
    // A replay-only document is unpacked here, removed with the work.
    QString scratchFolder_;
};
