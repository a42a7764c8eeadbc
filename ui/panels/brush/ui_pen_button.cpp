/*
 * Shows one brush as a 40 px high tile with its preview picture above its name. It reports a press
 * as pressed(this) only while the tile is unchecked. The name label follows the brush, since a
 * change of the brush's "name" parameter updates the text. The checked state is only a style-sheet
 * swap; the owner decides which tile is checked.
 */
#include "ui/panels/brush/ui_pen_button.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

#include "engine/api/engine_brush.h"
#include "ui/kit/image_widget.h"

namespace {

const QString& uncheckedStyle() {
    // The function-local static builds each style string once, on first use, and hands out
    // references to it.
    static const QString style =
        QStringLiteral(".UIPenButton{   background:#F5F6F7;   border-radius:4px;   border:none;}");
    return style;
}

const QString& checkedStyle() {
    static const QString style = QStringLiteral(
        ".UIPenButton{   background:#F5F6F7;   border:1px solid #297CFF;   border-radius:4px;}");
    return style;
}

}  // namespace

UIPenButton::UIPenButton(EngineBrush* brush, QWidget* parent)
    : QWidget(parent),
      brush_(brush),
      preview_(new ImageWidget(brush->previewPath(), this)),
      name_(new QLabel(this)) {
    // Without this attribute the style sheet's background and border would not be painted on this
    // QWidget subclass.
    setAttribute(Qt::WA_StyledBackground, true);
    setFixedHeight(40);
    setStyleSheet(uncheckedStyle());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(7, 2, 7, 2);
    layout->setSpacing(0);

    // The picture is a plain file or resource; the press belongs to the button.
    preview_->setFixedSize(80, 25);
    preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    preview_->setStyleSheet(QStringLiteral("border:none;background:transparent;"));
    layout->addWidget(preview_, 1);

    // Brush names come from brush files: never rich text.
    name_->setTextFormat(Qt::PlainText);
    name_->setText(brush_->getString(QStringLiteral("name")));
    name_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    name_->setStyleSheet(
        QStringLiteral("font-family:SimSun;font-size:12px;font-weight:400;color:#666666;"));
    name_->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(name_);

    // The connection's context is this button, so it ends when the button is destroyed, even if
    // the brush lives on.
    connect(brush_, &Params::changedS, this,
            [this](const QString& name, const QString& newVal, const QString&) {
                // Only the name parameter is followed; other parameter changes leave the tile
                // alone.
                if (name == QLatin1String("name")) {
                    name_->setText(newVal);
                }
            });
}

QString UIPenButton::nameText() const {
    return name_->text();
}

void UIPenButton::setChecked(bool checked) {
    if (checked == checked_) {
        return;
    }
    checked_ = checked;
    setStyleSheet(checked ? checkedStyle() : uncheckedStyle());
}

void UIPenButton::mousePressEvent(QMouseEvent* event) {
    // The press is accepted so it does not propagate to the box's content widget.
    event->accept();
    // A checked tile swallows the press, so choosing the current brush again emits nothing.
    if (!checked_) {
        Q_EMIT pressed(this);
    }
}

QPixmap UIPenButton::previewPicture() const {
    return preview_->icon().pixmap(preview_->iconSize());
}
