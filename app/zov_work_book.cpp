/*
 * Gives one open work its page in the work area. Each opening method asks EngineRuntime for an
 * EngineWork, then buildView wraps the work's canvas with scroll bars and zoom and rotation labels
 * and wires them both ways; syncScroll_ stops view updates from echoing back to the canvas. The
 * animation timeline is made lazily, when the work sends gifShouldOpen or when the shared menu's
 * animationChanged reaches the current book. The destructor removes the room checks, then the
 * work, then the timeline.
 */
#include "app/zov_work_book.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/zov_work_area.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "foundation/setting.h"
#include "ui/kit/ui.h"
#include "ui/panels/animation/panel_animation.h"
#include "ui/toolbars/tools.h"

namespace {
// Applied in buildView only, so a book whose work could not be made keeps the default look.
const char* kBookStyle =
    "ZovWorkBook{   background:#E6E6E6;}QScrollBar:vertical{   background:#E6E6E6;   "
    "padding-top:4px;}QScrollBar::add-page, QScrollBar::sub-page{   "
    "background:none;}QScrollBar::add-line, QScrollBar::sub-line{   "
    "background:none;}QScrollBar::handle:vertical{   margin:0px 2px;   background:#CACACC;   "
    "border-radius:4px;   min-height:20px;}QScrollBar:horizontal{   background:#E6E6E6;   "
    "margin-left:4px;}QScrollBar::handle:horizontal{   margin:2px 0px;   background:#CACACC;   "
    "border-radius:4px;   min-width:20px;}QLabel{   font-family:SimSun;   font-size:12px;   "
    "font-weight:400;   color:#222222;   border-right:1px solid #CACACC;}";
}  // namespace

ZovWorkBook::ZovWorkBook(QWidget* parent) : CustomWidget(parent) {
    setAttribute(Qt::WA_MouseTracking, true);
}

ZovWorkBook::~ZovWorkBook() {
    // The room socket, deleted with the children, may still report its drop.
    delete roomChecks_;
    // Nulled so that a drop reported later while the children are deleted finds nothing to delete
    // a second time.
    roomChecks_ = nullptr;
    if (engineWork_) {
        // engineWork_ is cleared before deleteWork, so any handler reached during the deletion
        // sees no work and returns early.
        EngineWork* work = engineWork_;
        engineWork_ = nullptr;
        EngineRuntime::instance()->deleteWork(work);
    }
    // The panel is a child of the book; deleting it here also takes it off the children list, so
    // it is not deleted twice.
    delete panelAnimation_;
}

// The work decides through gifShouldOpen whether the timeline shows, so unlike newWork the
// timeline is not switched off here.
bool ZovWorkBook::openDraft(EngineDraft* draft) {
    engineWork_ = EngineRuntime::instance()->openDraft(draft, nullptr);
    if (!engineWork_) {
        return false;
    }
    connect(engineWork_, &EngineWork::gifShouldOpen, this, &ZovWorkBook::onShouldOpenGif);
    buildView();
    return true;
}

bool ZovWorkBook::newWork(const QString& name, int width, int height, int resolution) {
    engineWork_ = EngineRuntime::instance()->newWork(name, width, height, resolution);
    if (!engineWork_) {
        return false;
    }
    buildView();
    // A new work starts with the timeline off; the call also ties the book to the menu's timeline
    // switch.
    onShouldOpenGif(false);
    return true;
}

bool ZovWorkBook::openFile(const QString& documentPath) {
    engineWork_ = EngineRuntime::instance()->openWorkFile(documentPath, nullptr, false);
    if (!engineWork_) {
        return false;
    }
    connect(engineWork_, &EngineWork::gifShouldOpen, this, &ZovWorkBook::onShouldOpenGif);
    buildView();
    return true;
}

bool ZovWorkBook::newWorkFromImage(const QString& imagePath, QString* error) {
    engineWork_ = EngineRuntime::instance()->newWorkFromImage(imagePath, error);
    if (!engineWork_) {
        return false;
    }
    EngineWork* work = engineWork_;
    // Captures the work rather than the book: the import tool is selected before the image is
    // placed.
    connect(engineWork_, &EngineWork::importImage, this, [work](QImage* image) {
        Tools::instance()->switchTool(Tool::ImportImage);
        work->placeImage(image);
    });
    buildView();
    onShouldOpenGif(false);
    return true;
}

// The upper row holds the canvas (stretch 1) and the vertical bar. The lower row holds the two
// labels, the horizontal bar (stretch 1) and a 15 x 15 corner matching the bars' thickness.
// Signals are connected only after the bars and labels exist, so the slots that use them unchecked
// never meet a null pointer.
void ZovWorkBook::buildView() {
    if (!engineWork_) {
        return;
    }
    setStyleSheet(QLatin1String(kBookStyle));
    QVBoxLayout* layout = UI::createVLayoutUniform(0, 0, this);
    QHBoxLayout* upper = UI::createHLayoutUniform(0, 0, nullptr);
    QHBoxLayout* lower = UI::createHLayoutUniform(0, 0, nullptr);
    layout->addLayout(upper, 1);
    layout->addLayout(lower, 0);

    if (QWidget* canvas = engineWork_->canvas()) {
        upper->addWidget(canvas, 1);
    }
    vScrollBar_ = new QScrollBar(Qt::Vertical, this);
    vScrollBar_->setFixedWidth(15);
    upper->addWidget(vScrollBar_);

    zoomLabel_ = new QLabel(QStringLiteral("100%"), this);
    rotateLabel_ = new QLabel(QStringLiteral("0°"), this);
    for (QLabel* label : {zoomLabel_, rotateLabel_}) {
        label->setFixedWidth(50);
        label->setAlignment(Qt::AlignCenter);
        lower->addWidget(label);
    }
    hScrollBar_ = new QScrollBar(Qt::Horizontal, this);
    hScrollBar_->setFixedHeight(15);
    lower->addWidget(hScrollBar_, 1);
    CustomWidget* corner = CustomWidget::create();
    corner->setFixedSize(15, 15);
    lower->addWidget(corner);

    connect(engineWork_, &EngineWork::canvasMoved, this, &ZovWorkBook::onCanvasMoved);
    connect(engineWork_, &EngineWork::canvasZoomed, this, &ZovWorkBook::onCanvasZoomed);
    connect(engineWork_, &EngineWork::canvasRotated, this, &ZovWorkBook::onCanvasRotated);
    connect(hScrollBar_, &QScrollBar::valueChanged, this, &ZovWorkBook::onHScrollBarValueChanged);
    connect(vScrollBar_, &QScrollBar::valueChanged, this, &ZovWorkBook::onVScrollBarValueChanged);
}

void ZovWorkBook::onCanvasMoved(int rangeh, int valueh, int steph, int rangev, int valuev,
                                int stepv) {
    // The bars follow the view without sending the change back.
    syncScroll_ = false;
    // The range is set before the value, so a value such as 1200 in a new range of 3000 is not
    // clamped to the old range.
    hScrollBar_->setRange(0, rangeh);
    hScrollBar_->setValue(valueh);
    hScrollBar_->setPageStep(steph);
    vScrollBar_->setRange(0, rangev);
    vScrollBar_->setValue(valuev);
    vScrollBar_->setPageStep(stepv);
    // Restored so that dragging a bar scrolls the canvas again.
    syncScroll_ = true;
}

// A zoom of 150 shows "150%". The work area receives both the stored zoom and the stored rotation.
void ZovWorkBook::onCanvasZoomed(int zoom) {
    zoomPercent_ = zoom;
    zoomLabel_->setText(QString::number(zoom) + QLatin1Char('%'));
    Q_EMIT ZovWorkArea::instance()->currentWorkInfoChanged(zoomPercent_, rotationDegrees_);
}

void ZovWorkBook::onCanvasRotated(int angle) {
    rotationDegrees_ = angle;
    rotateLabel_->setText(QString::number(angle) + QStringLiteral("°"));
    Q_EMIT ZovWorkArea::instance()->currentWorkInfoChanged(zoomPercent_, rotationDegrees_);
}

// Only changes made on the bar reach the engine; changes made in onCanvasMoved arrive with
// syncScroll_ false.
void ZovWorkBook::onHScrollBarValueChanged(int value) {
    if (syncScroll_ && engineWork_) {
        engineWork_->scrollHorizontal(value);
    }
}

void ZovWorkBook::onVScrollBarValueChanged(int value) {
    if (syncScroll_ && engineWork_) {
        engineWork_->scrollVertical(value);
    }
}

// The timeline's open and close entries in the work's animation operations.
constexpr int kOpenTimeline = 0;
constexpr int kCloseTimeline = 8;

// Runs at most once per book and needs a work; an operation is called only when the list exists
// and that entry holds a callable.
void ZovWorkBook::makeAnimationPanel() {
    if (panelAnimation_ || !engineWork_) {
        return;
    }
    panelAnimation_ = new PanelAnimation(engineWork_, this);
    panelAnimation_->hide();  // the main window places and shows it
    if (auto* ops = engineWork_->animationOps(); ops && (*ops)[kOpenTimeline]) {
        (*ops)[kOpenTimeline]();  // an empty list gets its first frame
    }
}

// With open true and a panel already present, the flag is left as it is. The emit reaches every
// book's onAnimationHideShow, where only the current book acts. The connection is made once; on
// the first call it comes after the emit, so that emit does not reach this book.
void ZovWorkBook::onShouldOpenGif(bool open) {
    setting::Menu& menu = Setting::instance()->menu;
    if (!open) {
        menu.animationShown = false;
    } else if (!panelAnimation_) {
        makeAnimationPanel();
        menu.animationShown = true;
    }
    Q_EMIT menu.animationChanged();
    if (!followsTimelineSwitch_) {
        followsTimelineSwitch_ = true;
        connect(&menu, &setting::Menu::animationChanged, this, &ZovWorkBook::onAnimationHideShow);
    }
}

// When the panel is first made, the second emit re-enters this slot, which then finds the panel
// and does nothing. Hiding keeps the panel and closes the timeline.
void ZovWorkBook::onAnimationHideShow() {
    if (!engineWork_ || ZovWorkArea::instance()->currentWorkBook() != this) {
        return;
    }
    if (Setting::instance()->menu.animationShown) {
        if (!panelAnimation_) {
            makeAnimationPanel();
            Q_EMIT Setting::instance()->menu.animationChanged();
        }
    } else if (panelAnimation_) {
        panelAnimation_->hide();
        if (auto* ops = engineWork_->animationOps(); ops && (*ops)[kCloseTimeline]) {
            (*ops)[kCloseTimeline]();
        }
    }
}

bool ZovWorkBook::isAnimationShown() const {
    return panelAnimation_ && Setting::instance()->menu.animationShown;
}

// ignore() lets the press go on to the parent after drawing is prepared.
void ZovWorkBook::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Q_EMIT ZovWorkArea::instance()->prepareToDraw();
    }
    event->ignore();
}
