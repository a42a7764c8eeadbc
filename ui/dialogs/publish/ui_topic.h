#pragma once

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include "ui/kit/custom_widget.h"

class ForwardingPickOwner;
class QJsonObject;
class QLineEdit;
class QVBoxLayout;
class UIOneTopic;
class UIPager;

// The topics of the publish form: the recently used ones and one page of the
// service's topics for the search box's keyword. The chosen ids are kept
// across searches and shown in both lists.
class UITopic : public CustomWidget {
    Q_OBJECT
public:
    explicit UITopic(QWidget* parent = nullptr);

    // Records the choice and sets the row of that id in each list; emits
    // nothing.
    void setChecked(int id, bool checked);

    const QSet<int>& checkedIds() const { return checkedIds_; }
    QLineEdit* searchEdit() const { return searchEdit_; }
    CustomWidget* historySection() const { return historySection_; }
    const QMap<int, UIOneTopic*>& historyRows() const { return historyById_; }
    const QList<UIOneTopic*>& resultRows() const { return items_; }
    const QMap<int, UIOneTopic*>& resultRowsById() const { return itemsById_; }
    UIPager* pager() const { return pager_; }
    int pageNo() const { return pageNo_; }
    int nextPageIndex() const { return nextPageIndex_; }

Q_SIGNALS:
    void oneChecked(int id, QString name, bool checked);

public Q_SLOTS:
    void reloadHistory();
    void search();
    void prevPage();
    void nextPage();

private:
    void onReturn();
    void onSearchReply(bool ok, const QJsonObject& reply);
    UIOneTopic* makeRow(int id, const QString& cover, const QString& name,
                        const QString& followText, QWidget* parent);

    QString keyword_;
    QLineEdit* searchEdit_;
    CustomWidget* historySection_;
    QVBoxLayout* historyLayout_;
    QMap<int, UIOneTopic*> historyById_;
    QVBoxLayout* resultLayout_;
    QList<UIOneTopic*> items_;
    QMap<int, UIOneTopic*> itemsById_;
    UIPager* pager_;
    QSet<int> checkedIds_;
    int pageNo_ = 1;
    int nextPageIndex_ = -1;
    // Only the reply of the latest search is shown: an earlier one may
    // arrive later.
    quint64 searchSerial_ = 0;
    ForwardingPickOwner* owner_;
};
