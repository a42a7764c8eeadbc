#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// The reply callback of every request, called on the GUI thread with
// (success, reply object); success is false when the reply is empty or not a
// JSON object. A network failure reaches it as (false, {"netError": code})
// only when handlesNetError is set; otherwise the run-time settings announce
// netError() and the callback is not called.
struct ZovNetCallBack {
    std::function<void(bool, const QJsonObject&)> reply;
    bool handlesNetError = false;
};

// Request object of the online service; one per owning object, living as long
// as its owner (see instanceFor).
class ZovApi : public QObject {
    Q_OBJECT
public:
    explicit ZovApi(QObject* parent = nullptr);

    // The request object that belongs to owner (never null), created on first
    // use with owner as its parent and deleted when owner is destroyed.
    static ZovApi* instanceFor(QObject* owner);

    // The service's address (scheme and host, e.g. "https://api.example"), a
    // deployment setting. Empty, the default, means offline: requests are
    // not sent and their callbacks get (false, {}) on the next turn of the
    // event loop, so nothing waits for a reply that cannot come.
    static void setServiceBase(const QString& apiBase);
    static QString serviceBase();
    // What every online entry tells the painter while no service address is
    // set: the entry cannot work, and the painter's network is not to blame.
    static QString noServiceText();

    // GET "/api/dictionary/all" with the signed-in user's id.
    void getDictionary(const ZovNetCallBack& callback);

    // GET "/api/sts/getAccessId": temporary object-storage credentials in the
    // reply's "AccessKeyId", "AccessKeySecret" and "SecurityToken".
    void getStsAccess(const ZovNetCallBack& callback);
    // POST "/api/faq/feedback" (form fields userId, type, img = first key or
    // empty, desc, phone).
    void feedback(int type, const QString& desc, const QStringList& imageKeys,
                  const QString& contact, const ZovNetCallBack& callback);

    QNetworkAccessManager* network() const { return network_; }
    QString apiBase() const { return apiBase_; }
    QString roomBase() const { return roomBase_; }

private:
    void get(const QString& path, const QList<QPair<QString, QString>>& query,
             const ZovNetCallBack& callback);
    void post(const QString& path, const QList<QPair<QString, QString>>& form,
              const ZovNetCallBack& callback);
    bool answerOffline(const ZovNetCallBack& callback);
    void finish(QNetworkReply* reply, const ZovNetCallBack& callback);

    QNetworkAccessManager* network_;
    QString apiBase_;
    QString roomBase_;
};
