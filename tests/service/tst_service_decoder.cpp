#include "service/decode/request_decoder.h"

#include <QtTest>

using namespace zov::service;

class TstServiceDecoder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formRules_data();
    void formRules();
    void refusals_data();
    void refusals();
    void queryThenBody();
    void itemCap();
};

using Items = std::vector<std::pair<std::string, std::string>>;
Q_DECLARE_METATYPE(Items)

void TstServiceDecoder::formRules_data() {
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<Items>("items");
    QTest::newRow("plus is space, %2B is plus")
        << QByteArray("a=1+2&b=1%2B2") << Items{{"a", "1 2"}, {"b", "1+2"}};
    QTest::newRow("raw UTF-8") << QByteArray("n=\xe7\x94\xbb") << Items{{"n", "\xe7\x94\xbb"}};
    QTest::newRow("percent UTF-8") << QByteArray("n=%E7%94%BB") << Items{{"n", "\xe7\x94\xbb"}};
    QTest::newRow("repeated keys keep order")
        << QByteArray("draftId%5B%5D=3&draftId[]=1&draftId[]=2")
        << Items{{"draftId[]", "3"}, {"draftId[]", "1"}, {"draftId[]", "2"}};
    QTest::newRow("empty items skipped") << QByteArray("&a=&&b&") << Items{{"a", ""}, {"b", ""}};
    QTest::newRow("equals in value") << QByteArray("a=b=c") << Items{{"a", "b=c"}};
}

void TstServiceDecoder::formRules() {
    QFETCH(QByteArray, form);
    QFETCH(Items, items);
    Items out;
    QCOMPARE(int(decodeForm(std::string_view(form.constData(), form.size()), FormLimits(), out)),
             int(FormError::None));
    QVERIFY(out == items);
}

void TstServiceDecoder::refusals_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("httpStatus");
    QTest::newRow("bad escape") << QByteArray("POST") << QByteArray("/room/create")
                                << QByteArray("a=%G1") << 400;
    QTest::newRow("cut escape") << QByteArray("POST") << QByteArray("/room/create")
                                << QByteArray("a=%4") << 400;
    QTest::newRow("not UTF-8") << QByteArray("POST") << QByteArray("/room/create")
                               << QByteArray("a=%FF") << 400;
    QTest::newRow("overlong UTF-8")
        << QByteArray("GET") << QByteArray("/room/search?a=%C0%AF") << QByteArray() << 400;
    QTest::newRow("dot segment") << QByteArray("GET") << QByteArray("/room/%2E%2E/search")
                                 << QByteArray() << 400;
    QTest::newRow("NUL in path") << QByteArray("GET") << QByteArray("/room%00/search")
                                 << QByteArray() << 400;
    QTest::newRow("other method") << QByteArray("PUT") << QByteArray("/room/create") << QByteArray()
                                  << 405;
    QTest::newRow("body too large") << QByteArray("POST") << QByteArray("/room/create")
                                    << QByteArray(2 * 1024 * 1024 + 1, 'a') << 413;
}

void TstServiceDecoder::refusals() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, body);
    QFETCH(int, httpStatus);
    ServiceRequest r;
    const DecodeResult res = decodeRequest(method.toStdString(), target.toStdString(), "",
                                           std::string_view(body.constData(), body.size()),
                                           "127.0.0.1:1", RequestLimits(), r);
    QVERIFY(!res.ok);
    QCOMPARE(res.httpStatus, httpStatus);
}

void TstServiceDecoder::queryThenBody() {
    ServiceRequest r;
    const auto res = decodeRequest("POST", "/room/7/join?x=1",
                                   "application/x-www-form-urlencoded; charset=UTF-8",
                                   "userId=5&pwd=a%2Bb", "localhost:8888", RequestLimits(), r);
    QVERIFY(res.ok);
    QCOMPARE(QString::fromStdString(r.path), QStringLiteral("/room/7/join"));
    QVERIFY((r.items == Items{{"x", "1"}, {"userId", "5"}, {"pwd", "a+b"}}));
    QCOMPARE(r.integer("userId").value_or(-1), 5);
    QVERIFY(!parseDecimal("5x"));
    QVERIFY(!parseDecimal("99999999999999999999"));
}

void TstServiceDecoder::itemCap() {
    RequestLimits limits;
    std::string body;
    for (std::size_t i = 0; i < limits.form.maxItems; ++i)
        body += "a=1&";
    ServiceRequest r;
    QVERIFY(decodeRequest("POST", "/room/create", "", body, "h", limits, r).ok);
    body += "a=1";
    const auto res = decodeRequest("POST", "/room/create", "", body, "h", limits, r);
    QVERIFY(!res.ok);
    QCOMPARE(res.httpStatus, 413);
}

QTEST_APPLESS_MAIN(TstServiceDecoder)
#include "tst_service_decoder.moc"
