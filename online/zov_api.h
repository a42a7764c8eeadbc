#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "online/zov_net_base.h"

// The items of a publish request that come from the canvas's publish export.
struct PublishRecord {
    int width = 0;
    int height = 0;
    int totalLineCount = 0;
    int animFrameCount = 0;
    int paintVer = 28;
    int hasPic = 0;
    int activeId = -1;
    int coverWidth = 0;
    int coverHeight = 0;
    int targetType = 2;
};

// The client's vocabulary of the online service: one method per request of
// the app API (apiBase + path) and of the room server (roomBase + path). Each
// returns at once and answers through its callback (see ZovNetBase). Callers
// get the object of their owner from instanceFor.
class ZovApi : public ZovNetBase {
    Q_OBJECT
public:
    explicit ZovApi(QObject* parent = nullptr);
    ~ZovApi() override;

    // The request object that belongs to owner (never null), created on first
    // use as a child of owner and destroyed with it, together with its
    // pending requests: a reply whose owner is gone reaches nobody.
    static ZovApi* instanceFor(QObject* owner);

    // The service's base address (for example "http://studio.example:8888";
    // https accepted). The app API is base + "/index.php", the room server
    // scheme://host:port of the base (port 8888 when it names none). Empty
    // or unusable text means offline: requests are not sent and their
    // callbacks get (false, {}) on the next turn of the event loop. Request
    // objects made afterwards use the new address.
    static void setServiceBase(const QString& base);
    static QString serviceBase();
    // The base address the program starts with: ZOV_SERVICE_URL when it is set
    // and not empty, else the stored setting.
    static QString configuredServiceBase(const QString& storedSetting);
    // What every online entry tells the painter while no service address is
    // set: the entry cannot work, and the painter's network is not to blame.
    static QString noServiceText();

    QString apiBase() const { return apiBase_; }
    QString roomBase() const { return roomBase_; }
    // The network access of this object (pictures of the start page).
    QNetworkAccessManager* network() const { return manager; }

    // Fetches an http or https address into the picture cache (the user's
    // private cache folder, one file per lower-cased address) and answers
    // {"local": absolute path}. A cached file answers before the call
    // returns. A failed download, a short body, a failed write or any other
    // scheme answers (false, {}) later; a partial file never takes the name.
    void dloadImg(const QString& url, ZovNetCallBack cb);
    // The cache file of an address (whether or not it exists); empty when the
    // private cache folder is not usable.
    static QString imageCachePath(const QString& url);
    // Lets image widgets show web pictures (draft covers, avatars, banners)
    // through the picture cache, each on the widget's own ZovApi, so an
    // answer for a destroyed widget is dropped.
    static void installPictureDownloader();

    // App API.
    void getDictionary(ZovNetCallBack cb);
    void loadDictionary(ZovNetCallBack cb);
    void sendSmsCode(const QString& zone, const QString& phone, ZovNetCallBack cb);
    void registerWithPwd(const QString& zone, const QString& phone, const QString& code,
                         const QString& password, ZovNetCallBack cb);
    void resetPassword(const QString& zone, const QString& phone, const QString& code,
                       const QString& password, ZovNetCallBack cb);
    // The two logins answer (true, the "user" object) or (false, whole reply).
    void loginWithPhoneSmsCode(const QString& phone, const QString& code, ZovNetCallBack cb);
    void loginWithPhonePwd(const QString& phone, const QString& password, ZovNetCallBack cb);
    void getPerson(ZovNetCallBack cb);
    void getUserBalance(ZovNetCallBack cb);
    void getFactions(ZovNetCallBack cb);
    void getRecommendTypes(ZovNetCallBack cb);
    void getIdeaList(int orderType, const QString& keyword, ZovNetCallBack cb);
    // The same with the page wanted (from 1), so that paging moves on.
    void getIdeaList(int orderType, const QString& keyword, int pageNo, ZovNetCallBack cb);
    void getAlbumList(ZovNetCallBack cb);
    void searchFaction(const QString& keyword, int pageNo, int pageIndex, ZovNetCallBack cb);
    void uploadCrashLog(const QString& path, const QString& traceMd5, const QString& content,
                        ZovNetCallBack cb);
    void getDrafts(ZovNetCallBack cb);
    void getDraftLog(int draftId, ZovNetCallBack cb);
    void delDrafts(const QList<int>& draftIds, ZovNetCallBack cb);
    void syncDraft(const QString& uuid, const QString& name, const QString& fileUrl,
                   const QString& coverUrl, int coverWidth, int coverHeight, ZovNetCallBack cb);
    void getStsAccess(ZovNetCallBack cb);
    // Answers ok only for a reply holding "update_ver_code"; always the reply.
    void getUpgrade(int versionCode, ZovNetCallBack cb);
    // scheduleTime ("yyyy-MM-dd HH:mm:ss") is left out when empty.
    void publishImage(const QString& title, const QString& imgPath, const QString& filePath,
                      const QString& videoPath, int status, int recommendStyle, int recommendType,
                      const QString& scheduleTime, const QList<int>& albumIds,
                      const QList<int>& factionIds, int ideaId, const PublishRecord& record,
                      ZovNetCallBack cb);
    void feedback(int type, const QString& desc, const QStringList& imageUrls, const QString& phone,
                  ZovNetCallBack cb);
    void report(int targetType, int targetValue, int reasonType, const QString& reason,
                const QStringList& urls, ZovNetCallBack cb);

    // Room server.
    void searchRooms(const QString& keyword, int type, int pageNo, int pageSize, ZovNetCallBack cb);
    void getJoinedRooms(int pageNo, int pageSize, int status, ZovNetCallBack cb);
    void joinRoom(int roomId, const QString& pwd, int paintVersion, ZovNetCallBack cb);
    void createRoom(const QString& name, int userLimit, const QString& pwd, int paintVersion,
                    const QString& desc, ZovNetCallBack cb);
    void extendRoomDate(int roomId, ZovNetCallBack cb);
    void getRoomMsgList(int roomId, int startSeq, int pageSize, ZovNetCallBack cb);
    void quitRoom(int roomId, ZovNetCallBack cb);
    void destroyRoom(int roomId, ZovNetCallBack cb);
    void kickRoomUser(int roomId, int kickedUserId, ZovNetCallBack cb);
    void changeRoomOwner(int roomId, int changeTo, ZovNetCallBack cb);
    void applyControl(int roomId, int layerId, ZovNetCallBack cb);
    void dealControl(int roomId, int applyId, bool agree, ZovNetCallBack cb);
    void releaseControl(int roomId, int layerId, ZovNetCallBack cb);

private:
    enum class Host { Api, Room };
    void send(bool isPost, Host host, const QString& path, QUrlQuery items, ZovNetCallBack cb);
    // Offline: the callback gets (false, {}) on the next turn of the loop.
    bool answerOffline(const ZovNetCallBack& cb);
    void answerLater(const ZovNetCallBack& cb);

    QObject* owner_ = nullptr;
    QString apiBase_;
    QString roomBase_;
};
