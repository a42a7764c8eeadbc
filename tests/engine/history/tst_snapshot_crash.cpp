// A child process writes snapshots of a growing draft (autosaves, and now and
// then a full save) and is killed with SIGKILL at random moments. After each
// kill the draft must open as the last snapshot that completed or the one that
// was being written, never be marked damaged, and nothing outside the draft
// folder may change. The child starts each run from what it finds on disk.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <set>

#include "engine/history/action_fragment.h"
#include "engine/history/auto_save_snapshot.h"
#include "engine/history/draft_data.h"
#include "engine/history/engine_draft.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "fake_layer_source.h"
#include "foundation/file_utils.h"
#include "support/fresh_data_home.h"
#include "support/reopen_draft.h"

namespace {

const char kChildFlag[] = "--snapshot-child";

// Entries recorded so far: saved history plus the autosaved record list.
int recordedCount(const DraftData& d) {
    return d.savedDrawData()->allactions_size() + d.workDrawData()->redoundoactions_size();
}

int layerCount(const DraftData& d) {
    const auto& stacks = d.workDrawData()->mplayers();
    auto it = stacks.find(0);
    return it == stacks.end() ? 0 : it->second.layers_size();
}

int brushCount(const DraftData& d) {
    std::set<std::string> pens;
    for (const auto& e : d.savedBrushData()->brushinfos())
        pens.insert(e.first);
    for (const auto& e : d.workBrushData()->brushinfos())
        pens.insert(e.first);
    return int(pens.size());
}

void say(const QByteArray& line) {
    const QByteArray out = line + '\n';
    if (::write(STDOUT_FILENO, out.constData(), size_t(out.size())) < 0)
        ::_exit(4);
}

google::protobuf::Any* stroke(int n) {
    DrawLine line;
    line.set_layerid("L" + std::to_string(n));
    line.set_penid("p" + std::to_string(n));
    for (int i = 0; i < 200; ++i) {
        DrawPoint* p = line.add_points();
        p->set_x(float(i + n));
        p->set_y(float(i * 2));
        p->set_pressure(float(i % 100));
    }
    auto* any = new google::protobuf::Any;
    any->PackFrom(line);
    return any;
}

// Grows the draft until killed.
int runChild(const QString& dataPath) {
    bool ok = false;
    auto d = reopenDraft(dataPath, &ok);
    if (!ok) {
        say("load failed");
        return 3;
    }
    int gen = recordedCount(*d);
    FakeLayerSource layers;
    for (int i = 1; i <= gen; ++i)
        layers.addLayer(0, "L" + std::to_string(i));
    // The entries still in the history: what the last autosave recorded.
    QList<ActionFragment*> entries;
    int number = 0;
    for (const auto& any : d->workDrawData()->redoundoactions())
        entries.append(new ActionFragment(++number, new google::protobuf::Any(any)));
    GifAllFrameData frames;
    frames.set_framerate(10);

    for (;;) {
        ++gen;
        entries.append(new ActionFragment(++number, stroke(gen)));
        layers.addLayer(0, "L" + std::to_string(gen));
        Brush brush;
        brush.set_name("brush " + std::to_string(gen));
        d->addBrushInfo("p" + std::to_string(gen), brush);
        const bool full = gen % 7 == 0;
        say("begin " + QByteArray::number(gen));
        auto s = d->makeSnapshot(0, &entries, &entries, nullptr, &frames, &layers, !full);
        const int code = d->saveSnapshot(*s);
        if (code != 0) {
            say("code " + QByteArray::number(code));
            return 5;
        }
        if (full) {
            // As the canvas does after a full save: the history is dropped
            // and the working files go.
            qDeleteAll(entries);
            entries.clear();
            QFile::remove(d->brushAsPath());
            QFile::remove(d->paintAsPath());
        }
        say("done " + QByteArray::number(gen));
    }
}

struct Progress {
    int begun = -1;
    int done = -1;
};

Progress parseProgress(const QByteArray& out) {
    Progress p;
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("begin "))
            p.begun = line.mid(6).toInt();
        else if (line.startsWith("done "))
            p.done = line.mid(5).toInt();
    }
    return p;
}

// Path, size and modification time of every entry under `root` except those
// under `skip`.
QStringList treeListing(const QString& root, const QString& skip) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == skip || path.startsWith(skip + "/"))
            continue;
        const QFileInfo info = it.fileInfo();
        out << QString("%1 %2 %3")
                   .arg(path)
                   .arg(info.size())
                   .arg(info.lastModified().toMSecsSinceEpoch());
    }
    out.sort();
    return out;
}

}  // namespace

class TstSnapshotCrash : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
    }

    void killedWhileWriting() {
        const QString cache = home_.filePath("cache");
        QDir().mkpath(cache);
        EngineDraft::setCacheDir(cache);
        EngineDraft draft(true, nullptr);
        QVERIFY(draft.create(QStringLiteral("crash")));
        // Neighbours that must not change.
        EngineDraft neighbour(true, nullptr);
        QVERIFY(neighbour.create(QStringLiteral("neighbour")));
        QVERIFY(writeTextFile(neighbour.dataPath() + "/info", "other draft"));
        QVERIFY(writeTextFile(cache + "/drafts/loose.txt", "loose"));
        QVERIFY(writeTextFile(cache + "/en_setting", "x"));
        const QStringList before = treeListing(cache, draft.folderPath());

        int previous = 0;  // entries of the draft as last opened
        int kills = 0;
        QRandomGenerator rng(20240510);
        for (int round = 0; round < 40; ++round) {
            QProcess child;
            child.setProgram(QCoreApplication::applicationFilePath());
            child.setArguments({kChildFlag, draft.dataPath()});
            child.setProcessChannelMode(QProcess::SeparateChannels);
            child.start();
            QVERIFY(child.waitForStarted(5000));
            // Kill at a random moment after the child began writing, however
            // long its start takes on a slow or sanitised build.
            QByteArray out;
            if (child.waitForReadyRead(20000))
                out += child.readAllStandardOutput();
            QTest::qSleep(int(rng.bounded(0, 300)));
            if (child.state() == QProcess::Running) {
                ::kill(pid_t(child.processId()), SIGKILL);
                ++kills;
            }
            QVERIFY(child.waitForFinished(10000));
            out += child.readAllStandardOutput();
            QVERIFY2(!out.contains("load failed") && !out.contains("code "), out.constData());
            const Progress p = parseProgress(out);

            EngineDraft reopened(true, nullptr);
            QVERIFY(reopened.load(draft.id()));
            QVERIFY(!reopened.isDamaged());
            bool ok = false;
            auto d = reopenDraft(draft.dataPath(), &ok);
            QVERIFY2(ok, "the draft no longer opens");
            const int now = recordedCount(*d);
            // The last completed snapshot, or the one being written.
            const int lastDone = p.done >= 0 ? p.done : previous;
            const int inFlight = p.begun >= 0 ? p.begun : previous;
            QVERIFY2(now == lastDone || now == inFlight,
                     qPrintable(QString("round %1: opened %2, done %3, begun %4")
                                    .arg(round)
                                    .arg(now)
                                    .arg(lastDone)
                                    .arg(inFlight)));
            QCOMPARE(layerCount(*d), now);
            QCOMPARE(brushCount(*d), now);
            QVERIFY(now >= previous);
            previous = now;
        }
        QVERIFY(kills > 20);
        QVERIFY2(previous > 10, "the draft hardly grew");
        QCOMPARE(treeListing(cache, draft.folderPath()), before);
    }
};

int main(int argc, char** argv) {
    if (argc == 3 && qstrcmp(argv[1], kChildFlag) == 0) {
        QCoreApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]));
    }
    QCoreApplication app(argc, argv);
    TstSnapshotCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_snapshot_crash.moc"
