/*
 * Builds the navigator panel: a header, the runtime's shared navigator map, and a row holding a
 * zoom box, a slider, a fit button and a mirror toggle. The box and slider convert through
 * navigator_rules. Two flags stop their updates from feeding back: syncingEditor_ covers a box
 * write made by code, and syncingFromWork_ covers a zoom reported by the followed work, which must
 * not be pushed back to it. Zoom and fit act on whatever work is current at that moment.
 */
#include "ui/panels/navigator/panel_navigator.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "engine/api/engine_runtime.h"
#include "engine/api/navigator_map.h"
#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_slider.h"
#include "ui/panels/navigator/navigator_rules.h"

namespace {
// May return null; every caller checks before acting.
EngineWork* currentWork() {
    return EngineRuntime::instance()->currentWork();
}

QPushButton* iconButton(const QString& icon, const QString& name) {
    auto* button = new QPushButton;
    button->setIcon(QIcon(icon));
    button->setObjectName(name);
    button->setFixedSize(25, 25);
    button->setIconSize(QSize(18, 18));
    return button;
}
}  // namespace

PanelNavigator::PanelNavigator(QWidget* parent) : Panel(parent) {
    setFixedWidth(220);
    QVBoxLayout* layout = UI::createVLayoutUniform(0, 0, this);

    CustomWidget* header = CustomWidget::create();
    header->setFixedHeight(32);
    QHBoxLayout* headerLayout = UI::createHLayout(10, 0, 10, 0, 0, header);
    auto* title = new QLabel(QStringLiteral("导航器"));
    title->setObjectName(QStringLiteral("lb-12-4-2"));
    headerLayout->addWidget(title);
    headerLayout->addStretch();
    layout->addWidget(header);

    // The map belongs to the runtime and is only placed and sized in this panel.
    NavigatorMap* map = EngineRuntime::instance()->navigatorMap();
    map->setFixedSize(200, 220);
    map->setCursor(Qt::PointingHandCursor);
    layout->addWidget(map, 0, Qt::AlignHCenter);

    CustomWidget* row = CustomWidget::create();
    row->setFixedHeight(40);
    QHBoxLayout* rowLayout = UI::createHLayout(10, 0, 10, 0, 4, row);
    zoomEdit_ = new QSpinBox;
    UI::instance()->disableWheel(zoomEdit_);
    zoomEdit_->setFixedSize(35, 20);
    zoomEdit_->setAlignment(Qt::AlignCenter);
    zoomEdit_->setRange(navigator_rules::kMinZoom, navigator_rules::kMaxZoom);
    zoomEdit_->setSuffix(QStringLiteral("%"));
    rowLayout->addWidget(zoomEdit_);
    zoomSlider_ = new ZovSlider;
    zoomSlider_->setFixedWidth(100);
    zoomSlider_->setRange(navigator_rules::kMinZoom, navigator_rules::kMaxZoom);
    rowLayout->addWidget(zoomSlider_);
    fitButton_ = iconButton(QStringLiteral(":/rc/svgs/quanping.svg"), QStringLiteral("btn-normal"));
    rowLayout->addWidget(fitButton_, 0, Qt::AlignRight);
    mirrorButton_ = iconButton(QStringLiteral(":/rc/svgs/shuipingfanzhuan.svg"),
                               QStringLiteral("btn-checkable"));
    mirrorButton_->setCheckable(true);
    rowLayout->addWidget(mirrorButton_, 0, Qt::AlignRight);
    layout->addWidget(row);
    layout->addStretch();

    // Box edits reach the slider, and slider moves set both the box and the work's zoom.
    connect(zoomSlider_, &ZovSlider::valueChanged, this, &PanelNavigator::onSliderMoved);
    connect(zoomEdit_, &QSpinBox::textChanged, this, &PanelNavigator::onBoxEdited);
    // A zoom request arriving through the runtime settings becomes a one-percent step.
    connect(&Setting::instance()->runTime, &setting::RunTime::canvasZoom, this,
            &PanelNavigator::zoomStep);
    connect(fitButton_, &QPushButton::clicked, this, [] {
        if (EngineWork* work = currentWork()) {
            work->resetView(2);
        }
    });
    // toggled only swaps the icon, while clicked alone asks the runtime to flip the view, so
    // programmatic setChecked calls never flip anything.
    connect(mirrorButton_, &QPushButton::toggled, this, &PanelNavigator::setMirrorLook);
    connect(mirrorButton_, &QPushButton::clicked, this,
            [](bool checked) { EngineRuntime::instance()->setViewFlipped(checked); });
}

void PanelNavigator::setMirrorLook(bool on) {
    mirrorButton_->setIcon(QIcon(on ? QStringLiteral(":/rc/svgs/shuipingfanzhuan#ffffff.svg")
                                    : QStringLiteral(":/rc/svgs/shuipingfanzhuan.svg")));
}

// Disconnecting the old work first means only the current work's zoom reaches the panel; followed_
// reads null if that work was deleted.
void PanelNavigator::onCurrentWorkChanged(EngineWork* work) {
    if (followed_) {
        disconnect(followed_, &EngineWork::canvasZoomed, this,
                   &PanelNavigator::onCurrentWorkInfoChanged);
    }
    followed_ = work;
    if (work) {
        connect(work, &EngineWork::canvasZoomed, this, &PanelNavigator::onCurrentWorkInfoChanged);
    }
    // The button shows the state of the work on show: each work keeps its
    // own mirrored view.
    mirrorButton_->setChecked(work && work->isViewFlipped());
}

// The percentage is passed to the work as a factor, so 150 becomes 1.5.
void PanelNavigator::onSliderMoved(int position) {
    const int zoom = navigator_rules::zoomFromSlider(position);
    syncingEditor_ = true;
    zoomEdit_->setValue(zoom);
    syncingEditor_ = false;
    if (!syncingFromWork_) {
        if (EngineWork* work = currentWork()) {
            work->setZoom(float(zoom) / 100.0f);
        }
    }
}

// A write made by onSliderMoved or onCurrentWorkInfoChanged is ignored, so a value coming from the
// slider never drives the slider back.
void PanelNavigator::onBoxEdited() {
    if (syncingEditor_) {
        return;
    }
    zoomSlider_->setValue(navigator_rules::sliderFromZoom(zoomEdit_->value()), true);
}

// If the slider reports this change, onSliderMoved still updates the box but does not set the
// work's zoom again.
void PanelNavigator::onCurrentWorkInfoChanged(int zoom) {
    syncingFromWork_ = true;
    zoomSlider_->setValue(navigator_rules::sliderFromZoom(zoom), false);
    syncingEditor_ = true;
    zoomEdit_->setValue(zoom);
    syncingEditor_ = false;
    syncingFromWork_ = false;
}

// The step starts from the box value, which shows the zoom last reported by the work or set from
// the slider.
void PanelNavigator::zoomStep(bool zoomIn) {
    EngineWork* work = currentWork();
    if (!work) {
        return;
    }
    const double zoom = navigator_rules::zoomStep(zoomEdit_->value(), zoomIn);
    qDebug() << "zoom" << (zoomIn ? "true" : "false") << zoom;
    work->setZoom(float(zoom / 100.0));
}
