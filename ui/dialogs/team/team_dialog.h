#pragma once

#include <QList>
#include <QStringList>

#include "ui/kit/frameless_dialog.h"

class ImageSelector;
class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QTextEdit;
class WaitingDialog;

// The dialog of team painting. A caller makes a fresh one without parent for
// one builder call; each builder fills the dialog, runs it modally and
// returns the exec() result.
class TeamDialog : public FramelessDialog {
    Q_OBJECT
public:
    explicit TeamDialog(QWidget* parent = nullptr);

    // "合画暂时仅对会员开放…" with "知道了".
    int execAsVipOnly();
    // The owner's notice; shown as the owner typed it (no markup takes
    // effect), a "\r\n" pair as a line break.
    int execAsRoomNotice(const QString& notice);
    // Digits only; 1 only after "确定" with a password, written to `password`.
    int execAsRoomPassword(QString* password);
    // The create-room form; a created room starts team mode and closes the
    // form. Always 0.
    int execAsCreateRoom();
    // Drawing control: 1 yes, 0 no.
    int execAsApplyControl(const QString& nick);
    int execAsReleaseControl(const QString& nick);
    int execAsControlRequest(const QString& nick);
    // The room socket dropped: 0 "放弃", 1 "重连", 2 "保存为私人草稿".
    int buildDisconnectedPage();
    // Reports a member; 0 (also at once for the own user id).
    int execAsTipoff(int roomId, int userId, const QString& nick);

    QComboBox* userLimitBox = nullptr;
    QHBoxLayout* imageRow = nullptr;
    QList<ImageSelector*> imageSelectors;
    int reportType = 0;

public Q_SLOTS:
    void refreshImgs();

private:
    static constexpr int kMaxPictures = 5;

    QWidget* tipText(const QString& text, bool rich = false);
    int execQuestion(const QString& title, const QString& html, const QString& okText,
                     const QString& cancelText);
    void submitCreate(QLineEdit* name, QTextEdit* notice, QLineEdit* password, bool encrypted);
    void submitReport(int userId, QTextEdit* description);
    void requestCredentials(WaitingDialog* busy);
    void uploadPictures(WaitingDialog* busy);
    void sendReport(WaitingDialog* busy, int userId, const QString& reason);

    QStringList reportKeys_;
};
