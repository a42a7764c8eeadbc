#pragma once

#include <QObject>
#include <QString>

class QNetworkAccessManager;

// Request object of the online service; one per owning object, living as long
// as its owner (see instanceFor).
class ZovApi : public QObject {
    Q_OBJECT
public:
    explicit ZovApi(QObject* parent = nullptr);

    // The request object that belongs to owner (never null), created on first
    // use with owner as its parent and deleted when owner is destroyed.
    static ZovApi* instanceFor(QObject* owner);

    QNetworkAccessManager* network() const { return network_; }
    QString apiBase() const { return apiBase_; }
    QString roomBase() const { return roomBase_; }

private:
    QNetworkAccessManager* network_;
    QString apiBase_;
    QString roomBase_;
};
