#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <cstdint>

// The room chat's instant messaging, over the messaging library "libimsdk.so"
// of the program folder. One Tim per chat widget: constructing it initialises
// the library, signs the user in with the signature from the service's
// dictionary and joins the room's chat group; destroying it leaves the group.
//
// The library answers on a thread of its own. Its callbacks carry the Tim's
// serial number, never its address, and look the Tim up among the living ones
// under a lock that the destructor also takes: an answer that arrives after
// its Tim is gone finds nothing and is dropped.
class Tim : public QObject {
    Q_OBJECT
public:
    // The product's application id at the messaging service.
    static constexpr std::uint64_t kAppId = 1400000729ull;

    explicit Tim(QObject* parent = nullptr);
    ~Tim() override;

    void sendMsg(const QString& text);
    // Loads the library and resolves its functions (each null when missing).
    static void loadSdk();

Q_SIGNALS:
    void timToast(QString text);
    void timError(QString text);
    void newMessage(QByteArray json);
    void sendSuccess(QString text);
    void sendError(QString text);

private:
    void timLoginWithSignature(bool ok, const QJsonObject& reply);
    static void timLoginCallback(int32_t code, const char* desc, const char* params,
                                 const void* userData);
    static void timJoinGroupCallback(int32_t code, const char* desc, const char* params,
                                     const void* userData);
    static void timSendMsgCallback(int32_t code, const char* desc, const char* params,
                                   const void* userData);
    static void timRecvNewMsgCallback(const char* json, const void* userData);

    quintptr serial_ = 0;
};
