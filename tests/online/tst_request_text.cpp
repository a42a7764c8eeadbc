/*
 * Checks the request_text helpers without a network. Form encoding is read back through the
 * decoder the scripted test server uses. Hand-typed service addresses are normalized into base,
 * API and room addresses, or refused with empty strings. URLs are masked before logging, and only
 * http and https schemes pass. Each data slot feeds its paired test slot row by row.
 */
#include <QtTest>

#include "online/request_text.h"
#include "online/scripted_http_server.h"

using namespace request_text;

class TestRequestText : public QObject {
    Q_OBJECT
private slots:
    // Whatever a value holds, a form decoder reads back exactly that value:
    // '+' must not become a space, '&' and '=' must not split items.
    void formValuesSurviveAFormDecoder_data() {
        QTest::addColumn<QString>("value");
        QTest::newRow("plus") << QStringLiteral("+86 138+0000");
        QTest::newRow("delimiters") << QStringLiteral("a&b=c;d#e?f");
        QTest::newRow("percent") << QStringLiteral("100% %2B %zz");
        // Text that already looks like percent escapes must be escaped again, or the decoder would
        // turn %2B into '+'.
        QTest::newRow("valid escapes") << QStringLiteral("e%2B x%20y%E7%94%BB");
        QTest::newRow("chinese") << QStringLiteral("画一只猫 🐱");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces and lines") << QStringLiteral(" a  b\r\nc\t");
    }
    void formValuesSurviveAFormDecoder() {
        QFETCH(QString, value);
        QUrlQuery items;
        // The same value goes in under a plain key and under a bracketed key, so escaping of keys
        // is checked along with values.
        addItem(items, QStringLiteral("k"), value);
        addItem(items, QStringLiteral("k[]"), value);
        const QByteArray text = formEncode(items);
        // A literal '+' or space in the encoded text would decode to a space, so every plus and
        // space has to come out percent-escaped.
        QVERIFY2(!text.contains('+') && !text.contains(' '), text.constData());
        const auto decoded = WireRequest::decodeForm(text);
        // Exactly two items show that no '&' or '=' inside the value split it into extra pieces.
        QCOMPARE(decoded.size(), 2);
        QCOMPARE(decoded[0].first, QStringLiteral("k"));
        QCOMPARE(decoded[0].second, value);
        QCOMPARE(decoded[1].first, QStringLiteral("k[]"));
        QCOMPARE(decoded[1].second, value);
    }

    void formKeepsItemOrderAndDuplicates() {
        QUrlQuery items;
        items.addQueryItem(QStringLiteral("b"), QStringLiteral("1"));
        items.addQueryItem(QStringLiteral("a"), QStringLiteral("2"));
        items.addQueryItem(QStringLiteral("b"), QStringLiteral("3"));
        // Items keep the order they were added in, repeated keys included, and an empty query
        // encodes to an empty array.
        QCOMPARE(formEncode(items), QByteArray("b=1&a=2&b=3"));
        QCOMPARE(formEncode(QUrlQuery()), QByteArray());
    }

    void serviceAddresses_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("api");
        QTest::addColumn<QString>("room");
        QTest::newRow("host and port") << "http://studio.example:8888"
                                       << "http://studio.example:8888"
                                       << "http://studio.example:8888/index.php"
                                       << "http://studio.example:8888";
        // Without a port, the base and API keep the address as given, while the room address gets
        // port 8888.
        QTest::newRow("no port") << "http://studio.example"
                                 << "http://studio.example"
                                 << "http://studio.example/index.php"
                                 << "http://studio.example:8888";
        // Surrounding blanks and a trailing slash are dropped, and the room address keeps the
        // https port too.
        QTest::newRow("https, slash, blanks") << "  https://s.example:9443/ "
                                              << "https://s.example:9443"
                                              << "https://s.example:9443/index.php"
                                              << "https://s.example:9443";
        // The path stays in the base and API, with /index.php appended after it, but the room
        // address keeps only scheme, host and port.
        QTest::newRow("with a path") << "http://10.0.0.2:8080/zov"
                                     << "http://10.0.0.2:8080/zov"
                                     << "http://10.0.0.2:8080/zov/index.php"
                                     << "http://10.0.0.2:8080";
        QTest::newRow("empty") << ""
                               << ""
                               << ""
                               << "";
        // A non-web scheme, a missing scheme, user credentials or a query each refuse the address,
        // so base, API and room all come out empty.
        QTest::newRow("file scheme") << "file:///etc"
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("ftp") << "ftp://host"
                             << ""
                             << ""
                             << "";
        QTest::newRow("no scheme") << "studio.example:8888"
                                   << ""
                                   << ""
                                   << "";
        QTest::newRow("credentials") << "http://u:p@host"
                                     << ""
                                     << ""
                                     << "";
        QTest::newRow("query") << "http://host/?x=1"
                               << ""
                               << ""
                               << "";
    }
    void serviceAddresses() {
        QFETCH(QString, given);
        QFETCH(QString, base);
        QFETCH(QString, api);
        QFETCH(QString, room);
        QCOMPARE(normalizedBase(given), base);
        QCOMPARE(apiBaseOf(normalizedBase(given)), api);
        // API and room addresses are derived from the normalized base, so a refused base gives
        // empty ones too.
        QCOMPARE(roomBaseOf(normalizedBase(given)), room);
    }

    // Secrets never reach the log with a URL; everything else stays readable.
    void loggedUrlsHoldNoSecrets() {
        const QUrl url(QStringLiteral(
            "http://user:hunter2@h:1/index.php/api/x?userId=7&token=TOKSECRET&password=PWSECRET"
            "&code=CODESECRET&pwd=ROOMSECRET&SecurityToken=STS1&AccessKeySecret=STS2&phone=138"));
        // The user-info password and the values of the listed query keys must disappear, while the
        // path and other items such as userId and phone stay readable.
        const QString logged = loggableUrl(url);
        for (const char* secret :
             {"hunter2", "TOKSECRET", "PWSECRET", "CODESECRET", "ROOMSECRET", "STS1", "STS2"}) {
            QVERIFY2(!logged.contains(QLatin1String(secret)), qPrintable(logged));
        }
        QVERIFY(logged.contains(QLatin1String("/index.php/api/x")));
        QVERIFY(logged.contains(QLatin1String("userId=7")));
        QVERIFY(logged.contains(QLatin1String("phone=138")));
    }

    void onlyWebSchemes_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("http") << "http://h/a.png" << true;
        // Scheme matching ignores case.
        QTest::newRow("HTTPS") << "HTTPS://h/a.png" << true;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("data") << "data:image/png;base64,AAAA" << false;
        QTest::newRow("qrc") << "qrc:/a.png" << false;
        QTest::newRow("ftp") << "ftp://h/a.png" << false;
        // A relative URL has no scheme and is refused.
        QTest::newRow("relative") << "a.png" << false;
    }
    void onlyWebSchemes() {
        QFETCH(QString, url);
        QFETCH(bool, accepted);
        QCOMPARE(isWebScheme(QUrl(url)), accepted);
    }
};

QTEST_GUILESS_MAIN(TestRequestText)
#include "tst_request_text.moc"
