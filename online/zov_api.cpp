/*
 * Builds every request the client sends to the online service and delivers its answer through a
 * ZovNetCallBack. One shared base address is turned into an app-API base and a room base when each
 * request object is constructed. instanceFor keeps one object per owner and deletes it the moment
 * the owner is destroyed, which drops that owner's pending answers. Each request method fills a
 * QUrlQuery and hands it to send, which picks the host and either posts, gets, or, when no base is
 * set, answers failure on a later turn of the event loop. dloadImg keeps web pictures in a file
 * cache keyed by the MD5 of the lower-cased address.
 */
#include "online/zov_api.h"

#include <QDebug>
#include <QDir>
#include <QHash>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

#include "foundation/file_utils.h"
#include "foundation/setting.h"
#include "foundation/text_utils.h"
#include "online/request_text.h"
#include "ui/kit/image_widget.h"

namespace {

// Shared by every request object. Each object copies its bases from this in the constructor, so
// objects that already exist keep their old bases.
QString& serviceBaseRef() {
    static QString base;
    return base;
}

// One request object per owner. Entries are removed either in the owner's destroyed handler or in
// the object's destructor, whichever runs first.
QHash<QObject*, ZovApi*>& apisByOwner() {
    static QHash<QObject*, ZovApi*> apis;
    return apis;
}

// The signed-in user's id as the requests name it: 0 while nobody is.
QString ownId() {
    // Any id of 0 or below, for example -1, is sent as "0".
    const int id = Setting::instance()->user.id;
    return QString::number(id > 0 ? id : 0);
}

QString decimal(int value) {
    return QString::number(value);
}

// Each value becomes its own item under the same key. For example, {3, 5} gives "draftId[]=3" and
// "draftId[]=5". An empty list adds nothing.
void addRepeated(QUrlQuery& items, const QString& key, const QList<int>& values) {
    for (int v : values) {
        request_text::addItem(items, key, decimal(v));
    }
}

void addRepeated(QUrlQuery& items, const QString& key, const QStringList& values) {
    for (const QString& v : values) {
        request_text::addItem(items, key, v);
    }
}

// A login answers the caller with the "user" object alone, or with failure
// and the whole reply.
ZovNetCallBack loginWrapper(const ZovNetCallBack& cb) {
    ZovNetCallBack wrapped;
    wrapped.handleNetError = cb.handleNetError;
    const auto caller = cb.callback;
    // Only the callback is replaced. handleNetError is copied over, so network-error handling is
    // the same as for the caller's own callback.
    wrapped.callback = [caller](bool ok, const QJsonObject& reply) {
        if (!caller) {
            return;
        }
        const QJsonValue user = reply.value(QStringLiteral("user"));
        // A reply that succeeded but has no "user" key still reaches the caller as failure,
        // together with the whole reply.
        if (ok && reply.contains(QStringLiteral("user"))) {
            caller(true, user.toObject());
        } else {
            caller(false, reply);
        }
    };
    return wrapped;
}

}  // namespace

ZovApi::ZovApi(QObject* parent)
    : ZovNetBase(parent),
      apiBase_(request_text::apiBaseOf(serviceBaseRef())),
      roomBase_(request_text::roomBaseOf(serviceBaseRef())) {}

ZovApi::~ZovApi() {
    // The entry is removed only when it points at this object. When deletion comes from the
    // destroyed handler, the entry is already gone and nothing happens. An object built directly
    // has a null owner_ and never touches the map.
    auto& apis = apisByOwner();
    auto it = apis.find(owner_);
    if (owner_ && it != apis.end() && it.value() == this) {
        apis.erase(it);
    }
}

ZovApi* ZovApi::instanceFor(QObject* owner) {
    auto& apis = apisByOwner();
    auto it = apis.find(owner);
    if (it != apis.end()) {
        return it.value();
    }
    // The object is also a child of owner. Because the handler below deletes it first, ownership
    // as a child never comes into play, and the object is gone before the owner's children are
    // destroyed.
    auto* api = new ZovApi(owner);
    api->owner_ = owner;
    apis.insert(owner, api);
    // Delete the request object, and with it every pending reply, as soon as
    // the owner starts to go, so no callback of the dying owner can run.
    QObject::connect(
        owner, &QObject::destroyed, owner,
        [](QObject* gone) {
            auto& map = apisByOwner();
            auto found = map.find(gone);
            if (found != map.end()) {
                ZovApi* dying = found.value();
                // The entry is erased before the delete so that the destructor's own lookup finds
                // nothing left to remove.
                map.erase(found);
                delete dying;
            }
        },
        Qt::DirectConnection);
    return api;
}

void ZovApi::setServiceBase(const QString& base) {
    // The normalized text is stored even when it is empty, and empty means offline. The warning
    // appears only when non-blank input is refused; blank input goes offline without a warning.
    const QString normalized = request_text::normalizedBase(base);
    if (normalized.isEmpty() && !base.trimmed().isEmpty()) {
        qWarning().noquote() << "online service address not usable (http or https with a host"
                                " expected); staying offline";
    }
    serviceBaseRef() = normalized;
}

QString ZovApi::serviceBase() {
    return serviceBaseRef();
}

QString ZovApi::configuredServiceBase(const QString& storedSetting) {
    // A variable that is blank after trimming counts as unset. The stored setting is returned as
    // given, untrimmed.
    const QString fromEnvironment = qEnvironmentVariable("ZOV_SERVICE_URL").trimmed();
    return fromEnvironment.isEmpty() ? storedSetting : fromEnvironment;
}

QString ZovApi::noServiceText() {
    return QStringLiteral("未配置在线服务");
}

bool ZovApi::answerOffline(const ZovNetCallBack& cb) {
    // Whether this object is offline is fixed by apiBase_ as it was at construction, not by the
    // current shared base.
    if (!apiBase_.isEmpty()) {
        return false;
    }
    // Returning true tells send that the request was answered and must not go out.
    answerLater(cb);
    return true;
}

void ZovApi::answerLater(const ZovNetCallBack& cb) {
    // Never from inside the request method; the context is this object, so
    // the answer dies with the owner like every other reply.
    QTimer::singleShot(0, this, [cb] {
        if (cb.callback) {
            cb.callback(false, QJsonObject());
        }
    });
}

void ZovApi::send(bool isPost, Host host, const QString& path, QUrlQuery items, ZovNetCallBack cb) {
    if (answerOffline(cb)) {
        return;
    }
    const QUrl url((host == Host::Api ? apiBase_ : roomBase_) + path);
    if (isPost) {
        post(url, items, cb);
    } else {
        get(url, items, cb);
    }
}

// ---- picture cache

QString ZovApi::imageCachePath(const QString& url) {
    const QString dir = tempDir();
    if (dir.isEmpty()) {
        return QString();
    }
    return QDir(dir).absoluteFilePath(md5Hex(url.toLower()));
}

void ZovApi::dloadImg(const QString& url, ZovNetCallBack cb) {
    const QUrl target(url);
    const QString path = imageCachePath(url);
    // Every refusal, including a non-web scheme or an unusable cache folder, answers on a later
    // turn and never during the call.
    if (!target.isValid() || !request_text::isWebScheme(target) || path.isEmpty()) {
        qDebug().noquote() << "picture address refused:" << request_text::loggableUrl(target);
        answerLater(cb);
        return;
    }
    // A cache hit is the only case where the callback runs before the method returns.
    if (QFileInfo(path).isFile()) {
        if (cb.callback) {
            cb.callback(true, QJsonObject{{QStringLiteral("local"), path}});
        }
        return;
    }
    // path and cb are captured by value, so the answer does not depend on the caller's variables
    // once the method returns.
    download(target, [path, cb](bool ok, QNetworkReply* reply) {
        bool written = false;
        if (ok) {
            const QByteArray body = reply->readAll();
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            // A body shorter than announced is a broken transfer, not a picture.
            const bool whole = !length.isValid() || length.toLongLong() == body.size();
            QSaveFile file(path);
            // The short-circuit means a partial body never opens the file. QSaveFile puts the data
            // under the cache name only on commit, so a failed write leaves any earlier file
            // alone.
            written = whole && file.open(QIODevice::WriteOnly) && file.write(body) == body.size() &&
                      file.commit();
            if (!written) {
                qDebug().noquote()
                    << "picture not cached:" << request_text::loggableUrl(reply->url());
            }
        }
        // Failures answer (false, {}), whether the network failed (ok false) or the write did.
        if (cb.callback) {
            cb.callback(written,
                        written ? QJsonObject{{QStringLiteral("local"), path}} : QJsonObject());
        }
    });
}

void ZovApi::installPictureDownloader() {
    ImageWidget::setDownloader(
        [](const QString& url, QObject* owner, std::function<void(const QString&)> done) {
            ZovNetCallBack cb;
            // A picture that does not come is simply not shown.
            cb.handleNetError = true;
            cb.callback = [done](bool ok, const QJsonObject& reply) {
                const QString local = reply.value(QStringLiteral("local")).toString();
                // done is called only on success. A failure reaches the widget as silence, never
                // as an empty path.
                if (ok && !local.isEmpty()) {
                    done(local);
                }
            };
            ZovApi::instanceFor(owner)->dloadImg(url, cb);
        });
}

// ---- app API

void ZovApi::getDictionary(ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    send(false, Host::Api, QStringLiteral("/api/dictionary/all"), items, cb);
}

void ZovApi::loadDictionary(ZovNetCallBack cb) {
    // Same request and answer as getDictionary.
    getDictionary(cb);
}

void ZovApi::sendSmsCode(const QString& zone, const QString& phone, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("phone"), phone);
    request_text::addItem(items, QStringLiteral("zone"), zone);
    send(true, Host::Api, QStringLiteral("/api/login/smsCode"), items, cb);
}

void ZovApi::registerWithPwd(const QString& zone, const QString& phone, const QString& code,
                             const QString& password, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("zone"), zone);
    request_text::addItem(items, QStringLiteral("phone"), phone);
    request_text::addItem(items, QStringLiteral("code"), code);
    // The password goes out as the MD5 hex of its text, never as the text itself. The same applies
    // in resetPassword and loginWithPhonePwd.
    request_text::addItem(items, QStringLiteral("password"), md5Hex(password));
    send(true, Host::Api, QStringLiteral("/api/login/checkCodeAndRegistWithPwd"), items, cb);
}

void ZovApi::resetPassword(const QString& zone, const QString& phone, const QString& code,
                           const QString& password, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("zone"), zone);
    request_text::addItem(items, QStringLiteral("phone"), phone);
    request_text::addItem(items, QStringLiteral("code"), code);
    request_text::addItem(items, QStringLiteral("password"), md5Hex(password));
    send(true, Host::Api, QStringLiteral("/api/login/resetPassword"), items, cb);
}

void ZovApi::loginWithPhoneSmsCode(const QString& phone, const QString& code, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("phone"), phone);
    request_text::addItem(items, QStringLiteral("code"), code);
    // Zone, app version and device are fixed here, not taken from the caller.
    request_text::addItem(items, QStringLiteral("zone"), QStringLiteral("86"));
    request_text::addItem(items, QStringLiteral("appVer"), QStringLiteral("1.0"));
    request_text::addItem(items, QStringLiteral("device"), QStringLiteral("pc"));
    // The caller gets the "user" object, not the whole reply, through loginWrapper.
    send(true, Host::Api, QStringLiteral("/api/login/checkCodeAndLogin"), items, loginWrapper(cb));
}

void ZovApi::loginWithPhonePwd(const QString& phone, const QString& password, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("phone"), phone);
    request_text::addItem(items, QStringLiteral("password"), md5Hex(password));
    request_text::addItem(items, QStringLiteral("appVer"), QStringLiteral("1.0"));
    request_text::addItem(items, QStringLiteral("device"), QStringLiteral("pc"));
    request_text::addItem(items, QStringLiteral("channel"), QStringLiteral("main"));
    send(true, Host::Api, QStringLiteral("/api/user/phoneLogin"), items, loginWrapper(cb));
}

void ZovApi::getPerson(ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("visitorId"), ownId());
    request_text::addItem(items, QStringLiteral("needLoginType"), QStringLiteral("1"));
    send(true, Host::Api, QStringLiteral("/api/user/getPerson"), items, cb);
}

void ZovApi::getUserBalance(ZovNetCallBack cb) {
    QUrlQuery items;
    // Unlike the other requests, this one leaves userId out entirely when nobody is signed in,
    // instead of sending "0".
    if (Setting::instance()->user.id > 0) {
        request_text::addItem(items, QStringLiteral("userId"), ownId());
    }
    send(false, Host::Api, QStringLiteral("/api/wallet/getUserBalance"), items, cb);
}

void ZovApi::getFactions(ZovNetCallBack cb) {
    // This request carries no items of its own; the same holds for getRecommendTypes.
    send(true, Host::Api, QStringLiteral("/api/publish/getFactions"), QUrlQuery(), cb);
}

void ZovApi::getRecommendTypes(ZovNetCallBack cb) {
    send(true, Host::Api, QStringLiteral("/api/work/getRecommendTypes"), QUrlQuery(), cb);
}

void ZovApi::getIdeaList(int orderType, const QString& keyword, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("orderType"), decimal(orderType));
    request_text::addItem(items, QStringLiteral("keyword"), keyword);
    send(true, Host::Api, QStringLiteral("/api/idea/getList"), items, cb);
}

void ZovApi::getIdeaList(int orderType, const QString& keyword, int pageNo, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("orderType"), decimal(orderType));
    request_text::addItem(items, QStringLiteral("keyword"), keyword);
    // Identical to the other overload, plus the page number.
    request_text::addItem(items, QStringLiteral("pageNo"), decimal(pageNo));
    send(true, Host::Api, QStringLiteral("/api/idea/getList"), items, cb);
}

void ZovApi::getAlbumList(ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    send(true, Host::Api, QStringLiteral("/api/album/getList"), items, cb);
}

void ZovApi::searchFaction(const QString& keyword, int pageNo, int pageIndex, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("keyword"), keyword);
    request_text::addItem(items, QStringLiteral("pageNo"), decimal(pageNo));
    request_text::addItem(items, QStringLiteral("pageIndex"), decimal(pageIndex));
    send(true, Host::Api, QStringLiteral("/api/faction/search"), items, cb);
}

void ZovApi::uploadCrashLog(const QString& path, const QString& traceMd5, const QString& content,
                            ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("path"), path);
    request_text::addItem(items, QStringLiteral("content"), content);
    request_text::addItem(items, QStringLiteral("traceMd5"), traceMd5);
    send(true, Host::Api, QStringLiteral("/api/log/uploadCrashLog"), items, cb);
}

void ZovApi::getDrafts(ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    send(false, Host::Api, QStringLiteral("/api/draft/getDraft"), items, cb);
}

void ZovApi::getDraftLog(int draftId, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("draftId"), decimal(draftId));
    send(false, Host::Api, QStringLiteral("/api/draft/getLog"), items, cb);
}

void ZovApi::delDrafts(const QList<int>& draftIds, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    // Each id in draftIds becomes a separate "draftId[]" item. An empty list sends userId alone.
    addRepeated(items, QStringLiteral("draftId[]"), draftIds);
    send(true, Host::Api, QStringLiteral("/api/draft/delDraft"), items, cb);
}

void ZovApi::syncDraft(const QString& uuid, const QString& name, const QString& fileUrl,
                       const QString& coverUrl, int coverWidth, int coverHeight,
                       ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("uuid"), uuid);
    request_text::addItem(items, QStringLiteral("name"), name);
    request_text::addItem(items, QStringLiteral("fileUrl"), fileUrl);
    request_text::addItem(items, QStringLiteral("coverUrl"), coverUrl);
    request_text::addItem(items, QStringLiteral("coverWidth"), decimal(coverWidth));
    request_text::addItem(items, QStringLiteral("coverHeight"), decimal(coverHeight));
    send(true, Host::Api, QStringLiteral("/api/draft/syncDraft"), items, cb);
}

void ZovApi::getStsAccess(ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("useCache"), QStringLiteral("0"));
    send(false, Host::Api, QStringLiteral("/api/sts/getAccessId"), items, cb);
}

void ZovApi::getUpgrade(int versionCode, ZovNetCallBack cb) {
    // The service reads the version from the common fields, which carry the
    // running program's code: the same number the caller passes.
    Q_UNUSED(versionCode);
    ZovNetCallBack wrapped;
    wrapped.handleNetError = cb.handleNetError;
    const auto caller = cb.callback;
    // ok becomes true only when the request succeeded and the reply has "update_ver_code". The
    // reply is passed on either way.
    wrapped.callback = [caller](bool ok, const QJsonObject& reply) {
        if (caller) {
            caller(ok && reply.contains(QStringLiteral("update_ver_code")), reply);
        }
    };
    send(false, Host::Api, QStringLiteral("/api/update/checkUpdate"), QUrlQuery(), wrapped);
}

void ZovApi::publishImage(const QString& title, const QString& imgPath, const QString& filePath,
                          const QString& videoPath, int status, int recommendStyle,
                          int recommendType, const QString& scheduleTime,
                          const QList<int>& albumIds, const QList<int>& factionIds, int ideaId,
                          const PublishRecord& record, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("title"), title);
    request_text::addItem(items, QStringLiteral("imgPath"), imgPath);
    request_text::addItem(items, QStringLiteral("width"), decimal(record.width));
    request_text::addItem(items, QStringLiteral("height"), decimal(record.height));
    request_text::addItem(items, QStringLiteral("filePath"), filePath);
    request_text::addItem(items, QStringLiteral("totalLineCount"), decimal(record.totalLineCount));
    request_text::addItem(items, QStringLiteral("videoPath"), videoPath);
    request_text::addItem(items, QStringLiteral("animFrameCount"), decimal(record.animFrameCount));
    request_text::addItem(items, QStringLiteral("paintVer"), decimal(record.paintVer));
    request_text::addItem(items, QStringLiteral("status"), decimal(status));
    request_text::addItem(items, QStringLiteral("hasPic"), decimal(record.hasPic));
    request_text::addItem(items, QStringLiteral("activeId"), decimal(record.activeId));
    request_text::addItem(items, QStringLiteral("recommendStyle"), decimal(recommendStyle));
    request_text::addItem(items, QStringLiteral("recommendType"), decimal(recommendType));
    request_text::addItem(items, QStringLiteral("coverWidth"), decimal(record.coverWidth));
    request_text::addItem(items, QStringLiteral("coverHeight"), decimal(record.coverHeight));
    // scheduleTime is left out entirely when empty, not sent as an empty item.
    if (!scheduleTime.isEmpty()) {
        request_text::addItem(items, QStringLiteral("scheduleTime"), scheduleTime);
    }
    addRepeated(items, QStringLiteral("albumIds[]"), albumIds);
    // The key is "factionId[]", singular, unlike "albumIds[]" above it.
    addRepeated(items, QStringLiteral("factionId[]"), factionIds);
    request_text::addItem(items, QStringLiteral("targetType"), decimal(record.targetType));
    request_text::addItem(items, QStringLiteral("ideaId"), decimal(ideaId));
    // Built from the record's size. For example, width 1920 and height 1080 give "windows
    // 1920x1080".
    request_text::addItem(items, QStringLiteral("device"),
                          QStringLiteral("windows %1x%2").arg(record.width).arg(record.height));
    send(true, Host::Api, QStringLiteral("/api/publish/publishImage"), items, cb);
}

void ZovApi::feedback(int type, const QString& desc, const QStringList& imageUrls,
                      const QString& phone, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("type"), decimal(type));
    // Only the first address in imageUrls is sent. An empty list still sends "img", with empty
    // text.
    request_text::addItem(items, QStringLiteral("img"),
                          imageUrls.isEmpty() ? QString() : imageUrls.first());
    request_text::addItem(items, QStringLiteral("desc"), desc);
    request_text::addItem(items, QStringLiteral("phone"), phone);
    send(true, Host::Api, QStringLiteral("/api/faq/feedback"), items, cb);
}

void ZovApi::report(int targetType, int targetValue, int reasonType, const QString& reason,
                    const QStringList& urls, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("targetType"), decimal(targetType));
    request_text::addItem(items, QStringLiteral("targetValue"), decimal(targetValue));
    request_text::addItem(items, QStringLiteral("reasonType"), decimal(reasonType));
    request_text::addItem(items, QStringLiteral("reason"), reason);
    // Every address in urls is sent as its own "urls[]" item.
    addRepeated(items, QStringLiteral("urls[]"), urls);
    send(true, Host::Api, QStringLiteral("/api/report/report"), items, cb);
}

// ---- room server

void ZovApi::searchRooms(const QString& keyword, int type, int pageNo, int pageSize,
                         ZovNetCallBack cb) {
    QUrlQuery items;
    // This room request carries no userId.
    request_text::addItem(items, QStringLiteral("keyword"), keyword);
    request_text::addItem(items, QStringLiteral("pageNo"), decimal(pageNo));
    request_text::addItem(items, QStringLiteral("pageSize"), decimal(pageSize));
    request_text::addItem(items, QStringLiteral("type"), decimal(type));
    send(false, Host::Room, QStringLiteral("/room/search"), items, cb);
}

void ZovApi::getJoinedRooms(int pageNo, int pageSize, int status, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("pageNo"), decimal(pageNo));
    request_text::addItem(items, QStringLiteral("pageSize"), decimal(pageSize));
    request_text::addItem(items, QStringLiteral("status"), decimal(status));
    send(false, Host::Room, QStringLiteral("/room/joinedRoom/list"), items, cb);
}

void ZovApi::joinRoom(int roomId, const QString& pwd, int paintVersion, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("pwd"), pwd);
    request_text::addItem(items, QStringLiteral("paintVersion"), decimal(paintVersion));
    // The room id goes in the path, not among the items. For example, room 12 gives
    // "/room/12/join".
    send(true, Host::Room, QStringLiteral("/room/%1/join").arg(roomId), items, cb);
}

void ZovApi::createRoom(const QString& name, int userLimit, const QString& pwd, int paintVersion,
                        const QString& desc, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("name"), name);
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("userLimit"), decimal(userLimit));
    request_text::addItem(items, QStringLiteral("pwd"), pwd);
    request_text::addItem(items, QStringLiteral("type"),
                          pwd.isEmpty() ? QStringLiteral("1") : QStringLiteral("2"));
    request_text::addItem(items, QStringLiteral("allowWatch"), QStringLiteral("1"));
    request_text::addItem(items, QStringLiteral("paintVersion"), decimal(paintVersion));
    // groupId is always sent, and always empty.
    request_text::addItem(items, QStringLiteral("groupId"), QString());
    request_text::addItem(items, QStringLiteral("desc"), desc);
    send(true, Host::Room, QStringLiteral("/room/create"), items, cb);
}

void ZovApi::extendRoomDate(int roomId, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    send(true, Host::Room, QStringLiteral("/room/%1/extendDate").arg(roomId), items, cb);
}

void ZovApi::getRoomMsgList(int roomId, int startSeq, int pageSize, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("startSeq"), decimal(startSeq));
    request_text::addItem(items, QStringLiteral("pageSize"), decimal(pageSize));
    send(false, Host::Room, QStringLiteral("/room/%1/msg/list").arg(roomId), items, cb);
}

void ZovApi::quitRoom(int roomId, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    send(true, Host::Room, QStringLiteral("/room/%1/quit").arg(roomId), items, cb);
}

void ZovApi::destroyRoom(int roomId, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    send(true, Host::Room, QStringLiteral("/room/%1/destroy").arg(roomId), items, cb);
}

void ZovApi::kickRoomUser(int roomId, int kickedUserId, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("kickedUserId"), decimal(kickedUserId));
    send(true, Host::Room, QStringLiteral("/room/%1/kick").arg(roomId), items, cb);
}

void ZovApi::changeRoomOwner(int roomId, int changeTo, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    request_text::addItem(items, QStringLiteral("changeTo"), decimal(changeTo));
    send(true, Host::Room, QStringLiteral("/room/%1/changeOwner").arg(roomId), items, cb);
}

void ZovApi::applyControl(int roomId, int layerId, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    // Both ids go in the path. Room 12 and layer 3 give "/room/12/control/apply/3".
    send(true, Host::Room, QStringLiteral("/room/%1/control/apply/%2").arg(roomId).arg(layerId),
         items, cb);
}

void ZovApi::dealControl(int roomId, int applyId, bool agree, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    // An agree of true sends action "1"; false sends "2".
    request_text::addItem(items, QStringLiteral("action"),
                          agree ? QStringLiteral("1") : QStringLiteral("2"));
    send(true, Host::Room, QStringLiteral("/room/%1/control/deal/%2").arg(roomId).arg(applyId),
         items, cb);
}

void ZovApi::releaseControl(int roomId, int layerId, ZovNetCallBack cb) {
    QUrlQuery items;
    request_text::addItem(items, QStringLiteral("userId"), ownId());
    // Both ids go in the path, in the same form as applyControl.
    send(true, Host::Room, QStringLiteral("/room/%1/control/release/%2").arg(roomId).arg(layerId),
         items, cb);
}
