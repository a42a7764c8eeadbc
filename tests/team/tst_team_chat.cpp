// The room chat: Tim over the messaging library and the real service's chat
// relay, and the chat widget UITeamTim driven by keys and buttons.
#include "foundation/setting.h"
#include "online/online_test_env.h"
#include "online/zov_api.h"
#include "service/chat_client.h"
#include "service/room_client.h"
#include "service/seed_fixture.h"
#include "support/service_process.h"
#include "team/chat_lines.h"
#include "team/tim.h"
#include "team/tim_rules.h"
#include "team/ui_team_tim.h"
#include "ui/kit/ui.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using namespace roomtest;

namespace {

// Collects a Tim's signals on the GUI thread (they come from the library's).
struct TimWatch : QObject {
    // Each lambda has this watch as its context, so a signal emitted on the library's thread is
    // queued and appended here on the watch's own thread. The lists therefore only grow while the
    // test spins the event loop, as in qWaitFor or qWait, and the connections end when the watch
    // is destroyed.
    explicit TimWatch(Tim* tim) {
        connect(tim, &Tim::timError, this, [this](const QString& t) { errors.append(t); });
        connect(tim, &Tim::newMessage, this, [this](const QByteArray& j) { messages.append(j); });
        connect(tim, &Tim::sendError, this, [this](const QString& t) { sendErrors.append(t); });
    }
    // Texts of timError in arrival order; join() compares this list exactly, so one extra error
    // fails a row.
    QStringList errors;
    // Raw JSON of each newMessage, read back with textOf.
    QList<QByteArray> messages;
    QStringList sendErrors;
};

// Fetches the dictionary as the given user and keeps the second signature tim_rules::signatures
// finds. join() checks that the list has two entries and that the first is "sig", so index 1 is
// the user's own; value(1) gives an empty string if fewer come back.
QString dictionarySignature(const ServiceProcess& service, const QJsonObject& user) {
    ServiceItems items;
    ServiceProcess::addCommonFields(items, user);
    const QJsonObject reply = service.get(QStringLiteral("/index.php/api/dictionary/all"), items);
    return tim_rules::signatures(reply).value(1);
}

// Takes the text of the first element of the first message in a message-list JSON, the shape
// textMessage builds and TimWatch collects.
QString textOf(const QByteArray& json) {
    return QJsonDocument::fromJson(json)
        .array()
        .first()
        .toObject()
        .value(QStringLiteral("message_elem_array"))
        .toArray()
        .first()
        .toObject()
        .value(QStringLiteral("text_elem_content"))
        .toString();
}

// Types text into a widget key by key (any characters, not only ASCII).
void type(QWidget* w, const QString& text) {
    // Each character goes out as a key event with Key_unknown and the character as its text. The
    // widget inserts the text instead of acting on a key code, which also covers characters that
    // have no Qt::Key.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Compact JSON bytes of a message list, the form onTimNewMessage is fed in received(), bounds()
// and screenshot().
QByteArray messages(const QJsonArray& list) {
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// One text message with a single element of elem_type 0. received_data passes 2 as kind for group
// lines and 3 for the row it calls system. The nick goes under the sender profile, where the
// view's "nick：text" prefix is read from.
QJsonObject textMessage(int kind, const QString& conv, const QString& nick, const QString& text) {
    return {{QStringLiteral("message_conv_type"), kind},
            {QStringLiteral("message_conv_id"), conv},
            {QStringLiteral("message_sender_profile"),
             QJsonObject{{QStringLiteral("user_profile_nick_name"), nick}}},
            {QStringLiteral("message_elem_array"),
             QJsonArray{QJsonObject{{QStringLiteral("elem_type"), 0},
                                    {QStringLiteral("text_elem_content"), text}}}}};
}

}  // namespace

// All test functions share one service process, two registered users and the rooms made in
// initTestCase. Each test sets team().groupId before building a Tim or UITeamTim, because the
// group that gets joined follows that setting. In join(), pointing it at a group the user is not
// in yields the join error.
class TestTeamChat : public QObject {
    Q_OBJECT

    setting::User& user() { return Setting::instance()->user; }
    // Setting::instance() is shared by every test function, so groupId and user fields set in one
    // test stay for the next unless set again.
    setting::Team& team() { return Setting::instance()->team; }

    // Copies the id, token and nick of a service user's JSON into the settings the chat reads for
    // its sign-in and for its own lines' nick.
    void signInAs(const QJsonObject& u) {
        user().id = int(ServiceProcess::idOf(u));
        user().token = ServiceProcess::tokenOf(u);
        user().nick = u.value(QStringLiteral("nick")).toString();
    }

    // Waits for the service's log to hold `text` (count times).
    bool logHas(const QString& text, int count = 1) {
        // Polls for up to 5000 ms while the event loop runs. The service log keeps every earlier
        // line, so callers pass the previous count plus one to wait for a new occurrence rather
        // than an old one.
        return QTest::qWaitFor([&] { return service_.log().count(text) >= count; }, 5000);
    }
    // The exact log line checked; for user 5 and room 12 it reads "chat: user 5 joined the group
    // of room 12".
    QString joinedText(const QJsonObject& u, qint64 room) {
        return QStringLiteral("chat: user %1 joined the group of room %2")
            .arg(ServiceProcess::idOf(u))
            .arg(room);
    }

    // A raw chat socket of b in group, for lines that come from elsewhere.
    std::unique_ptr<chattest::ChatClient> peerIn(const QString& group) {
        // Opens a socket to the service, logs in as b_ with b's own dictionary signature and joins
        // the group. A failed open or any nonzero login or join code gives nullptr, which callers
        // QVERIFY.
        auto c = std::make_unique<chattest::ChatClient>();
        if (!c->open(service_.baseUrl()) ||
            c->login(ServiceProcess::idOf(b_), dictionarySignature(service_, b_)) != 0 ||
            c->join(group) != 0)
            return nullptr;
        return c;
    }

    // The view is the first QPlainTextEdit child; the input and buttons are found by object name.
    QPlainTextEdit* view(UITeamTim& w) { return w.findChild<QPlainTextEdit*>(); }
    QTextEdit* input(UITeamTim& w) { return w.findChild<QTextEdit*>(QStringLiteral("chat-input")); }
    QPushButton* button(UITeamTim& w, const char* name) {
        return w.findChild<QPushButton*>(QLatin1String(name));
    }

private Q_SLOTS:
    // Order matters: the temporary home is set before the seed is written and the service starts,
    // and ZovApi is pointed at the service before anything builds a Tim.
    void initTestCase() {
        QVERIFY(home_.isValid());
        useTemporaryHome(home_);
        QVERIFY(writeTestSeed(service_.dataDir()));
        QString error;
        QVERIFY2(service_.start(&error), qPrintable(error));
        ZovApi::setServiceBase(service_.baseUrl());
        // a_ and b_ hold the JSON of the two signed-in users; idOf, tokenOf and "nick" are read
        // from them throughout.
        a_ = service_.registerAndSignIn(QStringLiteral("13700000001"), QStringLiteral("a"), &error);
        QVERIFY2(!a_.isEmpty(), qPrintable(error));
        b_ = service_.registerAndSignIn(QStringLiteral("13700000002"), QStringLiteral("b"), &error);
        QVERIFY2(!b_.isEmpty(), qPrintable(error));
        // Rooms one and two are created by a, and b joins each with status 0, so both users are
        // members of both groups.
        const QJsonObject one = createRoom(service_, a_);
        room1_ = num(data(one), "roomId");
        group1_ = data(one).value(QStringLiteral("groupId")).toString();
        QCOMPARE(num(joinRoom(service_, room1_, b_), "status"), 0);
        const QJsonObject two = createRoom(service_, a_);
        room2_ = num(data(two), "roomId");
        group2_ = data(two).value(QStringLiteral("groupId")).toString();
        QCOMPARE(num(joinRoom(service_, room2_, b_), "status"), 0);
        // A room created by b alone; a is not in its group, which is what the "foreign" join row
        // needs.
        const QJsonObject others = createRoom(service_, b_);
        bOnlyGroup_ = data(others).value(QStringLiteral("groupId")).toString();
        // a is the local user for every test that follows.
        signInAs(a_);
    }

    // Result codes of a join and whether tim_rules::joinSucceeded must count each as joined.
    void rules_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("joined");
        QTest::newRow("0") << 0 << true;
        QTest::newRow("10013 already in the group") << 10013 << true;
        QTest::newRow("10025") << 10025 << true;
        QTest::newRow("10010 no such group") << 10010 << false;
        QTest::newRow("10007 not a member") << 10007 << false;
        QTest::newRow("6012 network") << 6012 << false;
    }
    // The relayUrl checks do not depend on the row and repeat for each one. http maps to ws and
    // https to wss, host and port are kept and "/chat/1" is appended; any other scheme gives an
    // empty string.
    void rules() {
        QFETCH(int, code);
        QFETCH(bool, joined);
        QCOMPARE(tim_rules::joinSucceeded(code), joined);
        QCOMPARE(tim_rules::relayUrl(QStringLiteral("http://127.0.0.1:8888")),
                 QStringLiteral("ws://127.0.0.1:8888/chat/1"));
        QCOMPARE(tim_rules::relayUrl(QStringLiteral("https://studio.example:9443")),
                 QStringLiteral("wss://studio.example:9443/chat/1"));
        QVERIFY(tim_rules::relayUrl(QStringLiteral("ftp://x")).isEmpty());
    }

    // The seeded dictionary lists a "tim.signature" the library refuses before
    // the user's own: the sign-in goes on to the second and joins. Joins that
    // end with "already in the group" count as joined too.
    void join_data() {
        // setup picks a branch in join(); an empty error means the Tim must report no timError at
        // all.
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("error");
        QTest::newRow("refused signature, then accepted") << "own" << QString();
        QTest::newRow("already in the group (10013)") << "twice" << QString();
        QTest::newRow("another room's group") << "foreign" << QStringLiteral("加入群聊失败！");
        QTest::newRow("signed out: no signature of the user")
            << "signedOut" << QStringLiteral("登录群聊失败！");
    }
    // Each row builds a fresh Tim that signs in and joins on construction; the test only waits on
    // the service log or on the watch's errors.
    void join() {
        QFETCH(QString, setup);
        QFETCH(QString, error);
        ServiceItems items;
        ServiceProcess::addCommonFields(items, a_);
        const QStringList sigs = tim_rules::signatures(
            service_.get(QStringLiteral("/index.php/api/dictionary/all"), items));
        // The first signature is "sig", the one the comment above says the library refuses, so a
        // successful join shows the second was tried.
        QCOMPARE(sigs.size(), 2);
        QCOMPARE(sigs.first(), QStringLiteral("sig"));

        // "foreign" points at bOnlyGroup_, the group of b's room that a never joined.
        team().groupId = setup == QLatin1String("foreign") ? bOnlyGroup_ : group1_;
        // With id 0 the row expects the sign-in error rather than the join error.
        if (setup == QLatin1String("signedOut"))
            user().id = 0;
        // Counts taken before the Tim exists, since earlier rows and tests have already written
        // these lines.
        const int joinedBefore = service_.log().count(joinedText(a_, room1_));
        const int alreadyBefore = service_.log().count(QStringLiteral("is already in the group"));
        auto first = std::make_unique<Tim>();
        TimWatch watchFirst(first.get());
        std::unique_ptr<Tim> second;
        std::unique_ptr<TimWatch> watchSecond;
        // The second Tim joins a group the first already holds. The service logs "is already in
        // the group", and the second watch must still see no error, in line with the 10013 row of
        // rules().
        if (setup == QLatin1String("twice")) {
            QVERIFY(logHas(joinedText(a_, room1_), joinedBefore + 1));
            second = std::make_unique<Tim>();
            watchSecond = std::make_unique<TimWatch>(second.get());
            QVERIFY(logHas(QStringLiteral("is already in the group"), alreadyBefore + 1));
        } else if (error.isEmpty()) {
            QVERIFY(logHas(joinedText(a_, room1_), joinedBefore + 1));
        } else {
            // Error rows wait for the first error instead of a log line.
            QVERIFY(QTest::qWaitFor([&] { return !watchFirst.errors.isEmpty(); }, 5000));
        }
        // The extra 200 ms lets any later error arrive, so the exact comparison below catches a
        // second one.
        QTest::qWait(200);
        QCOMPARE(watchFirst.errors, error.isEmpty() ? QStringList() : QStringList{error});
        if (watchSecond)
            QCOMPARE(watchSecond->errors, QStringList());
        // Restores a's id after the signedOut row zeroed it, since settings persist into later
        // tests.
        signInAs(a_);
    }

    // A second room: the new Tim initialises again, registers again and joins
    // the new group; the old one left its group and removed its callback.
    void secondRoom() {
        team().groupId = group1_;
        const QString left1 = QStringLiteral("chat: user %1 left the group of room %2")
                                  .arg(ServiceProcess::idOf(a_))
                                  .arg(room1_);
        const int leftBefore = service_.log().count(left1);
        // Destroying this joined Tim must make the service log a leave of room one.
        auto tim = std::make_unique<Tim>();
        QVERIFY(logHas(joinedText(a_, room1_), service_.log().count(joinedText(a_, room1_)) + 1));
        tim.reset();
        QVERIFY(logHas(left1, leftBefore + 1));

        team().groupId = group2_;
        const int joined2 = service_.log().count(joinedText(a_, room2_));
        auto next = std::make_unique<Tim>();
        TimWatch watch(next.get());
        QVERIFY(logHas(joinedText(a_, room2_), joined2 + 1));

        // b sends in both groups. Only the line of the group the new Tim joined may arrive,
        // showing the destroyed Tim no longer hears group one.
        auto peer1 = peerIn(group1_);
        auto peer2 = peerIn(group2_);
        QVERIFY(peer1 && peer2);
        QCOMPARE(peer1->send(group1_, QStringLiteral("old room")), 0);
        QCOMPARE(peer2->send(group2_, QStringLiteral("new room")), 0);
        QVERIFY(QTest::qWaitFor([&] { return !watch.messages.isEmpty(); }, 5000));
        // The extra wait after the first message gives a stray "old room" line time to show up
        // before counting exactly one.
        QTest::qWait(200);
        QCOMPARE(watch.messages.size(), 1);
        QCOMPARE(textOf(watch.messages.first()), QStringLiteral("new room"));
        QCOMPARE(watch.errors, QStringList());
    }

    // Answers of sends still on their way when their Tim goes are dropped.
    void lateCallbacks() {
        team().groupId = group1_;
        // Five rounds, each a fresh Tim that joins, queues 20 sends and is destroyed at once with
        // their answers still pending.
        for (int i = 0; i < 5; ++i) {
            const int before = service_.log().count(joinedText(a_, room1_));
            auto tim = std::make_unique<Tim>();
            QVERIFY(logHas(joinedText(a_, room1_), before + 1));
            for (int k = 0; k < 20; ++k)
                tim->sendMsg(QStringLiteral("line %1").arg(k));
            tim.reset();
        }
        // Nothing is checked after this; the test passes if the answers arriving for destroyed
        // Tims do not take the program down.
        QTest::qWait(300);  // the answers arrive here, to nobody
    }

    // Rows of typed text, the modifier held with Return, and whether a line must go out.
    void keys_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("sent");
        QTest::newRow("Enter, empty input") << QString() << int(Qt::NoModifier) << false;
        QTest::newRow("Enter") << QStringLiteral("第一句") << int(Qt::NoModifier) << true;
        QTest::newRow("Shift+Enter sends too")
            << QStringLiteral("第二句") << int(Qt::ShiftModifier) << true;
    }
    // b's raw socket in group one is the receiver. Building UITeamTim starts its own join, awaited
    // through the log before typing.
    void keys() {
        QFETCH(QString, typed);
        QFETCH(int, modifiers);
        QFETCH(bool, sent);
        team().groupId = group1_;
        auto peer = peerIn(group1_);
        QVERIFY(peer);
        const int before = service_.log().count(joinedText(a_, room1_));
        UITeamTim chat;
        chat.resize(260, 500);
        chat.show();
        QVERIFY(logHas(joinedText(a_, room1_), before + 1));
        const QString viewBefore = view(chat)->toPlainText();
        type(input(chat), typed);
        QTest::keyClick(input(chat), Qt::Key_Return, Qt::KeyboardModifiers(modifiers));
        // For empty input, 300 ms pass with nothing at the peer and the view unchanged.
        if (!sent) {
            QTest::qWait(300);
            QCOMPARE(peer->messages.size(), 0);
            QCOMPARE(view(chat)->toPlainText(), viewBefore);
            return;
        }
        QVERIFY(QTest::qWaitFor([&] { return !peer->messages.isEmpty(); }, 5000));
        const QJsonObject m = peer->messages.first();
        QCOMPARE(m.value(QStringLiteral("message_elem_array"))
                     .toArray()
                     .first()
                     .toObject()
                     .value(QStringLiteral("text_elem_content"))
                     .toString(),
                 typed);
        // The local line shows the settings nick, the full-width colon "：" and the text, and is
        // checked once the peer has it.
        QVERIFY(view(chat)->toPlainText().endsWith(user().nick + QStringLiteral("：") + typed));
        // Return, with or without Shift, sends and clears the input rather than inserting a break.
        QVERIFY(input(chat)->toPlainText().isEmpty());  // no line break either
    }

    // Lines held by the lock: "3条新消息", then flushed in order by the button
    // or by turning the lock off.
    void lock_data() {
        // Two ways to release the held lines; both must end with the same view.
        QTest::addColumn<bool>("byButton");
        QTest::newRow("new-message button") << true;
        QTest::newRow("lock turned off") << false;
    }
    void lock() {
        QFETCH(bool, byButton);
        team().groupId = group1_;
        auto peer = peerIn(group1_);
        QVERIFY(peer);
        const int before = service_.log().count(joinedText(a_, room1_));
        UITeamTim chat;
        chat.resize(260, 500);
        chat.show();
        QVERIFY(logHas(joinedText(a_, room1_), before + 1));
        // "btn-checkable" is the lock toggle and "append-msg" the button that counts held lines.
        QPushButton* lockButton = button(chat, "btn-checkable");
        QPushButton* more = button(chat, "append-msg");
        QTest::mouseClick(lockButton, Qt::LeftButton);
        QVERIFY(lockButton->isChecked());
        const QString held = view(chat)->toPlainText();
        for (const char* line : {"一", "二", "三"})
            QCOMPARE(peer->send(group1_, QString::fromUtf8(line)), 0);
        // The count button appears and then must read exactly three held lines, while the view
        // keeps its text from before the lock.
        QVERIFY(QTest::qWaitFor([&] { return more->isVisible(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return more->text() == QStringLiteral("3条新消息"); }, 5000));
        QCOMPARE(view(chat)->toPlainText(), held);
        // Either click also turns the lock off and hides the count button.
        QTest::mouseClick(byButton ? more : lockButton, Qt::LeftButton);
        QVERIFY(!lockButton->isChecked());
        QVERIFY(!more->isVisible());
        const QString peerNick = b_.value(QStringLiteral("nick")).toString();
        // The three lines are appended in send order, each as b's nick, "：" and the text.
        QCOMPARE(view(chat)->toPlainText(),
                 held + QStringLiteral("\n%1：一\n%1：二\n%1：三").arg(peerNick));
    }

    // What a received message JSON shows, with markup from peers kept as text.
    void received_data() {
        // Each row feeds one message JSON straight to the widget, with no service involved.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("shown");  // empty: no line
        QTest::addColumn<QString>("color");  // of the paragraph
        // The widget's group is group1_ in received(), so rows using g count as its own group.
        const QString g = group1_;
        QTest::newRow("own group") << messages({textMessage(2, g, "小明", "你好")})
                                   << QStringLiteral("小明：你好") << "#333333";
        QTest::newRow("another group")
            << messages({textMessage(2, "room_else", "小明", "你好")}) << QString() << QString();
        // Kind 3 shows only the text, without nick, whatever the conversation id.
        QTest::newRow("system, any conversation")
            << messages({textMessage(3, "whatever", "小明", "系统维护")})
            << QStringLiteral("系统维护") << "#666666";
        // No sender profile: the line still shows, starting with the colon.
        QTest::newRow("no nick")
            << messages({QJsonObject{
                   {"message_conv_type", 2},
                   {"message_conv_id", g},
                   {"message_elem_array",
                    QJsonArray{QJsonObject{{"elem_type", 0}, {"text_elem_content", "嗨"}}}}}})
            << QStringLiteral("：嗨") << "#333333";
        QTest::newRow("markup in nick and line")
            << messages(
                   {textMessage(2, g, "<b>管理员</b>", "<a href='x'>点我</a><img src='y'>&amp;")})
            << QStringLiteral("<b>管理员</b>：<a href='x'>点我</a><img src='y'>&amp;") << "#333333";
        // Every report carries g as its conversation id; only group_report_elem_group_id changes
        // between the two rows. The "other group" row shows nothing, so reports are matched on
        // that field.
        auto report = [&](const QString& group) {
            return messages({QJsonObject{
                {"message_conv_type", 2},
                {"message_conv_id", g},
                {"message_elem_array",
                 QJsonArray{QJsonObject{{"elem_type", 8},
                                        {"group_report_elem_group_id", group},
                                        {"group_report_elem_user_data", "<i>房间将关闭</i>"}}}}}});
        };
        QTest::newRow("group report, own group")
            << report(g) << QStringLiteral("<i>房间将关闭</i>") << "#6b84ac";
        QTest::newRow("group report, other group") << report("room_else") << QString() << QString();
        // An element of type 2 with no text adds no line.
        QTest::newRow("image element")
            << messages(
                   {QJsonObject{{"message_conv_type", 2},
                                {"message_conv_id", g},
                                {"message_elem_array", QJsonArray{QJsonObject{{"elem_type", 2}}}}}})
            << QString() << QString();
        // JSON that is not an array, or does not parse, changes nothing.
        QTest::newRow("not an array") << QByteArray("{\"a\":1}") << QString() << QString();
        QTest::newRow("broken") << QByteArray("[{") << QString() << QString();
    }
    // onTimNewMessage is called directly; the widget is never shown.
    void received() {
        QFETCH(QByteArray, json);
        QFETCH(QString, shown);
        QFETCH(QString, color);
        team().groupId = group1_;
        UITeamTim chat;
        const QString before = view(chat)->toPlainText();
        const int blocks = view(chat)->document()->blockCount();
        chat.onTimNewMessage(json);
        // Rows with empty shown must leave the view's text exactly as it was.
        if (shown.isEmpty()) {
            QCOMPARE(view(chat)->toPlainText(), before);
            return;
        }
        // One new paragraph holding the literal text, with tags and entities still as characters.
        QCOMPARE(view(chat)->toPlainText(), before + QLatin1Char('\n') + shown);
        QCOMPARE(view(chat)->document()->blockCount(), blocks + 1);
        const QTextBlock last = view(chat)->document()->lastBlock();
        // No fragment of the new paragraph may be an image, a link or heavier than normal weight,
        // so no peer markup is rendered.
        for (auto it = last.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QVERIFY(!f.isImageFormat());
            QVERIFY(f.anchorHref().isEmpty());
            QVERIFY(f.fontWeight() <= QFont::Normal);
        }
        // The paragraph's colour (after the nick's anchor for member lines).
        auto lastFragment = last.begin();
        for (auto it = last.begin(); !it.atEnd(); ++it)
            lastFragment = it;
        // QColor::name() gives lowercase "#rrggbb", hence lowering the expected value.
        QCOMPARE(lastFragment.fragment().charFormat().foreground().color().name(), color.toLower());
    }

    // The view keeps a bounded number of lines, and so does the lock's list.
    void bounds() {
        // One call delivers kMaxViewLines + 100 lines.
        team().groupId = group1_;
        UITeamTim chat;
        QJsonArray many;
        for (int i = 0; i < chat_lines::kMaxViewLines + 100; ++i)
            many.append(textMessage(2, group1_, "n", QString::number(i)));
        chat.onTimNewMessage(messages(many));
        QCOMPARE(view(chat)->document()->blockCount(), chat_lines::kMaxViewLines);
        QVERIFY(view(chat)->toPlainText().endsWith(
            QStringLiteral("n：%1").arg(chat_lines::kMaxViewLines + 99)));
        // click() turns on the lock without a mouse event. The same batch is then held, and the
        // counter stops at kMaxPending.
        button(chat, "btn-checkable")->click();
        chat.onTimNewMessage(messages(many));
        QCOMPARE(button(chat, "append-msg")->text(),
                 QStringLiteral("%1条新消息").arg(chat_lines::kMaxPending));
    }

    // A fixed layout at 220×400, measured after the window is exposed.
    void geometry() {
        team().groupId = group1_;
        UITeamTim chat;
        chat.resize(220, 400);
        chat.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chat));
        // The send area is the bottom 105 px, from y 295. The view starts at x 10, is 210 wide so
        // it reaches the right edge, and is 296 high, so its last row is y 295.
        QCOMPARE(chat.findChild<QWidget*>(QStringLiteral("send-wg"))->geometry(),
                 QRect(0, 295, 220, 105));
        QCOMPARE(view(chat)->geometry(), QRect(10, 0, 210, 296));
        QCOMPARE(button(chat, "btn-checkable")->pos(), QPoint(181, 10));
        QCOMPARE(button(chat, "append-msg")->pos(), QPoint(55, 261));
    }

    // A line the service refuses after it was shown (the room is gone) gets a
    // short notice after it.
    void failedSend() {
        // A fresh room of a's own is used, because this test destroys it.
        const QJsonObject created = createRoom(service_, a_);
        const qint64 room = num(data(created), "roomId");
        team().groupId = data(created).value(QStringLiteral("groupId")).toString();
        const int before = service_.log().count(joinedText(a_, room));
        UITeamTim chat;
        chat.resize(260, 500);
        chat.show();
        QVERIFY(logHas(joinedText(a_, room), before + 1));
        // The room is destroyed after the chat has joined its group, so only the later send is
        // refused.
        QCOMPARE(
            num(roomPost(service_, QStringLiteral("/room/%1/destroy").arg(room), a_), "status"), 0);
        type(input(chat), QStringLiteral("还在吗"));
        // Keypad Enter here, where the other tests use Return.
        QTest::keyClick(input(chat), Qt::Key_Enter);
        // Checked right after the key, with no wait: the line shows before the service answers.
        QVERIFY(view(chat)->toPlainText().endsWith(user().nick + QStringLiteral("：还在吗")));
        // The failure notice comes later, on its own line after the sent one.
        QVERIFY(QTest::qWaitFor(
            [&] { return view(chat)->toPlainText().endsWith(QStringLiteral("\n发送消息失败！")); },
            5000));
    }

    // Two painters, each with the program's own messaging (the other in a
    // process of its own), exchange lines through the service with their nicks.
    void twoPainters() {
        // The peer process runs the program's messaging as b and talks over its standard streams.
        // It prints "recv <json>" for a received line, and takes "send <text>" and "quit" on
        // input.
        team().groupId = group1_;
        QProcess peer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString peerHome = home_.filePath(QStringLiteral("peer"));
        // XDG folders under the temporary home keep the peer's settings and data apart from this
        // process.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), peerHome + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), peerHome + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), peerHome + QStringLiteral("/cache"));
        // The offscreen platform lets the peer run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        peer.setProcessEnvironment(env);
        const QString peerNick = b_.value(QStringLiteral("nick")).toString();
        const int joinedB = service_.log().count(joinedText(b_, room1_));
        const int joinedA = service_.log().count(joinedText(a_, room1_));
        // Arguments are the service URL, b's id, token and nick, and the group to join.
        peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/team_chat_peer"),
                   {service_.baseUrl(), QString::number(ServiceProcess::idOf(b_)),
                    ServiceProcess::tokenOf(b_), peerNick, group1_});
        QVERIFY(peer.waitForStarted());
        UITeamTim chat;
        chat.resize(260, 500);
        chat.show();
        // Both users must have joined room one before a line is typed.
        QVERIFY(logHas(joinedText(b_, room1_), joinedB + 1));
        QVERIFY(logHas(joinedText(a_, room1_), joinedA + 1));

        type(input(chat), QStringLiteral("你好<b>呀</b>"));
        QTest::keyClick(input(chat), Qt::Key_Return);
        QByteArray out;
        QVERIFY(QTest::qWaitFor(
            [&] {
                // Output is gathered across reads, since one read may hold only part of a line.
                out += peer.readAllStandardOutput();
                return out.contains("recv ");
            },
            5000));
        // The JSON after the first "recv ", up to its line end.
        const QByteArray recv = out.mid(out.indexOf("recv ") + 5).split('\n').first();
        const QJsonObject m = QJsonDocument::fromJson(recv).array().first().toObject();
        // The peer must see a's settings nick as the sender and the markup text unchanged.
        QCOMPARE(m.value(QStringLiteral("message_sender_profile"))
                     .toObject()
                     .value(QStringLiteral("user_profile_nick_name"))
                     .toString(),
                 user().nick);
        QCOMPARE(textOf(recv), QStringLiteral("你好<b>呀</b>"));

        // b's line, with markup and an entity, must show in a's view character for character.
        peer.write(QStringLiteral("send <img src=x>好的&lt;\n").toUtf8());
        QVERIFY(QTest::qWaitFor(
            [&] {
                return view(chat)->toPlainText().endsWith(peerNick +
                                                          QStringLiteral("：<img src=x>好的&lt;"));
            },
            5000));
        QVERIFY(
            view(chat)->toPlainText().contains(user().nick + QStringLiteral("：你好<b>呀</b>")));
        // After "quit", the peer's whole output must not contain "error".
        peer.write("quit\n");
        QVERIFY(peer.waitForFinished(5000));
        out += peer.readAllStandardOutput();
        QVERIFY2(!out.contains("error"), out.constData());
    }

    // ZOV_SHOT_DIR=<folder> keeps a picture of the chat with a few lines held.
    void screenshot() {
        // Skipped unless ZOV_SHOT_DIR names a folder.
        const QString out = qEnvironmentVariable("ZOV_SHOT_DIR");
        if (out.isEmpty())
            QSKIP("set ZOV_SHOT_DIR to keep a picture of the chat");
        // Applies the program's style so the picture looks like the program.
        UI::applyAppStyle();
        team().groupId = group1_;
        auto peer = peerIn(group1_);
        QVERIFY(peer);
        UITeamTim chat;
        chat.resize(260, 520);
        chat.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chat));
        QTest::qWait(500);
        QCOMPARE(peer->send(group1_, QStringLiteral("大家好，<b>我先画背景</b>")), 0);
        type(input(chat), QStringLiteral("好的，我画人物"));
        QTest::keyClick(input(chat), Qt::Key_Return);
        // A kind-3 line with an empty nick, injected directly.
        chat.onTimNewMessage(messages({textMessage(3, "x", "", "房间将在10分钟后关闭")}));
        QTest::qWait(500);
        // Three lines from b are then held by the lock, so the count button is visible in the
        // picture.
        button(chat, "btn-checkable")->click();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(peer->send(group1_, QStringLiteral("第%1句").arg(i + 1)), 0);
        QVERIFY(QTest::qWaitFor([&] { return button(chat, "append-msg")->isVisible(); }, 5000));
        type(input(chat), QStringLiteral("正在输入"));
        QTest::qWait(300);
        // ZOV_SHOT_HOLD_MS adds an optional wait; unset, it is 0.
        QTest::qWait(qEnvironmentVariableIntValue("ZOV_SHOT_HOLD_MS"));
        chat.grab().save(out + QStringLiteral("/team-chat.png"));
    }

private:
    // The temporary home for this process; the peer in twoPainters gets its own folder inside it.
    QTemporaryDir home_;
    ServiceProcess service_;
    QJsonObject a_, b_;
    // Room ids for the log lines; the group ids go into team().groupId and to peers.
    qint64 room1_ = 0, room2_ = 0;
    // bOnlyGroup_ is the group of the room b created alone.
    QString group1_, group2_, bOnlyGroup_;
};

// Runs all test slots in order on one test object, so state set by one slot is seen by the next.
QTEST_MAIN(TestTeamChat)
#include "tst_team_chat.moc"
