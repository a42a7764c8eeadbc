#pragma once

#include "ui/kit/custom_menu.h"

class QLabel;
class QVBoxLayout;
class QWidget;

// The history menu of one cloud draft: its versions, each with "下载",
// loaded from the service the first time the menu opens.
class CloudDraftLog : public CustomMenu {
    Q_OBJECT
public:
    CloudDraftLog(int draftId, QWidget* parent);

    bool loaded() const { return loaded_; }
    QWidget* content() const { return content_; }

public Q_SLOTS:
    void onLoad();

Q_SIGNALS:
    void dload(int id, QString fileUrl, QString coverUrl);

private:
    QWidget* buildContent();
    void onReply(bool ok, const QJsonObject& reply);

    int draftId_;
    bool loaded_ = false;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QLabel* loading_ = nullptr;
};
