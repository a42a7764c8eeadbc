#include "team/tim.h"

#include "foundation/setting.h"
#include "online/zov_api.h"
#include "platform/imsdk/imsdk.h"
#include "team/tim_rules.h"

#include <QCoreApplication>
#include <QLibrary>

#include <map>
#include <mutex>
#include <vector>

namespace {

using InitFn = int (*)(uint64_t, const char*);
using SetConfigFn = int (*)(const char*, TIMCommCallback, const void*);
using AddRecvFn = void (*)(TIMRecvNewMsgCallback, const void*);
using LoginFn = int (*)(const char*, const char*, TIMCommCallback, const void*);
using RemoveRecvFn = void (*)(TIMRecvNewMsgCallback);
using GroupQuitFn = int (*)(const char*, TIMCommCallback, const void*);
using SendFn = int (*)(const char*, TIMConvType, const char*, TIMCommCallback, const void*);
using GroupJoinFn = int (*)(const char*, const char*, TIMCommCallback, const void*);
using UninitFn = int (*)();
using SetServerFn = int (*)(const char*);

// Written on the GUI thread only, before any callback is registered.
InitFn pTIMInit = nullptr;
SetConfigFn pTIMSetConfig = nullptr;
AddRecvFn pTIMAddRecvNewMsgCallback = nullptr;
LoginFn pTIMLogin = nullptr;
RemoveRecvFn pTIMRemoveRecvNewMsgCallback = nullptr;
GroupQuitFn pTIMGroupQuit = nullptr;
SendFn pTIMMsgSendNewMsg = nullptr;
GroupJoinFn pTIMGroupJoin = nullptr;
UninitFn pTIMUninit = nullptr;
SetServerFn pSetServer = nullptr;

const QString kLoginFailed = QStringLiteral("登录群聊失败！");
const QString kJoinFailed = QStringLiteral("加入群聊失败！");
const QString kSendFailed = QStringLiteral("发送消息失败！");

// The living Tims by serial number. The library's callbacks look their Tim up
// here and use it while holding the lock; the destructor takes itself out
// under the same lock.
std::mutex& livingLock() {
    static std::mutex m;
    return m;
}
std::map<quintptr, Tim*>& living() {
    static std::map<quintptr, Tim*> m;
    return m;
}
quintptr nextSerial = 1;

const void* userDataOf(quintptr serial) {
    return reinterpret_cast<const void*>(serial);
}

Tim* find(const void* userData) {
    const auto it = living().find(reinterpret_cast<quintptr>(userData));
    return it == living().end() ? nullptr : it->second;
}

// What a callback needs of its Tim besides the signals; copied at
// construction, since the callbacks run on the library's thread (and the
// room's settings may already name the next room when the Tim goes).
struct TimRoom {
    QByteArray groupId;
};

std::map<quintptr, TimRoom>& rooms() {
    static std::map<quintptr, TimRoom> m;
    return m;
}
}  // namespace

void Tim::loadSdk() {
    static QLibrary* library = nullptr;
    if (!library)
        library = new QLibrary(tim_rules::libraryPath(QCoreApplication::applicationDirPath()));
    if (!library->isLoaded() && !library->load()) {
        qWarning("the messaging library is missing: %s", qPrintable(library->errorString()));
        return;
    }
    pTIMInit = reinterpret_cast<InitFn>(library->resolve("TIMInit"));
    pTIMSetConfig = reinterpret_cast<SetConfigFn>(library->resolve("TIMSetConfig"));
    pTIMAddRecvNewMsgCallback =
        reinterpret_cast<AddRecvFn>(library->resolve("TIMAddRecvNewMsgCallback"));
    pTIMLogin = reinterpret_cast<LoginFn>(library->resolve("TIMLogin"));
    pTIMRemoveRecvNewMsgCallback =
        reinterpret_cast<RemoveRecvFn>(library->resolve("TIMRemoveRecvNewMsgCallback"));
    pTIMGroupQuit = reinterpret_cast<GroupQuitFn>(library->resolve("TIMGroupQuit"));
    pTIMMsgSendNewMsg = reinterpret_cast<SendFn>(library->resolve("TIMMsgSendNewMsg"));
    pTIMGroupJoin = reinterpret_cast<GroupJoinFn>(library->resolve("TIMGroupJoin"));
    pTIMUninit = reinterpret_cast<UninitFn>(library->resolve("TIMUninit"));
    pSetServer = reinterpret_cast<SetServerFn>(library->resolve("imsdkSetServer"));
}

Tim::Tim(QObject* parent) : QObject(parent) {
    {
        std::lock_guard<std::mutex> lock(livingLock());
        serial_ = nextSerial++;
        living()[serial_] = this;
        rooms()[serial_] = TimRoom{Setting::instance()->team.groupId.toLocal8Bit()};
    }
    if (!pTIMInit)
        loadSdk();
    ZovApi* api = ZovApi::instanceFor(this);
    if (pTIMInit) {
        if (pSetServer) {
            const QByteArray url = tim_rules::relayUrl(api->roomBase()).toUtf8();
            if (!url.isEmpty())
                pSetServer(url.constData());
        }
        pTIMInit(kAppId, "");
        if (pTIMSetConfig)
            pTIMSetConfig(tim_rules::configJson().constData(), nullptr, nullptr);
        if (pTIMAddRecvNewMsgCallback)
            pTIMAddRecvNewMsgCallback(&Tim::timRecvNewMsgCallback, userDataOf(serial_));
    }
    ZovNetCallBack cb;
    cb.callback = [this](bool ok, const QJsonObject& reply) { timLoginWithSignature(ok, reply); };
    // A dictionary that cannot be fetched is a failed sign-in of the chat,
    // told (or not, when the room went away with the service) as the chat's
    // own failure rather than as a notice of the whole program.
    cb.handleNetError = true;
    api->loadDictionary(cb);
}

Tim::~Tim() {
    QByteArray groupId;
    {
        std::lock_guard<std::mutex> lock(livingLock());
        living().erase(serial_);
        groupId = rooms()[serial_].groupId;
        rooms().erase(serial_);
    }
    if (pTIMRemoveRecvNewMsgCallback) {
        // Removes the registrations of every Tim (they share the function);
        // those still living register again.
        pTIMRemoveRecvNewMsgCallback(&Tim::timRecvNewMsgCallback);
        // (The library is called outside the lock: its own lock is held
        // while it calls the receive callback, which takes ours.)
        std::vector<quintptr> others;
        {
            std::lock_guard<std::mutex> lock(livingLock());
            for (const auto& entry : living())
                others.push_back(entry.first);
        }
        if (pTIMAddRecvNewMsgCallback)
            for (const quintptr serial : others)
                pTIMAddRecvNewMsgCallback(&Tim::timRecvNewMsgCallback, userDataOf(serial));
    }
    if (pTIMGroupQuit && !groupId.isEmpty())
        pTIMGroupQuit(groupId.constData(), nullptr, nullptr);
}

void Tim::timLoginWithSignature(bool ok, const QJsonObject& reply) {
    if (ok && pTIMLogin) {
        const QByteArray userId = QString::number(Setting::instance()->user.id).toLocal8Bit();
        for (const QString& signature : tim_rules::signatures(reply)) {
            if (pTIMLogin(userId.constData(), signature.toLocal8Bit().constData(),
                          &Tim::timLoginCallback, userDataOf(serial_)) == 0)
                return;
        }
    }
    Q_EMIT timError(kLoginFailed);
}

void Tim::timLoginCallback(int32_t code, const char*, const char*, const void* userData) {
    std::lock_guard<std::mutex> lock(livingLock());
    Tim* tim = find(userData);
    if (!tim)
        return;
    if (code == 0 && pTIMGroupJoin) {
        const QByteArray& groupId = rooms()[tim->serial_].groupId;
        if (pTIMGroupJoin(groupId.constData(), "team", &Tim::timJoinGroupCallback, userData) == 0)
            return;
    }
    Q_EMIT tim->timError(kJoinFailed);
}

void Tim::timJoinGroupCallback(int32_t code, const char*, const char*, const void* userData) {
    std::lock_guard<std::mutex> lock(livingLock());
    Tim* tim = find(userData);
    if (tim && !tim_rules::joinSucceeded(code))
        Q_EMIT tim->timError(kJoinFailed);
}

void Tim::sendMsg(const QString& text) {
    if (pTIMMsgSendNewMsg) {
        QByteArray groupId;
        {
            std::lock_guard<std::mutex> lock(livingLock());
            groupId = rooms()[serial_].groupId;
        }
        if (pTIMMsgSendNewMsg(groupId.constData(), kTIMConv_Group,
                              tim_rules::messageJson(text).constData(), &Tim::timSendMsgCallback,
                              userDataOf(serial_)) == 0) {
            Q_EMIT sendSuccess(text);
            return;
        }
    }
    Q_EMIT sendError(kSendFailed);
}

void Tim::timSendMsgCallback(int32_t code, const char*, const char*, const void* userData) {
    std::lock_guard<std::mutex> lock(livingLock());
    Tim* tim = find(userData);
    if (tim && code != 0)
        Q_EMIT tim->sendError(kSendFailed);
}

void Tim::timRecvNewMsgCallback(const char* json, const void* userData) {
    // The copy owns its bytes before the library's text goes away.
    const QByteArray bytes(json ? json : "");
    std::lock_guard<std::mutex> lock(livingLock());
    if (Tim* tim = find(userData))
        Q_EMIT tim->newMessage(bytes);
}
