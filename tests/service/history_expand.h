#pragma once

// A room's message list as a late joiner sees it, flattened: inline entries as
// they are, history files fetched by their address (a plain GET, as the
// client's download does) and read by the client's own history reader.

#include "team/history_reader.h"

#include <QBuffer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace roomtest {

struct HistoryEntry {
    qint64 seq = 0;
    qint64 userId = 0;
    QByteArray chunk;
    bool fromFile = false;
};

// Blocking GET; status gets the HTTP status (0: no answer).
inline QByteArray fetchUrl(const QString& url, int* status) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    delete reply;
    return body;
}

// Empty with error set when a file could not be fetched or read.
inline QList<HistoryEntry> expandHistory(const QJsonArray& list, QString* error,
                                         QList<QByteArray>* archives = nullptr) {
    QList<HistoryEntry> out;
    for (const auto& v : list) {
        const QJsonObject m = v.toObject();
        const int type = m.value(QStringLiteral("type")).toInt();
        const QString msg = m.value(QStringLiteral("msg")).toString();
        if (type == 2) {
            out.append({static_cast<qint64>(m.value(QStringLiteral("seq")).toDouble()),
                        static_cast<qint64>(m.value(QStringLiteral("userId")).toDouble()),
                        QByteArray::fromBase64(msg.toLatin1()), false});
            continue;
        }
        int status = 0;
        QByteArray bytes = fetchUrl(msg, &status);
        if (status != 200) {
            *error = QStringLiteral("history file %1 answered %2").arg(msg).arg(status);
            return {};
        }
        if (archives)
            archives->append(bytes);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const HistoryArchiveResult read =
            readHistoryArchive(&buffer, [&out](std::unique_ptr<HisPData> r) {
                out.append({r->seq, r->userId, r->data, true});
            });
        if (read != HistoryArchiveResult::Read) {
            *error = QStringLiteral("history file %1 not read (%2)").arg(msg).arg(int(read));
            return {};
        }
    }
    return out;
}

}  // namespace roomtest
