// The engine's start-up as the program runs it: after the settings are
// loaded (their worker thread starts), EngineRuntime::startUp lists the
// drafts, the settings worker purges the broken ones for real, a ".zov"
// document imported anywhere finds its draft through the installed matcher,
// and a brush file's message reaches the painter as a toast.

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/api/brush_pkg_manager.h"
#include "engine/api/engine_runtime.h"
#include "engine/canvas/notices/toast.h"
#include "engine/history/document_draft_matcher.h"
#include "engine/history/draft_data.h"
#include "engine/history/draft_package.h"
#include "engine/history/engine_draft.h"
#include "engine/history/package_fixture.h"
#include "foundation/file_utils.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"

class TestEngineStartup : public QObject {
    Q_OBJECT
    QTemporaryDir home_;

private Q_SLOTS:
    void startUpListsPurgesMatchesAndToasts() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        Setting* setting = Setting::instance();
        // The worker wakes often and purges at its first wake after a second.
        setting->runTime.thread.setWaitInterval(100);
        setting->runTime.thread.setPurgeDelay(0);
        setting->load();

        // Drafts left by an earlier run: one sound, one damaged.
        const QString root = EngineDraft::draftsRoot();
        QVERIFY(!root.isEmpty());
        const QString sound = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QString broken = QStringLiteral("fedcba9876543210fedcba9876543210");
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + sound + QStringLiteral("/data")));
        QVERIFY(QDir().mkpath(root + QLatin1Char('/') + broken + QStringLiteral("/data")));
        QVERIFY(writeBytes(root + QLatin1Char('/') + broken + QStringLiteral("/damage"), "damage"));

        EngineRuntime* runtime = EngineRuntime::instance();
        runtime->startUp(1.0, setting->runTime.cacheDir, setting->runTime.brushesDir(),
                         setting->runTime.iconsDir);

        // The draft list.
        QVERIFY(runtime->findDraft(sound));
        QVERIFY(!runtime->findDraft(broken));
        QCOMPARE(EngineDraft::brokenDraftCount(), 1);

        // The settings worker deletes the broken draft's folder.
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(root + QLatin1Char('/') + broken), 10000);
        QVERIFY(QFileInfo::exists(root + QLatin1Char('/') + sound));
        QCOMPARE(EngineDraft::brokenDraftCount(), 0);

        // A document imported anywhere finds (here: makes) its draft.
        QCOMPARE(DocumentDraftMatcher::instance(), static_cast<DocumentDraftMatcher*>(runtime));
        ExportDraftInfo index;
        index.set_savekey("key-of-the-document");
        index.set_foldername("imported");
        const QString doc = home_.filePath(QStringLiteral("work.zov"));
        QVERIFY(writeBytes(doc, buildPackage({{QStringLiteral("/note"), "hello"}}, index)));
        const int drafts = runtime->drafts().size();
        QString error;
        auto imported = importPackageSimple(doc, exportDraftTempDir(), error);
        QCOMPARE(int(imported.size()), 1);
        QCOMPARE(runtime->drafts().size(), drafts + 1);
        EngineDraft* made = runtime->drafts().last();
        QCOMPARE(made->saveKey(), QStringLiteral("key-of-the-document"));
        QCOMPARE(made->zovPath(), doc);
        QCOMPARE(imported.front()->dataPath(), made->dataPath());
        QCOMPARE(readBytes(made->dataPath() + QStringLiteral("/note")), QByteArray("hello"));

        // A brush file of a newer version: the painter is told by a toast.
        const QList<BrushGroup> groups = runtime->brushGroups();
        QVERIFY(!groups.isEmpty());
        const QList<EngineBrush*> none = runtime->importBrushes(
            QStringLiteral(ZOV_BRU_CORPUS "/version_4.bru"), groups.first().id);
        QVERIFY(none.isEmpty());
        Toast* shown = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* toast = qobject_cast<Toast*>(w)) {
                shown = toast;
            }
        }
        QVERIFY(shown);
        QCOMPARE(shown->text(), QStringLiteral("笔刷版本错误"));
        setting->stop();
    }
};

int main(int argc, char** argv) {
    // The canvas, the navigator and the brush preview share GL objects, as
    // in the program.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestEngineStartup test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_engine_startup.moc"
