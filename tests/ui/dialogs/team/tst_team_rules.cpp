// The numbers and texts of the room lobby and the room dialogs: the digits
// filter, the create form's limits, the notice's line-break rule with peer
// markup kept literal, the lobby's size by screen width, the countdown text,
// the row icons, the room socket's address and which replies let a painter in.

#include <QJsonDocument>
#include <QTextDocument>
#include <QtTest>

#include "ui/dialogs/team/team_rules.h"

using namespace team_rules;

// Table-driven checks of the pure functions in team_rules. Each _data slot lists rows of input and
// expected output, and its partner slot fetches one row and compares a single call, so no widget,
// network or service is involved.
class TstTeamRules : public QObject {
    Q_OBJECT

    static QJsonObject json(const char* text) {
        // Parses a literal reply body. Text that is not a JSON object yields an empty QJsonObject,
        // which is how the "not delivered" row gets an object without keys.
        return QJsonDocument::fromJson(QByteArray(text)).object();
    }

private Q_SLOTS:
    // filterDigits(typed, before) keeps the new text only when every character is a digit;
    // otherwise it falls back to the previous text. So "12a" after "12" stays "12", but pasted
    // into an empty field it gives "".
    void digits_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("kept");
        QTest::newRow("digit appended") << "123"
                                        << "12"
                                        << "123";
        QTest::newRow("letter typed") << "12a"
                                      << "12"
                                      << "12";
        QTest::newRow("pasted digits and a letter into empty") << "12a"
                                                               << ""
                                                               << "";
        QTest::newRow("emptied") << ""
                                 << "12"
                                 << "";
        // The full-width digit counts as a non-digit here, as do the space and the minus sign, so
        // only 0 to 9 pass.
        QTest::newRow("full-width digit") << "1２"
                                          << "1"
                                          << "1";
        QTest::newRow("space") << "1 "
                               << "1"
                               << "1";
        QTest::newRow("minus") << "-1"
                               << ""
                               << "";
    }
    void digits() {
        QFETCH(QString, typed);
        QFETCH(QString, before);
        QFETCH(QString, kept);
        QCOMPARE(filterDigits(typed, before), kept);
    }

    void createForm_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("fault");
        // Twenty copies of one BMP character make twenty UTF-16 units, exactly at the name limit.
        // This row passes, and the row with one more letter fails.
        const QString twenty(20, QChar(0x623F));
        QTest::newRow("empty name") << ""
                                    << "" << false << ""
                                    << "请输入房间名称！";
        QTest::newRow("20 characters") << twenty << "" << false << ""
                                       << "";
        QTest::newRow("21 characters") << twenty + "x"
                                       << "" << false << ""
                                       << "房间名称最多20个字符！";
        // Counted in UTF-16 units: a character outside the BMP counts twice.
        QTest::newRow("19 plus one astral")
            << QString(19, QChar('a')) + QString::fromUtf8("😀") << "" << false << ""
            << "房间名称最多20个字符！";
        QTest::newRow("notice 300") << "r" << QString(300, QChar('n')) << false << ""
                                    << "";
        QTest::newRow("notice 301") << "r" << QString(301, QChar('n')) << false << ""
                                    << "房间规则最多300个字符！";
        QTest::newRow("encrypted without password") << "r"
                                                    << "" << true << ""
                                                    << "请输入房间密码！";
        QTest::newRow("encrypted with password") << "r"
                                                 << "" << true << "42"
                                                 << "";
        // The name is empty, the notice too long and the password missing, yet only the name's
        // fault comes back: createRoomFault checks the name first and returns one fault.
        QTest::newRow("name checked before notice") << "" << QString(301, QChar('n')) << true << ""
                                                    << "请输入房间名称！";
    }
    void createForm() {
        QFETCH(QString, name);
        QFETCH(QString, notice);
        QFETCH(bool, encrypted);
        QFETCH(QString, password);
        QFETCH(QString, fault);
        QCOMPARE(createRoomFault(name, notice, encrypted, password), fault);
    }

    // What the label shows: rendered as rich text, back to plain text.
    void noticeText_data() {
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("shown");
        // QTextDocument treats a lone LF as HTML whitespace, so it collapses to a space. Only CRLF
        // is turned by noticeHtml into a real break, which toPlainText shows as "\n".
        QTest::newRow("CRLF breaks the line") << "one\r\ntwo" << QString("one\ntwo");
        QTest::newRow("lone LF does not") << "one\ntwo" << QString("one two");
        // Peer markup, entities and style blocks must come back character for character, so
        // noticeHtml escapes the notice before wrapping it. An unescaped "&lt;" would render as
        // "<".
        QTest::newRow("markup kept literal")
            << "<b>bold</b> <img src=x>" << QString("<b>bold</b> <img src=x>");
        QTest::newRow("entity kept literal") << "&lt;" << QString("&lt;");
        QTest::newRow("style kept literal")
            << "<style>p{color:red}</style>x" << QString("<style>p{color:red}</style>x");
    }
    void noticeText() {
        QFETCH(QString, notice);
        QFETCH(QString, shown);
        QTextDocument doc;
        doc.setHtml(noticeHtml(notice));
        QCOMPARE(doc.toPlainText(), shown);
        // Every notice, whatever its text, is wrapped in the paragraph with a 26px line height.
        QVERIFY(noticeHtml(notice).startsWith("<p style=\"line-height:26px;\">"));
    }

    void nickQuestions() {
        QTextDocument doc;
        // The nick itself contains "%2" and a tag, and the plain text keeps both. So the nick is
        // escaped and inserted once, with no second substitution touching its "%2".
        doc.setHtml(
            nickQuestionHtml(QStringLiteral("申请控制 %1 的画板？"), QStringLiteral("<b>%2</b>")));
        QCOMPARE(doc.toPlainText(), QStringLiteral("申请控制 <b>%2</b> 的画板？"));
        const QString html = nickQuestionHtml(QStringLiteral("%1 申请控制你的画板"), "Mo");
        // The nick is wrapped in an anchor, and the html carries the blue colour.
        QVERIFY(html.contains("color:#297CFF"));
        QVERIFY(html.contains("<a>Mo</a>"));
    }

    void lobbySizes_data() {
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("listWidth");
        QTest::addColumn<double>("scale");
        // The size jumps at an available width of 1400: 1400 and above give the 1220 by 880
        // window, 1399 and below the 820 by 620 one. In both, the list is 66 pixels narrower than
        // the window (1220 - 66 = 1154, 820 - 66 = 754).
        QTest::newRow("1400") << 1400 << 1220 << 880 << 1154 << 1.0;
        QTest::newRow("1920") << 1920 << 1220 << 880 << 1154 << 1.0;
        // The expected scale is two thirds rounded to single precision and widened to double. The
        // exact QCOMPARE only holds if lobbySize yields that float value.
        QTest::newRow("1399") << 1399 << 820 << 620 << 754 << 0.6666666865348816;
        QTest::newRow("800") << 800 << 820 << 620 << 754 << 0.6666666865348816;
    }
    void lobbySizes() {
        QFETCH(int, available);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, listWidth);
        QFETCH(double, scale);
        const LobbySize s = lobbySize(available);
        QCOMPARE(s.width, width);
        QCOMPARE(s.height, height);
        QCOMPARE(s.listWidth, listWidth);
        QCOMPARE(s.scale, scale);
    }

    void timeLeft_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Negative and zero both give zeros. A value such as 3661 splits as 1 hour, 1 minute and 1
        // second.
        QTest::newRow("passed") << qint64(-5) << "00:00:00";
        QTest::newRow("zero") << qint64(0) << "00:00:00";
        QTest::newRow("one second") << qint64(1) << "00:00:01";
        QTest::newRow("1h 1m 1s") << qint64(3661) << "01:01:01";
        QTest::newRow("an hour") << qint64(3600) << "01:00:00";
        // Hours are not wrapped at 24 nor limited to two digits: 120 hours and 59 seconds print as
        // "120:00:59".
        QTest::newRow("120 hours, not capped") << qint64(120 * 3600 + 59) << "120:00:59";
    }
    void timeLeft() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(timeLeftText(seconds), text);
    }

    void icons_data() {
        QTest::addColumn<int>("vipOnly");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("path");
        // vipOnly 0 picks the trial icon whatever the type. With vipOnly 1, only type 2 has an
        // icon, and type 1 gets an empty path.
        QTest::newRow("trial, even encrypted") << 0 << 2 << ":/rc/svgs/tiyanfang.svg";
        QTest::newRow("trial, public") << 0 << 1 << ":/rc/svgs/tiyanfang.svg";
        QTest::newRow("vip, encrypted") << 1 << 2 << ":/rc/svgs/mima.svg";
        QTest::newRow("vip, public") << 1 << 1 << "";
    }
    void icons() {
        QFETCH(int, vipOnly);
        QFETCH(int, type);
        QFETCH(QString, path);
        QCOMPARE(roomIconPath(vipOnly, type), path);
        if (!path.isEmpty()) {
            // A non-empty path must name a file compiled into the resources, so a renamed svg
            // fails here rather than showing a blank icon.
            QVERIFY2(QFile::exists(path), qPrintable(path));
        }
    }

    void socketUrl() {
        // The second and third arguments follow "/room/1/" in that order, and host and port are
        // kept as given. The fourth argument switches the scheme from ws to wss.
        QCOMPARE(roomSocketUrl("127.0.0.1:8888", 17, 5),
                 QStringLiteral("ws://127.0.0.1:8888/room/1/17/5"));
        QCOMPARE(roomSocketUrl("studio.example:443", 17, 5, true),
                 QStringLiteral("wss://studio.example:443/room/1/17/5"));
    }

    void replies_data() {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("joins");
        QTest::addColumn<bool>("creates");
        // joinAccepted needs a delivered reply, a status of 0 or 51 and a roomId in data.
        // createAccepted takes status 0 only and does not need roomId, so status 51 enters a room
        // but does not count as one made.
        QTest::newRow("status 0 complete")
            << true << QByteArray(R"({"status":0,"data":{"serverAddress":"h:1","roomId":17}})")
            << true << true;
        QTest::newRow("status 51 complete")
            << true << QByteArray(R"({"status":51,"data":{"serverAddress":"h:1","roomId":17}})")
            << true << false;
        // A missing roomId refuses the join but not the creation.
        QTest::newRow("status 0 without roomId")
            << true << QByteArray(R"({"status":0,"msg":"m","data":{"serverAddress":"h:1"}})")
            << false << true;
        // A msg beside status 0 does not turn the reply into a refusal.
        QTest::newRow("status 0 with msg")
            << true
            << QByteArray(R"({"status":0,"msg":"m","data":{"serverAddress":"h:1","roomId":1}})")
            << true << true;
        QTest::newRow("refused") << true << QByteArray(R"({"status":401,"msg":"房间密码错误"})")
                                 << false << false;
        // A reply without status is refused by both, so an absent status is not read as 0.
        QTest::newRow("no status")
            << true << QByteArray(R"({"data":{"serverAddress":"h:1","roomId":1}})") << false
            << false;
        // ok false refuses both, whatever the body holds.
        QTest::newRow("not delivered") << false << QByteArray("{}") << false << false;
    }
    void replies() {
        QFETCH(bool, ok);
        QFETCH(QByteArray, reply);
        QFETCH(bool, joins);
        QFETCH(bool, creates);
        QCOMPARE(joinAccepted(ok, json(reply.constData())), joins);
        QCOMPARE(createAccepted(ok, json(reply.constData())), creates);
    }
};

QTEST_MAIN(TstTeamRules)
#include "tst_team_rules.moc"
