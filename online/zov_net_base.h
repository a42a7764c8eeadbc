#pragma once

#include <QJsonObject>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

// What a caller hands to every request of the online service.
struct ZovNetCallBack {
    // Called at most once, on the GUI thread, with (ok, reply object); may be
    // empty, the request is still sent and the global rules still apply.
    std::function<void(bool, const QJsonObject&)> callback;
    // True: a network or HTTP error reaches `callback` as
    // (false, {"netError": code}). False: it raises the run-time settings'
    // netError() notice and `callback` is not called.
    bool handleNetError = false;
};

// Sends the service's GET and POST requests with the common client fields,
// turns each reply into a JSON object and applies the rules every caller
// shares: network errors, and the expired sign-in (status 50), which signs
// the user out. Pending replies die with the object, and with them their
// callbacks.
class ZovNetBase : public QObject {
    Q_OBJECT
public:
    explicit ZovNetBase(QObject* parent);
    ~ZovNetBase() override;

    // Callers fill `items` with request_text::addItem, so a '%' in a value
    // travels as itself.
    //
    // Appends the common fields to `items`, makes them the query of `url`
    // (any query the URL carried is dropped) and sends a GET.
    QNetworkReply* get(QUrl url, QUrlQuery& items, ZovNetCallBack cb);
    // Appends the common fields to `items` and POSTs them as a form body.
    QNetworkReply* post(QUrl url, QUrlQuery& items, ZovNetCallBack cb);
    // A plain GET without common fields; `cb` gets (no error, reply), the
    // reply readable during the call and deleted afterwards. No JSON, sign-in
    // or network-error rule applies.
    QNetworkReply* download(QUrl url, std::function<void(bool, QNetworkReply*)> cb);

    // The common client fields, in their order: eight, or ten while somebody
    // is signed in (cur_user_id and token).
    static void appendCommonFields(QUrlQuery& items);

    QNetworkAccessManager* manager;

protected:
    void onGetFinished(QNetworkReply* reply, const ZovNetCallBack& cb);
    void onPostFinished(QNetworkReply* reply, const ZovNetCallBack& cb);

private:
    void finish(QNetworkReply* reply, const ZovNetCallBack& cb);
    static void rememberToken(QNetworkReply* reply);
};
