/*
 * A searchable, paged list of activities the painter can pick. Each request carries the keyword
 * and page number, and each reply rebuilds the rows from scratch; a serial makes sure only the
 * reply of the latest request is used. Picks are kept in checkedIds_, which outlives the pages, so
 * a row rebuilt later starts checked. A row's choice reaches setChecked through the forwarding
 * owner.
 */
#include "ui/dialogs/publish/ui_activity.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QVBoxLayout>

#include "online/zov_api.h"
#include "ui/dialogs/publish/pick_lists.h"
#include "ui/dialogs/publish/publish_widgets.h"
#include "ui/kit/ui.h"

namespace {
// The newest activities first.
constexpr int kOrderType = 1;
}  // namespace

UIActivity::UIActivity(QWidget* parent)
    : CustomWidget(parent),
      searchEdit_(new QLineEdit(this)),
      listLayout_(UI::createVLayoutUniform(0, 6, nullptr)),
      pager_(new UIPager(this)),
      owner_(new ForwardingPickOwner([this](int id, bool on) { setChecked(id, on); }, this)) {
    setFixedWidth(458);
    setStyleSheet(pick_lists::searchSheet());
    // A row's choice is re-emitted as this widget's own oneChecked.
    connect(owner_, &PickRowOwner::oneChecked, this, &UIActivity::oneChecked);

    QVBoxLayout* column = UI::createVLayoutUniform(0, 0, this);
    searchEdit_->setPlaceholderText(QStringLiteral("搜索创作活动"));
    searchEdit_->setFixedSize(458, 32);
    column->addWidget(searchEdit_);
    column->addSpacing(17);
    column->addLayout(listLayout_);
    // The pager is kept as the list's last widget: onReply takes it out and adds it back after the
    // new rows.
    listLayout_->addWidget(pager_);

    connect(searchEdit_, &QLineEdit::returnPressed, this, &UIActivity::onReturn);
    connect(pager_, &UIPager::prev, this, &UIActivity::prevPage);
    connect(pager_, &UIPager::next, this, &UIActivity::nextPage);

    pageNo_ = 1;
    nextPageIndex_ = -1;
    // The first page with an empty keyword.
    search();
}

void UIActivity::onReturn() {
    const QString text = searchEdit_->text();
    // Pressing Return again with the same text keeps the current page instead of jumping back to
    // page 1.
    if (text == keyword_)
        return;
    pageNo_ = 1;
    nextPageIndex_ = -1;
    keyword_ = text;
    search();
}

void UIActivity::search() {
    ZovNetCallBack cb;
    // Each request bumps the serial, so a slow reply to an earlier page or keyword is dropped.
    const quint64 serial = ++searchSerial_;
    cb.callback = [this, serial](bool ok, const QJsonObject& reply) {
        if (serial == searchSerial_)
            onReply(ok, reply);
    };
    // The page number goes with the request: without it every page would be
    // the first one again.
    ZovApi::instanceFor(this)->getIdeaList(kOrderType, keyword_, pageNo_, cb);
}

void UIActivity::onReply(bool ok, const QJsonObject& reply) {
    const QJsonObject data = reply.value(QStringLiteral("data")).toObject();
    // On failure the old rows stay, but both page buttons are hidden and the end note is shown.
    if (!ok || !data.contains(QStringLiteral("idea"))) {
        pager_->setState(false, false);
        return;
    }
    setUpdatesEnabled(false);
    for (UIOneActivity* row : qAsConst(items_)) {
        listLayout_->removeWidget(row);
        delete row;
    }
    listLayout_->removeWidget(pager_);
    items_.clear();
    itemsById_.clear();
    const QJsonArray idea = data.value(QStringLiteral("idea")).toArray();
    for (const QJsonValue& v : idea) {
        const QJsonObject o = v.toObject();
        const int id = o.value(QStringLiteral("id")).toVariant().toInt();
        const int members = o.value(QStringLiteral("memberCount")).toVariant().toInt();
        auto* row = new UIOneActivity(
            id, QStringLiteral("#") + o.value(QStringLiteral("name")).toString(), owner_, this);
        pick_lists::dressRow(row, o.value(QStringLiteral("coverUrl")).toString(),
                             QStringLiteral("%1关注").arg(members), checkedIds_);
        listLayout_->addWidget(row);
        items_.append(row);
        itemsById_.insert(id, row);
    }
    // A pageIndex of 0 means there is no next page; nextPage moves on only when it is above 0.
    nextPageIndex_ = reply.value(QStringLiteral("pageIndex")).toVariant().toInt();
    // For example, pageNo_ 1 with pageIndex 2 shows only the next button.
    pager_->setState(pageNo_ > 1, nextPageIndex_ != 0);
    listLayout_->addWidget(pager_);
    setUpdatesEnabled(true);
}

void UIActivity::prevPage() {
    if (pageNo_ > 1) {
        --pageNo_;
        search();
    }
}

void UIActivity::nextPage() {
    if (nextPageIndex_ > 0) {
        ++pageNo_;
        search();
    }
}

void UIActivity::setChecked(int id, bool checked) {
    if (checked)
        checkedIds_.insert(id);
    else
        checkedIds_.remove(id);
    // A row on the current page is updated silently; an id from another page is only remembered,
    // and its row picks it up when rebuilt.
    if (UIOneActivity* row = itemsById_.value(id))
        pick_lists::setRowChecked(row, checked);
}
