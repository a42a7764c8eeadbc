#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>

#include "ui/kit/frameless_dialog.h"
#include "ui/kit/zov_list_view_item.h"

class QCheckBox;
class QLineEdit;
class ZovListView;

// The lobby of team rooms ("合画房间"): a search bar and a paged list of rooms,
// with the user's recent rooms first while no keyword is given. Closes itself
// as soon as team mode begins.
class TeamRoomsDialog : public FramelessDialog, public IZovListViewItemCreator {
    Q_OBJECT
public:
    static constexpr int kPageSize = 24;

    explicit TeamRoomsDialog(QWidget* parent = nullptr);

    ZovListViewItem* createItem() override;
    int itemHeight() override { return 61; }

    double scale = 1.0;
    QLineEdit* searchEdit = nullptr;
    QCheckBox* noPasswordBox = nullptr;
    ZovListView* listView = nullptr;
    QList<QJsonObject> joinedRooms;
    int pageNo = 0;
    bool hasMore = true;
    bool loading = false;
    int pageSize = kPageSize;

public Q_SLOTS:
    void onSearch();
    void onRefresh();
    void onCreateRoom();
    void onLoadMore();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void requestPage(bool joinedInFront);
    void onJoinedReply(int listing, bool ok, const QJsonObject& reply);
    void onPageReply(int listing, bool joinedInFront, bool ok, const QJsonObject& reply);
    void endListing();
    static bool isNetError(bool ok, const QJsonObject& reply);

    // Every search starts a new listing; a reply of an older one is dropped.
    int listing_ = 0;
    // What the current listing asks for, so that its later pages ask the same.
    QString keyword_;
    int type_ = 0;
    // Rooms this listing shows already: a room that moved to a later page
    // (rooms made meanwhile push the others down) is not shown twice.
    QSet<qint64> shownIds_;
};
