#include "support/service_process.h"

#include <QtTest>

class TstServiceApi : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsAndSignsIn();
};

void TstServiceApi::startsAndSignsIn() {
    ServiceProcess service;
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    QVERIFY(service.baseUrl().startsWith(QStringLiteral("http://127.0.0.1:")));
    const QJsonObject user =
        service.registerAndSignIn(QStringLiteral("13800000001"), QStringLiteral("pw"), &error);
    QVERIFY2(ServiceProcess::idOf(user) > 0, qPrintable(error));
    QCOMPARE(ServiceProcess::tokenOf(user).size(), 64);
}

QTEST_GUILESS_MAIN(TstServiceApi)
#include "tst_service_api.moc"
