#pragma once

#include <QObject>
#include <QString>
#include <memory>

class EngineWork;
class Layer;
class QImage;

// One canvas layer as the layer panel sees it: name, visibility, clip mask,
// locks, opacity, blend mode and a small cached thumbnail. Every command goes
// to one canvas operation with the layer's member key, the user id and the
// work's selected frame; the canvas records it as one undoable step unless
// said otherwise. Made and deleted by its work. GUI thread only.
class EngineLayer : public QObject {
    Q_OBJECT
public:
    static constexpr int kThumbnailSide = 42;

    EngineLayer(EngineWork* work, Layer* layer, QObject* parent);
    ~EngineLayer() override;

    EngineWork* work() const { return work_; }
    Layer* layer() const { return layer_; }
    void setMemberKey(int key) { memberKey_ = key; }
    int memberKey() const { return memberKey_; }
    // The canvas layer's id: stable while the layer exists, unique in its
    // work (drags carry it, never the object).
    QString id() const;

    // Its own name, or "图层" followed by its number.
    QString name() const;
    void rename(const QString& name);
    bool isVisible() const;
    void setVisible(bool visible);
    // Clipped by a layer below (top or middle of a clip group).
    bool isClipMask() const;
    void setClipMask(bool on);
    bool isLockAlpha() const;
    void setLockAlpha(bool on);
    // Not recorded and not sent to a room.
    bool isLock() const;
    void setLock(bool on);
    float opacity() const;
    // Live, while a slider moves: nothing recorded.
    void setOpacity(float opacity);
    // At the end of the change: one step from `opacityBefore` to the current
    // opacity, none when the two are equal in the fuzzy sense.
    void commitOpacity(float opacityBefore);
    int blendMode() const;
    // The layer panel's combo index (0 ... 10); other indexes do nothing.
    void setBlendModeByComboIndex(int index);
    static int blendModeToComboIndex(int mode);
    void clear();
    bool isCurrent() const;
    void setCurrent();
    // The cached 42 x 42 thumbnail, rendered when there is none. Not to be
    // kept across a content change.
    QImage* thumbnail();
    void unifyVisibilityInAllFrames();

Q_SIGNALS:
    void layerContentChanged();
    void layerVisibleChanged(bool show);
    void layerParamsChanged();

public Q_SLOTS:
    void onLayerContentChanged();

private:
    int userId() const;
    int frameId() const;

    EngineWork* work_;
    Layer* layer_;
    int memberKey_ = -1;
    std::unique_ptr<QImage> thumbnail_;
};
