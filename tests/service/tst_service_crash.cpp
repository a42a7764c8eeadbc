#include "support/service_process.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

// The service killed with SIGKILL while it answers writes, then started again
// on the same data folder: every record whose reply reached the client is there.
class TstServiceCrash : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killedWhileWritingLosesNothingAcknowledged();
};

void TstServiceCrash::killedWhileWritingLosesNothingAcknowledged() {
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    qInfo("random seed %u", seed);

    ServiceProcess service;
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    const QJsonObject user =
        service.registerAndSignIn(QStringLiteral("13900000001"), QStringLiteral("pw"), &error);
    QVERIFY2(!user.isEmpty(), qPrintable(error));
    const QString userId = QString::number(ServiceProcess::idOf(user));

    QSet<QString> acknowledged;
    int sent = 0;
    for (int round = 0; round < 4; ++round) {
        if (round > 0)
            QVERIFY2(service.start(&error), qPrintable(error));
        QNetworkAccessManager manager;
        int inFlight = 0;
        bool killed = false;
        std::function<void()> sendOne = [&] {
            const QString uuid = QStringLiteral("r%1-%2").arg(round).arg(sent++);
            ServiceItems items{{QStringLiteral("userId"), userId},
                               {QStringLiteral("uuid"), uuid},
                               {QStringLiteral("name"), QStringLiteral("草稿 ") + uuid},
                               {QStringLiteral("fileUrl"), QStringLiteral("draft/") + uuid},
                               {QStringLiteral("coverUrl"), QString()},
                               {QStringLiteral("coverWidth"), QStringLiteral("1")},
                               {QStringLiteral("coverHeight"), QStringLiteral("1")}};
            ServiceProcess::addCommonFields(items, user);
            QByteArray body;
            for (const auto& [k, v] : items)
                body += (body.isEmpty() ? "" : "&") + QUrl::toPercentEncoding(k) + '=' +
                        QUrl::toPercentEncoding(v);
            QNetworkRequest req(QUrl(service.apiBase() + QStringLiteral("/api/draft/syncDraft")));
            req.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded"));
            QNetworkReply* reply = manager.post(req, body);
            ++inFlight;
            QObject::connect(reply, &QNetworkReply::finished, [&, reply, uuid] {
                --inFlight;
                const QJsonObject o = QJsonDocument::fromJson(reply->readAll()).object();
                if (reply->error() == QNetworkReply::NoError &&
                    o.value(QStringLiteral("status")).toInt() == 1)
                    acknowledged.insert(uuid);
                reply->deleteLater();
                if (!killed)
                    sendOne();
            });
        };
        for (int i = 0; i < 8; ++i)
            sendOne();
        const int delay = 100 + random.bounded(400);
        QTest::qWait(delay);
        killed = true;
        service.killHard();
        QTRY_COMPARE_WITH_TIMEOUT(inFlight, 0, 10000);
    }
    QVERIFY2(acknowledged.size() > 20, "too few writes were answered to show anything");

    QVERIFY2(service.start(&error), qPrintable(error));
    // The session survived the kills too: the same token still signs the user in.
    ServiceItems items{{QStringLiteral("userId"), userId}};
    ServiceProcess::addCommonFields(items, user);
    const QJsonObject reply = service.get(QStringLiteral("/index.php/api/draft/getDraft"), items);
    QVERIFY2(reply.value(QStringLiteral("status")).toInt() == 1,
             QJsonDocument(reply).toJson().constData());
    QSet<QString> stored;
    for (const auto& d : reply.value(QStringLiteral("data")).toArray())
        stored.insert(d.toObject().value(QStringLiteral("uuid")).toString());
    const QSet<QString> lost = acknowledged - stored;
    QVERIFY2(lost.isEmpty(),
             qPrintable(QStringLiteral("lost %1 of %2 acknowledged drafts (seed %3)")
                            .arg(lost.size())
                            .arg(acknowledged.size())
                            .arg(seed)));
    qInfo("%d sent, %d acknowledged, %d stored", sent, int(acknowledged.size()),
          int(stored.size()));
}

QTEST_GUILESS_MAIN(TstServiceCrash)
#include "tst_service_crash.moc"
