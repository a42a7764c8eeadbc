/*
 * Tests the request decoding functions directly, with no service process. decodeForm and
 * decodeRequest are checked against the form rules, the refusals with their HTTP status, the order
 * of query and body items, and the item cap. The endpoint value decoders run on requests built by
 * requestOf, and decodePage is checked for clamping. QTEST_APPLESS_MAIN suffices because nothing
 * here needs an application object.
 */
#include "service/decode/request_decoder.h"
#include "service/decode/request_values.h"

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
    void valueDecoders_data();
    void valueDecoders();
    void pagesClamp();
};

using Items = std::vector<std::pair<std::string, std::string>>;
// Lets Items serve as a QTest data column.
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
    // Both sides are compared as int so the error values are printed as plain numbers.
    QCOMPARE(int(decodeForm(std::string_view(form.constData(), form.size()), FormLimits(), out)),
             int(FormError::None));
    QVERIFY(out == items);
}

// Malformed escapes, bytes that are not valid or are overlong UTF-8, an encoded ".." path segment
// and an encoded NUL give 400. A PUT gives 405. With default limits, a body one byte over 2 MiB
// gives 413.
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

// Query items come before body items, and the path loses its query. A content type with a charset
// parameter is accepted. A host name with a port is accepted, while "a/b@c:1" is refused.
// parseDecimal refuses trailing text and a 20-digit number.
void TstServiceDecoder::queryThenBody() {
    ServiceRequest r;
    const auto res = decodeRequest("POST", "/room/7/join?x=1",
                                   "application/x-www-form-urlencoded; charset=UTF-8",
                                   "userId=5&pwd=a%2Bb", "localhost:8888", RequestLimits(), r);
    QVERIFY(res.ok);
    QCOMPARE(QString::fromStdString(r.path), QStringLiteral("/room/7/join"));
    QVERIFY((r.items == Items{{"x", "1"}, {"userId", "5"}, {"pwd", "a+b"}}));
    QCOMPARE(r.integer("userId").value_or(-1), 5);
    QVERIFY(decodeRequest("GET", "/room/search", "", "", "room_server.lan:8888", RequestLimits(), r)
                .ok);
    QVERIFY(!decodeRequest("GET", "/room/search", "", "", "a/b@c:1", RequestLimits(), r).ok);
    QVERIFY(!parseDecimal("5x"));
    QVERIFY(!parseDecimal("99999999999999999999"));
}

// The loop builds maxItems "a=1&" items; the trailing '&' only adds an empty item, which is
// skipped, so exactly maxItems items pass. One more "a=1" makes maxItems + 1 and must give 413.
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

// The decode result is ignored; every row's form is one that decodes.
static ServiceRequest requestOf(const QByteArray& form) {
    ServiceRequest r;
    decodeRequest("POST", "/x", "", std::string_view(form.constData(), form.size()), "h",
                  RequestLimits(), r);
    return r;
}

// The password rows take a 32-character lowercase hex value. Upper-case hex and a six-character
// clear value are refused, and so are phones with letters or too few digits. Draft rows need a
// uuid of at most 128 characters, a fileUrl and non-negative integer cover sizes, where 0 is
// allowed. Draft ids may be absent but must be numbers. Rooms need a name and a userLimit from 1
// to 50. Works need a width above 0 and a filePath. Actions accept only 1 or 2.
void TstServiceDecoder::valueDecoders_data() {
    QTest::addColumn<QString>("decoder");
    QTest::addColumn<QByteArray>("form");
    QTest::addColumn<bool>("accepted");
    const QByteArray md5 = "e10adc3949ba59abbe56e057f20f883e";
    QTest::newRow("registration") << "code"
                                  << "zone=86&phone=13800000001&code=1&password=" + md5 << true;
    QTest::newRow("registration, letters in phone") << "code"
                                                    << "phone=1380000000a&password=" + md5 << false;
    QTest::newRow("registration, short phone") << "code"
                                               << "phone=1234&password=" + md5 << false;
    QTest::newRow("registration, clear password")
        << "code" << QByteArray("phone=13800000001&password=123456") << false;
    QTest::newRow("registration, upper-case digest")
        << "code"
        << "phone=13800000001&password=" + md5.toUpper() << false;
    QTest::newRow("draft") << "draft"
                           << QByteArray(
                                  "uuid=u&name=n&fileUrl=f&coverUrl=&coverWidth=0&coverHeight=5")
                           << true;
    QTest::newRow("draft, no uuid")
        << "draft" << QByteArray("name=n&fileUrl=f&coverWidth=1&coverHeight=1") << false;
    QTest::newRow("draft, uuid too long")
        << "draft"
        << "uuid=" + QByteArray(129, 'u') + "&fileUrl=f&coverWidth=1&coverHeight=1" << false;
    QTest::newRow("draft, no file")
        << "draft" << QByteArray("uuid=u&coverWidth=1&coverHeight=1") << false;
    QTest::newRow("draft, negative cover")
        << "draft" << QByteArray("uuid=u&fileUrl=f&coverWidth=-1&coverHeight=1") << false;
    QTest::newRow("draft, cover size as text")
        << "draft" << QByteArray("uuid=u&fileUrl=f&coverWidth=1px&coverHeight=1") << false;
    QTest::newRow("draft ids") << "ids" << QByteArray("draftId[]=3&draftId[]=1") << true;
    QTest::newRow("no draft ids") << "ids" << QByteArray("") << true;
    QTest::newRow("draft id not a number")
        << "ids" << QByteArray("draftId[]=3&draftId[]=1 OR 1=1") << false;
    QTest::newRow("room") << "room" << QByteArray("name=r&userLimit=50&pwd=p") << true;
    QTest::newRow("room, no name") << "room" << QByteArray("name=&userLimit=2") << false;
    QTest::newRow("room, too many users") << "room" << QByteArray("name=r&userLimit=51") << false;
    QTest::newRow("room, no users") << "room" << QByteArray("name=r&userLimit=0") << false;
    QTest::newRow("work") << "work" << QByteArray("title=t&width=800&height=600&filePath=f")
                          << true;
    QTest::newRow("work, zero width")
        << "work" << QByteArray("width=0&height=600&filePath=f") << false;
    QTest::newRow("work, no file") << "work" << QByteArray("width=1&height=1") << false;
    QTest::newRow("agree") << "action" << QByteArray("action=1") << true;
    QTest::newRow("refuse") << "action" << QByteArray("action=2") << true;
    QTest::newRow("other action") << "action" << QByteArray("action=3") << false;
}

void TstServiceDecoder::valueDecoders() {
    QFETCH(QString, decoder);
    QFETCH(QByteArray, form);
    QFETCH(bool, accepted);
    const ServiceRequest r = requestOf(form);
    bool ok = false;
    std::string error;
    // Generic, so it accepts each decoder's result type; each converts to bool and carries an
    // error string.
    const auto take = [&](const auto& checked) {
        ok = bool(checked);
        error = checked.error;
    };
    if (decoder == QLatin1String("code"))
        take(decodeCodeAndPassword(r));
    else if (decoder == QLatin1String("draft"))
        take(decodeDraftSync(r));
    else if (decoder == QLatin1String("ids"))
        take(decodeDraftIds(r));
    else if (decoder == QLatin1String("room"))
        take(decodeRoomCreation(r));
    else if (decoder == QLatin1String("work"))
        take(decodeWorkPublication(r));
    else if (decoder == QLatin1String("action"))
        take(decodeControlAction(r));
    QCOMPARE(ok, accepted);
    QCOMPARE(error.empty(), accepted);  // a refusal always says why
}

// pageNo 3 with pageSize 24 gives offset (3 − 1) × 24 = 48. A negative pageNo gives offset 0, and
// pageSize 100000 is clamped to the maximum of 100. A huge pageNo is clamped to 100000, and the
// unreadable size falls back to the default 20, so the offset is 99999 × 20 = 1999980.
void TstServiceDecoder::pagesClamp() {
    Page p = decodePage(requestOf("pageNo=3&pageSize=24"), "pageSize", 20, 100);
    QCOMPARE(p.offset, 48);
    QCOMPARE(p.limit, 24);
    p = decodePage(requestOf("pageNo=-5&pageSize=100000"), "pageSize", 20, 100);
    QCOMPARE(p.offset, 0);
    QCOMPARE(p.limit, 100);
    p = decodePage(requestOf("pageNo=999999999999&pageSize=x"), "pageSize", 20, 100);
    QCOMPARE(p.limit, 20);
    QCOMPARE(p.pageNo, std::int64_t(100000));
    QCOMPARE(p.offset, 99999 * 20);
}

QTEST_APPLESS_MAIN(TstServiceDecoder)
#include "tst_service_decoder.moc"
