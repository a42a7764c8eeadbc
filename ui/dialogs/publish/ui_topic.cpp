/*
 * Shows the topic picker of the publish form: a list of recently used topics read from the publish
 * settings, and one page of service search results below it. Both lists are built as rows whose
 * clicks go through one forwarding owner into setChecked. search sends the box's current text with
 * the page number and the service's page index. A serial number drops the replies of searches that
 * a newer one has replaced. Each reply rebuilds the result rows and puts the pager back after
 * them, while checkedIds_ survives every rebuild and is passed to each new row.
 */
#include "ui/dialogs/publish/ui_topic.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "foundation/setting.h"
#include "online/zov_api.h"
#include "ui/dialogs/publish/pick_lists.h"
#include "ui/dialogs/publish/publish_widgets.h"
#include "ui/kit/ui.h"

UITopic::UITopic(QWidget* parent)
    : CustomWidget(parent),
      searchEdit_(new QLineEdit(this)),
      historySection_(new CustomWidget(this)),
      historyLayout_(UI::createVLayoutUniform(0, 6, nullptr)),
      resultLayout_(UI::createVLayoutUniform(0, 6, nullptr)),
      pager_(new UIPager(this)),
      owner_(new ForwardingPickOwner([this](int id, bool on) { setChecked(id, on); }, this)) {
    setFixedWidth(458);
    setStyleSheet(pick_lists::searchSheet());
    // The owner's signal is re-emitted as this widget's own, which the dialog turns into tags;
    // setChecked emits nothing, so changes the dialog makes never echo back to it.
    connect(owner_, &PickRowOwner::oneChecked, this, &UITopic::oneChecked);

    QVBoxLayout* column = UI::createVLayoutUniform(0, 0, this);
    searchEdit_->setPlaceholderText(QStringLiteral("搜索话题"));
    searchEdit_->setFixedSize(458, 32);
    column->addWidget(searchEdit_);
    column->addSpacing(17);

    QVBoxLayout* history = UI::createVLayoutUniform(0, 0, historySection_);
    auto* recent = new QLabel(QStringLiteral("最近添加"), historySection_);
    recent->setObjectName(QStringLiteral("sec-title"));
    history->addWidget(recent, 0, Qt::AlignLeft);
    history->addSpacing(12);
    history->addLayout(historyLayout_);
    history->addSpacing(25);
    column->addWidget(historySection_);

    auto* all = new QLabel(QStringLiteral("全部话题"), this);
    all->setObjectName(QStringLiteral("sec-title"));
    column->addWidget(all, 0, Qt::AlignLeft);
    column->addSpacing(12);
    // The pager sits in the result layout from the start; onSearchReply takes it out and adds it
    // back so it always stays under the rows.
    resultLayout_->addWidget(pager_);
    column->addLayout(resultLayout_);

    setting::Publish* publish = &Setting::instance()->publish;
    connect(publish, &setting::Publish::changed, this, &UITopic::reloadHistory);
    // Emitting once here fills the history list at construction through the same slot that later
    // setting changes use.
    Q_EMIT publish->changed();

    connect(searchEdit_, &QLineEdit::returnPressed, this, &UITopic::onReturn);
    connect(pager_, &UIPager::prev, this, &UITopic::prevPage);
    connect(pager_, &UIPager::next, this, &UITopic::nextPage);

    // Page 1 with index -1 asks for the first page; the first search runs with an empty box, so
    // the history section is shown.
    pageNo_ = 1;
    nextPageIndex_ = -1;
    search();
}

void UITopic::onReturn() {
    const QString text = searchEdit_->text();
    // Pressing Return again on unchanged text does nothing, so it does not jump back to page 1.
    if (text == keyword_)
        return;
    pageNo_ = 1;
    nextPageIndex_ = -1;
    search();
    // keyword_ only gates onReturn; search reads the text box directly.
    keyword_ = text;
}

void UITopic::search() {
    // Follows the box's current text, so the history section hides whenever a search has a
    // keyword.
    historySection_->setVisible(searchEdit_->text().isEmpty());
    ZovNetCallBack cb;
    // Example: search A gets serial 1 and search B gets serial 2; if A's reply arrives last, 1 !=
    // 2 and it is dropped.
    const quint64 serial = ++searchSerial_;
    cb.callback = [this, serial](bool ok, const QJsonObject& reply) {
        if (serial == searchSerial_)
            onSearchReply(ok, reply);
    };
    ZovApi::instanceFor(this)->searchFaction(searchEdit_->text(), pageNo_, nextPageIndex_, cb);
}

UIOneTopic* UITopic::makeRow(int id, const QString& cover, const QString& name,
                             const QString& followText, QWidget* parent) {
    auto* row = new UIOneTopic(id, name, owner_, parent);
    pick_lists::dressRow(row, cover, followText, checkedIds_);
    return row;
}

void UITopic::onSearchReply(bool ok, const QJsonObject& reply) {
    // A failed or incomplete reply keeps the old rows but disables both pager buttons.
    if (!ok || !reply.contains(QStringLiteral("data")) ||
        !reply.contains(QStringLiteral("pageIndex"))) {
        pager_->setState(false, false);
        return;
    }
    setUpdatesEnabled(false);
    for (UIOneTopic* row : qAsConst(items_)) {
        resultLayout_->removeWidget(row);
        delete row;
    }
    // Taken out so the new rows are appended before it; it is added again after them below.
    resultLayout_->removeWidget(pager_);
    items_.clear();
    itemsById_.clear();
    const QJsonArray data = reply.value(QStringLiteral("data")).toArray();
    for (const QJsonValue& v : data) {
        const QJsonObject o = v.toObject();
        // toVariant().toInt() reads the id whether it comes as a number or a numeric string;
        // anything else gives 0.
        const int id = o.value(QStringLiteral("id")).toVariant().toInt();
        const int members = o.value(QStringLiteral("memberCount")).toVariant().toInt();
        UIOneTopic* row = makeRow(id, o.value(QStringLiteral("coverUrl")).toString(),
                                  QStringLiteral("#") + o.value(QStringLiteral("name")).toString(),
                                  QStringLiteral("%1关注").arg(members), this);
        resultLayout_->addWidget(row);
        items_.append(row);
        itemsById_.insert(id, row);
    }
    // A pageIndex of 0 means there is no next page; for example, page 1 with index 0 leaves both
    // pager buttons disabled.
    nextPageIndex_ = reply.value(QStringLiteral("pageIndex")).toVariant().toInt();
    pager_->setState(pageNo_ > 1, nextPageIndex_ != 0);
    resultLayout_->addWidget(pager_);
    setUpdatesEnabled(true);
}

void UITopic::prevPage() {
    if (pageNo_ > 1) {
        --pageNo_;
        search();
    }
}

void UITopic::nextPage() {
    // Both -1 (no reply yet) and 0 (last page) block this; the stored index is sent as the cursor
    // of the next request.
    if (nextPageIndex_ > 0) {
        ++pageNo_;
        search();
    }
}

void UITopic::reloadHistory() {
    historySection_->setUpdatesEnabled(false);
    for (UIOneTopic* row : qAsConst(historyById_)) {
        historyLayout_->removeWidget(row);
        delete row;
    }
    historyById_.clear();
    setting::Publish& publish = Setting::instance()->publish;
    // At most one entry is dropped per reload, and only when the list is over the limit; the
    // trimmed list is saved.
    if (publish.historyTopics.size() > setting::Publish::kMaxHistoryTopics) {
        publish.historyTopics.removeLast();
        publish.save();
    }
    for (const setting::Topic& t : qAsConst(publish.historyTopics)) {
        // One row per topic, should the history hold an id twice.
        if (historyById_.contains(t.id))
            continue;
        // History rows belong to the history section and result rows to this widget, so each
        // rebuild deletes only its own list.
        UIOneTopic* row = makeRow(t.id, t.cover, t.name, t.followText, historySection_);
        historyLayout_->addWidget(row);
        historyById_.insert(t.id, row);
    }
    historySection_->setUpdatesEnabled(true);
}

void UITopic::setChecked(int id, bool checked) {
    if (checked)
        checkedIds_.insert(id);
    else
        checkedIds_.remove(id);
    // value() gives null for an absent id, so a topic shown in both lists is updated in both and
    // one shown in neither changes only the set.
    if (UIOneTopic* row = historyById_.value(id))
        pick_lists::setRowChecked(row, checked);
    if (UIOneTopic* row = itemsById_.value(id))
        pick_lists::setRowChecked(row, checked);
}
