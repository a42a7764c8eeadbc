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
class UIOneActivity;
class UIPager;

// The creation activities of the publish form, one page of the service's
// list for the search box's keyword. The chosen ids are kept across searches.
class UIActivity : public CustomWidget {
    Q_OBJECT
public:
    explicit UIActivity(QWidget* parent = nullptr);

    // Records the choice and sets the shown row of that id; emits nothing.
    void setChecked(int id, bool checked);

    const QSet<int>& checkedIds() const { return checkedIds_; }
    QLineEdit* searchEdit() const { return searchEdit_; }
    const QList<UIOneActivity*>& rows() const { return items_; }
    const QMap<int, UIOneActivity*>& rowsById() const { return itemsById_; }
    UIPager* pager() const { return pager_; }
    int pageNo() const { return pageNo_; }
    int nextPageIndex() const { return nextPageIndex_; }

Q_SIGNALS:
    void oneChecked(int id, QString name, bool checked);

public Q_SLOTS:
    void search();
    void prevPage();
    void nextPage();

private:
    void onReturn();
    void onReply(bool ok, const QJsonObject& reply);

    QString keyword_;
    QLineEdit* searchEdit_;
    QVBoxLayout* listLayout_;
    QList<UIOneActivity*> items_;
    QMap<int, UIOneActivity*> itemsById_;
    UIPager* pager_;
    QSet<int> checkedIds_;
    int pageNo_ = 1;
    int nextPageIndex_ = -1;
    // Only the reply of the latest search is shown: an earlier one may
    // arrive later.
    quint64 searchSerial_ = 0;
    ForwardingPickOwner* owner_;
};
