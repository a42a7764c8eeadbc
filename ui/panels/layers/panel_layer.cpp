/*
 * Hosts one PanelLayerImpl per EngineWork in a stacked widget, keyed by work in panels_. A panel
 * is made the first time the shell reports a work as current, and removed when the work is about
 * to close or is destroyed. The command slots forward to the panel of current_ and do nothing when
 * there is none. applyEnabled runs after each change of current work, panel set, animation state
 * or work lock, and enables or disables the stack and the bottom row together.
 */
#include "ui/panels/layers/panel_layer.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/ui.h"
#include "ui/panels/layers/panel_layer_impl.h"
#include "ui/panels/layers/panel_team_layer_impl.h"

namespace {

// Only the first panel built becomes the instance; the destructor clears it only when that panel
// goes.
PanelLayer* theInstance = nullptr;

}  // namespace

PanelLayer* PanelLayer::instance() {
    return theInstance;
}

PanelLayer::PanelLayer(QWidget* parent) : Panel(parent) {
    if (!theInstance) {
        theInstance = this;
    }
    setFixedWidth(220);
    QVBoxLayout* layout = UI::createVLayoutUniform(0, 0, this);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_, 1);
    buildBottomBar();
    layout->addWidget(bottomBar_, 0);
    // The state is read once before connecting, so the panel starts right even if no signal ever
    // arrives.
    animationPlaying_ = Setting::instance()->runTime.isAnimationPlaying;
    connect(&Setting::instance()->runTime, &setting::RunTime::animationPlaying, this,
            &PanelLayer::onAnimationPlaying);
    applyEnabled();
}

PanelLayer::~PanelLayer() {
    if (theInstance == this) {
        theInstance = nullptr;
    }
}

void PanelLayer::buildBottomBar() {
    bottomBar_ = CustomWidget::createNamed(QStringLiteral("bottom"));
    bottomBar_->setParent(this);
    bottomBar_->setFixedHeight(35);
    QHBoxLayout* row = UI::createHLayout(0, 1, 10, 0, 10, bottomBar_);
    row->addStretch();
    // Each entry pairs an icon and an accessible name with the member slot its button's clicked is
    // connected to.
    const struct {
        const char* icon;
        const char* name;
        void (PanelLayer::*slot)();
    } buttons[] = {
        {":/rc/svgs/xinjiantuceng.svg", "new-layer", &PanelLayer::onCreateNewLayer},
        {":/rc/svgs/fuzhi.svg", "copy-layer", &PanelLayer::onCopyLayer},
        {":/rc/svgs/xiangxiahebing.svg", "merge-layer", &PanelLayer::onMergeLayer},
        {":/rc/svgs/xiangpi.svg", "clear-layer", &PanelLayer::onClearLayer},
        {":/rc/svgs/shanchu.svg", "delete-layer", &PanelLayer::onDeleteLayer},
    };
    for (const auto& b : buttons) {
        auto* button = new QPushButton(bottomBar_);
        button->setObjectName(QStringLiteral("btn-tool"));
        button->setAccessibleName(QString::fromLatin1(b.name));
        button->setIcon(QIcon(QString::fromLatin1(b.icon)));
        button->setFixedSize(25, 25);
        button->setIconSize(QSize(18, 18));
        connect(button, &QPushButton::clicked, this, b.slot);
        row->addWidget(button);
    }
}

EngineWork* PanelLayer::currentWork() const {
    // current_ is a QPointer, so this returns null once the work is destroyed.
    return current_.data();
}

PanelLayerImpl* PanelLayer::currentPanel() const {
    // value() with a null default looks up without adding an entry for an unknown work.
    return current_ ? panels_.value(current_.data(), nullptr) : nullptr;
}

void PanelLayer::onCurrentWorkChanged(EngineWork* work, bool team) {
    // current_ is set before the null check, so a null work clears it and disables nothing but the
    // lock test.
    current_ = work;
    if (!work) {
        applyEnabled();
        return;
    }
    PanelLayerImpl* panel = panels_.value(work, nullptr);
    if (!panel) {
        // team matters only on first sight; a later call with a different flag reuses the panel
        // already made.
        panel = team ? new PanelTeamLayerImpl(work) : new PanelLayerImpl(work);
        panel->setupUi();
        stack_->addWidget(panel);
        panels_.insert(work, panel);
        // Both connections are made once per work, because this branch runs only when the panel is
        // created.
        connect(work, &EngineWork::lockLayerOpt, this, &PanelLayer::onWorkLock);
        // A work that goes without the shell's notice takes its panel along.
        connect(work, &QObject::destroyed, this, [this, work] { removePanel(work); });
    }
    stack_->setCurrentWidget(panel);
    applyEnabled();
}

void PanelLayer::onPrepareCloseWork(EngineWork* work) {
    removePanel(work);
}

void PanelLayer::removePanel(EngineWork* work) {
    // take removes the entry, so a second removal for the same work (close, then destruction)
    // finds nothing and returns.
    PanelLayerImpl* panel = panels_.take(work);
    if (!panel) {
        return;
    }
    stack_->removeWidget(panel);
    delete panel;
    if (work) {
        // Drops both connections made at creation, so the work's later signals no longer reach
        // this panel.
        disconnect(work, nullptr, this, nullptr);
    }
    if (current_ == work) {
        current_ = nullptr;
    }
    applyEnabled();
}

void PanelLayer::onAnimationPlaying(bool playing) {
    animationPlaying_ = playing;
    applyEnabled();
}

// The flag is ignored; applyEnabled rereads the current work's lock, so a lock sent by another
// work changes nothing on show.
void PanelLayer::onWorkLock(bool) {
    // The lock of whichever work sent it is in the work; the current one's
    // decides.
    applyEnabled();
}

void PanelLayer::applyEnabled() {
    // With no current work there is no lock, and only a playing animation disables the panel.
    const bool locked = current_ && current_->isLayerOptLocked();
    const bool enabled = !animationPlaying_ && !locked;
    stack_->setEnabled(enabled);
    bottomBar_->setEnabled(enabled);
}

void PanelLayer::onCreateNewLayer() {
    // All nine command slots follow this pattern: without a current panel the command is dropped.
    if (PanelLayerImpl* p = currentPanel()) {
        p->createNewLayer();
    }
}
void PanelLayer::onCopyLayer() {
    if (PanelLayerImpl* p = currentPanel()) {
        p->copyLayer();
    }
}
void PanelLayer::onDeleteLayer() {
    if (PanelLayerImpl* p = currentPanel()) {
        p->deleteLayer();
    }
}
void PanelLayer::onClearLayer() {
    if (PanelLayerImpl* p = currentPanel()) {
        p->clearLayer();
    }
}
void PanelLayer::onMergeLayer() {
    if (PanelLayerImpl* p = currentPanel()) {
        p->mergeLayer();
    }
}
void PanelLayer::onAutoChange() {
    if (PanelLayerImpl* p = currentPanel()) {
        p->autoChange();
    }
}
void PanelLayer::onFlipH() {
    if (PanelLayerImpl* p = currentPanel()) {
        p->flipH();
    }
}
void PanelLayer::onFlipV() {
    if (PanelLayerImpl* p = currentPanel()) {
        p->flipV();
    }
}
void PanelLayer::onRenameLayer() {
    if (PanelLayerImpl* p = currentPanel()) {
        p->renameLayer();
    }
}
