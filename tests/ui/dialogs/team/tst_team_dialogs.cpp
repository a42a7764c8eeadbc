// The room dialogs against the real service: the password prompt's digits
// and its two ways out, the create form's checks and the room it makes (the
// room state filled, team mode begun, the form closed), a network failure
// giving "创建" back, the owner's notice and the control questions showing a
// peer's markup as typed, the disconnection page's three answers and the
// report form.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

#include "support/answering_file_chooser.h"
#include "support/fresh_data_home.h"
#include "team_fixture.h"
#include "ui/dialogs/team/team_dialog.h"
#include "ui/dialogs/team/team_rules.h"
#include "ui/kit/image_selector.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/ui.h"

using namespace team_fixture;

// Drives each TeamDialog builder against a locally started service. The painter account is
// registered once for the suite and the API is pointed at that service. Every test arms whenModal
// before calling a blocking exec, so its checks run inside the dialog's own event loop.
class TstTeamDialogs : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // Owned by the suite: created in initTestCase and deleted in cleanupTestCase.
    ServiceProcess* service_ = nullptr;
    // The signed-in painter as the service returned it. Its id is read through idOf, and it is
    // used for room searches.
    QJsonObject painter_;

    // The shared team settings that a created room fills in and that leaveRoom resets.
    setting::Team& team() { return Setting::instance()->team; }

    // Ends team mode only when a test entered it, so the next test starts outside any room.
    void leaveRoom() {
        if (team().inTeamMode) {
            team().endTeamMode();
        }
    }

    // The text a rich label shows.
    static QString shownText(QLabel* label) {
        // Parsing the label's HTML into a document gives the text a viewer reads, so escaped
        // markup compares as the typed characters.
        QTextDocument doc;
        doc.setHtml(label->text());
        return doc.toPlainText();
    }

    // Presses "创建" and returns the notice it raised (empty when none).
    static QString createNotice(TeamDialog* d) {
        ModalAnswerer answerer;
        QString text;
        // Armed before the click, so a notice raised by it is caught, answered with ok and has its
        // body text kept.
        answerer.arm(QStringLiteral("ok"), 3000, [&text](QWidget* box) { text = boxText(box); });
        d->okButton()->click();
        // Waits at most 300 ms. When no notice appears, text stays empty, which marks a check that
        // passed.
        waitFor([&] { return answerer.answered(); }, 300);
        return text;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // The data home is reset before the service starts, so settings from an earlier run cannot
        // leak in.
        freshDataHome(home_);
        service_ = new ServiceProcess(home_.filePath(QStringLiteral("service")));
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
        painter_ = service_->registerAndSignIn(QStringLiteral("13900000011"), "pw", &error);
        QVERIFY2(!painter_.isEmpty(), qPrintable(error));
        // All requests the dialogs send go to the service just started.
        ZovApi::setServiceBase(service_->baseUrl());
        // The painter becomes the program's signed-in user, so rooms created through the dialogs
        // belong to that account.
        signIn(painter_);
    }

    void cleanupTestCase() {
        // The base is cleared before the service is deleted, so no later request targets a stopped
        // process.
        ZovApi::setServiceBase(QString());
        delete service_;
    }

    // Runs after every test, so a room entered by one test does not leave team mode on for the
    // next.
    void cleanup() { leaveRoom(); }

    // Letters never stay; a paste of digits and a letter leaves the field as
    // it was; "确定" with nothing typed and Return keep the prompt open.
    void passwordPrompt() {
        TeamDialog d;
        QString password = QStringLiteral("untouched");
        QStringList seen;
        bool openAfterEmptyOk = false;
        bool openAfterReturn = false;
        // whenModal must be armed before the blocking exec call; its timer then fires inside the
        // dialog's event loop.
        whenModal<TeamDialog>([&](TeamDialog* shown) {
            auto* edit = shown->findChild<QLineEdit*>(QStringLiteral("room-pwd"));
            // Inserting the text in one go stands for a paste. Because it holds a letter, the
            // whole insertion is refused and the field stays empty.
            edit->insert(QStringLiteral("12a"));  // a paste into the empty field
            seen << edit->text();
            QTest::keyClicks(edit, QStringLiteral("12"));
            // Typed one key at a time, the digits stay and only the letter is dropped, which
            // leaves 12.
            QTest::keyClick(edit, Qt::Key_A);
            seen << edit->text();
            edit->clear();
            shown->okButton()->click();
            openAfterEmptyOk = shown->isVisible();
            // 0815 keeps its leading zero, so the password is handled as text rather than as a
            // number.
            QTest::keyClicks(edit, QStringLiteral("0815"));
            QTest::keyClick(edit, Qt::Key_Return);
            openAfterReturn = shown->isVisible();
            shown->okButton()->click();
        });
        // Returns 1 when confirmed and writes the typed digits through the pointer.
        const int result = d.execAsRoomPassword(&password);
        QCOMPARE(seen, QStringList({QString(), QStringLiteral("12")}));
        QVERIFY(openAfterEmptyOk);
        QVERIFY(openAfterReturn);
        QCOMPARE(result, 1);
        QCOMPARE(password, QStringLiteral("0815"));
    }

    void passwordPromptCancelled_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("取消") << "cancel";
        QTest::newRow("Esc") << "escape";
    }
    void passwordPromptCancelled() {
        QFETCH(QString, how);
        TeamDialog d;
        QString password = QStringLiteral("untouched");
        // Both ways out return 0 and leave the password argument untouched, even though 42 was
        // typed.
        whenModal<TeamDialog>([how](TeamDialog* shown) {
            shown->findChild<QLineEdit*>(QStringLiteral("room-pwd"))->setText("42");
            if (how == QLatin1String("cancel")) {
                shown->cancelButton()->click();
            } else {
                QTest::keyClick(shown, Qt::Key_Escape);
            }
        });
        QCOMPARE(d.execAsRoomPassword(&password), 0);
        QCOMPARE(password, QStringLiteral("untouched"));
    }

    // The checks in their order, each stopping "创建" with its notice and
    // sending nothing.
    void createFormChecks() {
        TeamDialog d;
        QStringList notices;
        QList<bool> enabled;
        whenModal<TeamDialog>([&](TeamDialog* shown) {
            auto* name = shown->findChild<QLineEdit*>(QStringLiteral("room-name"));
            auto* notice = shown->findChild<QTextEdit*>(QStringLiteral("room-notice"));
            auto* locked = shown->findChild<QRadioButton*>(QStringLiteral("type-locked"));
            notices << createNotice(shown);
            // 21 copies of one character exceed the 20-character name limit; 20 copies then pass.
            name->setText(QString(21, QChar(0x623F)));
            notices << createNotice(shown);
            name->setText(QString(20, QChar(0x623F)));
            // 301 characters exceed the 300-character rule limit; 300 then pass.
            notice->setPlainText(QString(301, QChar('n')));
            notices << createNotice(shown);
            notice->setPlainText(QString(300, QChar('n')));
            // Choosing the locked type with no password typed raises the last notice.
            locked->click();
            notices << createNotice(shown);
            // After a failed check the create button is still enabled, so the form can be fixed
            // and sent again.
            enabled << shown->okButton()->isEnabled();
            // Return does not send the form.
            QTest::keyClick(shown, Qt::Key_Return);
            enabled << shown->isVisible();
            shown->cancelButton()->click();
        });
        QCOMPARE(d.execAsCreateRoom(), 0);
        QCOMPARE(notices, QStringList({"请输入房间名称！", "房间名称最多20个字符！",
                                       "房间规则最多300个字符！", "请输入房间密码！"}));
        QCOMPARE(enabled, QList<bool>({true, true}));
        QVERIFY(!team().inTeamMode);
    }

    // Untouched number of people, a password typed and then "公开" chosen:
    // the room is public for 8, and entering it fills the room state.
    void createPublicRoom() {
        // Spied before the dialog opens, so the single enterTeamMode signal from creation is
        // counted.
        QSignalSpy entered(&team(), &setting::Team::enterTeamMode);
        TeamDialog d;
        bool pwdHidden = false;
        QString pwdAfter = QStringLiteral("?");
        whenModal<TeamDialog>([&](TeamDialog* shown) {
            shown->findChild<QLineEdit*>(QStringLiteral("room-name"))->setText("created-open");
            shown->findChild<QTextEdit*>(QStringLiteral("room-notice"))
                ->setPlainText("rules\r\nhere");
            shown->findChild<QRadioButton*>(QStringLiteral("type-locked"))->click();
            auto* pwd = shown->findChild<QLineEdit*>(QStringLiteral("create-pwd"));
            QTest::keyClicks(pwd, "1234");
            // Switching back to open hides the password field and clears what was typed, so the
            // room is created without a password.
            shown->findChild<QRadioButton*>(QStringLiteral("type-open"))->click();
            pwdHidden = pwd->isHidden();
            pwdAfter = pwd->text();
            shown->okButton()->click();
        });
        // Taken before exec, so the expiry is measured from a moment before the room existed.
        const QDateTime before = QDateTime::currentDateTime();
        QCOMPARE(d.execAsCreateRoom(), 0);
        QVERIFY(pwdHidden);
        QCOMPARE(pwdAfter, QString());
        QCOMPARE(entered.count(), 1);
        const QJsonObject room = findRoom(*service_, painter_, "created-open");
        QCOMPARE(room.value("type").toInt(), 1);
        QCOMPARE(room.value("userLimit").toInt(), 8);
        QCOMPARE(room.value("desc").toString(), QStringLiteral("rules\nhere"));
        const qint64 id = qint64(room.value("id").toDouble());
        QCOMPARE(team().roomId, int(id));
        QCOMPARE(team().currOwnerId, int(ServiceProcess::idOf(painter_)));
        QCOMPARE(team().desc, QStringLiteral("rules\nhere"));
        // The socket address is built from the service's host and port, the room id and the
        // owner's id.
        QCOMPARE(team().wsUrl, QStringLiteral("ws://%1/room/1/%2/%3")
                                   .arg(QUrl(service_->baseUrl()).authority())
                                   .arg(id)
                                   .arg(ServiceProcess::idOf(painter_)));
        const qint64 ahead = before.secsTo(team().expireTime);
        // The room expires about an hour after creation; the upper bound allows for the time the
        // test itself takes.
        QVERIFY2(ahead >= 3599 && ahead <= 3610, qPrintable(QString::number(ahead)));
    }

    void createLockedRoom() {
        TeamDialog d;
        whenModal<TeamDialog>([&](TeamDialog* shown) {
            shown->findChild<QLineEdit*>(QStringLiteral("room-name"))->setText("created-locked");
            // Index 1 of the people list is the 3-person choice, which the userLimit of 3 below
            // confirms.
            shown->userLimitBox->setCurrentIndex(1);  // "3人"
            shown->findChild<QRadioButton*>(QStringLiteral("type-locked"))->click();
            QTest::keyClicks(shown->findChild<QLineEdit*>(QStringLiteral("create-pwd")), "98x7");
            shown->okButton()->click();
        });
        QCOMPARE(d.execAsCreateRoom(), 0);
        const QJsonObject room = findRoom(*service_, painter_, "created-locked");
        QCOMPARE(room.value("type").toInt(), 2);
        QCOMPARE(room.value("userLimit").toInt(), 3);
        QVERIFY(team().inTeamMode);
        // The password is the digits typed: another user gets in with "987".
        QString error;
        const QJsonObject other =
            service_->registerAndSignIn(QStringLiteral("13900000012"), "pw", &error);
        // A wrong password is refused with status 401, while the typed digits without the letter
        // are accepted with 0.
        QCOMPARE(joinRoom(*service_, other, qint64(room.value("id").toDouble()), "98"), 401);
        QCOMPARE(joinRoom(*service_, other, qint64(room.value("id").toDouble()), "987"), 0);
    }

    // The service cannot be reached: the painter hears of it and "创建" comes
    // back, so the form can be sent again.
    void createWithoutNetwork() {
        QTcpServer probe;
        // Binding and then closing the probe yields a local port on which nothing listens, so
        // connections to it fail at once.
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        const quint16 port = probe.serverPort();
        probe.close();
        // Only this test points at the dead port; the real base is restored right after exec.
        ZovApi::setServiceBase(QStringLiteral("http://127.0.0.1:%1").arg(port));
        QSignalSpy netError(&Setting::instance()->runTime, &setting::RunTime::netError);
        TeamDialog d;
        bool enabledAgain = false;
        bool stillOpen = false;
        whenModal<TeamDialog>([&](TeamDialog* shown) {
            shown->findChild<QLineEdit*>(QStringLiteral("room-name"))->setText("unreachable");
            shown->okButton()->click();
            // The request ends asynchronously, so the test waits for the failure report before
            // reading the button.
            waitFor([&] { return netError.count() > 0; });
            enabledAgain = shown->okButton()->isEnabled();
            stillOpen = shown->isVisible();
            shown->cancelButton()->click();
        });
        d.execAsCreateRoom();
        ZovApi::setServiceBase(service_->baseUrl());
        // Exactly one netError is emitted for the failed request.
        QCOMPARE(netError.count(), 1);
        QVERIFY(enabledAgain);
        QVERIFY(stillOpen);
        QVERIFY(!team().inTeamMode);
    }

    void ownerNotice_data() {
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("shown");
        // A CRLF pair becomes a line break, while a lone LF is shown as a space.
        QTest::newRow("CRLF: two lines") << "first\r\nsecond"
                                         << "first\nsecond";
        QTest::newRow("LF: one line") << "first\nsecond"
                                      << "first second";
        // Markup from a peer is displayed as its own characters rather than rendered, which
        // shownText confirms after parsing.
        QTest::newRow("peer markup as typed")
            << "<a href=\"http://x\">link</a><img src=\"/etc/passwd\">"
            << "<a href=\"http://x\">link</a><img src=\"/etc/passwd\">";
    }
    void ownerNotice() {
        QFETCH(QString, notice);
        QFETCH(QString, shown);
        TeamDialog d;
        QString text;
        QSize scroll;
        whenModal<TeamDialog>([&](TeamDialog* open) {
            auto* label = open->findChild<QLabel*>(QStringLiteral("tip-text"));
            text = shownText(label);
            scroll = open->findChild<QScrollArea*>(QStringLiteral("notice-scroll"))->size();
            open->okButton()->click();
        });
        QCOMPARE(d.execAsRoomNotice(notice), 1);
        QCOMPARE(text, shown);
        // The notice scroll area keeps a fixed size of 528 by 350 whatever the text.
        QCOMPARE(scroll, QSize(528, 350));
    }

    void controlQuestions_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("okText");
        // The nickname carries markup that must show literally. Only the control request renames
        // the confirm button.
        QTest::newRow("apply") << 0 << "申请控制 <b>Mo</b> 的画板？"
                               << "确定";
        QTest::newRow("release") << 1 << "停止控制 <b>Mo</b> 的画板？"
                                 << "确定";
        QTest::newRow("request") << 2 << "<b>Mo</b> 申请控制你的画板"
                                 << "同意";
    }
    void controlQuestions() {
        QFETCH(int, which);
        QFETCH(QString, shown);
        QFETCH(QString, okText);
        TeamDialog d;
        QString text;
        QString ok;
        whenModal<TeamDialog>([&](TeamDialog* open) {
            text = shownText(open->findChild<QLabel*>(QStringLiteral("tip-text")));
            ok = open->okButton()->text();
            open->cancelButton()->click();
        });
        const QString nick = QStringLiteral("<b>Mo</b>");
        // Each row calls a different builder; all of them return 0 because the question is
        // cancelled.
        const int result = which == 0   ? d.execAsApplyControl(nick)
                           : which == 1 ? d.execAsReleaseControl(nick)
                                        : d.execAsControlRequest(nick);
        QCOMPARE(result, 0);
        QCOMPARE(text, shown);
        QCOMPARE(ok, okText);
    }

    void disconnectedPage_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        // buildDisconnectedPage returns 0 to give up, 2 to save a private draft and 1 to
        // reconnect. Escape and closing count as giving up, and Return counts as reconnecting.
        QTest::newRow("放弃") << "放弃" << 0;
        QTest::newRow("保存为私人草稿") << "保存为私人草稿" << 2;
        QTest::newRow("重连") << "重连" << 1;
        QTest::newRow("Esc") << "esc" << 0;
        QTest::newRow("Return") << "return" << 1;
        QTest::newRow("closed") << "close" << 0;
    }
    void disconnectedPage() {
        QFETCH(QString, how);
        QFETCH(int, result);
        TeamDialog d;
        QString title;
        whenModal<TeamDialog>([&](TeamDialog* open) {
            if (how == QLatin1String("esc")) {
                QTest::keyClick(open, Qt::Key_Escape);
            } else if (how == QLatin1String("return")) {
                QTest::keyClick(open, Qt::Key_Return);
            } else if (how == QLatin1String("close")) {
                open->close();
            } else {
                // The named button is found by its shown text among all push buttons of the
                // dialog.
                for (QPushButton* b : open->findChildren<QPushButton*>()) {
                    if (b->text() == how) {
                        b->click();
                    }
                }
            }
        });
        QCOMPARE(d.buildDisconnectedPage(), result);
    }

    void reportOwnUserShowsNothing() {
        TeamDialog d;
        QElapsedTimer t;
        t.start();
        // Reporting the painter's own id returns 0 at once, without showing the dialog or building
        // its buttons.
        QCOMPARE(d.execAsTipoff(1, int(ServiceProcess::idOf(painter_)), "me"), 0);
        QVERIFY(!d.isVisible());
        QVERIFY(!d.okButton());
    }

    // The checks, then a report without pictures reaches the service and is
    // acknowledged.
    void report() {
        TeamDialog d;
        QStringList notices;
        QString finalText;
        bool closed = false;
        whenModal<TeamDialog>([&](TeamDialog* open) {
            auto* desc = open->findChild<QTextEdit*>(QStringLiteral("report-desc"));
            notices << createNotice(open);
            // The fifth reason is chosen; it is stored as report type 6, as the check after exec
            // shows.
            open->findChildren<QRadioButton*>(QStringLiteral("report-reason")).at(4)->click();
            notices << createNotice(open);
            // 501 characters exceed the 500-character description limit.
            desc->setPlainText(QString(501, QChar('x')));
            notices << createNotice(open);
            // A short description passes every check, so the next click sends the report.
            desc->setPlainText(QStringLiteral("<b>spam</b>"));
            ModalAnswerer answerer;
            // The timeout is longer than createNotice's because this notice waits for the
            // service's answer.
            answerer.arm(QStringLiteral("ok"), 10000,
                         [&finalText](QWidget* box) { finalText = boxText(box); });
            open->okButton()->click();
            // Read after the click returns, by which point the acknowledgement has been answered
            // and the form closed.
            closed = !open->isVisible();
        });
        QCOMPARE(d.execAsTipoff(7, 999, QStringLiteral("<i>nick</i>")), 0);
        QCOMPARE(d.reportType, 6);
        QCOMPARE(notices,
                 QStringList({"请选择举报类型！", "请填写详细描述！", "详细描述最多500字！"}));
        QCOMPARE(finalText, QStringLiteral("举报内容已提交，我们会尽快处理！"));
        QVERIFY(closed);
    }

    // Five pictures give no sixth picker; clearing a middle one removes it and
    // one empty picker stays at the end.
    void reportPictures() {
        const QString picture = home_.filePath(QStringLiteral("p.png"));
        // A tiny image on disk lets the file chooser answer each pick with a real path.
        QImage(8, 8, QImage::Format_ARGB32).save(picture);
        AnsweringFileChooser chooser({picture});
        TeamDialog d;
        QList<int> counts;
        QList<bool> lastEmpty;
        whenModal<TeamDialog>([&](TeamDialog* open) {
            for (int i = 0; i < 5; ++i) {
                // Each pick goes through the last selector, which is the empty one. After the
                // fifth pick no new empty selector is added.
                open->imageSelectors.last()->onSelectImg();
            }
            counts << open->imageSelectors.size();
            // Clearing the middle picture removes its selector and adds an empty one at the end,
            // so the count stays at five.
            open->imageSelectors.at(2)->onClosed();
            counts << open->imageSelectors.size();
            lastEmpty << open->imageSelectors.last()->imagePath().isEmpty();
            open->close();
        });
        d.execAsTipoff(7, 999, QStringLiteral("nick"));
        QCOMPARE(counts, QList<int>({5, 5}));
        QCOMPARE(lastEmpty, QList<bool>({true}));
    }

    // Pictures of every builder in the program's style (ZOV_SHOT_DIR).
    void screenshot() {
        const QString out = qEnvironmentVariable("ZOV_SHOT_DIR");
        if (out.isEmpty()) {
            // Without the variable the test is skipped, so ordinary runs write no files.
            QSKIP("set ZOV_SHOT_DIR to keep pictures of the room dialogs");
        }
        // The program's style is applied so the pictures look as they do in the running program.
        UI::applyAppStyle();
        const QList<QPair<QString, std::function<void(TeamDialog&)>>> shots = {
            {"team-vip-only", [](TeamDialog& d) { d.execAsVipOnly(); }},
            {"team-room-notice",
             [](TeamDialog& d) { d.execAsRoomNotice("欢迎来到房间！\r\n请在自己的楼层作画。"); }},
            {"team-room-password",
             [](TeamDialog& d) {
                 QString p;
                 d.execAsRoomPassword(&p);
             }},
            {"team-create-room", [](TeamDialog& d) { d.execAsCreateRoom(); }},
            {"team-apply-control", [](TeamDialog& d) { d.execAsApplyControl("小墨"); }},
            {"team-control-request", [](TeamDialog& d) { d.execAsControlRequest("小墨"); }},
            {"team-disconnected", [](TeamDialog& d) { d.buildDisconnectedPage(); }},
            {"team-report", [](TeamDialog& d) { d.execAsTipoff(1, 999, "小墨"); }},
        };
        for (const auto& shot : shots) {
            TeamDialog d;
            const QString name = shot.first;
            // name and out are captured by value because the lambda runs later, from the timer.
            whenModal<TeamDialog>([out, name](TeamDialog* open) {
                if (name == QLatin1String("team-create-room")) {
                    // The create form is shot with the locked type chosen, so the password field
                    // is visible.
                    open->findChild<QRadioButton*>(QStringLiteral("type-locked"))->click();
                }
                QTest::qWait(200);
                // ZOV_SHOT_HOLD_MS adds an optional extra wait; when it is unset it reads as 0.
                QTest::qWait(qEnvironmentVariableIntValue("ZOV_SHOT_HOLD_MS"));
                // grab renders the dialog into an image, and close ends the exec call started
                // below.
                open->grab().save(out + "/" + name + ".png");
                open->close();
            });
            // Blocks in the builder's exec until the whenModal callback closes the dialog.
            shot.second(d);
        }
    }
};

QTEST_MAIN(TstTeamDialogs)
#include "tst_team_dialogs.moc"
