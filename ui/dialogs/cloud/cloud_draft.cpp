/*
 * Builds a fixed 160 by 200 card: the cover image, the name when one is given, and a flat date
 * button whose drop-down menu is the draft's CloudDraftLog. The card forwards the menu's dload
 * signal unchanged as its own. Selection only changes the cover's border colour, by rebuilding the
 * style sheet. A press anywhere on the card emits clicked, and the owning dialog decides what that
 * click means.
 */
#include "ui/dialogs/cloud/cloud_draft.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/dialogs/cloud/cloud_draft_log.h"
#include "ui/kit/image_widget.h"

CloudDraft::CloudDraft(int id, const QString& name, const QString& coverUrl,
                       const QString& updateTime, QWidget* parent)
    : CustomWidget(parent) {
    setFixedSize(160, 200);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* cover = new ImageWidget(coverUrl);
    cover->setFixedSize(160, 160);
    cover->setPadding(10);
    column->addWidget(cover);
    column->addSpacing(6);
    if (!name.isEmpty()) {
        auto* label = new QLabel(name);
        label->setObjectName(QStringLiteral("lb-14-4-3"));
        // Plain text, so a name that contains markup is shown exactly as typed.
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    }
    // Only the first ten characters of updateTime are shown.
    date_ = new QPushButton(updateTime.left(10));
    date_->setObjectName(QStringLiteral("cloud-draft-date"));
    date_->setFlat(true);
    date_->setFixedWidth(90);
    // The log menu is parented to the card, so it is destroyed along with the card.
    auto* log = new CloudDraftLog(id, this);
    date_->setMenu(log);
    connect(log, &CloudDraftLog::dload, this, &CloudDraft::dload);
    column->addWidget(date_);
    column->addStretch();
    applySheet();
}

void CloudDraft::setSelected(bool selected) {
    // An unchanged selection skips the style-sheet rebuild.
    if (selected == selected_)
        return;
    selected_ = selected;
    applySheet();
}

void CloudDraft::applySheet() {
    const QString border = selected_ ? QStringLiteral("#297CFF") : QStringLiteral("#F0F0F1");
    setStyleSheet(
        QStringLiteral("CloudDraft{background:transparent;}"
                       "ImageWidget{background:#F0F0F1;border:2px solid %1;border-radius:6px;"
                       "padding:8px;}"
                       "QPushButton#cloud-draft-date{background:transparent;border:none;"
                       "font-size:12px;font-family:SimSun;font-weight:400;color:#7D7D80;}"
                       "QPushButton#cloud-draft-date::menu-indicator{"
                       "image:url(:rc/svgs/jiantou-#7D7D80.svg);width:14px;height:14px;"
                       "padding-left:10px;}")
            .arg(border));
}

void CloudDraft::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first, and clicked is emitted on every press, whatever mode the dialog
    // is in.
    CustomWidget::mousePressEvent(event);
    Q_EMIT clicked(this);
}
