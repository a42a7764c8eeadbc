#include "online/zov_api.h"

#include <QMap>
#include <QNetworkAccessManager>

ZovApi::ZovApi(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {}

ZovApi* ZovApi::instanceFor(QObject* owner) {
    static QMap<QObject*, ZovApi*> s_apis;
    auto it = s_apis.find(owner);
    if (it != s_apis.end()) {
        return it.value();
    }
    auto* api = new ZovApi(owner);
    s_apis.insert(owner, api);
    // Delete the request object while the owner still exists, so the owner's
    // own child clean-up never reaches it a second time.
    QObject::connect(
        owner, &QObject::destroyed, owner,
        [](QObject* gone) {
            auto found = s_apis.find(gone);
            if (found != s_apis.end()) {
                delete found.value();
                s_apis.erase(found);
            }
        },
        Qt::DirectConnection);
    return api;
}
