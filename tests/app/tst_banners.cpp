// The banner strip against a loopback fake of the online service: offline,
// failed and bad replies hide it; one, two and three banners; links that are
// not web addresses are dropped; picture addresses lose their query; the
// slide steps and dots; a click opens the link in the browser.

#include <QBuffer>
#include <QDesktopServices>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "app/banner_rules.h"
#include "app/fake_service.h"
#include "app/ui_banner_picture.h"
#include "app/ui_banners.h"
#include "foundation/setting.h"
#include "online/zov_api.h"
#include "support/fresh_data_home.h"

namespace {

// Builds the body the fake service returns for the dictionary endpoint. The reply holds a status
// and a data array of key/values entries. The banners entry's values is the banner array written
// out as compact JSON text, so it is a string holding JSON and not a nested array. Another entry
// with a different key comes before it.
QByteArray dictionary(int status, const QJsonArray& banners) {
    const QString values = QString::fromUtf8(QJsonDocument(banners).toJson(QJsonDocument::Compact));
    QJsonObject reply{
        {QStringLiteral("status"), status},
        {QStringLiteral("data"),
         QJsonArray{QJsonObject{{QStringLiteral("key"), QStringLiteral("tim.signature")},
                                {QStringLiteral("values"), QStringLiteral("x")}},
                    QJsonObject{{QStringLiteral("key"), QStringLiteral("banners")},
                                {QStringLiteral("values"), values}}}}};
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// One banner entry with its picture and link addresses. clickOpensWebLinksOnly passes an empty
// picture address.
QJsonObject banner(const QString& pic, const QString& link) {
    return {{QStringLiteral("picUrl"), pic}, {QStringLiteral("linkUrl"), link}};
}

// Encodes a small solid image as PNG bytes in memory. The fake service serves these bytes as the
// banner picture, so the strip has a real image to decode. No assertion reads its size or colour.
QByteArray png() {
    QImage image(34, 12, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Polls `done` every 10 ms for ms/10 rounds (300 for the default 3000 ms); qWait lets events and
// network replies run in between. The last call to done() means a condition that turns true during
// the final wait still counts, and false means the wait timed out.
bool waitFor(const std::function<bool()>& done, int ms = 3000) {
    for (int i = 0; i < ms / 10 && !done(); ++i) {
        QTest::qWait(10);
    }
    return done();
}

}  // namespace

// Once registered as a QDesktopServices handler, it collects each address that would have opened
// in the browser. Clicks can then be counted without starting anything.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls << url; }
};

class TestBanners : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // One fake service is shared by every test, and an answer set in one test stays until it is
    // overwritten. Each online test therefore sets its own dictionary reply before it builds a
    // strip.
    FakeService service_;

    // A shown strip whose reply has arrived (or that has hidden itself).
    std::unique_ptr<UIBanners> strip() {
        auto s = std::make_unique<UIBanners>();
        s->show();
        UIBanners* raw = s.get();
        // The result of waitFor is ignored, so a strip still waiting after 3 s is returned as it
        // is, and the caller's checks fail instead.
        waitFor([raw] { return raw->isHidden() || !raw->banners().isEmpty(); });
        return s;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        // The requests carry the device id, kept in the registry file.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.filePath(QStringLiteral("config"))));
        // The user id shows up in the request query as userId=42, which oneAndTwoBanners checks.
        Setting::instance()->user.id = 42;
        QVERIFY(service_.isListening());
        // The picture path is answered once here for every test; oneAndTwoBanners asks for it with
        // a query that the strip must strip off.
        service_.answer(QStringLiteral("/pic/a.png"), png(), "image/png");
    }

    // Clearing the service base after each test leaves the next test offline unless it sets the
    // base itself, and the "offline" row depends on this.
    void cleanup() { ZovApi::setServiceBase(QString()); }

    // Only http and https addresses with a host count as web links, and the scheme is matched
    // without regard to case. Look-alike schemes, other schemes, a scheme with no host and empty
    // text are all refused.
    void webLinks_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("web");
        QTest::newRow("http") << "http://example.org/a" << true;
        QTest::newRow("https in capitals") << "HTTPS://EXAMPLE.ORG/B" << true;
        QTest::newRow("ftp") << "ftp://example.org/" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("lookalike scheme") << "httpx://example.org/" << false;
        QTest::newRow("http prefix of another scheme") << "http-evil:run" << false;
        QTest::newRow("no host") << "http:relative/page" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
    }
    void webLinks() {
        QFETCH(QString, link);
        QFETCH(bool, web);
        QCOMPARE(banner_rules::isWebLink(link), web);
    }

    void geometry() {
        // Below width 1400 (1366 and 1399 here) a banner is 544x204, and from 1400 up it is
        // 680x255. The strip is two banners plus a 12 px gap wide (2*544+12=1100, 2*680+12=1372)
        // and 35 px taller than a banner.
        QCOMPARE(banner_rules::bannerSize(1366), QSize(544, 204));
        QCOMPARE(banner_rules::stripSize(QSize(544, 204)), QSize(1100, 239));
        QCOMPARE(banner_rules::bannerSize(1399), QSize(544, 204));
        QCOMPARE(banner_rules::bannerSize(1400), QSize(680, 255));
        QCOMPARE(banner_rules::stripSize(QSize(680, 255)), QSize(1372, 290));
        // Slot i starts at x = (i-1)*692, with 692 = 680+12. Slot 0 lies off to the left at -692,
        // slots 1 and 2 are the visible pair at 0 and 692, and slot 3 lies off to the right at
        // 1384.
        QCOMPARE(banner_rules::slot(QSize(680, 255), 0), QRect(-692, 0, 680, 255));
        QCOMPARE(banner_rules::slot(QSize(680, 255), 3), QRect(1384, 0, 680, 255));
        // Dots are 32 px apart: 648, 680 and 712 for three dots. The middle one at 680 centres a
        // 12 px dot on the strip's middle, 1372/2 = 686.
        QCOMPARE(banner_rules::indicatorX(QSize(680, 255), 3, 0), 648);
        QCOMPARE(banner_rules::indicatorX(QSize(680, 255), 3, 2), 712);
        // With three banners, a step from current c shows next = (c+1)%3 with after = (c+2)%3
        // beside it.
        const QList<QPair<int, int>> steps = {{1, 2}, {2, 0}, {0, 1}};
        for (int c = 0; c < 3; ++c) {
            QCOMPARE(banner_rules::step(c, 3).next, steps[c].first);
            QCOMPARE(banner_rules::step(c, 3).after, steps[c].second);
        }
    }

    // The strip must hide in every one of these cases. With no service base no request is made at
    // all. The other cases are a body that is not JSON, status 0 even though the banner is valid,
    // a lone banner whose ftp link is dropped, and an empty banner list.
    void hiddenWithoutBanners_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("offline") << false << QByteArray();
        QTest::newRow("not json") << true << QByteArray("<html>");
        QTest::newRow("status 0") << true << dictionary(0, {banner("http://x/a.png", "http://x/")});
        QTest::newRow("no usable link")
            << true << dictionary(1, {banner("http://x/a.png", "ftp://x/")});
        QTest::newRow("no banners") << true << dictionary(1, {});
    }
    void hiddenWithoutBanners() {
        QFETCH(bool, online);
        QFETCH(QByteArray, body);
        if (online) {
            service_.answer(QStringLiteral("/index.php/api/dictionary/all"), body,
                            "application/json");
            ZovApi::setServiceBase(service_.base());
        }
        auto s = strip();
        QVERIFY(s->isHidden());
        QVERIFY(s->banners().isEmpty());
        // A timer id of 0 means no slide timer is running.
        QCOMPARE(s->timerId(), 0);
    }

    void oneAndTwoBanners() {
        ZovApi::setServiceBase(service_.base());
        // The picture address carries a query, which must be gone from the request that fetches
        // it.
        const QString pic = service_.base() + QStringLiteral("/pic/a.png?w=680&x=1");
        service_.answer(QStringLiteral("/index.php/api/dictionary/all"),
                        dictionary(1, {banner(pic, QStringLiteral("HTTP://example.org/one"))}),
                        "application/json");
        auto one = strip();
        QVERIFY(one->isVisible());
        QCOMPARE(one->size(), QSize(1372, 290));
        QCOMPARE(one->banners().size(), 1);
        // A single banner takes the visible left slot, slot 1, at the origin.
        QCOMPARE(one->banners()[0]->geometry(), QRect(0, 0, 680, 255));
        // With fewer than three banners there are no dots and no slide timer.
        QVERIFY(one->indicators().isEmpty());
        QCOMPARE(one->timerId(), 0);
        QVERIFY(
            std::any_of(service_.targets().begin(), service_.targets().end(), [](const QString& t) {
                // The dictionary request starts with the user id and carries further query
                // parameters after it.
                return t.startsWith(QStringLiteral("/index.php/api/dictionary/all?userId=42&"));
            }));
        // The picture is fetched without its query.
        QVERIFY(waitFor([&] { return one->banners()[0]->hasPicture(); }));
        QVERIFY(service_.targets().contains(QStringLiteral("/pic/a.png")));

        // The javascript link is dropped, so two banners remain, and the https one becomes index 1
        // in the right-hand visible slot at x 692.
        service_.answer(QStringLiteral("/index.php/api/dictionary/all"),
                        dictionary(1, {banner(pic, QStringLiteral("http://example.org/1")),
                                       banner(pic, QStringLiteral("javascript:alert(1)")),
                                       banner(pic, QStringLiteral("https://example.org/2"))}),
                        "application/json");
        auto two = strip();
        QCOMPARE(two->banners().size(), 2);
        QCOMPARE(two->banners()[1]->geometry(), QRect(692, 0, 680, 255));
        QCOMPARE(two->banners()[1]->property("url").toString(),
                 QStringLiteral("https://example.org/2"));
        QVERIFY(two->indicators().isEmpty());
        QCOMPARE(two->timerId(), 0);
    }

    void threeBannersSlide() {
        ZovApi::setServiceBase(service_.base());
        const QString pic = service_.base() + QStringLiteral("/pic/a.png");
        service_.answer(QStringLiteral("/index.php/api/dictionary/all"),
                        dictionary(1, {banner(pic, QStringLiteral("http://example.org/a")),
                                       banner(pic, QStringLiteral("http://example.org/b")),
                                       banner(pic, QStringLiteral("http://example.org/c"))}),
                        "application/json");
        auto s = strip();
        QCOMPARE(s->banners().size(), 3);
        QCOMPARE(s->indicators().size(), 3);
        QVERIFY(s->indicators()[0]->isChecked());
        // Dot 1 sits at x 680 (see indicatorX) and at y 270, below the 255-high banner.
        QCOMPARE(s->indicators()[1]->geometry(), QRect(680, 270, 12, 12));
        QVERIFY(s->timerId() != 0);
        const QRect first(0, 0, 680, 255);
        const QRect second(692, 0, 680, 255);
        const QList<QPair<int, int>> shown = {{1, 2}, {2, 0}, {0, 1}};
        for (const auto& expect : shown) {
            // A synthetic timer event carrying the strip's own timer id makes each step happen at
            // once instead of after the interval. The move may be animated, so currentIndex is
            // polled.
            QTimerEvent tick(s->timerId());
            QCoreApplication::sendEvent(s.get(), &tick);
            UIBanners* raw = s.get();
            const int want = expect.first;
            QVERIFY(waitFor([raw, want] { return raw->currentIndex() == want; }));
            // After each step the current banner lies in the left visible slot and the one after
            // it in the right, following the step table in geometry.
            QCOMPARE(s->banners()[expect.first]->geometry(), first);
            QCOMPARE(s->banners()[expect.second]->geometry(), second);
            // Only the dot whose idx property equals the current index is checked.
            for (QPushButton* dot : s->indicators()) {
                QCOMPARE(dot->isChecked(), dot->property("idx").toInt() == expect.first);
            }
        }
        // Hiding the strip stops the slide timer, and showing it starts a new one.
        s->hide();
        QCOMPARE(s->timerId(), 0);
        s->show();
        QVERIFY(s->timerId() != 0);
    }

    void clickOpensWebLinksOnly() {
        ZovApi::setServiceBase(service_.base());
        service_.answer(QStringLiteral("/index.php/api/dictionary/all"),
                        dictionary(1, {banner(QString(), QStringLiteral("https://example.org/x"))}),
                        "application/json");
        UrlCatcher catcher;
        // While these handlers are set, QDesktopServices sends https and file addresses to
        // catcher.open instead of the system. A file link would therefore be recorded if the strip
        // opened it.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        auto s = strip();
        QCOMPARE(s->banners().size(), 1);
        QTest::mouseClick(s->banners()[0], Qt::LeftButton);
        QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/x"))});
        // A link changed behind the strip's back is refused at the click.
        s->banners()[0]->setProperty("url", QStringLiteral("file:///etc/passwd"));
        QTest::mouseClick(s->banners()[0], Qt::LeftButton);
        // The count stays at one because the click checks the url property again and refuses a
        // link that is not a web link.
        QCOMPARE(catcher.urls.size(), 1);
        // The catcher lives on this function's stack, so its handlers are removed before it goes
        // away.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }
};

QTEST_MAIN(TestBanners)
#include "tst_banners.moc"
