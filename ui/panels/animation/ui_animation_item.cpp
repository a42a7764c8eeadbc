/*
 * Draws one frame cell of the strip and turns mouse and drag events on it into signals; the strip
 * owns all selection and move decisions. setData copies a row's id, position, checked flag and
 * drop marks into fields, refreshes the number, cover mark and border, and renders a thumbnail
 * only when asked or when the cell now shows another frame. A drag started here carries the frame
 * position under the "zov/frame" format. Target cells accept it only from a sibling cell, track
 * which half the pointer is over and report enter, leave and drop. The source reports the drag's
 * end after its loop returns.
 */
#include "ui/panels/animation/ui_animation_item.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "engine/api/work/engine_work.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/ui.h"
#include "ui/panels/animation/frame_strip_rules.h"

namespace {
const char kMime[] = "zov/frame";
const char kBlue[] = "#297CFF";
const char kGrey[] = "#E6E6E6";
}  // namespace

UIAnimationItem::UIAnimationItem(EngineWork* work, QWidget* parent)
    : ZovListViewItem(parent), work_(work) {
    // kSize matches the strip's item width of 60.
    setFixedSize(kSize, kSize);
    setAcceptDrops(true);

    // The bottom layer; updateBorder draws the cell's border through this button's style sheet.
    border_ = new QPushButton(this);
    border_->setFocusPolicy(Qt::NoFocus);
    // Clicks go to the item, not the button.
    border_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // The top layer, holding the frame number in the top-left corner and the cover mark in the
    // bottom-right.
    overlay_ = CustomWidget::createNamed(QStringLiteral("anim-layer0"));
    overlay_->setParent(this);
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QVBoxLayout* layout = UI::createVLayoutUniform(1, 0, overlay_);

    indexLabel_ = new QLabel;
    indexLabel_->setObjectName(QStringLiteral("anim-idx"));
    indexLabel_->setMinimumWidth(15);
    indexLabel_->setFixedHeight(15);
    indexLabel_->setAlignment(Qt::AlignCenter);
    layout->addWidget(indexLabel_, 0, Qt::AlignLeft | Qt::AlignTop);

    coverMark_ = new QPushButton(QStringLiteral("封面"));
    coverMark_->setFixedSize(30, 15);
    coverMark_->setObjectName(QStringLiteral("anim-cover-flg"));
    coverMark_->setCheckable(true);
    coverMark_->setEnabled(false);
    // The mark cannot be toggled by hand: a click only restores the state given by checked_.
    connect(coverMark_, &QPushButton::clicked, this, [this] { coverMark_->setChecked(checked_); });
    layout->addWidget(coverMark_, 0, Qt::AlignRight | Qt::AlignBottom);

    thumb_ = new ImageWidget(QString(), this, false);
    thumb_->setObjectName(QStringLiteral("frame-thumb"));
    thumb_->setFocusPolicy(Qt::NoFocus);
    // Presses and drags belong to the item.
    thumb_->setAttribute(Qt::WA_TransparentForMouseEvents);

    // Stacking from bottom to top: border, thumbnail, overlay.
    thumb_->raise();
    overlay_->raise();
    updateBorder();
}

QString UIAnimationItem::borderStyle() const {
    return border_->styleSheet();
}

void UIAnimationItem::resizeEvent(QResizeEvent* event) {
    ZovListViewItem::resizeEvent(event);
    const int w = width();
    const int h = height();
    border_->setGeometry(0, 0, w, h);
    overlay_->setGeometry(0, 0, w, h);
    // The thumbnail is inset one pixel so the 1px border stays visible; a 60x60 cell shows a 58x58
    // picture at (1,1).
    thumb_->setGeometry(1, 1, w - 2, h - 2);
}

void UIAnimationItem::setData(const QMap<int, QVariant>& row) {
    const int previousId = id_;
    // The keys are the strip's role numbers: 256 id, 257 position, 258 thumbnail request, 259
    // checked, 260 and 261 marks.
    id_ = row.value(256).toInt();
    index_ = row.value(257).toInt();
    checked_ = row.value(259).toBool();
    const bool left = row.value(260).toBool();
    const bool right = row.value(261).toBool();
    // When both marks are set, the left one wins.
    dropMark_ = left ? 1 : (right ? 0 : -1);
    // Numbers are shown from 1, so position 0 reads "1".
    indexLabel_->setText(QString::number(index_ + 1));
    coverMark_->setVisible(work_ && index_ == work_->coverPos());
    coverMark_->setChecked(checked_);
    updateBorder();
    // A recycled cell has id -1, so the next row it shows renders its picture, unless that row's
    // id is also -1.
    if (row.value(258).toBool() || id_ != previousId) {
        // The work's frame image is owned here and freed at the end of the block. It is looked up
        // by position, not by id.
        std::unique_ptr<QImage> image(work_ ? work_->frameImage(index_) : nullptr);
        if (image && !image->isNull()) {
            const QSize room =
                thumb_->size().isEmpty() ? QSize(kSize - 2, kSize - 2) : thumb_->size();
            thumb_->setImage(image->scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            // Only pictures that were actually set are counted.
            ++renders_;
        }
    }
}

void UIAnimationItem::recycle() {
    id_ = -1;
    index_ = -1;
}

void UIAnimationItem::updateBorder() {
    QString all = QLatin1String(kGrey);
    QString left = all;
    QString right = all;
    // A drop mark outranks the checked state: a checked cell with a left mark shows grey with a
    // blue left edge only.
    if (dropMark_ == 1) {
        left = QLatin1String(kBlue);
    } else if (dropMark_ == 0) {
        right = QLatin1String(kBlue);
    } else if (checked_) {
        all = left = right = QLatin1String(kBlue);
    }
    border_->setStyleSheet(
        QStringLiteral("background:transparent;border:1px solid %1;border-left:"
                       "1px solid %2;border-right:1px solid %3;border-radius:0px;")
            .arg(all, left, right));
}

void UIAnimationItem::mousePressEvent(QMouseEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    Q_EMIT clicked(index_, shift, ctrl);
    // Modifier clicks only change the selection and skip the base press handling.
    if (shift || ctrl) {
        return;
    }
    ZovListViewItem::mousePressEvent(event);
}

void UIAnimationItem::mouseDoubleClickEvent(QMouseEvent* event) {
    // A double click counts as one more click and never reaches the base handler.
    Q_EMIT clicked(index_, event->modifiers() & Qt::ShiftModifier,
                   event->modifiers() & Qt::ControlModifier);
}

void UIAnimationItem::startDrag(const QPoint& pressPos) {
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(QLatin1String(kMime), QByteArray::number(index_));
    drag->setMimeData(mime);
    drag->setPixmap(grab());
    drag->setHotSpot(pressPos);
    dragging_ = true;
    // Emitted before exec, so the strip records the dragged frame id before any target reports.
    Q_EMIT this->drag(this);
    // Blocks in a nested event loop until the drop or the cancel.
    drag->exec(Qt::MoveAction);
    dragging_ = false;
    // Sent for a drop and for a cancel alike; the strip tells them apart by whether a drop was
    // reported.
    Q_EMIT dragOver(this);
    drag->deleteLater();
    if (deleteAfterDrag_) {
        deleteLater();
    }
}

bool UIAnimationItem::event(QEvent* e) {
    // A rebuild of the strip during the drag (a frame added or removed by
    // the engine meanwhile) lets go of its items; this one is still the
    // drag's source and runs code after the drag's loop: it goes once the
    // drag has ended.
    if (e->type() == QEvent::DeferredDelete && dragging_) {
        deleteAfterDrag_ = true;
        return true;
    }
    return ZovListViewItem::event(e);
}

void UIAnimationItem::dragEnterEvent(QDragEnterEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (!mime || !mime->hasFormat(QLatin1String(kMime))) {
        return;
    }
    // Only frames of this strip: their items share the strip's inner widget.
    auto* source = qobject_cast<UIAnimationItem*>(event->source());
    // Sibling cells share the strip's inner widget as parent, so drags from other strips or
    // windows are refused.
    if (!source || source->parentWidget() != parentWidget()) {
        return;
    }
    bool ok = false;
    const int dragged = QString::fromUtf8(mime->data(QLatin1String(kMime))).toInt(&ok);
    // Dropping a frame on its own cell is refused.
    if (ok && dragged != index_) {
        event->acceptProposedAction();
    }
}

void UIAnimationItem::dragMoveEvent(QDragMoveEvent* event) {
    // A signal goes out only when the pointer changes halves, not on every move.
    if (!frame_strip_rules::onLeftHalf(event->posF().x(), width())) {
        if (dropMark_ != 0) {
            dropMark_ = 0;
            Q_EMIT dragEnter(this, false);
        }
    } else if (dropMark_ != 1) {
        dropMark_ = 1;
        Q_EMIT dragEnter(this, true);
    }
}

void UIAnimationItem::dragLeaveEvent(QDragLeaveEvent* event) {
    Q_UNUSED(event);
    dropMark_ = -1;
    Q_EMIT dragLeave(this);
}

void UIAnimationItem::dropEvent(QDropEvent* event) {
    Q_UNUSED(event);
    // Anything but a right mark counts as the left side, including no mark at all (-1).
    Q_EMIT dropAt(this, dropMark_ != 0);
}
