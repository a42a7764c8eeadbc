/*
 * Builds the layer controls for one work: a title row, a blend-mode combo with lock buttons, an
 * opacity box and slider with a clip-mask button, an optional animation row and the
 * UILayerListView. When the list reports an active layer, onLayerActive copies its mode, locks and
 * opacity into the controls with signals blocked or guard flags set, so showing a layer never
 * writes back to it. User edits go the other way, each handler writing to currentLayer(). Opacity
 * keeps a last committed percent, passed to the layer whenever a change is committed. setupUi must
 * run before the panel is used, since the control pointers stay null until then.
 */
#include "ui/panels/layers/panel_layer_impl.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>

#include "engine/api/engine_layer.h"
#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_slider.h"
#include "ui/panels/layers/layer_panel_rules.h"
#include "ui/panels/layers/ui_layer_list_view.h"

namespace rules = layer_panel_rules;

namespace {

// Dynamic property holding each toggle button's plain icon path, from which showCheckState derives
// the white form.
const char* const kIconProperty = "plain-icon";

QPushButton* checkButton(QWidget* parent, const QString& iconPath, const char* name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(QStringLiteral("btn-checkable"));
    b->setAccessibleName(QString::fromLatin1(name));
    b->setProperty(kIconProperty, iconPath);
    b->setIcon(QIcon(iconPath));
    b->setFixedSize(25, 25);
    b->setIconSize(QSize(18, 18));
    b->setCheckable(true);
    return b;
}

CustomWidget* rowWidget(int height) {
    CustomWidget* w = CustomWidget::create();
    w->setFixedHeight(height);
    return w;
}

}  // namespace

PanelLayerImpl::PanelLayerImpl(EngineWork* work, QWidget* parent) : Panel(parent), work_(work) {
    // Read each time the animation row is updated, so the current menu setting decides whether it
    // shows.
    animationShown_ = [] { return Setting::instance()->menu.animationShown; };
}

void PanelLayerImpl::setupUi() {
    layout_ = UI::createVLayoutUniform(0, 0, this);
    // Controls are added first so the list sits below them, and createLayerList needs layout_
    // already set.
    buildUi(layout_);
    createLayerList(layout_);
}

void PanelLayerImpl::buildUi(QVBoxLayout* layout) {
    CustomWidget* titleRow = rowWidget(32);
    QHBoxLayout* titleLayout = UI::createHLayout(10, 0, 10, 0, 0, titleRow);
    title_ = new QLabel(QStringLiteral("图层"), titleRow);
    title_->setObjectName(QStringLiteral("lb-12-4-2"));
    title_->setTextFormat(Qt::PlainText);
    titleLayout->addWidget(title_);
    layout->addWidget(titleRow, 0);

    CustomWidget* blendRow = rowWidget(28);
    QHBoxLayout* blendLayout = UI::createHLayout(10, 0, 10, 0, 4, blendRow);
    blendCombo_ = new QComboBox(blendRow);
    blendCombo_->setView(new QListView(blendCombo_));
    blendCombo_->setFixedHeight(25);
    // The entries' order is the combo index that EngineLayer converts to and from blend modes, so
    // it has to match those conversions.
    blendCombo_->addItems({QStringLiteral("正常"), QStringLiteral("变暗"),
                           QStringLiteral("正片叠底"), QStringLiteral("颜色加深"),
                           QStringLiteral("发光"), QStringLiteral("滤色(屏幕)"),
                           QStringLiteral("颜色减淡"), QStringLiteral("叠加"),
                           QStringLiteral("柔光"), QStringLiteral("划分"), QStringLiteral("颜色")});
    connect(blendCombo_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PanelLayerImpl::onBlendModeChanged);
    blendLayout->addWidget(blendCombo_, 1);
    blendLayout->addSpacing(8);
    auto* lockLabel = new QLabel(QStringLiteral("锁定:"), blendRow);
    lockLabel->setObjectName(QStringLiteral("lb-12-4-2"));
    blendLayout->addWidget(lockLabel);
    lockAlphaButton_ = checkButton(blendRow, QStringLiteral(":/rc/svgs/suoding.svg"), "lock-alpha");
    lockButton_ = checkButton(blendRow, QStringLiteral(":/rc/svgs/suo.svg"), "lock");
    blendLayout->addWidget(lockAlphaButton_);
    blendLayout->addWidget(lockButton_);
    layout->addWidget(blendRow, 0);

    CustomWidget* opacityRow = rowWidget(28);
    QHBoxLayout* opacityLayout = UI::createHLayout(10, 0, 10, 0, 4, opacityRow);
    opacityEditor_ = new QSpinBox(opacityRow);
    UI::instance()->disableWheel(opacityEditor_);
    opacityEditor_->setRange(0, 100);
    opacityEditor_->setSuffix(QStringLiteral("%"));
    opacityEditor_->setFixedSize(35, 20);
    opacityEditor_->setAlignment(Qt::AlignCenter);
    opacityEditor_->setButtonSymbols(QAbstractSpinBox::NoButtons);
    connect(opacityEditor_, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &PanelLayerImpl::onEditorChanged);
    opacityLayout->addWidget(opacityEditor_);
    opacitySlider_ = new ZovSlider(opacityRow);
    opacitySlider_->setRange(0, 100);
    connect(opacitySlider_, &ZovSlider::valueChanged, this, &PanelLayerImpl::onSliderChanged);
    connect(opacitySlider_, &ZovSlider::sliderReleased, this, &PanelLayerImpl::onSliderReleased);
    opacityLayout->addWidget(opacitySlider_, 1);
    opacityLayout->addSpacing(30);
    clipMaskButton_ =
        checkButton(opacityRow, QStringLiteral(":/rc/svgs/jianqiemengban.svg"), "clip-mask");
    opacityLayout->addWidget(clipMaskButton_);
    layout->addWidget(opacityRow, 0);

    layout->addSpacing(8);
    CustomWidget* separator = CustomWidget::create();
    separator->setStyleSheet(QStringLiteral("background:#DDDDDD"));
    separator->setFixedHeight(1);
    layout->addWidget(separator, 0);

    // toggled keeps the icon in step with the checked state; it stays silent while a
    // QSignalBlocker holds the button.
    for (QPushButton* b : {lockAlphaButton_, lockButton_, clipMaskButton_}) {
        connect(b, &QPushButton::toggled, this, [this, b](bool on) { showCheckState(b, on); });
    }
    // clicked fires only on user action, not on setChecked, so the layer is written only when the
    // user toggles.
    connect(lockAlphaButton_, &QPushButton::clicked, this, &PanelLayerImpl::onLockAlphaClicked);
    connect(lockButton_, &QPushButton::clicked, this, &PanelLayerImpl::onLockClicked);
    connect(clipMaskButton_, &QPushButton::clicked, this, &PanelLayerImpl::onClipMaskClicked);
}

void PanelLayerImpl::showCheckState(QPushButton* button, bool on) {
    const QString plain = button->property(kIconProperty).toString();
    button->setIcon(QIcon(on ? rules::whiteIcon(plain) : plain));
}

void PanelLayerImpl::wireList(UILayerListView* list) {
    list->setContentsMargins(10, 8, 0, 8);
    connect(list, &UILayerListView::layerActive, this, &PanelLayerImpl::onLayerActive);
    connect(list, &UILayerListView::renameRequested, this, &PanelLayerImpl::renameLayer);
}

void PanelLayerImpl::createLayerList(QVBoxLayout* layout) {
    // Without a work the list gets member key 0.
    list_ = new UILayerListView(work_, work_ ? work_->memberKey() : 0, nullptr);
    wireList(list_);
    layout->addWidget(list_, 1);
    list_->activateCurrent();
    // Applies the current setting once, then follows its changes.
    onAnimationChanged();
    connect(&Setting::instance()->menu, &setting::Menu::animationChanged, this,
            &PanelLayerImpl::onAnimationChanged);
}

EngineLayer* PanelLayerImpl::currentLayer() const {
    return list_ ? list_->currentLayer() : nullptr;
}

void PanelLayerImpl::redrawRows() {
    if (list_) {
        list_->refresh();
    }
}

void PanelLayerImpl::setControlsEnabled(bool enabled) {
    // Kept so onLayerActive can combine it with whether the active layer is the bottom one.
    controlsEnabled_ = enabled;
    for (QWidget* w : std::initializer_list<QWidget*>{blendCombo_, lockAlphaButton_, lockButton_,
                                                      opacityEditor_, opacitySlider_}) {
        w->setEnabled(enabled);
    }
    // The clip mask stays disabled for the bottom layer even when the other controls are enabled.
    clipMaskButton_->setEnabled(enabled && !activeIsBottom_);
}

// ---- Showing the active layer ---------------------------------------------------

void PanelLayerImpl::onLayerActive(EngineLayer* layer, bool isLast) {
    // In a team room every floor's list reports its own activity; only the
    // list on show drives the controls.
    auto* from = qobject_cast<UILayerListView*>(sender());
    // A direct call has no sender list and is accepted; a null layer leaves the controls as they
    // are.
    if ((from && from != shownList()) || !layer) {
        return;
    }
    const int mode = layer->blendMode();
    const int index = EngineLayer::blendModeToComboIndex(mode);
    // A mode without an entry shows no entry, so that choosing "正常" later
    // still reaches the layer.
    const bool listed = mode == 0 || index != 0;
    {
        const QSignalBlocker blocker(blendCombo_);
        blendCombo_->setCurrentIndex(listed ? index : -1);
    }
    {
        const QSignalBlocker a(lockAlphaButton_);
        const QSignalBlocker b(lockButton_);
        const QSignalBlocker c(clipMaskButton_);
        lockAlphaButton_->setChecked(layer->isLockAlpha());
        lockButton_->setChecked(layer->isLock());
        // The bottom layer never shows the clip mask as checked, whatever the layer holds.
        clipMaskButton_->setChecked(!isLast && layer->isClipMask());
        activeIsBottom_ = isLast;
        clipMaskButton_->setEnabled(!isLast && controlsEnabled_);
    }
    // toggled was blocked above, so the icons are brought in line with the new checked states
    // here.
    for (QPushButton* b : {lockAlphaButton_, lockButton_, clipMaskButton_}) {
        showCheckState(b, b->isChecked());
    }
    const int percent = rules::opacityPercent(layer->opacity());
    // The shown layer's opacity becomes the value a later commit passes as the previous one.
    committedOpacity_ = percent;
    // The guard makes onSliderChanged return even if the slider reports this value, and the editor
    // is both blocked and flagged.
    sliderUpdating_ = true;
    opacitySlider_->setValue(percent, false);
    sliderUpdating_ = false;
    editorUpdating_ = true;
    {
        const QSignalBlocker blocker(opacityEditor_);
        opacityEditor_->setValue(percent);
    }
    editorUpdating_ = false;
}

// ---- User changes ----------------------------------------------------------------

void PanelLayerImpl::onBlendModeChanged(int index) {
    // Index -1, the empty entry shown for an unlisted mode, never reaches the layer.
    if (EngineLayer* layer = currentLayer(); layer && index >= 0) {
        layer->setBlendModeByComboIndex(index);
    }
}

void PanelLayerImpl::onLockAlphaClicked(bool on) {
    if (EngineLayer* layer = currentLayer()) {
        layer->setLockAlpha(on);
        redrawRows();
    }
}

void PanelLayerImpl::onLockClicked(bool on) {
    if (EngineLayer* layer = currentLayer()) {
        layer->setLock(on);
        redrawRows();
    }
}

void PanelLayerImpl::onClipMaskClicked(bool on) {
    if (EngineLayer* layer = currentLayer()) {
        layer->setClipMask(on);
    }
}

// Dragging changes the layer live but commits nothing; the editor is mirrored under
// editorUpdating_ so onEditorChanged ignores it.
void PanelLayerImpl::onSliderChanged(int value) {
    if (sliderUpdating_) {
        return;
    }
    editorUpdating_ = true;
    opacityEditor_->setValue(value);
    editorUpdating_ = false;
    if (EngineLayer* layer = currentLayer()) {
        layer->setOpacity(float(value) / 100.0f);
    }
}

void PanelLayerImpl::onSliderReleased() {
    EngineLayer* layer = currentLayer();
    if (!layer) {
        return;
    }
    // Example: a layer shown at 40 dragged to 70 gets setOpacity at each step, then
    // commitOpacity(0.40) on release, and 70 becomes the new committed value.
    layer->commitOpacity(float(committedOpacity_) / 100.0f);
    committedOpacity_ = opacitySlider_->value();
}

// A typed value is applied and committed at once. Example: with 70 committed, typing 30 calls
// setOpacity(0.30), then commitOpacity(0.70), and 30 becomes committed.
void PanelLayerImpl::onEditorChanged(int value) {
    if (editorUpdating_) {
        return;
    }
    // The slider is moved without notifying and under the guard, so onSliderChanged does not set
    // the opacity a second time.
    sliderUpdating_ = true;
    opacitySlider_->setValue(value, false);
    sliderUpdating_ = false;
    EngineLayer* layer = currentLayer();
    if (!layer) {
        return;
    }
    layer->setOpacity(float(value) / 100.0f);
    layer->commitOpacity(float(committedOpacity_) / 100.0f);
    committedOpacity_ = value;
}

// ---- Animation row ---------------------------------------------------------------

void PanelLayerImpl::onAnimationChanged() {
    // The row is built lazily the first time the setting is on; afterwards it is only shown or
    // hidden.
    if (animationShown_ && animationShown_()) {
        if (!animationRow_) {
            buildAnimationRow();
        }
        animationRow_->show();
    } else if (animationRow_) {
        animationRow_->hide();
    }
}

void PanelLayerImpl::buildAnimationRow() {
    animationRow_ = CustomWidget::create();
    QVBoxLayout* rowLayout = UI::createVLayoutUniform(0, 0, animationRow_);
    QHBoxLayout* h = UI::createHLayout(10, 6, 10, 0, 0, nullptr);
    auto* unify = new QPushButton(QStringLiteral("统一图层可见性"), animationRow_);
    unify->setObjectName(QStringLiteral("btn-normal"));
    unify->setFixedHeight(25);
    connect(unify, &QPushButton::clicked, this, [this] {
        if (EngineLayer* layer = currentLayer()) {
            layer->unifyVisibilityInAllFrames();
        }
    });
    h->addWidget(unify, 1);
    h->addSpacing(10);
    auto* onionOpacity = new QSpinBox(animationRow_);
    onionOpacity->setObjectName(QStringLiteral("ani-opacity"));
    onionOpacity->setFixedSize(45, 25);
    onionOpacity->setSuffix(QStringLiteral("%"));
    onionOpacity->setAlignment(Qt::AlignCenter);
    UI::instance()->disableWheel(onionOpacity);
    // Both the onion-skin opacity and its on state are stored in the layer panel settings and
    // saved on every change.
    setting::LayerPanel* store = &Setting::instance()->layerPanel;
    connect(onionOpacity, QOverload<int>::of(&QSpinBox::valueChanged), this, [this, store](int v) {
        if (work_) {
            work_->setOnionSkinOpacity(float(v) / 100.0f);
        }
        store->touGuangTaiOpacity = v;
        store->save();
    });
    h->addWidget(onionOpacity);
    auto* onion = new QPushButton(animationRow_);
    onion->setObjectName(QStringLiteral("btn-ani-onion"));
    onion->setProperty(kIconProperty, QStringLiteral(":/rc/svgs/yangcong.svg"));
    onion->setIcon(QIcon(QStringLiteral(":/rc/svgs/yangcong.svg")));
    onion->setFixedSize(25, 25);
    onion->setCheckable(true);
    connect(onion, &QPushButton::toggled, this,
            [this, onion](bool on) { showCheckState(onion, on); });
    connect(onion, &QPushButton::clicked, this, [this, store](bool on) {
        if (work_) {
            work_->setOnionSkin(on);
        }
        store->openTouGuangTai = on;
        store->save();
    });
    h->addWidget(onion);
    // Set after the connection, so the stored value also reaches the work and is saved again,
    // though only when it differs from the box's start value, since QSpinBox emits only on change.
    onionOpacity->setValue(store->touGuangTaiOpacity);
    if (store->openTouGuangTai) {
        // click() rather than setChecked, so clicked fires and the onion skin is turned on in the
        // work as well.
        onion->click();
    }
    rowLayout->addLayout(h);
    rowLayout->addSpacing(6);
    CustomWidget* separator = CustomWidget::create();
    separator->setStyleSheet(QStringLiteral("background:#DDDDDD"));
    separator->setFixedHeight(1);
    rowLayout->addWidget(separator);
    // The row goes directly above the list; when the list is absent or not in the layout, it is
    // appended at the end.
    const int at = list_ ? layout_->indexOf(list_) : layout_->count();
    layout_->insertWidget(at < 0 ? layout_->count() : at, animationRow_, 0);
}

EngineWork* PanelLayerImpl::work() const {
    // work_ is held as a guarded pointer, so this is null once the work has been destroyed.
    return work_.data();
}
