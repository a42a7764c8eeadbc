/*
 * Builds a frameless dialog whose content is a single word-wrapped, plain-text label in a row with
 * 24-pixel side margins; the cancel text is an empty string unless showCancel is set.
 */
#include "ui/kit/zov_message_box.h"

#include <QHBoxLayout>
#include <QLabel>

ZovMessageBox::ZovMessageBox(const QString& text, const QString& title, bool showCancel)
    : FramelessDialog(nullptr) {
    setTitleBar(title, false, true);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(0);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("lb-14-4-2"));
    label->setWordWrap(true);
    // Texts often carry names from files and peers: never read as rich text.
    label->setTextFormat(Qt::PlainText);
    // Stretch factor 1 gives the label the whole row width.
    row->addWidget(label, 1, Qt::AlignTop);
    addContentLayout(row);
    setButtons(QStringLiteral("确定"), showCancel ? QStringLiteral("取消") : QString(), false,
               false);
}
