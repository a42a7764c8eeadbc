// The start page: the 20 newest recent tiles, their names and dates, the
// tiles rebuilt on the settings' signal, what a click on a tile asks for,
// and "新建" making an A4 work at 300 PPI through the new-draft page.

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include "app/start_page_rules.h"
#include "app/ui_banners.h"
#include "app/ui_recent_open_button.h"
#include "app/zov_start_page.h"
#include "engine/api/work_fixture.h"
#include "engine/history/engine_draft.h"
#include "ui/dialogs/work_host.h"
#include "ui/kit/modal_answerer.h"

using namespace work_fixture;

namespace {

// Gathers the text of every QLabel below w, nested ones included, because findChildren searches
// recursively by default.
QStringList labelTexts(QWidget* w) {
    QStringList out;
    for (QLabel* l : w->findChildren<QLabel*>()) {
        out << l->text();
    }
    return out;
}

}  // namespace

class TestStartPage : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    // Started once from home_ and shared by every slot below.
    EngineRuntime* runtime_ = nullptr;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        runtime_ = startRuntime(home_);
    }

    // Names keep at most 8 characters, then '...': '12345678' fits exactly, '123456789' becomes
    // '12345678...', and a 10-character Chinese name keeps its first 8. Only lower-case '.zov' is
    // removed, repeatedly, so 'a.zov.zov' gives 'a'. A draft shows a fixed label whatever its id.
    void tileNames_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("draft");
        QTest::addColumn<QString>("name");
        QTest::newRow("draft") << "3f1c-aa" << true << QStringLiteral("未保存的草稿");
        QTest::newRow("eight") << "/w/12345678.zov" << false << "12345678";
        QTest::newRow("nine") << "/w/123456789.zov" << false << "12345678...";
        QTest::newRow("chinese") << "/w/我的第一幅画作品集合.zov" << false
                                 << QStringLiteral("我的第一幅画作品...");
        QTest::newRow("capital extension kept") << "/w/a.ZOV" << false << "a.ZOV";
        QTest::newRow("every .zov removed") << "/w/a.zov.zov" << false << "a";
    }
    void tileNames() {
        QFETCH(QString, path);
        QFETCH(bool, draft);
        QFETCH(QString, name);
        QCOMPARE(start_page_rules::tileName(path, draft), name);
    }

    void tileDates() {
        // A time of zero or below means no date and yields an empty string.
        QCOMPARE(start_page_rules::tileDate(0), QString());
        QCOMPARE(start_page_rules::tileDate(-5), QString());
        const QDateTime when(QDate(2024, 3, 9), QTime(12, 0));
        QCOMPARE(start_page_rules::tileDate(when.toSecsSinceEpoch()), QStringLiteral("2024-03-09"));
        // Past 2038: the times are 64-bit.
        const QDateTime late(QDate(2040, 1, 2), QTime(12, 0));
        QCOMPARE(start_page_rules::tileDate(late.toSecsSinceEpoch()), QStringLiteral("2040-01-02"));
    }

    // Of 25 recent entries only the first 20 get tiles, in list order; entry 1 is a draft and
    // entry 3 carries time 0.
    void twentyNewestTiles() {
        setting::Menu& menu = Setting::instance()->menu;
        menu.recentOpens.clear();
        ZovStartPage page;
        QVERIFY(page.recentButtons().isEmpty());
        QVERIFY(labelTexts(&page).contains(QStringLiteral("最近使用的文件")));
        // Offline: the banner strip hides itself.
        QTRY_VERIFY(page.banners()->isHidden());

        // Times are 1700000000 + i, except entry 3, which is 0 so it has no date line; only entry
        // 1 (i == 1) is a draft.
        for (int i = 0; i < 25; ++i) {
            menu.recentOpens.append({QStringLiteral("/w/work number %1.zov").arg(i),
                                     i == 3 ? 0 : 1700000000 + i, i == 1});
        }
        // The page rebuilds its tiles on this signal, after the list has been filled.
        Q_EMIT menu.refreshRecentOpens();
        QCOMPARE(page.recentButtons().size(), 20);
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(page.recentButtons()[i]->path(), menu.recentOpens[i].path);
        }
        UIRecentOpenButton* file = page.recentButtons()[0];
        QCOMPARE(file->toolTip(), QStringLiteral("/w/work number 0.zov"));
        QCOMPARE(file->size(), QSize(160, 115));
        // 'work number 0' has 13 characters, so the tile shows its first 8, 'work num', plus
        // '...'.
        QVERIFY(labelTexts(file).contains(QStringLiteral("work num...")));
        QVERIFY(labelTexts(file).contains(start_page_rules::tileDate(1700000000)));
        QVERIFY(labelTexts(page.recentButtons()[1]).contains(QStringLiteral("未保存的草稿")));
        // tileDate(0) is empty, so entry 3's tile carries only its name label.
        QCOMPARE(labelTexts(page.recentButtons()[3]).size(), 1);  // no date line
    }

    void tilesAskToOpen() {
        setting::Menu& menu = Setting::instance()->menu;
        menu.recentOpens = {{QStringLiteral("/w/a.zov"), 1, false},
                            {QStringLiteral("no-such-draft"), 1, true}};
        ZovStartPage page;
        page.resize(900, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QSignalSpy files(&page, &ZovStartPage::openFileRequested);
        QList<EngineDraft*> drafts;
        connect(&page, &ZovStartPage::recoverDraftRequested, this,
                [&drafts](EngineDraft* d) { drafts << d; });
        // A right click opens a file tile just as a left click does.
        QTest::mouseClick(page.recentButtons()[0], Qt::RightButton);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.at(0).at(0).toString(), QStringLiteral("/w/a.zov"));
        QTest::mouseClick(page.recentButtons()[1], Qt::LeftButton);
        QCOMPARE(drafts.size(), 1);
        // The draft id names no stored draft, yet the tile still asks for recovery, passing a null
        // EngineDraft.
        QVERIFY(!drafts.at(0));
        QSignalSpy open(&page, &ZovStartPage::openRequested);
        QSignalSpy team(&page, &ZovStartPage::teamRequested);
        QSignalSpy cloud(&page, &ZovStartPage::cloudRequested);
        page.findChild<QPushButton*>(QStringLiteral("open"))->click();
        page.findChild<QPushButton*>(QStringLiteral("team"))->click();
        page.findChild<QPushButton*>(QStringLiteral("cloud"))->click();
        // Only the total is checked: the three buttons together emit three requests.
        QCOMPARE(open.size() + team.size() + cloud.size(), 3);
    }

    // Opening a work from its tile changes the recent list, so the tiles
    // are rebuilt while the clicked one is still in its click: it goes
    // afterwards, not under its own feet.
    void tileOutlivesTheClickThatRebuildsTheTiles() {
        setting::Menu& menu = Setting::instance()->menu;
        menu.recentOpens = {{QStringLiteral("/w/a.zov"), 1, false}};
        ZovStartPage page;
        page.resize(900, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        connect(&page, &ZovStartPage::openFileRequested, this, [&menu](const QString& path) {
            menu.recentOpens.prepend({path + QStringLiteral(".new"), 2, false});
            Q_EMIT menu.refreshRecentOpens();
        });
        // QPointer so the tile's later deletion reads as null instead of leaving a dangling
        // pointer.
        QPointer<UIRecentOpenButton> tile(page.recentButtons()[0]);
        QTest::mouseClick(tile, Qt::LeftButton);
        QVERIFY(tile);  // still there when its click has returned
        // The entry prepended in the handler plus the original one give two tiles at once.
        QCOMPARE(page.recentButtons().size(), 2);
        // The old tile is removed only once the event loop runs, which QTRY_VERIFY gives it.
        QTRY_VERIFY(tile.isNull());
    }

    void newMakesAnA4Work() {
        Setting::instance()->menu.recentOpens.clear();
        ZovStartPage page;
        page.resize(900, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QPushButton* build = page.findChild<QPushButton*>(QStringLiteral("build"));
        QCOMPARE(build->text(), QStringLiteral("新建"));
        ModalAnswerer answer;
        // Waits up to 10000 ms for the new-draft dialog, picks preset index 1, then presses the
        // button named 'ok'.
        answer.arm(QStringLiteral("ok"), 10000, [](QWidget* dialog) {
            dialog->findChild<QComboBox*>(QStringLiteral("preset"))->setCurrentIndex(1);
        });
        QTest::mouseClick(build, Qt::LeftButton);
        QVERIFY(answer.answered());
        EngineWork* work = WorkHost::instance()->currentWork();
        QVERIFY(work);
        QVERIFY(show(work));
        // A4 is 210 × 297 mm; at 300 PPI that is 210 / 25.4 × 300 ≈ 2480 by 297 / 25.4 × 300 ≈
        // 3508 pixels.
        QCOMPARE(work->canvasSize(), QSize(2480, 3508));
        QCOMPARE(work->ppi(), 300);
        // Closes the new work so it does not stay open for later slots.
        closeAndDelete(work);
    }
};

ZOV_WORK_TEST_MAIN(TestStartPage)
#include "tst_start_page.moc"
