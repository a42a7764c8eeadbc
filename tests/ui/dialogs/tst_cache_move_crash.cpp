// The cache-folder move copies the painter's drafts: a child process doing
// the move is killed at random moments, then every draft must still be whole,
// unmarked, in the cache folder the settings file names.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

#include "engine/api/engine_runtime.h"
#include "engine/history/engine_draft.h"
#include "foundation/setting.h"
#include "foundation/setting_storage.h"
#include "ui/dialogs/cache_folder_move.h"

namespace {

// Four drafts of six files at 384 KiB each give the move 24 draft files, 9 MiB in all, to copy
// besides the brushes and settings.
constexpr int kDrafts = 4;
constexpr int kFilesPerDraft = 6;
constexpr int kFileBytes = 384 * 1024;

// Fills the file with the low byte of each value from a generator seeded with seed, so one seed
// always gives the same content. If the file cannot be opened, nothing is written and nothing is
// reported.
void writeBytes(const QString& path, int seed) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return;
    QByteArray data(kFileBytes, Qt::Uninitialized);
    QRandomGenerator gen{quint32(seed)};
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(gen.generate() & 0xff);
    f.write(data);
}

// Hex MD5 of the whole file, or an empty array if it cannot be opened, so a missing file never
// equals a manifest checksum.
QByteArray md5(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Md5).toHex();
}

// Child: an old cache folder with brushes and unsaved drafts; the manifest
// lists every data file of the drafts with its checksum, relative to the draft folder.
int childSetup(const QString& oldDir, const QString& manifestPath) {
    // The settings are loaded and pointed at oldDir before anything is written, so the saved
    // settings name the old folder as the cache folder the move starts from.
    Setting* s = Setting::instance();
    s->load();
    s->runTime.cacheDir = oldDir;
    // Brush files and the engine settings file sit beside the drafts, so the move has more than
    // drafts to carry.
    QDir().mkpath(oldDir + "/brushes/shape");
    writeBytes(oldDir + "/brushes/brushes", 1);
    writeBytes(oldDir + "/brushes/shape/a.png", 2);
    writeBytes(oldDir + "/en_setting", 3);
    // The runtime must know the cache folder before the drafts are created, because the manifest
    // takes their paths relative to oldDir/drafts.
    EngineRuntime::instance()->setCacheDir(oldDir);
    QFile manifest(manifestPath);
    manifest.open(QIODevice::WriteOnly);
    for (int d = 0; d < kDrafts; ++d) {
        auto* draft = new EngineDraft();
        // Exit code 2 tells the parent that a draft could not be created.
        if (!draft->create(QStringLiteral("草稿%1").arg(d)))
            return 2;
        QDir().mkpath(draft->dataPath());
        for (int i = 0; i < kFilesPerDraft; ++i)
            writeBytes(draft->dataPath() + QStringLiteral("/part%1").arg(i), d * 100 + i);
        draft->markChanged();
        // The painter's work is the data folder; the journal files beside it
        // are rewritten by every start that lists the drafts.
        QDirIterator it(draft->dataPath(), QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Each line is "<path relative to the drafts folder> <md5>", and its first path
            // segment is the draft's folder. The parent splits at the last space, so a path that
            // contains spaces still parses.
            manifest.write(QDir(oldDir + "/drafts").relativeFilePath(path).toUtf8() + ' ' +
                           md5(path) + '\n');
        }
    }
    manifest.close();
    // The settings are forced to disk before exit; exit code 3 means they were not written, and
    // the parent's QCOMPARE on 0 fails.
    s->runTime.save();
    if (!s->storage.writeNow(true))
        return 3;
    s->stop();
    return 0;
}

// Reads the settings that setup wrote, found through the same XDG_DATA_HOME, then lists the drafts
// and moves them to newDir. Exit code 0 means only MoveResult::Moved; any other result gives 4,
// and the failure text is dropped.
int childMove(const QString& newDir) {
    Setting* s = Setting::instance();
    s->load();
    EngineRuntime::instance()->setCacheDir(s->runTime.cacheDir);
    EngineRuntime::instance()->loadDrafts();
    QString failed;
    const auto result = cache_folder::moveTo(newDir, &failed);
    s->stop();
    return result == cache_folder::MoveResult::Moved ? 0 : 4;
}

}  // namespace

class TstCacheMoveCrash : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void killedMoveLosesNoDraft();

private:
    // Each round gets its own XDG_DATA_HOME, so the settings of one round never reach another. The
    // offscreen platform lets children run with no display.
    QProcessEnvironment envFor(const QString& xdg) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), xdg);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }
    // Returns the child's exit code, -1 if it is still running after 60 s, or -2 if it crashed.
    int runChild(const QProcessEnvironment& env, const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(QCoreApplication::applicationFilePath(), args);
        if (!p.waitForFinished(60000))
            return -1;
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    }
};

void TstCacheMoveCrash::killedMoveLosesNoDraft() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // One uninterrupted move measures how long the kill window is.
    qint64 fullMs = 0;
    const int rounds = 14;
    // Round -1 is the uninterrupted measuring run. Rounds 0 to 13 each kill a fresh mover at a
    // random moment.
    for (int round = -1; round < rounds; ++round) {
        // Folders are named round + 1, from 0 to 14, so each round starts from its own untouched
        // tree.
        const QString base = home.filePath(QString::number(round + 1));
        const QString xdg = base + "/xdg";
        const QString oldDir = base + "/old";
        const QString newDir = base + "/new";
        const QString manifestPath = base + "/manifest";
        QDir().mkpath(xdg);
        QDir().mkpath(newDir);
        const QProcessEnvironment env = envFor(xdg);
        QCOMPARE(runChild(env, {"--child-setup", oldDir, manifestPath}), 0);

        QProcess mover;
        mover.setProcessEnvironment(env);
        mover.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer clock;
        clock.start();
        mover.start(QCoreApplication::applicationFilePath(), {"--child-move", newDir});
        QVERIFY(mover.waitForStarted());
        if (round < 0) {
            QVERIFY(mover.waitForFinished(60000));
            QCOMPARE(mover.exitCode(), 0);
            // The measured time is kept at 20 ms at least, so the kill window never shrinks to
            // almost nothing.
            fullMs = qMax<qint64>(clock.elapsed(), 20);
        } else {
            // The delay is drawn from 0 to fullMs + 9 ms. With fullMs 200, delays run from 0 to
            // 209, so some kills come after the move has already ended, and that case is checked
            // too.
            const int delay = int(QRandomGenerator::global()->bounded(int(fullMs) + 10));
            QTest::qWait(delay);
            // Never kill(0): a child that has already ended has no pid.
            const qint64 pid = mover.processId();
            if (mover.state() == QProcess::Running && pid > 0)
                ::kill(pid_t(pid), SIGKILL);
            // The result is ignored: a mover that was killed and one that finished by itself are
            // both checked the same way.
            mover.waitForFinished(10000);
        }

        // The folder the next start will use.
        SettingStorage storage;
        // Reads the settings file directly, the way a new start would. Every top-level group is
        // scanned, and the last group in key order that holds cacheDir wins.
        storage.setFolder(xdg + "/Korvanest");
        const QJsonObject root = storage.readFile();
        QString cacheDir;
        for (auto it = root.begin(); it != root.end(); ++it) {
            const QJsonObject group = it.value().toObject();
            if (group.contains(QStringLiteral("cacheDir")))
                cacheDir = group.value(QStringLiteral("cacheDir")).toString();
        }
        // After a kill the settings may still name the old folder or already name the new one, but
        // nothing else. The measuring run must name the new one.
        QVERIFY2(cacheDir == oldDir || cacheDir == newDir, qPrintable(cacheDir));
        if (round < 0)
            QCOMPARE(cacheDir, newDir);

        QFile manifest(manifestPath);
        QVERIFY(manifest.open(QIODevice::ReadOnly));
        QSet<QString> draftIds;
        const QList<QByteArray> lines = manifest.readAll().split('\n');
        for (const QByteArray& line : lines) {
            if (line.isEmpty())
                continue;
            const QString rel = QString::fromUtf8(line.left(line.lastIndexOf(' ')));
            const QByteArray sum = line.mid(line.lastIndexOf(' ') + 1);
            draftIds.insert(rel.section('/', 0, 0));
            // Each draft file is checked in whichever folder the settings name, so the files must
            // be whole where the next start would look.
            const QString path = cacheDir + "/drafts/" + rel;
            QVERIFY2(md5(path) == sum,
                     qPrintable(QStringLiteral("round %1 (kill after %2 of %3 ms): %4")
                                    .arg(round)
                                    .arg(clock.elapsed())
                                    .arg(fullMs)
                                    .arg(path)));
        }
        // The manifest must have listed files for all four drafts; otherwise a draft without files
        // would go unchecked.
        QCOMPARE(draftIds.size(), kDrafts);
        for (const QString& id : qAsConst(draftIds)) {
            QVERIFY2(!QFile::exists(cacheDir + "/drafts/" + id + "/damage"), qPrintable(id));
        }
    }
}

int main(int argc, char** argv) {
    // A first argument starting with "--child-" runs one child step instead of the tests. An
    // unknown mode, or setup with fewer than two paths, exits with 1.
    if (argc >= 3 && QByteArray(argv[1]).startsWith("--child-")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const QString mode = QString::fromLatin1(argv[1]);
        if (mode == "--child-setup" && argc >= 4)
            return childSetup(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (mode == "--child-move")
            return childMove(QString::fromLocal8Bit(argv[2]));
        return 1;
    }
    QCoreApplication app(argc, argv);
    TstCacheMoveCrash t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_cache_move_crash.moc"
