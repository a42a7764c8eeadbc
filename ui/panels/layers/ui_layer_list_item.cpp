/*
 * Renders one row of the layer list from the row data the list view hands it, and keeps the row in
 * step with its layer through the layer's change signals. setData binds the row either to a layer
 * or, for the background row, to the work; recycle and every rebind first disconnect the previous
 * layer, so a reused row never reacts to a layer it no longer shows. refreshView redraws icons and
 * style, with stateOnly skipping name and thumbnail. In drag and drop the row only tracks which
 * half the cursor is over and reports it through signals; the list decides what moves.
 */
#include "ui/panels/layers/ui_layer_list_item.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QSpacerItem>

#include "engine/api/engine_layer.h"
#include "engine/api/work/engine_work.h"
#include "foundation/color_utils.h"
#include "ui/dialogs/ui_color_dialog.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/ui.h"
#include "ui/panels/layers/layer_panel_rules.h"
#include "ui/panels/layers/ui_layer_list_view.h"

namespace rules = layer_panel_rules;

namespace {

const QString kVisibleIcon = QStringLiteral(":/rc/svgs/xianshi.svg");
const QString kHiddenIcon = QStringLiteral(":/rc/svgs/yincang.svg");
const QString kClipIcon = QStringLiteral(":/rc/svgs/jianqiemengban.svg");
const QString kLockIcon = QStringLiteral(":/rc/svgs/suo.svg");
const QString kLockAlphaIcon = QStringLiteral(":/rc/svgs/suoding.svg");

// A function-local static shared by every row; null means the standard colour dialog is used.
UILayerListItem::ColorChooser& colorChooser() {
    static UILayerListItem::ColorChooser chooser;
    return chooser;
}

// White icons are used on the current row, drawn over its highlight.
QString icon(const QString& path, bool white) {
    return white ? rules::whiteIcon(path) : path;
}

// A picture button: presses stay with it and select nothing.
QPushButton* markButton(QWidget* parent, int side) {
    auto* b = new QPushButton(parent);
    b->setFlat(true);
    b->setFixedSize(side, side);
    b->setIconSize(QSize(side, side));
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("border:none;background:transparent;padding:0px;"));
    return b;
}

}  // namespace

void UILayerListItem::setColorChooser(ColorChooser chooser) {
    colorChooser() = std::move(chooser);
}

UILayerListItem::UILayerListItem(UILayerListView* list, QWidget* parent)
    : ZovListViewItem(parent), list_(list) {
    // A line side of -1 means no insertion line is drawn.
    setFixedHeight(rules::kRowHeight);
    setStyleSheet(rules::layerItemStyleSheet(-1, false));
    setCursor(Qt::PointingHandCursor);
    setAcceptDrops(true);

    QHBoxLayout* row = UI::createHLayout(0, 1, 0, 1, 0, this);
    visibleButton_ = new QPushButton(this);
    visibleButton_->setObjectName(QStringLiteral("visible-btn"));
    visibleButton_->setFixedSize(30, 50);
    visibleButton_->setIconSize(QSize(18, 18));
    visibleButton_->setFocusPolicy(Qt::NoFocus);
    connect(visibleButton_, &QPushButton::clicked, this, &UILayerListItem::onVisibleBtnClicked);
    row->addWidget(visibleButton_);
    CustomWidget* split = CustomWidget::createNamed(QStringLiteral("split"));
    split->setFixedWidth(1);
    row->addWidget(split);
    rightWidget_ = CustomWidget::createNamed(QStringLiteral("right-wg"));
    rightWidget_->setFixedHeight(50);
    row->addWidget(rightWidget_, 1);
    connect(rightWidget_, &CustomWidget::mousePressed, this,
            &UILayerListItem::onRightWidgetPressed);
    connect(rightWidget_, &CustomWidget::mouseReleased, this,
            &UILayerListItem::onRightWidgetReleased);
    connect(rightWidget_, &CustomWidget::mouseDoubleClick, this, &UILayerListItem::renameRequested);

    rightLayout_ = UI::createHLayout(6, 0, 6, 0, 0, rightWidget_);
    clipIcon_ = markButton(rightWidget_, 18);
    clipIcon_->setObjectName(QStringLiteral("clip-mark"));
    rightLayout_->addWidget(clipIcon_);
    // The gap between clip mark and thumbnail is present only while the clip mark shows;
    // refreshView takes it out and puts it back, and clipGapInLayout_ records whether the layout
    // holds it.
    clipGap_ = new QSpacerItem(6, 1, QSizePolicy::Fixed, QSizePolicy::Fixed);
    rightLayout_->addItem(clipGap_);
    clipGapInLayout_ = true;
    thumb_ = markButton(rightWidget_, rules::kRowHeight - 10);
    thumb_->setObjectName(QStringLiteral("thumb"));
    // Drawn by the row's rule for "#thumb" (a light square behind the picture).
    thumb_->setFlat(false);
    thumb_->setStyleSheet(QString());
    rightLayout_->addWidget(thumb_);
    rightLayout_->addSpacing(6);
    nameLabel_ = new QLabel(rightWidget_);
    nameLabel_->setMargin(0);
    // Names come from files and peers.
    nameLabel_->setTextFormat(Qt::PlainText);
    rightLayout_->addWidget(nameLabel_, 1);
    lockIcon_ = markButton(rightWidget_, 18);
    lockIcon_->setObjectName(QStringLiteral("lock-mark"));
    rightLayout_->addWidget(lockIcon_);
    lockAlphaIcon_ = markButton(rightWidget_, 18);
    lockAlphaIcon_->setObjectName(QStringLiteral("lock-alpha-mark"));
    rightLayout_->addWidget(lockAlphaIcon_);
}

// While the spacer is in the layout, the layout deletes it; once refreshView has removed it, the
// row owns it and frees it here.
UILayerListItem::~UILayerListItem() {
    if (!clipGapInLayout_) {
        delete clipGap_;
    }
}

EngineLayer* UILayerListItem::layer() const {
    return layer_.data();
}

// Removes all of the layer's connections to this row in one call.
void UILayerListItem::disconnectLayer() {
    if (layer_) {
        disconnect(layer_, nullptr, this, nullptr);
    }
}

// Every binding is reset before the row is read, so a reused row carries nothing over; missing
// roles read as false, except RoleEnabled, which defaults to true.
void UILayerListItem::setData(const QMap<int, QVariant>& row) {
    disconnectLayer();
    layer_ = nullptr;
    work_ = nullptr;
    lineSide_ = rules::lineSide(row.value(rules::RoleLineAbove).toBool(),
                                row.value(rules::RoleLineBelow).toBool());
    setEnabled(true);
    isBackground_ = row.value(rules::RoleIsBackground).toBool();
    QObject* object = UILayerListView::objectOf(row.value(rules::RoleObject));
    if (isBackground_) {
        work_ = qobject_cast<EngineWork*>(object);
        // Only the background row can end up disabled; layer rows are re-enabled above on every
        // call.
        if (!row.value(rules::RoleEnabled, true).toBool()) {
            setEnabled(false);
        }
    } else {
        layer_ = qobject_cast<EngineLayer*>(object);
        // If the object is not a layer, layer_ stays null and refreshView returns early, leaving
        // the row's old contents until the next setData.
        if (layer_) {
            connect(layer_, &EngineLayer::layerContentChanged, this,
                    &UILayerListItem::onRefreshThumb);
            connect(layer_, &EngineLayer::layerVisibleChanged, this,
                    &UILayerListItem::onLayerVisibleChanged);
            connect(layer_, &EngineLayer::layerParamsChanged, this,
                    &UILayerListItem::onLayerParamsChanged);
        }
    }
    refreshView(false);
}

void UILayerListItem::recycle() {
    disconnectLayer();
    layer_ = nullptr;
    work_ = nullptr;
}

void UILayerListItem::setVisibleIcon(bool visible, bool white) {
    visibleButton_->setIcon(QIcon(icon(visible ? kVisibleIcon : kHiddenIcon, white)));
}

// A null or empty thumbnail clears the icon instead of keeping the previous layer's picture.
void UILayerListItem::showThumbnail() {
    QImage* image = layer_ ? layer_->thumbnail() : nullptr;
    thumb_->setIcon(image && !image->isNull() ? QIcon(QPixmap::fromImage(*image)) : QIcon());
}

void UILayerListItem::refreshView(bool stateOnly) {
    if (isBackground_) {
        // The swatch is the work's colour set as the thumbnail's style rather than an image; with
        // no work it is white and the eye shows visible.
        const QColor color = work_ ? work_->backgroundColor() : QColor(Qt::white);
        thumb_->setIcon(QIcon());
        thumb_->setStyleSheet(QStringLiteral("background:%1;border:none;").arg(colorToHex(color)));
        // With stateOnly only the swatch colour changes, as after the colour dialog.
        if (!stateOnly) {
            setVisibleIcon(!work_ || work_->isBackgroundVisible(), false);
            clipIcon_->hide();
            // The gap is removed so the swatch sits at the left; it stays out while the row is the
            // background.
            if (clipGapInLayout_) {
                rightLayout_->removeItem(clipGap_);
                clipGapInLayout_ = false;
            }
            nameLabel_->setText(QStringLiteral("背景"));
            lockIcon_->hide();
            lockAlphaIcon_->hide();
            setStyleSheet(rules::layerItemStyleSheet(lineSide_, false));
        }
        return;
    }
    if (!layer_) {
        return;
    }
    const bool visible = layer_->isVisible();
    const bool current = layer_->isCurrent();
    setVisibleIcon(visible, current);
    clipIcon_->setIcon(QIcon(icon(kClipIcon, current)));
    lockIcon_->setIcon(QIcon(icon(kLockIcon, current)));
    lockAlphaIcon_->setIcon(QIcon(icon(kLockAlphaIcon, current)));
    setStyleSheet(rules::layerItemStyleSheet(lineSide_, current));
    const bool clipped = layer_->isClipMask();
    clipIcon_->setVisible(clipped);
    // The gap is always taken out first and reinserted just after the clip mark when clipped, so
    // it is never in the layout twice and always follows the mark.
    if (clipGapInLayout_) {
        rightLayout_->removeItem(clipGap_);
        clipGapInLayout_ = false;
    }
    if (clipped) {
        rightLayout_->insertItem(rightLayout_->indexOf(clipIcon_) + 1, clipGap_);
        clipGapInLayout_ = true;
    }
    lockIcon_->setVisible(layer_->isLock());
    lockAlphaIcon_->setVisible(layer_->isLockAlpha());
    // Clears any swatch colour left from when this row showed the background.
    thumb_->setStyleSheet(QString());
    if (!stateOnly) {
        nameLabel_->setText(layer_->name());
        showThumbnail();
    }
}

void UILayerListItem::onRefreshThumb() {
    showThumbnail();
}

// Only the eye changes; its colour follows whether the layer is current.
void UILayerListItem::onLayerVisibleChanged(bool show) {
    setVisibleIcon(show, layer_ && layer_->isCurrent());
}

// Only the current layer's row reacts; lock or clip changes on any other layer are not redrawn
// here.
void UILayerListItem::onLayerParamsChanged() {
    if (layer_ && layer_->isCurrent()) {
        refreshView(true);
        emit checked(this);
    }
}

// Background visibility lives on the work, and this row listens to no work signal, so the icon is
// set directly; layer rows wait for layerVisibleChanged.
void UILayerListItem::onVisibleBtnClicked() {
    if (isBackground_) {
        if (!work_) {
            return;
        }
        const bool visible = work_->isBackgroundVisible();
        work_->setBackgroundVisible(!visible);
        setVisibleIcon(!visible, false);
        return;
    }
    if (layer_) {
        layer_->setVisible(!layer_->isVisible());
    }
}

void UILayerListItem::onRightWidgetPressed() {
    // Pressing the layer that is already current does nothing, so checked fires only when the
    // current layer actually changes.
    if (isBackground_ || !layer_ || layer_->isCurrent()) {
        return;
    }
    layer_->setCurrent();
    refreshView(true);
    emit checked(this);
}

void UILayerListItem::onRightWidgetReleased() {
    // Only the background row acts on release, by asking for a new colour.
    if (!isBackground_ || !work_) {
        return;
    }
    QColor color = work_->backgroundColor();
    // The dialog runs a nested loop: the row may be recycled or deleted and
    // the work closed meanwhile.
    QPointer<UILayerListItem> self(this);
    QPointer<EngineWork> work(work_);
    const QString title = QStringLiteral("设置背景色");
    bool accepted = false;
    if (colorChooser()) {
        accepted = colorChooser()(title, &color);
    } else {
        UIColorDialog dialog;
        accepted = dialog.execAsChooseColor(title, color);
    }
    // Cancelled, or the work closed while the dialog ran: nothing changes.
    if (!accepted || !work) {
        return;
    }
    work->setBackgroundColor(color);
    // The row may meanwhile show another work or have been recycled, so it redraws only if it
    // still shows this work's background.
    if (self && self->work_ == work) {
        self->refreshView(true);
    }
}

void UILayerListItem::startDrag(const QPoint& pressPos) {
    if (isBackground_ || !layer_) {
        return;
    }
    auto* mime = new QMimeData;
    // The payload is only the layer's id in UTF-8; receiving rows accept it only when their list
    // recognises it through isOwnDrag.
    mime->setData(QString::fromLatin1(kMimeType), layer_->id().toUtf8());
    auto* drag = new QDrag(this);
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    drag->setHotSpot(pressPos);
    // exec runs a nested loop until drop or cancel; dragging_ spans it so that event() can
    // postpone this row's deletion.
    dragging_ = true;
    emit this->drag(this);
    drag->exec(Qt::MoveAction);
    dragging_ = false;
    // dragOver is emitted whether the drag was dropped or cancelled.
    emit dragOver(this);
    if (deleteAfterDrag_) {
        deleteLater();
    }
}

bool UILayerListItem::event(QEvent* e) {
    // A rebuild during the drag lets go of its rows; this one is still the
    // drag's source and goes once the drag has ended.
    if (e->type() == QEvent::DeferredDelete && dragging_) {
        // The deletion is posted again by startDrag once exec has returned.
        deleteAfterDrag_ = true;
        return true;
    }
    return ZovListViewItem::event(e);
}

void UILayerListItem::dragEnterEvent(QDragEnterEvent* e) {
    if (isBackground_ || !layer_ || !list_) {
        return;
    }
    const QMimeData* mime = e->mimeData();
    if (!mime || !mime->hasFormat(QString::fromLatin1(kMimeType))) {
        return;
    }
    const QString id = QString::fromUtf8(mime->data(QString::fromLatin1(kMimeType)));
    // A row never accepts its own layer, so dropping a layer onto itself is not offered.
    if (id != layer_->id() && list_->isOwnDrag(id)) {
        e->acceptProposedAction();
    }
}

void UILayerListItem::dragMoveEvent(QDragMoveEvent* e) {
    // lineSide_ 0 means the line below (cursor in the lower half) and 1 the line above; the signal
    // fires only when the side changes, not on every move.
    if (rules::inLowerHalf(e->pos().y(), height())) {
        if (lineSide_ != 0) {
            lineSide_ = 0;
            emit dragEnter(this, false);
        }
    } else if (lineSide_ != 1) {
        lineSide_ = 1;
        emit dragEnter(this, true);
    }
}

void UILayerListItem::dragLeaveEvent(QDragLeaveEvent*) {
    lineSide_ = -1;
    emit dragLeave(this);
}

void UILayerListItem::dropEvent(QDropEvent* e) {
    e->acceptProposedAction();
    const int side = lineSide_;
    // No leave event follows a drop.
    lineSide_ = -1;
    // Any side other than 0 counts as top, so a drop with no prior move (side -1) lands above the
    // row.
    emit dropAt(this, side != 0);
}
