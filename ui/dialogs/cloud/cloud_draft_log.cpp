/*
 * A menu whose only action is a widget holding a heading and a "加载中..." label in a column. The
 * first aboutToShow sends one getDraftLog request for the draft. The reply removes the loading
 * label and, when status is 1, adds one row per version. Each row holds the version's creation
 * date and a download button that emits dload with that version's id and URLs. Later openings show
 * the rows already built.
 */
#include "ui/dialogs/cloud/cloud_draft_log.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "online/zov_api.h"
#include "ui/kit/custom_widget.h"

CloudDraftLog::CloudDraftLog(int draftId, QWidget* parent)
    : CustomMenu(CustomMenu::kWidgetHolder, parent), draftId_(draftId) {
    auto* action = new QWidgetAction(this);
    action->setDefaultWidget(buildContent());
    addAction(action);
    // Loading waits until the menu is first about to show, so cards whose history is never opened
    // send no request.
    connect(this, &QMenu::aboutToShow, this, &CloudDraftLog::onLoad);
}

QWidget* CloudDraftLog::buildContent() {
    auto* content = new CustomWidget();
    content->setObjectName(QStringLiteral("action-wg"));
    content->setFixedWidth(237);
    content->setMinimumHeight(192);
    content->setStyleSheet(
        QStringLiteral("#action-wg{background:#FFFFFF;border:none;}"
                       "QPushButton{font-size:14px;font-family:'Microsoft YaHei';font-weight:400;"
                       "color:#7D7D80;}"));
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(16, 12, 16, 12);
    column_->setSpacing(10);
    auto* heading = new QLabel(QStringLiteral("历史记录"));
    heading->setObjectName(QStringLiteral("lb-14-4-3"));
    column_->addWidget(heading);
    loading_ = new QLabel(QStringLiteral("加载中..."));
    loading_->setObjectName(QStringLiteral("lb-14-4-3"));
    column_->addWidget(loading_, 1);
    content_ = content;
    return content;
}

void CloudDraftLog::onLoad() {
    if (loaded_)
        return;
    // Set before the request is sent, so opening the menu again while the reply is pending, or
    // after a failed reply, sends nothing more.
    loaded_ = true;
    ZovNetCallBack cb;
    cb.handleNetError = false;
    cb.callback = [this](bool ok, const QJsonObject& reply) { onReply(ok, reply); };
    ZovApi::instanceFor(this)->getDraftLog(draftId_, cb);
}

void CloudDraftLog::onReply(bool ok, const QJsonObject& reply) {
    // Deleting the label also takes it out of the layout. On failure nothing else is added, so the
    // menu keeps only its heading.
    delete loading_;
    loading_ = nullptr;
    // toInt(-1) makes a missing or non-numeric status count as a failure.
    if (!ok || reply.value(QStringLiteral("status")).toInt(-1) != 1)
        return;
    for (const QJsonValue& v : reply.value(QStringLiteral("data")).toArray()) {
        const QJsonObject e = v.toObject();
        const int id = e.value(QStringLiteral("id")).toInt();
        const QString fileUrl = e.value(QStringLiteral("fileUrl")).toString();
        const QString coverUrl = e.value(QStringLiteral("coverUrl")).toString();
        auto* row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // The date button has no handler; only the download button does anything.
        row->addWidget(new QPushButton(e.value(QStringLiteral("createTime")).toString().left(10)));
        row->addStretch();
        auto* download = new QPushButton(QStringLiteral("下载"));
        download->setObjectName(QStringLiteral("cloud-log-download"));
        row->addWidget(download);
        connect(download, &QPushButton::clicked, this,
                [this, id, fileUrl, coverUrl] { Q_EMIT dload(id, fileUrl, coverUrl); });
        column_->addLayout(row);
    }
    column_->addStretch();
    // The content grew after the menu was built; adjustSize lets the menu fit the new rows.
    adjustSize();
}
