#pragma once

#include <QPointer>
#include <functional>

#include "ui/panels/panel.h"

class CustomWidget;
class EngineLayer;
class EngineWork;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QVBoxLayout;
class UILayerListView;
class ZovSlider;

// The layer panel of one open work: title, blend mode and locks, opacity
// and clip mask, the onion-skin row while the animation timeline shows, and
// the work's layer list. The controls show the layer the list reports as
// active and are set with their signals blocked, so showing a layer never
// writes to it; only the user's changes reach the engine. It also carries
// out the nine layer commands of the layer panel.
class PanelLayerImpl : public Panel {
    Q_OBJECT
public:
    // Whether the work's animation timeline is shown (the onion-skin row).
    using AnimationShown = std::function<bool()>;

    PanelLayerImpl(EngineWork* work, QWidget* parent = nullptr);

    void setupUi();
    void setAnimationShownQuery(AnimationShown query) { animationShown_ = std::move(query); }

    virtual void createNewLayer();
    virtual void copyLayer();
    virtual void deleteLayer();
    virtual void clearLayer();
    virtual void mergeLayer();
    virtual void autoChange();
    virtual void flipH();
    virtual void flipV();
    virtual void renameLayer();

    void setControlsEnabled(bool enabled);

    EngineWork* work() const;
    UILayerListView* list() const { return list_; }
    EngineLayer* currentLayer() const;
    QLabel* title() const { return title_; }
    QComboBox* blendCombo() const { return blendCombo_; }
    QPushButton* lockAlphaButton() const { return lockAlphaButton_; }
    QPushButton* lockButton() const { return lockButton_; }
    QPushButton* clipMaskButton() const { return clipMaskButton_; }
    QSpinBox* opacityEditor() const { return opacityEditor_; }
    ZovSlider* opacitySlider() const { return opacitySlider_; }
    CustomWidget* animationRow() const { return animationRow_; }
    int committedOpacity() const { return committedOpacity_; }

public Q_SLOTS:
    void onLayerActive(EngineLayer* layer, bool isLast);
    void onBlendModeChanged(int index);
    void onSliderChanged(int value);
    void onSliderReleased();
    void onEditorChanged(int value);
    void onAnimationChanged();

protected:
    virtual void createLayerList(QVBoxLayout* layout);
    // The list whose active layer the controls show.
    virtual UILayerListView* shownList() const { return list_; }
    void setList(UILayerListView* list) { list_ = list; }
    // The layer list's standard setup (margins, activation, rename).
    void wireList(UILayerListView* list);
    QVBoxLayout* panelLayout() const { return layout_; }

private:
    void buildUi(QVBoxLayout* layout);
    void buildAnimationRow();
    void onLockAlphaClicked(bool on);
    void onLockClicked(bool on);
    void onClipMaskClicked(bool on);
    void showCheckState(QPushButton* button, bool on);
    void redrawRows();

    QPointer<EngineWork> work_;
    QLabel* title_ = nullptr;
    QComboBox* blendCombo_ = nullptr;
    QPushButton* lockAlphaButton_ = nullptr;
    QPushButton* lockButton_ = nullptr;
    QPushButton* clipMaskButton_ = nullptr;
    QSpinBox* opacityEditor_ = nullptr;
    ZovSlider* opacitySlider_ = nullptr;
    CustomWidget* animationRow_ = nullptr;
    UILayerListView* list_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
    int committedOpacity_ = 0;
    bool controlsEnabled_ = true;
    // The active layer is the bottom one: no clip mask for it.
    bool activeIsBottom_ = false;
    bool sliderUpdating_ = false;
    bool editorUpdating_ = false;
    AnimationShown animationShown_;
};
