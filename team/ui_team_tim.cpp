/*
 * Builds the room chat widget: a read-only view of chat lines, a lock button, a new-messages
 * button and a send bar. Lines come from the Tim's signals, are turned into HTML by chat_lines and
 * pass through appendLine. appendLine shows them or, while the lock is checked, holds them in
 * pending_. The input is cleared only when the Tim reports a send as successful, so a failed line
 * stays editable. Chat errors pass through one gate shared by every chat.
 */
#include "team/ui_team_tim.h"

#include "foundation/setting.h"
#include "team/chat_lines.h"
#include "team/tim.h"
#include "ui/kit/zov_message_box.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// A function-local static, so one gate serves every chat, and setErrorGate replaces it for all of
// them.
UITeamTim::ErrorGate& errorGate() {
    static UITeamTim::ErrorGate gate;
    return gate;
}
}  // namespace

void UITeamTim::setErrorGate(ErrorGate gate) {
    errorGate() = std::move(gate);
}

UITeamTim::UITeamTim(QWidget* parent) : CustomWidget(parent) {
    tim_ = new Tim(this);
    connect(tim_, &Tim::timError, this, &UITeamTim::onTimError);
    connect(tim_, &Tim::newMessage, this, &UITeamTim::onTimNewMessage);
    connect(tim_, &Tim::sendSuccess, this, &UITeamTim::onTimSendSuccess);
    connect(tim_, &Tim::sendError, this, &UITeamTim::onTimSendError);

    lock_ = new QPushButton(this);
    lock_->setObjectName(QStringLiteral("btn-checkable"));
    lock_->setCheckable(true);
    lock_->setIcon(QIcon(QStringLiteral(":/rc/svgs/suo.svg")));
    lock_->setIconSize(QSize(18, 18));
    // Both signals are used. toggled fires on every change, including setChecked in onAppendMsgs,
    // and switches the icon. clicked fires only on a press by the user and, when that press
    // unlocks, flushes the held lines.
    connect(lock_, &QPushButton::toggled, this, &UITeamTim::onLockToggled);
    connect(lock_, &QPushButton::clicked, this, &UITeamTim::onLockTim);

    appendMsg_ = new QPushButton(this);
    appendMsg_->setObjectName(QStringLiteral("append-msg"));
    appendMsg_->setIcon(QIcon(QStringLiteral(":/rc/svgs/jiantou.svg")));
    appendMsg_->setFixedSize(110, 24);
    appendMsg_->setIconSize(QSize(18, 18));
    appendMsg_->setLayoutDirection(Qt::RightToLeft);
    connect(appendMsg_, &QPushButton::clicked, this, &UITeamTim::onAppendMsgs);
    appendMsg_->hide();

    view_ = new QPlainTextEdit(this);
    view_->setObjectName(QStringLiteral("chat-view"));
    view_->setReadOnly(true);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // A long chat drops its oldest lines rather than grow without end.
    view_->setMaximumBlockCount(chat_lines::kMaxViewLines);
    view_->appendHtml(chat_lines::welcomeHtml());

    buildSendBar();
}

void UITeamTim::buildSendBar() {
    sendBar_ = new CustomWidget(this);
    sendBar_->setObjectName(QStringLiteral("send-wg"));
    auto* column = new QVBoxLayout(sendBar_);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(7);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    input_ = new QTextEdit(sendBar_);
    input_->setObjectName(QStringLiteral("chat-input"));
    input_->setAcceptRichText(false);
    input_->setFixedHeight(60);
    input_->installEventFilter(this);
    row->addWidget(input_, 1);
    send_ = new QPushButton(QStringLiteral("发送"), sendBar_);
    send_->setObjectName(QStringLiteral("send-btn"));
    send_->setFixedSize(58, 60);
    connect(send_, &QPushButton::clicked, this, &UITeamTim::onSendMsg);
    row->addWidget(send_);
    column->addLayout(row);
}

void UITeamTim::resizeEvent(QResizeEvent* event) {
    CustomWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // For a 400 x 600 chat: the view spans x 10–400, y 0–496; the send bar y 495–600; the
    // new-messages button sits at x 145, y 461–485, just above the bar.
    lock_->setGeometry(w - 39, 10, 25, 22);
    view_->setGeometry(10, 0, w - 10, h - 104);
    sendBar_->setGeometry(0, h - 105, w, 105);
    appendMsg_->setGeometry((w - 110) / 2, h - 139, 110, 24);
    lock_->raise();
    appendMsg_->raise();
}

bool UITeamTim::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return or Enter sends whatever modifiers are held, and the event is consumed so no
        // newline reaches the input.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            onSendMsg();
            return true;
        }
    }
    return CustomWidget::eventFilter(watched, event);
}

void UITeamTim::onTimError(QString text) {
    // Captures the text by value, since the gate may run it later.
    const auto show = [text] {
        ZovMessageBox box(text, QStringLiteral("合画"), false);
        box.exec();
    };
    if (errorGate()) {
        errorGate()(this, show);
    } else {
        show();
    }
}

void UITeamTim::onTimSendSuccess(QString text) {
    chat_lines::Line line;
    line.nick = Setting::instance()->user.nick;
    line.text = text;
    appendLine(chat_lines::html(line));
    input_->clear();
}

void UITeamTim::onTimSendError(QString text) {
    appendLine(chat_lines::html(chat_lines::notice(text)));
}

void UITeamTim::onTimNewMessage(QByteArray json) {
    const QString groupId = Setting::instance()->team.groupId;
    for (const chat_lines::Line& line : chat_lines::fromMessages(json, groupId))
        appendLine(chat_lines::html(line));
}

void UITeamTim::appendLine(const QString& html) {
    // While locked, lines wait in pending_ and the button shows their count, e.g. "3条新消息" after
    // three arrivals.
    if (lock_->isChecked()) {
        pending_.append(html);
        // The view would drop the oldest ones anyway.
        while (pending_.size() > chat_lines::kMaxPending)
            pending_.removeFirst();
        appendMsg_->setText(QStringLiteral("%1条新消息").arg(pending_.size()));
        appendMsg_->show();
        return;
    }
    view_->appendHtml(html);
}

void UITeamTim::onLockToggled(bool checked) {
    if (checked) {
        lock_->setIcon(QIcon(QStringLiteral(":/rc/svgs/suo#ffffff.svg")));
    } else {
        lock_->setIcon(QIcon(QStringLiteral(":/rc/svgs/suo.svg")));
        appendMsg_->hide();
    }
}

// Runs after onLockToggled for the same press, which has already hidden the button; unlocking then
// shows the held lines.
void UITeamTim::onLockTim(bool locked) {
    if (!locked)
        onAppendMsgs();
}

void UITeamTim::onSendFace() {}

void UITeamTim::onSendMsg() {
    const QString text = input_->toPlainText();
    if (text.isEmpty())
        return;
    tim_->sendMsg(text);
}

// Unchecking first sends later lines straight to the view. When the new-messages button calls
// this, setChecked emits toggled, which hides that button. pending_ is emptied before the loop.
void UITeamTim::onAppendMsgs() {
    lock_->setChecked(false);
    const QStringList lines = std::move(pending_);
    pending_.clear();
    for (const QString& html : lines)
        view_->appendHtml(html);
}
