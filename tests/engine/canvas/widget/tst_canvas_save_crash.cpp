// A child process paints strokes on a canvas, one 8 × 8 cell each, and saves
// the work to a ".zov" document after every stroke (now and then adding a
// layer), until it is killed with SIGKILL at a random moment. After each kill
// the draft folder and the document must open, each holding the first k
// strokes for some k no smaller than the last save the child reported, and
// the layer-data files must hold exactly the pixels of those k strokes:
// records of one save never meet layer files of another. Reopening the draft
// also clears the hidden temporary files of the writes the kill cut short.

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdio>
#include <cstring>

#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/members/member_paint_state.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/document_draft_matcher.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/history/layer_data_file.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/ExportDraftInfoModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/protobuf/history_entry.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/vertex_array_pool.h"
#include "foundation/file_utils.h"
#include "support/fresh_data_home.h"
#include "support/killed_child.h"

namespace {

const char kChildFlag[] = "--canvas-save-crash-child";
constexpr int kSide = 128;
constexpr int kCell = 8;
constexpr int kCells = (kSide / kCell) * (kSide / kCell);
constexpr int kStrokesPerLayer = 3;

IntRect cellRect(int i) {
    const int x = (i % (kSide / kCell)) * kCell;
    const int y = (i / (kSide / kCell)) * kCell;
    return IntRect(x, y, x + kCell, y + kCell);
}

void say(const QByteArray& line) {
    const QByteArray out = line + '\n';
    if (::write(STDOUT_FILENO, out.constData(), size_t(out.size())) < 0)
        ::_exit(4);
}

int runChild(const QString& dataPath, const QString& document) {
    ImageDraftParams params(kSide, kSide, 300, QString());
    CoreFunctionWidget canvas(params);
    if (!showTestCanvas(&canvas))
        return 2;
    adoptTestDraft(&canvas, dataPath, QStringLiteral("crash"), kSide);
    Brush brush;
    brush.set_id("save-crash-brush");
    brush.set_alpha(100);
    brush.set_width(6);
    BrushRegistry::instance()->setMemberBrush(0, &brush);
    appendCurrentTestLayer(&canvas);
    say("ready");
    for (int seed = 0; seed < kCells; ++seed) {
        if (seed > 0 && seed % kStrokesPerLayer == 0)
            canvas.addLayer(0, 0, 0, QString(), false);
        {
            GlContextGuard guard(&canvas);
            canvas.memberTable()->state(0)->strokeBuffer->fill(0xFF3070F0u);
        }
        DrawLine* line = canvas.strokeInProgress();
        line->set_randomseed(seed);
        const IntRect rect = cellRect(seed);
        DrawPoint* p = line->add_points();
        p->set_x(float(rect.left + kCell / 2));
        p->set_y(float(rect.top + kCell / 2));
        canvas.strokeRect() = rect;
        canvas.submitLine(0);
        QCoreApplication::processEvents();
        if (canvas.saveDraft(document, QStringLiteral("crash-key")))
            say("saved " + QByteArray::number(seed + 1));
    }
    say("done");
    for (;;)
        QTest::qWait(100);
}

// Hands the parent's imports a new folder each.
class FolderMatcher : public DocumentDraftMatcher {
public:
    QString root;
    int count = 0;
    QString matchDraftForFile(const QString&, const QString&) override {
        const QString path = root + QStringLiteral("/o%1").arg(++count);
        QDir().mkpath(path);
        return path;
    }
};

// The strokes of the saved records, which must be seeds 0 .. k-1 in order;
// -1 when they are not.
int savedStrokes(const DrawData& saved) {
    int k = 0;
    for (const google::protobuf::Any& a : saved.allactions()) {
        UnwrappedEntry e;
        if (!unwrapHistoryEntry(a, &e))
            return -1;
        DrawLine line;
        if (e.type != RecordType::DrawLine)
            continue;
        if (!e.record.UnpackTo(&line) || line.randomseed() != k)
            return -1;
        ++k;
    }
    return k;
}

// Which cells the saved layers' files cover, from the files alone; empty
// with a reason in `error` when a file is damaged.
QVector<bool> paintedCells(const QString& dataPath, const DrawData& saved, QString* error) {
    QVector<bool> painted(kCells, false);
    const auto stack = saved.mplayers().find(0);
    if (stack == saved.mplayers().end())
        return painted;
    for (const LayerInfo& info : stack->second.layers()) {
        const QString path =
            LayerDataFile::pathFor(dataPath + "/layers", QString::fromStdString(info.id()));
        if (!QFileInfo::exists(path))
            continue;  // never painted when saved
        LayerDataFile file;
        std::unique_ptr<LayerDataHeader> header = file.open(path);
        if (!header || header->width != kSide || header->height != kSide) {
            *error = "bad layer file " + path;
            return QVector<bool>();
        }
        QByteArray pixels(kSide * kSide * 4, '\0');
        while (std::unique_ptr<LayerDataBlock> block = file.readBlock()) {
            for (int row = 0; row < block->height; ++row) {
                std::memcpy(pixels.data() + ((block->y + row) * kSide + block->x) * 4,
                            block->pixels.get() + size_t(row) * block->width * 4,
                            size_t(block->width) * 4);
            }
        }
        for (int i = 0; i < kCells; ++i) {
            const IntRect r = cellRect(i);
            const int cx = r.left + kCell / 2;
            const int textureRow = kSide - 1 - (r.top + kCell / 2);
            if (pixels.at((textureRow * kSide + cx) * 4 + 3) != 0)
                painted[i] = true;
        }
    }
    return painted;
}

// The hidden temporary files of interrupted writes under `folder`
// (".paintTmp.dat.1a2b3c.tmp" and the like), by path relative to it.
QStringList leftoversUnder(const QString& folder) {
    static const QRegularExpression temporary(QStringLiteral("^\\..+\\.[0-9a-f]{1,8}\\.tmp$"));
    QStringList found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (temporary.match(it.fileName()).hasMatch())
            found.append(QDir(folder).relativeFilePath(it.filePath()));
    }
    return found;
}

// Opens the draft of a data folder as the program does (the stored info,
// then both record pairs); a draft killed before it wrote any "info" has
// nothing saved. Null with the reason when it does not open.
std::unique_ptr<DraftData> openDraftFolder(const QString& dataPath, QString* error) {
    QString openError;
    std::unique_ptr<DraftData> d = loadDraftData(dataPath, openError);
    if (!d) {
        if (QFileInfo::exists(draftInfoPath(dataPath))) {
            *error = "the draft no longer opens: " + openError;
            return nullptr;
        }
        d = DraftData::create();
        d->setDataPath(dataPath);
        d->load();
        return d;
    }
    if (!d->load()) {
        *error = "the draft's records do not load";
        return nullptr;
    }
    return d;
}

// Opens the saved work of a data folder: its records and its pixels must
// agree, and no temporary file of an interrupted write is left. The number of
// strokes, or -1 with the reason.
int checkSavedWork(const QString& dataPath, QString* error) {
    auto d = openDraftFolder(dataPath, error);
    if (!d)
        return -1;
    const QStringList leftovers = leftoversUnder(dataPath);
    if (!leftovers.isEmpty()) {
        *error = "temporary files left after the reopen: " + leftovers.join(", ");
        return -1;
    }
    const int k = savedStrokes(*d->savedDrawData());
    if (k < 0) {
        *error = "the saved strokes are not a prefix in order";
        return -1;
    }
    const QVector<bool> painted = paintedCells(dataPath, *d->savedDrawData(), error);
    if (painted.isEmpty())
        return -1;
    for (int i = 0; i < kCells; ++i) {
        if (painted[i] != (i < k)) {
            *error = QStringLiteral("records hold %1 strokes, cell %2 is %3")
                         .arg(k)
                         .arg(i)
                         .arg(painted[i] ? "painted" : "empty");
            return -1;
        }
    }
    return k;
}

}  // namespace

class TestCanvasSaveCrash : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    FolderMatcher matcher_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        matcher_.root = home_.filePath("opened");
        DocumentDraftMatcher::install(&matcher_);
    }
    void cleanupTestCase() { DocumentDraftMatcher::install(nullptr); }

    void killedWhileSaving() {
        QRandomGenerator rng(20240712);
        int kills = 0;
        int longest = 0;
        for (int round = 0; round < 12; ++round) {
            const QString dataPath = home_.filePath(QStringLiteral("drafts/r%1").arg(round));
            const QString document = home_.filePath(QStringLiteral("docs/r%1.zov").arg(round));
            QDir().mkpath(dataPath);
            QDir().mkpath(QFileInfo(document).absolutePath());
            const KilledChild child = runAndKill({kChildFlag, dataPath, document}, rng, 50, 1500);
            QVERIFY2(child.failure.isEmpty(), qPrintable(child.failure));
            kills += child.killed;
            const QByteArray& out = child.output;
            int reported = 0;
            for (const QByteArray& line : out.split('\n')) {
                if (line.startsWith("saved "))
                    reported = std::max(reported, line.mid(6).toInt());
            }

            // What the kill left before the reopen, for the record.
            const int leftovers = leftoversUnder(dataPath).size();
            QString error;
            const int folder = checkSavedWork(dataPath, &error);
            QVERIFY2(
                folder >= 0,
                qPrintable(QStringLiteral("round %1, draft folder: %2").arg(round).arg(error)));
            QVERIFY2(folder >= reported,
                     qPrintable(QStringLiteral("round %1: %2 strokes saved, %3 in the draft")
                                    .arg(round)
                                    .arg(reported)
                                    .arg(folder)));
            if (QFileInfo::exists(document)) {
                QString importError;
                auto drafts = importPackageSimple(document, exportDraftTempDir(), importError);
                QVERIFY2(drafts.size() == 1,
                         qPrintable(QStringLiteral("round %1: %2").arg(round).arg(importError)));
                const int doc = checkSavedWork(drafts.front()->dataPath(), &error);
                QVERIFY2(
                    doc >= 0,
                    qPrintable(QStringLiteral("round %1, document: %2").arg(round).arg(error)));
                QVERIFY2(doc >= reported,
                         qPrintable(QStringLiteral("round %1: %2 strokes saved, %3 in the document")
                                        .arg(round)
                                        .arg(reported)
                                        .arg(doc)));
            } else {
                QCOMPARE(reported, 0);
            }
            qInfo(
                "round %d: %d saves reported, %d strokes in the draft, %d temporary files "
                "cleared",
                round, reported, folder, leftovers);
            longest = std::max(longest, folder);
        }
        QVERIFY(kills > 6);
        QVERIFY2(longest > 0, "no save ever completed");
    }
};

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (argc == 4 && qstrcmp(argv[1], kChildFlag) == 0) {
        QApplication app(argc, argv);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QApplication app(argc, argv);
    TestCanvasSaveCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_canvas_save_crash.moc"
