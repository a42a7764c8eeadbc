/*
 * Shows the team-room lobby and keeps its room list in step with the server, one listing per
 * search. A search resets the list, and without a keyword it first asks for the user's joined
 * rooms, then for room pages. Each request carries the listing counter, so a reply from a replaced
 * search is dropped. The first page puts the joined rooms in front and records every shown id, so
 * a room the server repeats on a later page is not listed twice. Later pages are fetched on the
 * list's loadMore signal while hasMore is true and no request is pending.
 */
#include "ui/dialogs/team/team_rooms_dialog.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "foundation/setting.h"
#include "online/zov_api.h"
#include "ui/dialogs/team/room_item.h"
#include "ui/dialogs/team/team_dialog.h"
#include "ui/dialogs/team/team_rules.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/zov_list_view.h"

namespace {

// Selectors go by the object names set in the constructor and on the RoomItem rows;
// "enter-room:checked" styles the checked state of a row's enter button.
const char* const kStyle =
    "DragableWidget { background: #F5F5F5; }"
    "QLineEdit#search-bar { background: #E5E5E5; border: none; border-top-left-radius: 6px;"
    " border-bottom-left-radius: 6px; padding-left: 10px; font: 400 14px \"Microsoft YaHei\";"
    " color: #333333; }"
    "QPushButton#search-btn { background: #E5E5E5; border: none; border-top-right-radius: 6px;"
    " border-bottom-right-radius: 6px; font: 400 14px \"Microsoft YaHei\"; color: #333333; }"
    "QPushButton#refresh { background: #E5E5E5; border: none; border-radius: 6px;"
    " font: 400 14px \"Microsoft YaHei\"; color: #333333; }"
    "QPushButton#create-room { background: #377BF6; border: none; border-radius: 6px;"
    " font: 400 15px \"Microsoft YaHei\"; color: #F5F5F5; }"
    "#col-head-wg { background: #FCFCFC; border-bottom: 1px solid #F5F5F5; }"
    "QLabel#col-head { font: bold 15px \"Microsoft YaHei\"; color: #444444; }"
    "RoomItem { background: #FCFCFC; border-bottom: 1px solid #F5F5F5; }"
    "QLabel#recent-join { background: #38D24E; border-radius: 4px; font: 400 12px \"SimSun\";"
    " color: white; }"
    "QLabel#room-name, QLabel#room-master { font: 400 14px \"Microsoft YaHei\"; color: #333333; }"
    "QLabel#left-time, QLabel#member { font: 400 14px \"Microsoft YaHei\"; color: #999999; }"
    "RoomItem QPushButton#open-rule { background: transparent; border: none;"
    " font: 400 14px \"Microsoft YaHei\"; color: #444444; }"
    "QPushButton#enter-room { background: transparent; border: 1px solid #CACACC;"
    " border-radius: 15px; font: 400 14px \"Microsoft YaHei\"; color: #444444; }"
    "QPushButton#enter-room:checked { background: #377BF6; border: none; color: white; }";

// autoDefault is off, so Return in the search field is not taken by a focused bar button and
// reaches keyPressEvent, which starts a search. The 40 px height matches the search field.
QPushButton* barButton(const QString& text, const char* name, int width) {
    auto* b = new QPushButton(text);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(width, 40);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TeamRoomsDialog::TeamRoomsDialog(QWidget* parent) : FramelessDialog(parent) {
    setStyleSheet(QString::fromLatin1(kStyle));
    setTitleBar(QStringLiteral("合画房间"), false, true);
    QScreen* screen = QGuiApplication::primaryScreen();
    const team_rules::LobbySize size =
        team_rules::lobbySize(screen ? screen->availableGeometry().width() : 1920);
    scale = size.scale;
    setFixedSize(size.width, size.height);

    auto* column = new QVBoxLayout();
    // The list stands 14 px wider than the column head: room for its scroll bar.
    column->setContentsMargins(30, 0, 16, 20);
    column->setSpacing(0);

    auto* bar = new QWidget();
    bar->setObjectName(QStringLiteral("search-row"));
    bar->setFixedHeight(90);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 0, 0);
    barRow->setSpacing(0);
    searchEdit = new QLineEdit();
    searchEdit->setObjectName(QStringLiteral("search-bar"));
    searchEdit->setFixedSize(240, 40);
    barRow->addWidget(searchEdit, 0, Qt::AlignVCenter);
    barRow->addSpacing(2);
    QPushButton* search = barButton(QStringLiteral("搜索"), "search-btn", 60);
    barRow->addWidget(search, 0, Qt::AlignVCenter);
    barRow->addSpacing(23);
    QPushButton* refresh = barButton(QStringLiteral("刷新"), "refresh", 80);
    refresh->setIcon(QIcon(QStringLiteral(":/rc/svgs/shuaxin.svg")));
    refresh->setIconSize(QSize(20, 20));
    barRow->addWidget(refresh, 0, Qt::AlignVCenter);
    barRow->addSpacing(25);
    noPasswordBox = new QCheckBox(QStringLiteral("无密码"));
    noPasswordBox->setObjectName(QStringLiteral("no-password"));
    noPasswordBox->setFixedHeight(20);
    barRow->addWidget(noPasswordBox, 0, Qt::AlignVCenter);
    barRow->addStretch();
    QPushButton* create = barButton(QStringLiteral("创建房间"), "create-room", 100);
    barRow->addWidget(create, 0, Qt::AlignVCenter);
    connect(search, &QPushButton::clicked, this, &TeamRoomsDialog::onSearch);
    connect(refresh, &QPushButton::clicked, this, &TeamRoomsDialog::onRefresh);
    connect(noPasswordBox, &QCheckBox::clicked, this, &TeamRoomsDialog::onRefresh);
    connect(create, &QPushButton::clicked, this, &TeamRoomsDialog::onCreateRoom);
    column->addWidget(bar);

    auto* head = CustomWidget::createNamed(QStringLiteral("col-head-wg"));
    head->setFixedSize(size.width - 80, 41);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(0);
    headRow->addSpacing(54);
    // A width of 0 leaves the label to share free space by stretch: name and owner split it 7 to
    // 5. A positive width fixes and centres it.
    const auto headLabel = [headRow](const QString& text, int stretch, int width) {
        auto* l = new QLabel(text);
        l->setObjectName(QStringLiteral("col-head"));
        if (width > 0) {
            l->setFixedWidth(width);
            l->setAlignment(Qt::AlignCenter);
        }
        headRow->addWidget(l, stretch);
    };
    headLabel(QStringLiteral("房间名称"), 7, 0);
    headLabel(QStringLiteral("房主"), 5, 0);
    headLabel(QStringLiteral("剩余时间"), 0, 100);
    headLabel(QStringLiteral("人数"), 0, 80);
    headLabel(QStringLiteral("房主公告"), 0, 100);
    headRow->addSpacing(100);
    column->addWidget(head, 0, Qt::AlignLeft);

    listView = new ZovListView(this);
    listView->setObjectName(QStringLiteral("room-list"));
    // For a 1220 px lobby the head is 1140 px and the list 1154 px. For an 820 px lobby they are
    // 740 px and 754 px.
    listView->setFixedWidth(size.listWidth);
    column->addWidget(listView, 1, Qt::AlignLeft);
    addContentLayout(column);

    connect(listView, &ZovListView::loadMore, this, &TeamRoomsDialog::onLoadMore);
    // Creating or joining a room starts team mode, and that signal closes the lobby.
    connect(&Setting::instance()->team, &setting::Team::enterTeamMode, this, &QDialog::close);
    // An expired sign-in never answers the pending request: the listing ends
    // so that a later search can list again.
    connect(&Setting::instance()->user, &setting::User::tokenInvalid, this, [this] {
        if (loading) {
            // Raising the counter makes the pending reply stale, so if it still arrives later it
            // adds no rows.
            ++listing_;
            endListing();
        }
    });
    // The lobby lists rooms as soon as it is built.
    onSearch();
}

ZovListViewItem* TeamRoomsDialog::createItem() {
    return new RoomItem(nullptr);
}

bool TeamRoomsDialog::isNetError(bool ok, const QJsonObject& reply) {
    // Only a failed reply with a "netError" key counts; other failures end the listing without the
    // netError signal.
    return !ok && reply.contains(QStringLiteral("netError"));
}

void TeamRoomsDialog::onSearch() {
    // A new listing: whatever an earlier request still brings is dropped, so
    // the list never shows rooms of a search the painter replaced.
    ++listing_;
    pageNo = 0;
    listView->clear();
    joinedRooms.clear();
    shownIds_.clear();
    listView->setBottomText(QStringLiteral("正在加载数据..."));
    loading = true;
    keyword_ = searchEdit->text();
    type_ = noPasswordBox->isChecked() ? 1 : 0;
    // With a keyword, joined rooms are skipped and page 1 is asked for at once. Without one,
    // pageNo stays 0 until the joined-rooms reply raises it.
    if (!keyword_.isEmpty()) {
        pageNo = 1;
        requestPage(false);
        return;
    }
    // The counter is captured now, so the reply can be compared with the listing that is current
    // when it arrives.
    const int listing = listing_;
    ZovNetCallBack cb;
    cb.handleNetError = true;
    cb.callback = [this, listing](bool ok, const QJsonObject& reply) {
        onJoinedReply(listing, ok, reply);
    };
    ZovApi::instanceFor(this)->getJoinedRooms(1, 3, 1, cb);
}

void TeamRoomsDialog::onRefresh() {
    // A refresh rereads the field and the checkbox like a search, so it lists by what they hold
    // now, not by the last search.
    onSearch();
}

void TeamRoomsDialog::requestPage(bool joinedInFront) {
    const int listing = listing_;
    ZovNetCallBack cb;
    // Network errors come here too: the listing must end, not stay loading.
    cb.handleNetError = true;
    cb.callback = [this, listing, joinedInFront](bool ok, const QJsonObject& reply) {
        onPageReply(listing, joinedInFront, ok, reply);
    };
    ZovApi::instanceFor(this)->searchRooms(keyword_, type_, pageNo, pageSize, cb);
}

void TeamRoomsDialog::onJoinedReply(int listing, bool ok, const QJsonObject& reply) {
    if (listing != listing_) {
        return;
    }
    // A network error ends the listing. Any other failure falls through with no joined rooms, and
    // the room pages still load.
    if (isNetError(ok, reply)) {
        Q_EMIT Setting::instance()->runTime.netError();
        endListing();
        return;
    }
    if (ok && reply.value(QStringLiteral("status")).toInt(-1) == 0) {
        for (const QJsonValue& v : reply.value(QStringLiteral("data")).toArray()) {
            joinedRooms.append(v.toObject());
        }
    }
    // 0 becomes 1, so the first page request asks for page 1, as the keyword path does.
    pageNo += 1;
    requestPage(true);
}

void TeamRoomsDialog::endListing() {
    hasMore = false;
    loading = false;
    listView->setBottomText(QStringLiteral("没有更多数据了"));
}

void TeamRoomsDialog::onPageReply(int listing, bool joinedInFront, bool ok,
                                  const QJsonObject& reply) {
    if (listing != listing_) {
        return;
    }
    if (isNetError(ok, reply)) {
        Q_EMIT Setting::instance()->runTime.netError();
    }
    // A network error also lands here, since its ok is false, so the listing ends after the
    // signal.
    if (!ok || reply.value(QStringLiteral("status")).toInt(-1) != 0) {
        endListing();
        return;
    }
    QList<QMap<int, QVariant>> rows;
    // Joined rooms come only on the first page of a keyword-free listing. Their ids go into
    // shownIds_ first, so if room 42 is joined and also on page 1, it shows once, marked recent.
    if (joinedInFront) {
        for (const QJsonObject& room : qAsConst(joinedRooms)) {
            shownIds_.insert(qint64(room.value(QStringLiteral("id")).toDouble()));
            rows.append({{RoomItem::kRoomRole, room}, {RoomItem::kRecentRole, true}});
        }
    }
    const QJsonArray data = reply.value(QStringLiteral("data")).toArray();
    for (const QJsonValue& v : data) {
        const QJsonObject room = v.toObject();
        const qint64 id = qint64(room.value(QStringLiteral("id")).toDouble());
        if (shownIds_.contains(id)) {
            continue;
        }
        shownIds_.insert(id);
        rows.append({{RoomItem::kRoomRole, room}, {RoomItem::kRecentRole, false}});
    }
    // Rows are gathered first, so the last one can be told to appendRow by the true second
    // argument.
    for (int i = 0; i < rows.size(); ++i) {
        listView->appendRow(rows.at(i), i == rows.size() - 1);
    }
    // More pages are assumed while a page is not empty, even when all its rooms were already
    // shown. A page of 24 repeats appends nothing but keeps hasMore true; only an empty page ends
    // the listing.
    hasMore = !data.isEmpty();
    loading = false;
    listView->setBottomText(hasMore ? QStringLiteral("正在加载更多数据...")
                                    : QStringLiteral("没有更多数据了"));
}

void TeamRoomsDialog::onLoadMore() {
    // The guard keeps at most one page request in flight and stops requests once a listing has
    // ended.
    if (!hasMore || loading) {
        return;
    }
    pageNo += 1;
    loading = true;
    requestPage(false);
}

void TeamRoomsDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            // Escape is swallowed, so the lobby does not close through QDialog's default reject on
            // Escape.
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            onSearch();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

void TeamRoomsDialog::onCreateRoom() {
    // The create form runs modally without a parent. If a room is made, team mode starts and the
    // enterTeamMode connection closes this lobby too.
    TeamDialog dialog(nullptr);
    dialog.execAsCreateRoom();
}
