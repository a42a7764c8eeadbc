/*
 * Draws one recent-document tile of 160 x 115: the file picture, the name from tileName() and,
 * when tileDate() gives text, the date below it. The tile keeps the path and the draft flag and
 * sends them in openRequested() on each mouse release it receives, leaving the opening to whatever
 * is connected.
 */
#include "app/ui_recent_open_button.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/start_page_rules.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/ui.h"

namespace {

// The file picture of a tile (30 x 40); presses go on to the tile.
ImageWidget* filePicture() {
    auto* picture = new ImageWidget(QStringLiteral(":/rc/imgs/file.png"), nullptr, false);
    picture->setFixedSize(30, 40);
    picture->setFocusPolicy(Qt::NoFocus);
    return picture;
}

}  // namespace

UIRecentOpenButton::UIRecentOpenButton(const QString& path, qint64 time, bool isDraft,
                                       QWidget* parent)
    : CustomWidget(parent), path_(path), isDraft_(isDraft) {
    setObjectName(QStringLiteral("file"));
    setToolTip(path);
    setFixedSize(160, 115);
    setCursor(Qt::PointingHandCursor);
    // The picture sits on the left, followed by 10 pixels, the name, 4 pixels and the optional
    // date. The stretch at the end keeps them at the top.
    QVBoxLayout* layout = UI::createVLayout(18, 18, 18, 0, 0, this);
    layout->addWidget(filePicture(), 0, Qt::AlignLeft);
    layout->addSpacing(10);
    auto* name = new QLabel(start_page_rules::tileName(path, isDraft));
    name->setObjectName(QStringLiteral("lb-14-4-3"));
    // Names come from files on disk: never rich text.
    name->setTextFormat(Qt::PlainText);
    layout->addWidget(name);
    layout->addSpacing(4);
    const QString date = start_page_rules::tileDate(time);
    // A time of 0 or below gives no date label.
    if (!date.isEmpty()) {
        auto* dateLabel = new QLabel(date);
        dateLabel->setObjectName(QStringLiteral("lb-12-4-7D7D80"));
        layout->addWidget(dateLabel);
    }
    layout->addStretch();
}

void UIRecentOpenButton::mouseReleaseEvent(QMouseEvent* event) {
    // Every release the tile receives, whatever the button, emits the signal; accepting the event
    // keeps it from going on to the parent.
    event->accept();
    Q_EMIT openRequested(path_, isDraft_);
}
