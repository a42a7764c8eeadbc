#pragma once

#include <QList>
#include <QString>

#include "ui/kit/frameless_dialog.h"

class CloudDraft;
class FlowLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class WaitingDialog;

// "云端草稿": the signed-in user's cloud drafts as cards. Manage mode selects
// and deletes drafts; a card's history menu downloads a version into a
// ".zov" file; "上传云端" turns a local ".zov" into a new cloud draft.
class CloudDraftsDialog : public FramelessDialog {
    Q_OBJECT
public:
    explicit CloudDraftsDialog(QWidget* parent);
    ~CloudDraftsDialog() override;

    void requestData();

    QList<CloudDraft*> cards() const { return cards_; }
    QLabel* titleLabel() const { return title_; }
    QCheckBox* checkAll() const { return checkAll_; }

public Q_SLOTS:
    void onUpolad();
    void onMgr();
    void onCheckAll(bool checked);
    void onCancelMgr();
    void onRemove();
    void onDraftClicked(CloudDraft* card);
    void onDload(int id, QString fileUrl, QString coverUrl);

private:
    void fillCards(const QJsonObject& reply);
    void clearCards();
    void refreshTitle();
    // The upload's five steps (credentials, reading the package, transfer,
    // registration, refresh).
    void uploadCredentials(WaitingDialog* busy);
    void uploadReadPackage(WaitingDialog* busy, const QString& packagePath);
    void uploadTransfer(WaitingDialog* busy, const QString& packagePath);
    void uploadRegister(WaitingDialog* busy, const QString& packagePath);
    void uploadRefresh(WaitingDialog* busy);

    QLabel* title_ = nullptr;
    QCheckBox* checkAll_ = nullptr;
    QList<QWidget*> normalWidgets_;
    QList<QWidget*> manageWidgets_;
    QList<CloudDraft*> cards_;
    FlowLayout* grid_ = nullptr;
    // The scratch folder the package is read into during an upload.
    QString scratch_;
};
