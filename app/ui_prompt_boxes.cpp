/*
 * Builds three-answer dialogs from a table of buttons. UIThreeWayBox lays out the text and a
 * right-aligned row of three buttons. Each click stores its button's result in result_, then
 * accepts for 1, rejects for 0 and closes for anything else. exec() returns result_, so closing
 * without a button keeps the initial value given by the subclass.
 */
#include "app/ui_prompt_boxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/ui.h"

namespace {
// Each row is text, object name, width and result. The recover box's third button keeps the
// "cancel" object name but is 120 wide and answers 3.
const UIThreeWayBox::Button kSaveButtons[3] = {
    {"是", "yes", 65, 1}, {"否", "no", 65, 0}, {"取消", "cancel", 65, -1}};
const UIThreeWayBox::Button kRecoverButtons[3] = {
    {"是", "yes", 65, 1}, {"否", "no", 65, 0}, {"打开草稿目录", "cancel", 120, 3}};
}  // namespace

UIThreeWayBox::UIThreeWayBox(const QString& text, QWidget* parent, int initial,
                             const Button (&buttons)[3])
    : FramelessDialog(parent), result_(initial) {
    setTitleBar(QStringLiteral("墨图岛"), false, true);
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("lb-14-4-2"));
    label->setContentsMargins(24, 0, 24, 0);
    label->setWordWrap(false);
    addContentWidget(label);
    QHBoxLayout* row = UI::createHLayout(0, 14, 24, 20, 14, nullptr);
    row->addStretch();
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf8(b.text));
        button->setObjectName(QLatin1String(b.objectName));
        button->setFixedSize(b.width, 25);
        row->addWidget(button);
        const int value = b.result;
        // The result is copied into the closure for each button.
        connect(button, &QPushButton::clicked, this, [this, value] {
            result_ = value;
            if (value == 1) {
                accept();
            } else if (value == 0) {
                reject();
            } else {
                close();
            }
        });
    }
    contentLayout()->addLayout(row);
}

int UIThreeWayBox::exec() {
    // QDialog's own code is ignored because it cannot carry -1 or 3, so the answer comes from
    // result_.
    QDialog::exec();
    return result_;
}

UISaveMessageBox::UISaveMessageBox(const QString& text, QWidget* parent)
    : UIThreeWayBox(text, parent, -1, kSaveButtons) {}

UIRecoverMessageBox::UIRecoverMessageBox(const QString& text, QWidget* parent)
    : UIThreeWayBox(text, parent, 0, kRecoverButtons) {}
