#pragma once

#include "ui/kit/custom_widget.h"

#include <QStringList>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class QTextEdit;
class Tim;

// The chat of a room: the lines of the room's chat group, a lock that holds
// new lines back (announced on a button as "N条新消息"), and an input whose
// Enter sends. Owns the room's Tim; deleting the chat leaves the group. Built
// with its parent alone; it reads the room from the team settings.
class UITeamTim : public CustomWidget {
    Q_OBJECT
public:
    explicit UITeamTim(QWidget* parent = nullptr);

    // Says when a chat error reaches the painter: the host calls `show` (with
    // `context` as its receiver) once the room's connection is known to be
    // alive, and never when the room was lost with it, whose own question
    // speaks for that outage. Without a host the error shows at once.
    using ErrorGate = std::function<void(QObject* context, std::function<void()> show)>;
    static void setErrorGate(ErrorGate gate);

public Q_SLOTS:
    void onTimError(QString text);
    void onTimSendSuccess(QString text);
    void onTimNewMessage(QByteArray json);
    void onLockTim(bool locked);
    void onSendFace();
    void onSendMsg();
    void onAppendMsgs();
    // A line that could not be sent gets a short notice after it.
    void onTimSendError(QString text);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildSendBar();
    void appendLine(const QString& html);
    void onLockToggled(bool checked);

    Tim* tim_ = nullptr;
    QPushButton* lock_ = nullptr;
    QPushButton* appendMsg_ = nullptr;
    QPlainTextEdit* view_ = nullptr;
    CustomWidget* sendBar_ = nullptr;
    QTextEdit* input_ = nullptr;
    QPushButton* send_ = nullptr;
    QStringList pending_;
};
