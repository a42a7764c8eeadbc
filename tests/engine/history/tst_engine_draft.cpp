/*
 * Exercises EngineDraft's per-draft folders under the drafts root: creation with a 32-digit hex
 * id, the recover.log state record and one event.log line per event, the change, save and revert
 * marks, alert and damage markers, loading and refused names, and team-draft expiry by calendar
 * day. It also covers removeDraftFolder's guard against leaving the root or following links, and
 * listing and purging broken drafts. A default-constructed draft joins the global drafts() list,
 * while one built with (true, nullptr) does not. initTestCase points the cache at a fresh folder
 * before any draft is made.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/history/draft_folder.h"
#include "engine/history/draft_state.h"
#include "engine/history/engine_draft.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"

namespace {

// Returns an empty string when the file cannot be opened, so a missing log reads as no lines.
QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Empty pieces are skipped, so the log's final newline adds no line.
QStringList logLines(const EngineDraft& d) {
    return readAll(d.folderPath() + "/event.log").split('\n', Qt::SkipEmptyParts);
}

// Parent folders are made first, so files can be planted where no draft has made a folder.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

class TstEngineDraft : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    QString cache_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        cache_ = home_.filePath("cache");
        QDir().mkpath(cache_);
        EngineDraft::setCacheDir(cache_);
    }

    // Ids are 32 lowercase hex digits, and two calls give different ones.
    void newDraftIdForm() {
        const QString a = newDraftId();
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(a).hasMatch());
        QVERIFY(a != newDraftId());
    }

    void createWritesFolderStateAndOneEvent() {
        // The default constructor registers the draft in drafts(); create makes the id-named
        // folder with an empty data folder, recover.log with ver 1 and both counters 0, and one
        // createDraft event.
        EngineDraft d;
        QVERIFY(EngineDraft::drafts().contains(&d));
        QVERIFY(d.create(QStringLiteral("我的画 [1]")));
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(d.id()).hasMatch());
        QCOMPARE(d.folderPath(), EngineDraft::draftsRoot() + "/" + d.id());
        QVERIFY(QDir(d.dataPath()).exists());
        QVERIFY(QDir(d.dataPath()).isEmpty());
        QVERIFY(!d.isTeamDraft());

        const DraftState s = DraftState::read(d.folderPath() + "/recover.log");
        QCOMPARE(s.ver, 1);
        QCOMPARE(s.change, 0);
        QCOMPARE(s.save, 0);
        QCOMPARE(s.draft, QStringLiteral("我的画 [1]"));
        QVERIFY(qAbs(s.lastOpenTime - QDateTime::currentSecsSinceEpoch()) < 60);
        // The state file is pretty-printed with a four-space indent.
        QVERIFY(readAll(d.folderPath() + "/recover.log").contains("\n    \"ver\": 1"));

        const QStringList lines = logLines(d);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(QRegularExpression(
                     R"(^\[time=\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\[createDraft=我的画 \[1\]\]$)")
                     .match(lines.first())
                     .hasMatch(),
                 qPrintable(lines.first()));

        // A second create changes nothing.
        const QString id = d.id();
        // Once the draft has an id, a second create of either kind fails and logs nothing.
        QVERIFY(!d.create("again"));
        QVERIFY(!d.createFromZov("/x.zov", "k"));
        QCOMPARE(d.id(), id);
        QCOMPARE(logLines(d).size(), 1);
        QCOMPARE(EngineDraft::find(id), &d);
    }

    // A team draft's id joins the room number and the user id, its name comes from the room
    // number, and it logs an empty create event; a draft from a file keeps the file's path and
    // save key.
    void teamAndDocumentDrafts() {
        EngineDraft t(true, nullptr);
        QVERIFY(!EngineDraft::drafts().contains(&t));
        QVERIFY(t.createTeamDraft(12345));
        QCOMPARE(t.id(), QStringLiteral("t12345_%1").arg(Setting::instance()->user.id));
        QVERIFY(t.isTeamDraft());
        QCOMPARE(t.name(), QStringLiteral("合画房间12345"));
        QVERIFY(logLines(t).last().endsWith("[create=]"));

        EngineDraft z(true, nullptr);
        QVERIFY(z.createFromZov("/docs/a.zov", "abc"));
        QCOMPARE(z.zovPath(), QStringLiteral("/docs/a.zov"));
        QVERIFY(z.isSaveKey("abc"));
        QVERIFY(logLines(z).last().endsWith("[createFromZov=/docs/a.zov][key=abc]"));
    }

    void changeMarkWrittenOnceRevertAndSave() {
        EngineDraft d(true, nullptr);
        QVERIFY(d.create("c"));
        const QString recover = d.folderPath() + "/recover.log";
        // Only the first change is written to recover.log; the nine after it stay in memory, so
        // the planted content survives while the count reaches 10.
        d.markChanged();
        QCOMPARE(DraftState::read(recover).change, 1);
        QVERIFY(!d.isSaved());
        // Later changes stay in memory: a planted file stays as it is.
        writeFile(recover, "planted");
        for (int i = 0; i < 9; ++i)
            d.markChanged();
        QCOMPARE(readAll(recover), QStringLiteral("planted"));
        QCOMPARE(d.state().change, 10);

        // revert writes change 0 back to the state file and logs an empty key.
        d.revert();
        QVERIFY(d.isSaved());
        QCOMPARE(DraftState::read(recover).change, 0);
        QVERIFY(logLines(d).last().endsWith("[revert=][key=]"));

        d.markChanged();
        // The first markSaved sets zovPath; the second keeps it but records its own key and path,
        // and save then equals change.
        QVERIFY(d.markSaved("k1", "/d/w.zov"));
        QVERIFY(d.isSaved());
        QCOMPARE(d.zovPath(), QStringLiteral("/d/w.zov"));
        QVERIFY(d.markSaved("k2", "/d/other.zov"));
        QCOMPARE(d.zovPath(), QStringLiteral("/d/w.zov"));
        const DraftState s = DraftState::read(recover);
        QCOMPARE(s.key, QStringLiteral("k2"));
        QCOMPARE(s.save, s.change);
        QVERIFY(logLines(d).last().endsWith("[save=/d/other.zov][key=k2]"));
    }

    // A state write cut short by a kill leaves a hidden temporary file; the
    // next open or save of the draft clears it, and only it.
    void openAndSaveClearInterruptedWrites_data() {
        QTest::addColumn<bool>("save");
        QTest::newRow("opened") << false;
        QTest::newRow("saved") << true;
    }
    // Only hidden temporary files with a part between the file name and .tmp, directly in the
    // draft folder, should go: the plain .recover.log.tmp and the data folder's file stay.
    void openAndSaveClearInterruptedWrites() {
        QFETCH(bool, save);
        EngineDraft d(true, nullptr);
        QVERIFY(d.create("t"));
        const QString folder = d.folderPath();
        writeFile(folder + "/.recover.log.3fa9c2.tmp", "cut short");
        writeFile(folder + "/.event.log.1.tmp", "cut short");
        writeFile(folder + "/.recover.log.tmp", "not ours");
        writeFile(folder + "/data/.info.5e.tmp", "the data folder's own");
        if (save)
            QVERIFY(d.markSaved("k", "/d/w.zov"));
        else
            d.touchLastOpenTime();
        QVERIFY(!QFileInfo::exists(folder + "/.recover.log.3fa9c2.tmp"));
        QVERIFY(!QFileInfo::exists(folder + "/.event.log.1.tmp"));
        QVERIFY(QFileInfo::exists(folder + "/.recover.log.tmp"));
        QVERIFY(QFileInfo::exists(folder + "/data/.info.5e.tmp"));
        QVERIFY(QFileInfo::exists(folder + "/recover.log"));
    }

    // Each switch of the alert logs its value, 1 then 0; both marker files hold their own names as
    // content.
    void recoverAlertAndDamage() {
        EngineDraft d(true, nullptr);
        QVERIFY(d.create("r"));
        d.setRecoverAlert(true);
        QVERIFY(d.hasRecoverAlert());
        QCOMPARE(readAll(d.folderPath() + "/alertrecover"), QStringLiteral("alertrecover"));
        d.setRecoverAlert(false);
        QVERIFY(!d.hasRecoverAlert());
        QStringList lines = logLines(d);
        QVERIFY(lines.at(lines.size() - 2).endsWith("[alertrecover=1]"));
        QVERIFY(lines.last().endsWith("[alertrecover=0]"));

        QVERIFY(!d.isDamaged());
        d.markDamaged();
        QVERIFY(d.isDamaged());
        QCOMPARE(readAll(d.folderPath() + "/damage"), QStringLiteral("damage"));
        QVERIFY(logLines(d).last().endsWith("[damage=]"));
    }

    // A second object loads made's state, change 1 included, and logs a load event; loading again
    // into it fails and leaves it broken.
    void loadCases() {
        EngineDraft made(true, nullptr);
        QVERIFY(made.create("L"));
        made.markChanged();

        EngineDraft ok(true, nullptr);
        QVERIFY(ok.load(made.id()));
        QCOMPARE(ok.name(), QStringLiteral("L"));
        QCOMPARE(ok.state().change, 1);
        QVERIFY(!ok.isSaved());
        QVERIFY(logLines(ok).last().endsWith("[load=]"));
        QVERIFY(!ok.load(made.id()));  // already bound
        QVERIFY(ok.isBroken());

        // A missing folder is not refused: an empty record.
        EngineDraft missing(true, nullptr);
        QVERIFY(missing.load(newDraftId()));
        QCOMPARE(missing.state().ver, 0);

        // Names that would leave the drafts root are refused.
        for (const char* bad : {"..", "a/b", "", "../x"}) {
            EngineDraft d(true, nullptr);
            QVERIFY(!d.load(QString::fromLatin1(bad)));
            QVERIFY(d.isBroken());
        }

        // Once damaged, a load fails and leaves the object broken and damaged; alerts, changes and
        // saves then write no log line or marker file.
        made.markDamaged();
        EngineDraft damaged(true, nullptr);
        QVERIFY(!damaged.load(made.id()));
        QVERIFY(damaged.isBroken() && damaged.isDamaged());
        // A broken draft writes nothing more.
        const int lines = logLines(damaged).size();
        damaged.setRecoverAlert(true);
        damaged.markChanged();
        QVERIFY(!damaged.markSaved("k", "p"));
        QCOMPARE(logLines(damaged).size(), lines);
        QVERIFY(!QFile::exists(damaged.folderPath() + "/alertrecover"));
    }

    // Two minutes across midnight expire the draft, a whole same day does not, a clock set back
    // does not, and an unknown creation time never does.
    void teamDraftDay_data() {
        QTest::addColumn<QDateTime>("created");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("expired");
        const QDate today(2024, 5, 10);
        QTest::newRow("yesterday 23:59, today 00:01")
            << QDateTime(today.addDays(-1), QTime(23, 59)) << QDateTime(today, QTime(0, 1)) << true;
        QTest::newRow("same day") << QDateTime(today, QTime(0, 0))
                                  << QDateTime(today, QTime(23, 59)) << false;
        QTest::newRow("clock went back") << QDateTime(today, QTime(12, 0))
                                         << QDateTime(today.addDays(-1), QTime(12, 0)) << false;
        QTest::newRow("unknown") << QDateTime() << QDateTime(today, QTime(1, 0)) << false;
    }
    void teamDraftDay() {
        QFETCH(QDateTime, created);
        QFETCH(QDateTime, now);
        QFETCH(bool, expired);
        QCOMPARE(isTeamDraftExpired(created, now), expired);
    }

    void removalGuard() {
        const QString root = EngineDraft::draftsRoot();
        const QString outside = home_.filePath("outside");
        writeFile(outside + "/keep.txt", "keep");
        writeFile(root + "/g1/data/x", "x");
        writeFile(root + "/g1/deep/inner/y", "y");

        // Only a direct child of the root may go; the root, a grandchild, a path outside, one
        // leaving through "..", and a relative name are refused.
        QVERIFY(!removeDraftFolder(root, root));               // the root itself
        QVERIFY(!removeDraftFolder(root + "/g1/deep", root));  // not a direct child
        QVERIFY(!removeDraftFolder(outside, root));            // elsewhere
        QVERIFY(!removeDraftFolder(root + "/g1/../../outside", root));
        QVERIFY(!removeDraftFolder("g1", root));  // relative to somewhere else
        QVERIFY(QFile::exists(root + "/g1/deep/inner/y"));
        QVERIFY(QFile::exists(outside + "/keep.txt"));

        // A planted link inside the draft goes, what it points to stays.
        QVERIFY(QFile::link(outside, root + "/g1/data/link"));
        // The planted link goes with the folder while its target's file stays.
        QVERIFY(removeDraftFolder(root + "/g1", root));
        QVERIFY(!QFileInfo::exists(root + "/g1"));
        QVERIFY(QFile::exists(outside + "/keep.txt"));

        // A draft folder that is itself a link is removed as a link.
        QVERIFY(QFile::link(outside, root + "/g2"));
        QVERIFY(removeDraftFolder(root + "/g2", root));
        QVERIFY(!QFileInfo(root + "/g2").isSymLink());
        QVERIFY(QFile::exists(outside + "/keep.txt"));

        // A linked parent that leads out of the root is refused.
        writeFile(outside + "/sub/z", "z");
        QVERIFY(QFile::link(outside, root + "/g3"));
        // Through the linked g3 the path leads outside the root, so it is refused; the link is
        // then removed directly.
        QVERIFY(!removeDraftFolder(root + "/g3/sub", root));
        QVERIFY(QFile::exists(outside + "/sub/z"));
        QFile::remove(root + "/g3");
    }

    void listingAndPurge() {
        const QString root = EngineDraft::draftsRoot();
        const QString outside = home_.filePath("outside2");
        writeFile(outside + "/keep.txt", "keep");

        EngineDraft good(true, nullptr);
        QVERIFY(good.create("good"));
        EngineDraft bad(true, nullptr);
        QVERIFY(bad.create("bad"));
        QVERIFY(QFile::link(outside, bad.dataPath() + "/planted"));
        bad.markDamaged();
        EngineDraft team(true, nullptr);
        QVERIFY(team.createTeamDraft(7));
        // An event log from yesterday ends a team draft.
        QFile log(team.folderPath() + "/event.log");
        // Backdating the log's modification time expires the team draft only where the filesystem
        // gives no birth time; otherwise it should stay listed.
        QVERIFY(log.open(QIODevice::ReadWrite));
        const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
        QVERIFY(log.setFileTime(yesterday, QFileDevice::FileModificationTime));
        log.close();
        const bool teamExpires = !QFileInfo(log.fileName()).birthTime().isValid();

        // Counting drafts before loading lets the end free exactly those loadAllDrafts added.
        const int before = EngineDraft::drafts().size();
        EngineDraft::loadAllDrafts();
        QVERIFY(EngineDraft::find(good.id()));
        QVERIFY(!EngineDraft::find(bad.id()));
        QCOMPARE(EngineDraft::find(team.id()) == nullptr, teamExpires);
        // Drafts damaged by earlier tests share the root, so only a lower bound is checked.
        const int broken = EngineDraft::brokenDraftCount();
        QVERIFY(broken >= 1);

        // Purging removes the damaged draft's folder and keeps the good one, without following the
        // planted link to its target.
        EngineDraft::purgeBrokenDrafts();
        QCOMPARE(EngineDraft::brokenDraftCount(), 0);
        QVERIFY(!QFileInfo::exists(bad.folderPath()));
        QVERIFY(QFileInfo::exists(good.folderPath()));
        QVERIFY(QFile::exists(outside + "/keep.txt"));
        EngineDraft::purgeBrokenDrafts();  // nothing the second time

        // The listed drafts are owned by nobody; free them.
        const QList<EngineDraft*> listed = EngineDraft::drafts();
        for (int i = before; i < listed.size(); ++i)
            delete listed.at(i);
        QCOMPARE(EngineDraft::drafts().size(), before);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstEngineDraft)
#include "tst_engine_draft.moc"
