// The work facade on real canvases under Xvfb (256 x 256): the five ways of
// opening, painting, saving, closing and reopening through EngineRuntime and
// EngineWork; saves that write nothing or fail; which draft an imported
// document goes into; pictures and drafts that cannot be opened; the view,
// symmetry, filter and layer facade vectors.

#include <sys/stat.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include "engine/api/engine_layer.h"
#include "engine/api/engine_questions.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/navigator_map.h"
#include "engine/api/work/engine_work.h"
#include "engine/api/work/work_rules.h"
#include "engine/api/work_fixture.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/action_manager.h"
#include "engine/history/draft_state.h"
#include "engine/history/engine_draft.h"
#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/protobuf/LayerAction.pb.h"
#include "engine/render/brush_registry.h"
#include "engine/render/layer.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"

namespace {

// Side in pixels of every square canvas the tests open, so 256 x 256. The reopen and resize checks
// compare sizes and pixels against it.
constexpr int kSide = 256;
constexpr QRgb kPenColor = 0xFF2040C0u;

// Builds the Brush message registered as member brush 0 in initTestCase. Width and small width
// both get the given width, and alpha, flow and roundness are all 1, so every stroke is drawn with
// one fixed, fully set-up brush.
Brush roundBrush(float width) {
    Brush b;
    b.set_id("round");
    b.set_width(width);
    b.set_smallwidth(width);
    b.set_maxwidth(1000);
    b.set_alpha(1);
    b.set_brushflow(1);
    b.set_smallbrushflow(1);
    b.set_roundness(1);
    b.set_hardness(0.9f);
    b.set_spacing(0.1f);
    b.set_ver(6);
    // The int cast keeps the unsigned ARGB bit pattern in the message's signed colour field.
    b.set_color(int(kPenColor));
    return b;
}

// Identity of a file on disk: size, modification time in nanoseconds, and inode. Equal stamps mean
// the file was neither rewritten in place nor replaced by a new file. The default size of -1 marks
// a path that stat could not read, so a missing file never equals an existing one.
struct FileStamp {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    quint64 inode = 0;
    // QCOMPARE on QMap<QString, FileStamp> needs this value equality. All three fields must match.
    bool operator==(const FileStamp& o) const {
        return size == o.size && mtimeNs == o.mtimeNs && inode == o.inode;
    }
};

// Uses POSIX stat rather than QFileInfo to get the inode and the nanosecond modification time.
// QFile::encodeName turns the path into the local 8-bit file name encoding. If stat fails, the
// default stamp comes back.
FileStamp stampOf(const QString& path) {
    FileStamp s;
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        s.size = st.st_size;
        // The seconds are widened to qint64 before the multiply so the product is done in 64 bits.
        // Example: 3 s and 250 ns give 3000000250.
        s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        s.inode = quint64(st.st_ino);
    }
    return s;
}

// Maps every file under the folder, hidden ones and those in subfolders included, to its stamp,
// keyed by full path. Comparing two such maps catches files added, removed, rewritten or replaced.
// Folders themselves are not listed.
QMap<QString, FileStamp> stampsUnder(const QString& folder) {
    QMap<QString, FileStamp> out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path, stampOf(path));
    }
    return out;
}

}  // namespace

// Showing a work, painting with the mouse and reading the layers back.
using work_fixture::closeAndDelete;
using work_fixture::historyWritten;
using work_fixture::layerPixels;
using work_fixture::mouse;
using work_fixture::paintStroke;
using work_fixture::show;

// All tests share one EngineRuntime started once in initTestCase. Every test must close what it
// opens, because cleanup requires that no work is left open.
class TestEngineWork : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    Brush pen_ = roundBrush(10);
    // Set in initTestCase from EngineRuntime::instance().
    EngineRuntime* runtime_ = nullptr;
    // Counts docPath calls so that every generated document path is distinct, even when the same
    // stem is used twice.
    int docs_ = 0;

    // The counter is incremented before use, so the first call with stem "pre" gives
    // docs/pre-1.zov and the next call with "new" gives docs/new-2.zov. The docs folder is made in
    // initTestCase.
    QString docPath(const QString& stem) {
        return home_.filePath(QStringLiteral("docs/%1-%2.zov").arg(stem).arg(++docs_));
    }

    // A painted work saved into a new document and closed; its draft stays.
    EngineDraft* makeSavedDocument(const QString& path) {
        // Name, width, height and the value 300, the same arguments the other tests pass to
        // newWork.
        EngineWork* work = runtime_->newWork(QStringLiteral("saved"), kSide, kSide, 300);
        // A work that cannot be shown yields nullptr, so the caller's QVERIFY fails before any
        // painting.
        if (!show(work)) {
            return nullptr;
        }
        // Paints one stroke through work_fixture at y = 60.
        paintStroke(work, 60);
        work->saveTo(path);
        // The draft is read before closeAndDelete, because the work is deleted there while its
        // draft stays listed.
        EngineDraft* draft = work->draft();
        closeAndDelete(work);
        // Returns nullptr when saveTo produced no file, so a failed save shows up as a failed
        // QVERIFY in the caller.
        return QFileInfo::exists(path) ? draft : nullptr;
    }

    // Walks each layer's bytes in 4-byte pixels and reads only byte 3 of each (indexes 3, 7, 11,
    // ...). It returns true at the first nonzero one. An empty list or empty layers give false.
    bool anyStrokePixel(const QList<QByteArray>& layers) {
        for (const QByteArray& px : layers) {
            for (int i = 3; i < px.size(); i += 4) {
                if (uchar(px[i]) != 0) {
                    return true;
                }
            }
        }
        return false;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        // teamAndReplayWorks expects draft id "t42_7" from this id.
        Setting::instance()->user.id = 7;
        runtime_ = EngineRuntime::instance();
        // The program's own start-up, on folders of this test.
        runtime_->startUp(1.0, home_.filePath(QStringLiteral("cache")),
                          home_.filePath(QStringLiteral("cache/brushes")),
                          home_.filePath(QStringLiteral("icons")));
        // docPath and the fixed paths under docs/ need this folder to exist.
        QDir().mkpath(home_.filePath(QStringLiteral("docs")));
        BrushRegistry* registry = BrushRegistry::instance();
        // Member brush 0 points at pen_, the brush set up by roundBrush(10).
        registry->setMemberBrush(0, &pen_);
        registry->setCurrentBrushColor(int(kPenColor));
        // Sets the static stabilizer level to 0 for all tests.
        CoreFunctionWidget::setStabilizerLevel(0);
    }

    // penNear is static on CoreFunctionWidget and backgroundAndTools changes it through tablet
    // events. It is reset before every test so no test sees another's value.
    void init() { CoreFunctionWidget::setPenNear(false); }

    void cleanup() { QCOMPARE(EngineWork::openWorks().size(), 0); }

    // ---- Opening, painting, saving, closing and reopening ----------------------

    void openPaintSaveReopen_data() {
        // Each row opens the work a different way; the rest of openPaintSaveReopen is the same for
        // all rows.
        QTest::addColumn<QString>("way");
        QTest::newRow("new") << "new";
        QTest::newRow("picture") << "picture";
        QTest::newRow("draft") << "draft";
        QTest::newRow("document") << "document";
    }
    // Opens a work the way the row names, paints at y = 150 and adds a layer. It then saves to a
    // fresh document, closes, reopens that document, and requires the layer bytes to match what
    // was painted.
    void openPaintSaveReopen() {
        QFETCH(QString, way);
        EngineWork* work = nullptr;
        QString error;
        if (way == QLatin1String("new")) {
            work = runtime_->newWork(QStringLiteral("n"), kSide, kSide, 300);
        } else if (way == QLatin1String("picture")) {
            QImage picture(kSide, kSide, QImage::Format_ARGB32);
            picture.fill(QColor(200, 30, 30));
            const QString path = home_.filePath(QStringLiteral("picture.png"));
            QVERIFY(picture.save(path));
            work = runtime_->newWorkFromImage(path, &error);
        } else if (way == QLatin1String("draft")) {
            // A saved document's draft is opened directly, and the draft records the new work as
            // its owner.
            EngineDraft* draft = makeSavedDocument(docPath(QStringLiteral("pre")));
            QVERIFY(draft);
            work = runtime_->openDraft(draft, &error);
            QVERIFY(work);
            QCOMPARE(draft->ownerWork(), work);
        } else {
            const QString pre = docPath(QStringLiteral("pre"));
            EngineDraft* draft = makeSavedDocument(pre);
            QVERIFY(draft);
            // The last argument false opens the document as an editable work; teamAndReplayWorks
            // passes true for a replay.
            work = runtime_->openWorkFile(pre, &error, false);
            QVERIFY(work);
            // The saved draft of the document takes it in again.
            QCOMPARE(work->draft(), draft);
        }
        // error is only filled when opening failed; QVERIFY2 prints it.
        QVERIFY2(work, qPrintable(error));
        QVERIFY(work->draft());
        QVERIFY(show(work));
        QCOMPARE(work->canvasSize(), QSize(kSide, kSide));

        paintStroke(work, 150);
        // The added layer leaves the work with two layers. The reopen comparison therefore also
        // covers the layer count and order, not only the painted pixels.
        work->addLayer();
        QVERIFY(work->isModified());
        const QList<QByteArray> painted = layerPixels(work);
        QVERIFY(anyStrokePixel(painted));

        // Even for the "document" row this is a new path, not the one the work was opened from.
        const QString doc = docPath(way);
        work->saveTo(doc);
        QVERIFY(QFileInfo::exists(doc));
        QVERIFY(!work->isModified());
        QCOMPARE(work->filePath().isEmpty(), false);
        EngineDraft* draft = work->draft();
        QVERIFY(draft->isSaved());
        closeAndDelete(work);
        // Closing the work frees its draft for later opening.
        QVERIFY(!draft->ownerWork());

        // Reopening by path; for the "new" row this goes through the draft matching that
        // documentMatchesDraft covers.
        EngineWork* reopened = runtime_->openWorkFile(doc, &error, false);
        QVERIFY2(reopened, qPrintable(error));
        QVERIFY(show(reopened));
        // Comparing lists of QByteArray checks the layer count, order and every byte of every
        // layer.
        QCOMPARE(layerPixels(reopened), painted);
        closeAndDelete(reopened);
    }

    // The work is never shown. A colour picked on its canvas must come out of the runtime's
    // pickNewColor once, with the same value. disconnect returns true only if the navigator's
    // viewAreaChanged was connected to this canvas, so it proves that wiring and removes it before
    // the work is deleted.
    void canvasWiredToNavigatorAndColourPicking() {
        EngineWork* work = runtime_->newWork(QStringLiteral("wired"), kSide, kSide, 300);
        QVERIFY(work);
        QSignalSpy picked(runtime_, &EngineRuntime::pickNewColor);
        emit work->canvasWidget()->pickColorComplete(int(0xFF112233u));
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toUInt(), 0xFF112233u);
        QVERIFY(QObject::disconnect(runtime_->navigatorMap(), &NavigatorMap::viewAreaChanged,
                                    work->canvasWidget(), &CoreFunctionWidget::onViewAreaChanged));
        runtime_->deleteWork(work);
    }

    // The navigator of a new work that nothing was painted on shows the
    // white paper, whether it was shown before the canvas's first frame or
    // after it.
    void navigatorShowsTheBlankPaper_data() {
        // One row shows the navigator after the canvas, the other before it, so both start-up
        // orders are covered.
        QTest::addColumn<bool>("navigatorFirst");
        QTest::newRow("navigator after the canvas") << false;
        QTest::newRow("navigator before the canvas") << true;
    }
    void navigatorShowsTheBlankPaper() {
        QFETCH(bool, navigatorFirst);
        NavigatorMap* map = runtime_->navigatorMap();
        // A fixed 200 x 200 map; the 400 x 300 canvas below is not square, so the map must fit it.
        map->resize(200, 200);
        if (navigatorFirst) {
            map->show();
            QVERIFY(QTest::qWaitForWindowExposed(map));
        }
        EngineWork* work = runtime_->newWork(QStringLiteral("blank"), 400, 300, 300);
        QVERIFY(show(work));
        if (!navigatorFirst) {
            map->show();
            QVERIFY(QTest::qWaitForWindowExposed(map));
        }
        // The middle of the map lies on the paper at any fit.
        QRgb middle = 0;
        // Polls up to 100 times, 20 ms apart, so for about 2 s. Each time it grabs the navigator's
        // framebuffer and stops once the centre pixel is within 1 of white in every channel.
        for (int i = 0; i < 100; ++i) {
            QTest::qWait(20);
            const QImage frame = map->grabFramebuffer();
            middle = frame.pixel(frame.width() / 2, frame.height() / 2);
            if (qAbs(qRed(middle) - 255) <= 1 && qAbs(qGreen(middle) - 255) <= 1 &&
                qAbs(qBlue(middle) - 255) <= 1) {
                break;
            }
        }
        // Hide and close come before the final QVERIFY2. A failed check returns from the function,
        // and this order keeps a failure from leaving the map shown or the work open.
        map->hide();
        closeAndDelete(work);
        // Accepts 254 or 255 per channel. When polling ran out, the message shows the last centre
        // pixel in hex.
        QVERIFY2(qRed(middle) >= 254 && qGreen(middle) >= 254 && qBlue(middle) >= 254,
                 qPrintable(QString::number(middle, 16)));
    }

    void teamAndReplayWorks() {
        // Team room 42; its draft id is "t" plus the room, an underscore and the user id, so
        // "t42_7" with the id set in initTestCase.
        EngineWork* team = runtime_->openTeamWork(42);
        QVERIFY(team);
        QCOMPARE(team->draft()->id(), QStringLiteral("t42_%1").arg(Setting::instance()->user.id));
        QVERIFY(team->canvasWidget()->inTeamRoom());
        QCOMPARE(team->canvasWidget()->canvasKind(), 1);
        runtime_->deleteWork(team);

        const QString doc = docPath(QStringLiteral("replay"));
        EngineDraft* draft = makeSavedDocument(doc);
        QVERIFY(draft);
        // Snapshot of every file in the saved draft's folder, so a replay that writes into the
        // draft would be caught.
        const QMap<QString, FileStamp> before = stampsUnder(draft->folderPath());
        const int drafts = EngineDraft::drafts().size();
        QString error;
        // true opens the document as a replay: it is not listed as an open work and has no draft.
        EngineWork* replay = runtime_->openWorkFile(doc, &error, true);
        QVERIFY2(replay, qPrintable(error));
        QVERIFY(replay->isReplay());
        QVERIFY(!EngineWork::openWorks().contains(replay));
        QVERIFY(!replay->draft());
        QCOMPARE(replay->canvasWidget()->canvasKind(), 3);
        // Unpacked into a folder of its own: no draft is made or touched.
        QCOMPARE(EngineDraft::drafts().size(), drafts);
        QCOMPARE(stampsUnder(draft->folderPath()), before);
        // No navigator for a replay.
        QVERIFY(!QObject::disconnect(runtime_->navigatorMap(), &NavigatorMap::viewAreaChanged,
                                     replay->canvasWidget(),
                                     &CoreFunctionWidget::onViewAreaChanged));
        runtime_->deleteWork(replay);
    }

    // ---- Saving ---------------------------------------------------------------------

    void saveInOtherLetterCaseWritesNothing() {
        // CaseWork.zov is saved, then the same work is saved to casework.ZOV, a path that differs
        // only in letter case. No new file may appear, and neither the first document nor any
        // draft file may change.
        EngineWork* work = runtime_->newWork(QStringLiteral("case"), kSide, kSide, 300);
        QVERIFY(show(work));
        paintStroke(work, 100);
        const QString doc = home_.filePath(QStringLiteral("docs/CaseWork.zov"));
        work->saveTo(doc);
        QVERIFY(QFileInfo::exists(doc));
        const FileStamp docStamp = stampOf(doc);
        const QMap<QString, FileStamp> draftFiles = stampsUnder(work->draft()->folderPath());
        const QString other = home_.filePath(QStringLiteral("docs/casework.ZOV"));
        // The 20 ms pause makes any rewrite of the first document show a later modification time
        // in its stamp.
        QTest::qWait(20);
        work->saveTo(other);
        QVERIFY(!QFileInfo::exists(other));
        QCOMPARE(stampOf(doc), docStamp);
        QCOMPARE(stampsUnder(work->draft()->folderPath()), draftFiles);
        // The work still points at the document it was first saved to.
        QCOMPARE(work->filePath(), doc);
        closeAndDelete(work);
    }

    // A second saveTo to another path writes that file but keeps the first as the work's file and
    // the draft's document. The save still clears the modified flag.
    void saveToSecondPathKeepsFirst() {
        EngineWork* work = runtime_->newWork(QStringLiteral("two"), kSide, kSide, 300);
        QVERIFY(show(work));
        paintStroke(work, 100);
        const QString first = docPath(QStringLiteral("first"));
        const QString second = docPath(QStringLiteral("second"));
        work->saveTo(first);
        QCOMPARE(work->filePath(), first);
        paintStroke(work, 120);
        work->saveTo(second);
        QVERIFY(QFileInfo::exists(second));
        QCOMPARE(work->filePath(), first);
        QCOMPARE(work->draft()->zovPath(), first);
        QVERIFY(!work->isModified());
        closeAndDelete(work);
    }

    // A folder sits at the target path, so saving fails. The work, its canvas and its draft must
    // all still report unsaved changes and no file path.
    void failedSaveKeepsUnsavedStateAndRecovery() {
        EngineWork* work = runtime_->newWork(QStringLiteral("fail"), kSide, kSide, 300);
        QVERIFY(show(work));
        paintStroke(work, 100);
        // A folder stands where the document would go: the package cannot be
        // written.
        const QString blocked = home_.filePath(QStringLiteral("docs/blocked.zov"));
        // mkpath makes a directory named blocked.zov where the package file would go.
        QVERIFY(QDir().mkpath(blocked));
        work->saveTo(blocked);
        CoreFunctionWidget* c = work->canvasWidget();
        QVERIFY(c->hasUnsavedChanges());
        QVERIFY(work->isModified());
        QVERIFY(work->filePath().isEmpty());
        EngineDraft* draft = work->draft();
        QVERIFY(!draft->isSaved());
        // What the next start reads to offer the draft for recovery.
        const DraftState onDisk =
            DraftState::read(draft->folderPath() + QStringLiteral("/recover.log"));
        // The draft's recover.log on disk must show a change newer than its last save.
        QVERIFY(onDisk.change > onDisk.save);
        // A later save that works clears it.
        work->saveTo(docPath(QStringLiteral("after-fail")));
        QVERIFY(!work->isModified());
        QVERIFY(draft->isSaved());
        closeAndDelete(work);
    }

    // ---- Opening that fails -------------------------------------------------------

    void unreadablePictureCreatesNoDraft() {
        // A .png file holding plain text. Opening it must fail with the fixed error, and it must
        // leave both the draft list and the folders under the drafts root as they were.
        const QString bad = home_.filePath(QStringLiteral("not-a-picture.png"));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no picture here");
        f.close();
        const int drafts = EngineDraft::drafts().size();
        // Folder names are compared as well as the draft list, so a draft folder made and then not
        // listed would still be caught.
        const QStringList folders =
            QDir(EngineDraft::draftsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        QString error;
        QVERIFY(!runtime_->newWorkFromImage(bad, &error));
        QCOMPARE(error, QStringLiteral("图片加载失败"));
        QCOMPARE(EngineDraft::drafts().size(), drafts);
        QCOMPARE(QDir(EngineDraft::draftsRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 folders);
    }

    // The draft is owned by an open work. Opening it again returns nullptr, leaves the pre-filled
    // error text unchanged, and keeps the owner.
    void draftHeldByAnotherWorkIsRefused() {
        EngineWork* holder = runtime_->newWork(QStringLiteral("held"), kSide, kSide, 300);
        QVERIFY(holder);
        EngineDraft* draft = holder->draft();
        // A sentinel value, so the test can see that openDraft wrote nothing into error.
        QString error = QStringLiteral("untouched");
        QVERIFY(!runtime_->openDraft(draft, &error));
        QCOMPARE(error, QStringLiteral("untouched"));
        QCOMPARE(draft->ownerWork(), holder);
        QCOMPARE(EngineWork::openWorks().size(), 1);
        runtime_->deleteWork(holder);
        QVERIFY(!draft->ownerWork());
    }

    // Packs two saved documents as two entries of one zip named two.zov. Opening it is refused
    // with a fixed message, and no draft is made.
    void documentWithTwoDraftsIsRefused() {
        const QString a = docPath(QStringLiteral("a"));
        const QString b = docPath(QStringLiteral("b"));
        QVERIFY(makeSavedDocument(a));
        QVERIFY(makeSavedDocument(b));
        const QString zipped = home_.filePath(QStringLiteral("docs/two.zov"));
        {
            QuaZip zip(zipped);
            QVERIFY(zip.open(QuaZip::mdCreate));
            for (const QString& path : {a, b}) {
                QFile in(path);
                QVERIFY(in.open(QIODevice::ReadOnly));
                QuaZipFile out(&zip);
                // Each entry is named after its source file, for example a-1.zov.
                QVERIFY(out.open(QIODevice::WriteOnly, QuaZipNewInfo(QFileInfo(path).fileName())));
                out.write(in.readAll());
                out.close();
            }
            zip.close();
        }
        const int drafts = EngineDraft::drafts().size();
        QString error;
        QVERIFY(!runtime_->openWorkFile(zipped, &error, false));
        QCOMPARE(error, QStringLiteral("暂不支持包含多个草稿的文件"));
        QCOMPARE(EngineDraft::drafts().size(), drafts);
    }

    // ---- Which draft an imported document goes into ---------------------------------

    void documentMatchesDraft_data() {
        // Each row sets up a condition on the saved draft before the same document is opened
        // again.
        QTest::addColumn<QString>("situation");
        QTest::newRow("saved draft, path opened as a work: reused") << "saved";
        QTest::newRow("draft open in another work: new draft") << "held";
        QTest::newRow("draft with unsaved work: new draft") << "unsaved";
        QTest::newRow("replay only: no draft") << "replay";
        QTest::newRow("document already open in a work: new draft") << "twice";
    }
    // Saves a document and takes its draft and save key, then applies the row's condition. It
    // snapshots the draft's data files and the draft count before opening the document and
    // checking which draft it lands in.
    void documentMatchesDraft() {
        QFETCH(QString, situation);
        const QString doc = docPath(QStringLiteral("match"));
        EngineDraft* saved = makeSavedDocument(doc);
        QVERIFY(saved);
        const QString key = saved->saveKey();
        QVERIFY(!key.isEmpty());
        EngineWork* holder = nullptr;
        if (situation == QLatin1String("held")) {
            QString error;
            // Holds the saved draft through an open work, so it cannot be reused.
            holder = runtime_->openDraft(saved, &error);
            QVERIFY(holder);
        } else if (situation == QLatin1String("twice")) {
            QString error;
            // The document is open once and already reuses the saved draft, so opening it again
            // must make a new one.
            holder = runtime_->openWorkFile(doc, &error, false);
            QVERIFY(holder);
            QCOMPARE(holder->draft(), saved);
        } else if (situation == QLatin1String("unsaved")) {
            // Autosaved changes since the last save.
            saved->markChanged();
        }
        const QMap<QString, FileStamp> before = stampsUnder(saved->dataPath());
        const int drafts = EngineDraft::drafts().size();
        QString error;
        const bool replay = situation == QLatin1String("replay");
        EngineWork* work = runtime_->openWorkFile(doc, &error, replay);
        QVERIFY2(work, qPrintable(error));
        // Reused draft: the count is unchanged and event.log records the matched path and the key
        // in bracketed form.
        if (situation == QLatin1String("saved")) {
            QCOMPARE(work->draft(), saved);
            QCOMPARE(saved->ownerWork(), work);
            QCOMPARE(EngineDraft::drafts().size(), drafts);
            QFile log(saved->folderPath() + QStringLiteral("/event.log"));
            QVERIFY(log.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(log.readAll());
            QVERIFY(text.contains(QStringLiteral("[match=") + doc + QStringLiteral("]")));
            QVERIFY(text.contains(QStringLiteral("[key=") + key + QStringLiteral("]")));
        } else if (replay) {
            QVERIFY(!work->draft());
            QCOMPARE(EngineDraft::drafts().size(), drafts);
            QCOMPARE(stampsUnder(saved->dataPath()), before);
        } else {
            QVERIFY(work->draft());
            QVERIFY(work->draft() != saved);
            QCOMPARE(work->draft()->ownerWork(), work);
            QCOMPARE(work->draft()->saveKey(), key);
            QCOMPARE(EngineDraft::drafts().size(), drafts + 1);
            // The draft that was passed over keeps its files.
            QCOMPARE(stampsUnder(saved->dataPath()), before);
            if (holder) {
                QCOMPARE(saved->ownerWork(), holder);
            }
        }
        // The new work is deleted before the holder, so neither is left for cleanup.
        runtime_->deleteWork(work);
        if (holder) {
            runtime_->deleteWork(holder);
        }
    }

    // ---- View, symmetry and filters --------------------------------------------------

    void viewRelay_data() {
        // The rows show the rotation the signal carries. 180 becomes -180, -180 becomes 180, 540
        // becomes -180, 190 becomes -170, and 360 becomes 0. Zoom is the scale in percent, with
        // 0.125 giving 13.
        QTest::addColumn<float>("scale");
        QTest::addColumn<float>("angle");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("rotation");
        QTest::newRow("180") << 1.0f << 180.0f << 100 << -180;
        QTest::newRow("-180") << 1.0f << -180.0f << 100 << 180;
        QTest::newRow("540") << 1.0f << 540.0f << 100 << -180;
        QTest::newRow("190") << 1.0f << 190.0f << 100 << -170;
        QTest::newRow("270") << 1.0f << 270.0f << 100 << -90;
        QTest::newRow("-190") << 1.0f << -190.0f << 100 << 170;
        QTest::newRow("360") << 1.0f << 360.0f << 100 << 0;
        QTest::newRow("-0.5") << 1.0f << -0.5f << 100 << 0;
        QTest::newRow("-180.5") << 1.0f << -180.5f << 100 << 180;  // rounds to -180
        QTest::newRow("zoom 0.125") << 0.125f << 0.0f << 13 << 0;
        QTest::newRow("zoom 2") << 2.0f << 0.0f << 200 << 0;
    }
    void viewRelay() {
        QFETCH(float, scale);
        QFETCH(float, angle);
        QFETCH(int, zoom);
        QFETCH(int, rotation);
        // A work built directly on the stack with the given arguments, not through the runtime. It
        // is destroyed at the end of the function.
        EngineWork work(true, nullptr);
        QSignalSpy moved(&work, &EngineWork::canvasMoved);
        QSignalSpy zoomed(&work, &EngineWork::canvasZoomed);
        QSignalSpy rotated(&work, &EngineWork::canvasRotated);
        CanvasViewState state;
        state.rangeh = 900;
        state.valueh = 300;
        state.steph = 300;
        state.rangev = 800;
        state.valuev = 250;
        state.stepv = 280;
        state.scale = scale;
        state.angle = angle;
        // viewChanged is called through the NotifyCanvasTransform base, the interface this
        // listener is reached by.
        NotifyCanvasTransform* listener = &work;
        listener->viewChanged(state);
        QCOMPARE(moved.count(), 1);
        // canvasMoved carries the horizontal range, value and step, then the vertical ones, in
        // that order.
        QCOMPARE(moved.at(0), (QList<QVariant>{900, 300, 300, 800, 250, 280}));
        QCOMPARE(zoomed.at(0).at(0).toInt(), zoom);
        QCOMPARE(rotated.at(0).at(0).toInt(), rotation);
    }

    // Anchor 0, 4 and 8 keep the top left, centre and bottom right. 9 acts as 8 and -1 as 0.
    // Shrinking 100 to 50 at the centre starts the source at 25; growing 100 to 103 at the centre
    // places the old image at 1.
    void canvasPlacement_data() {
        QTest::addColumn<int>("oldSide");
        QTest::addColumn<int>("newSide");
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("src");
        QTest::addColumn<int>("dst");
        QTest::addColumn<int>("kept");
        QTest::newRow("shrink, bottom right") << 100 << 50 << 8 << 50 << 0 << 50;
        QTest::newRow("shrink, centre") << 100 << 50 << 4 << 25 << 0 << 50;
        QTest::newRow("shrink, top left") << 100 << 50 << 0 << 0 << 0 << 50;
        QTest::newRow("anchor 9 acts as 8") << 100 << 50 << 9 << 50 << 0 << 50;
        QTest::newRow("anchor -1 acts as 0") << 100 << 50 << -1 << 0 << 0 << 50;
        QTest::newRow("grow by 3, centre") << 100 << 103 << 4 << 0 << 1 << 100;
        QTest::newRow("grow, bottom right") << 100 << 130 << 8 << 0 << 30 << 100;
    }
    void canvasPlacement() {
        QFETCH(int, oldSide);
        QFETCH(int, newSide);
        QFETCH(int, anchor);
        QFETCH(int, src);
        QFETCH(int, dst);
        QFETCH(int, kept);
        // Square sizes on both sides, so the X and Y values are expected to be equal.
        const workrules::CanvasPlacement p =
            workrules::canvasPlacement(oldSide, oldSide, newSide, newSide, false, anchor);
        QCOMPARE(p.srcStartX, src);
        QCOMPARE(p.srcStartY, src);
        QCOMPARE(p.dstStartX, dst);
        QCOMPARE(p.dstStartY, dst);
        QCOMPARE(p.imgWidth, kept);
        QCOMPARE(p.imgHeight, kept);
        // With true, the placement reports an image, and its source start, destination start and
        // width sum to zero.
        const workrules::CanvasPlacement scaled =
            workrules::canvasPlacement(oldSide, oldSide, newSide, newSide, true, anchor);
        QVERIFY(scaled.image);
        QCOMPARE(scaled.srcStartX + scaled.dstStartX + scaled.imgWidth, 0);
    }

    // Shrinking 256 to 128 with anchor 8 keeps the bottom-right part, which starts at old x = y =
    // 128. So the stroke at old y = 200 lands at y = 72, and new (20, 20) was old (148, 148),
    // which the stroke did not reach.
    void resizeCanvasKeepsAnchoredContent() {
        EngineWork* work = runtime_->newWork(QStringLiteral("size"), kSide, kSide, 300);
        QVERIFY(show(work));
        paintStroke(work, 200);
        work->resizeCanvas(128, 128, false, 8);
        QCOMPARE(work->canvasSize(), QSize(128, 128));
        // The stroke at y = 200 of the old canvas is at y = 72 now.
        const QString png = home_.filePath(QStringLiteral("resized.png"));
        // The exported PNG is read back so pixels can be checked on the saved image.
        QVERIFY(work->exportAs(QStringLiteral("png"), png));
        const QImage image(png);
        QCOMPARE(image.size(), QSize(128, 128));
        QCOMPARE(image.pixel(20, 72), kPenColor);
        QCOMPARE(image.pixel(20, 20), qRgb(255, 255, 255));
        // Only some format names are accepted; "gif" through exportAs is refused, and GIF goes
        // through exportGif instead.
        QVERIFY(!work->exportAs(QStringLiteral("gif"), png + QStringLiteral(".gif")));
        // 128 x 128 pixels at 4 bytes for one layer gives 65536 bytes.
        QCOMPARE(work->memoryBytes(), quint32(128 * 128 * 4 * 1));
        // The resize must be in the history before undo can restore the 256 x 256 size.
        QVERIFY(historyWritten(work));
        work->undo();
        QCOMPARE(work->canvasSize(), QSize(kSide, kSide));
        closeAndDelete(work);
    }

    // The exports the work area reaches through the work: a layered PSD, the
    // animation as a GIF, and publishing, which saves into the work's own
    // document first.
    void exportsThroughTheWork() {
        // Covers a layered PSD export, a GIF of the animation, and publishing from a painted
        // two-layer work.
        EngineWork* work = runtime_->newWork(QStringLiteral("exports"), kSide, kSide, 300);
        QVERIFY(show(work));
        paintStroke(work, 100);
        work->addLayer();

        const QString psd = home_.filePath(QStringLiteral("work.psd"));
        QVERIFY(work->exportAs(QStringLiteral("psd"), psd));
        QFile file(psd);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // A PSD file starts with the signature "8BPS".
        QCOMPARE(file.read(4), QByteArray("8BPS"));
        // The format name is matched by letter case: "PSD" is refused.
        QVERIFY(!work->exportAs(QStringLiteral("PSD"), psd + QStringLiteral(".x")));

        // Opening the timeline (its first entry) makes the first frame.
        (*work->animationOps())[0]();
        const QString gif = home_.filePath(QStringLiteral("work.gif"));
        // The GIF is written in the background. exportRunning is true right after the call and is
        // polled for up to 30 s until it clears.
        work->exportGif(gif);
        auto* canvas = qobject_cast<CoreFunctionWidget*>(work->canvas());
        QVERIFY(canvas && canvas->exportRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!canvas->exportRunning(), 30000);
        QVERIFY(!QImage(gif).isNull());

        // frameImage hands back a new QImage that the caller deletes.
        QImage* frame = work->frameImage(0);
        QVERIFY(frame && !frame->isNull());
        delete frame;

        // Publishing saves into the work's own document, so the work first needs one.
        const QString doc = home_.filePath(QStringLiteral("publish.zov"));
        work->saveTo(doc);
        QVERIFY(!work->isModified());
        const QDateTime saved = QFileInfo(doc).lastModified();
        paintStroke(work, 150);
        QVERIFY(work->isModified());
        QSignalSpy publish(work, &EngineWork::canPublish);
        // The wait lets the rewritten document get a later modification time than this first save.
        QTest::qWait(20);  // a later modification time than the first save
        // Publishing emits canPublish once, clears the modified flag, and rewrites the document.
        work->exportPublishFiles(1);
        QCOMPARE(publish.count(), 1);
        QVERIFY(!work->isModified());
        QVERIFY(QFileInfo(doc).lastModified() > saved);
        closeAndDelete(work);
    }

    void mirrorAxisSequence() {
        EngineWork* work = runtime_->newWork(QStringLiteral("mirror"), kSide, kSide, 300);
        QVERIFY(show(work));
        // Each step gives an axis, on or off, and the expected mirrorType. Axis 4 off from 0 stays
        // 0; 1 on gives 1; 2 on gives 3; 1 off gives 2; 4 on gives 4; then 2 off gives 0.
        const QList<QPair<QPair<int, bool>, int>> steps = {{{4, false}, 0}, {{1, true}, 1},
                                                           {{2, true}, 3},  {{1, false}, 2},
                                                           {{4, true}, 4},  {{2, false}, 0}};
        for (const auto& step : steps) {
            work->setMirrorAxis(step.first.first, step.first.second);
            QCOMPARE(work->mirrorType(), step.second);
        }
        closeAndDelete(work);
    }

    void filterRecords() {
        EngineWork* work = runtime_->newWork(QStringLiteral("filters"), kSide, kSide, 300);
        QVERIFY(show(work));
        paintStroke(work, 100);
        // Index 0 sets the shadow values and index 2 the highlight values, and both land in one
        // params object. The second call also sets preserve luminosity.
        work->filterColorBalance(0, 0.1f, 0.2f, 0.3f, false);
        work->filterColorBalance(2, 0.4f, 0.5f, 0.6f, true);
        auto* balance = dynamic_cast<FilterAction_ColorBalanceParams*>(work->filterParams());
        QVERIFY(balance);
        QCOMPARE(balance->shadowr(), 0.1f);
        QCOMPARE(balance->shadowb(), 0.3f);
        QCOMPARE(balance->highlightsg(), 0.5f);
        QVERIFY(balance->preserveluminosity());
        // Cancelling drops the pending params without applying them.
        work->cancelFilter();
        QVERIFY(!work->filterParams());

        work->filterBloom(0.5f, 2.9f);
        auto* bloom = dynamic_cast<FilterAction_BloomParams*>(work->filterParams());
        QVERIFY(bloom);
        // 2.9 ends up as 2 in spreadten, so the value is cut, not rounded.
        QCOMPARE(bloom->spreadten(), 2);
        const int before = work->canvasWidget()->latestHistoryNumber();
        // Applying writes one history step and drops the pending params.
        work->applyFilter();
        QVERIFY(!work->filterParams());
        QVERIFY(work->canvasWidget()->latestHistoryNumber() > before);

        work->filterDispersion(0.7f, 0.1f, 0.9f);
        auto* dispersion = dynamic_cast<FilterAction_DispersionParams*>(work->filterParams());
        QVERIFY(dispersion);
        // The centre comes out as 0.5, 0.5 whatever the three arguments are.
        QCOMPARE(dispersion->centerx(), 0.5f);
        QCOMPARE(dispersion->centery(), 0.5f);
        work->cancelFilter();
        closeAndDelete(work);
    }

    // ---- Layer facade -----------------------------------------------------------------

    void layerFacade() {
        EngineWork* work = runtime_->newWork(QStringLiteral("layers"), kSide, kSide, 300);
        QVERIFY(show(work));
        // Repeated calls must return the same EngineLayer objects, so pointers held by callers
        // stay valid.
        QList<EngineLayer*> layers = work->layers(0);
        QCOMPARE(layers.size(), 1);
        QCOMPARE(work->layers(0), layers);
        EngineLayer* first = layers.first();
        QCOMPARE(first->memberKey(), 0);

        // Name: its own, or "图层" and its number.
        first->layer()->info()->set_name("");
        first->layer()->info()->set_layerno(12);
        QCOMPARE(first->name(), QStringLiteral("图层12"));
        first->rename(QStringLiteral("天空"));
        QCOMPARE(first->name(), QStringLiteral("天空"));

        QSignalSpy reload(work, &EngineWork::reloadLayers);
        // addLayer emits reloadLayers. The new list puts the added layer first and the existing
        // one last.
        work->addLayer();
        QVERIFY(reload.count() >= 1);
        layers = work->layers(0);
        QCOMPARE(layers.size(), 2);
        QCOMPARE(layers.last(), first);  // the canvas's last layer first
        EngineLayer* top = layers.first();

        // Opacity commit with the fuzzy rule.
        CoreFunctionWidget* c = work->canvasWidget();
        // setOpacity alone never writes history. commitOpacity with the old value writes one step
        // only when the current opacity differs from it by more than a small tolerance: 0.5
        // against 0.5 and 0.5000001 against 0.5 write nothing, while 0.001 against 0.0 writes one
        // step.
        int history = c->latestHistoryNumber();
        top->setOpacity(0.5f);
        QCOMPARE(c->latestHistoryNumber(), history);
        top->commitOpacity(0.5f);
        QCOMPARE(c->latestHistoryNumber(), history);
        top->setOpacity(0.5000001f);
        top->commitOpacity(0.5f);
        QCOMPARE(c->latestHistoryNumber(), history);
        top->setOpacity(0.0f);
        top->commitOpacity(0.5f);
        // The step written by the 0 against 0.5 commit is counted here, before the last case.
        history = c->latestHistoryNumber();
        top->setOpacity(0.001f);
        top->commitOpacity(0.0f);
        QCOMPARE(c->latestHistoryNumber(), history + 1);

        // The blend-mode combo.
        top->setBlendModeByComboIndex(3);
        QCOMPARE(top->blendMode(), 5);
        QCOMPARE(EngineLayer::blendModeToComboIndex(5), 3);
        QCOMPARE(EngineLayer::blendModeToComboIndex(11), 0);
        QCOMPARE(EngineLayer::blendModeToComboIndex(12), 0);
        QCOMPARE(EngineLayer::blendModeToComboIndex(99), 0);
        top->setBlendModeByComboIndex(11);
        QCOMPARE(top->blendMode(), 5);

        // Clip masks: the upper layer clips to the one below.
        top->setClipMask(true);
        QVERIFY(top->isClipMask());
        QVERIFY(!first->isClipMask());
        QCOMPARE(first->layer()->clipMaskType(), int(LayerInfo::MASK_BOTTOM));

        // The thumbnail is cached until the layer's content changes.
        QImage* thumb = first->thumbnail();
        QVERIFY(thumb);
        QCOMPARE(thumb->width(), EngineLayer::kThumbnailSide);
        QCOMPARE(first->thumbnail(), thumb);
        QSignalSpy content(first, &EngineLayer::layerContentChanged);
        emit first->layer()->layerContentChanged();
        QCOMPARE(content.count(), 1);
        QImage* again = first->thumbnail();
        QVERIFY(again);

        // Deleting a layer drops its EngineLayer and keeps the other.
        QPointer<EngineLayer> gone(top);
        work->deleteLayer(top);
        QVERIFY(gone.isNull());
        QCOMPARE(work->layers(0), QList<EngineLayer*>{first});
        closeAndDelete(work);
    }

    void backgroundAndTools() {
        EngineWork* work = runtime_->newWork(QStringLiteral("bg"), kSide, kSide, 300);
        QVERIFY(show(work));
        // Both the colour and the visibility setters emit teamBgChanged, giving two signals.
        QSignalSpy bg(work, &EngineWork::teamBgChanged);
        work->setBackgroundColor(QColor(10, 20, 30));
        QCOMPARE(work->backgroundColor(), QColor(10, 20, 30));
        work->setBackgroundVisible(false);
        QVERIFY(!work->isBackgroundVisible());
        QCOMPARE(bg.count(), 2);
        // The visibility is no undo step; the colour is.
        QVERIFY(historyWritten(work));
        // Undo returns the colour to white but leaves the background hidden, since only the colour
        // change is in the history.
        work->undo();
        QCOMPARE(work->backgroundColor(), QColor(Qt::white));
        QVERIFY(!work->isBackgroundVisible());
        work->redo();
        QCOMPARE(work->backgroundColor(), QColor(10, 20, 30));

        // Pen proximity reaches the application object; the runtime hands it
        // to the canvas.
        for (const bool enter : {true, false}) {
            // Enter and leave proximity events go to the application object; the static penNear
            // must follow each one.
            QTabletEvent proximity(
                enter ? QEvent::TabletEnterProximity : QEvent::TabletLeaveProximity, QPointF(),
                QPointF(), QTabletEvent::Stylus, QTabletEvent::Pen, 0, 0, 0, 0, 0, 0,
                Qt::NoModifier, 1, Qt::NoButton, Qt::NoButton);
            QApplication::sendEvent(qApp, &proximity);
            QCOMPARE(CoreFunctionWidget::penNear(), enter);
        }

        // The runtime's tool values reach the canvas.
        runtime_->setLeafPenOpacity(0.25);
        QCOMPARE(CoreFunctionWidget::leafPenOpacity(), 0.25);
        runtime_->setLeafPenOpacity(1.0);

        // Tool 6 on an empty layer: nothing to transform, the notice, false.
        QStringList asked;
        // Replaces the question dialog with a lambda that records the text, the title and the
        // cancel flag, and always answers true. It is set back to nullptr below so later tests get
        // the default asker.
        enginequestions::setAsker(
            [&](QWidget*, const QString& text, const QString& title, bool cancel) -> bool {
                asked << text << title << QString::number(cancel);
                return true;
            });
        // With nothing painted, mode 6 returns false after one notice shown without a cancel
        // button, recorded as "0".
        QVERIFY(!work->setWorkMode(6, true));
        QCOMPARE(asked, (QStringList{QStringLiteral("没有可变换的图像"), QStringLiteral("提示"),
                                     QStringLiteral("0")}));
        enginequestions::setAsker(nullptr);
        closeAndDelete(work);
    }

    // After painting, mode 6 succeeds and the canvas is in operationState 3. Leaving it asks
    // first, with a cancel button. A false answer keeps the state, a repeat within 100 ms is
    // refused without asking, and a true answer after the wait switches to mode 2 and state 0.
    void abandonQuestionDuringTransform() {
        EngineWork* work = runtime_->newWork(QStringLiteral("abandon"), kSide, kSide, 300);
        QVERIFY(show(work));
        paintStroke(work, 100);
        QVERIFY(work->setWorkMode(6, true));
        QCOMPARE(work->canvasWidget()->operationState(), 3);
        int asked = 0;
        bool answer = false;
        QStringList texts;
        enginequestions::setAsker(
            [&](QWidget*, const QString& text, const QString&, bool cancel) -> bool {
                ++asked;
                texts << text + (cancel ? QStringLiteral("+cancel") : QString());
                return answer;
            });
        QVERIFY(!work->setWorkMode(5, true));
        QCOMPARE(asked, 1);
        QCOMPARE(work->canvasWidget()->operationState(), 3);
        // Within 100 ms: refused without a question.
        QVERIFY(!work->setWorkMode(5, true));
        QCOMPARE(asked, 1);
        // 150 ms is past the 100 ms window in which a repeat is refused silently, so the next call
        // asks again.
        QTest::qWait(150);
        answer = true;
        QVERIFY(work->setWorkMode(2, true));
        QCOMPARE(asked, 2);
        QCOMPARE(texts.first(), QStringLiteral("放弃当前操作吗？+cancel"));
        QCOMPARE(work->canvasWidget()->operationState(), 0);
        enginequestions::setAsker(nullptr);
        closeAndDelete(work);
    }
};

// AA_ShareOpenGLContexts must be set before the QApplication is constructed, so it comes first.
int main(int argc, char** argv) {
    // The canvas, the navigator and the brush preview share GL objects, as
    // in the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // A QApplication, not a QCoreApplication, because the tests create widgets and top-level
    // windows.
    QApplication app(argc, argv);
    TestEngineWork test;
    // qExec runs the private slots in declaration order, with init and cleanup around each one.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_engine_work.moc"
