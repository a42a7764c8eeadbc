/*
 * Drives the settings dialog against the RunTime section of the Setting singleton. Each test
 * starts from a fresh data home and an old cache folder with its own numbered name, holding brush
 * and tool files. The test then changes choices on the dialog and either saves through onSave or
 * cancels, and checks what RunTime holds afterwards. Folder choices come from an
 * AnsweringFileChooser given the folder to return, and message boxes are answered by a
 * ModalAnswerer. This covers the folder checks, the rollback after a failed copy, and drafts that
 * move only after a confirmed warning.
 */
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/api/engine_runtime.h"
#include "engine/history/engine_draft.h"
#include "foundation/setting.h"
#include "support/answering_file_chooser.h"
#include "support/driver_renderer.h"
#include "support/fresh_data_home.h"
#include "ui/dialogs/cache_folder_move.h"
#include "ui/dialogs/ui_setting_dialog.h"
#include "ui/kit/modal_answerer.h"

namespace {

// Runs `action` while an answerer waits for a message box, and returns the
// box's text (empty when none came).
template <typename Fn>
QString answeringBox(Fn action) {
    ModalAnswerer box;
    QString text;
    box.arm(QStringLiteral("ok"), 4000, [&text](QWidget* w) {
        for (QLabel* label : w->findChildren<QLabel*>()) {
            // The message is read from the label with this object name, so other labels in the box
            // are ignored.
            if (label->objectName() == QLatin1String("lb-14-4-2"))
                text = label->text();
        }
    });
    // The action runs after arming because the box opens modally inside it and would otherwise
    // block.
    action();
    return text;
}

void writeFile(const QString& path, const QByteArray& data) {
    // QFile does not create missing folders, so the parent path is made first. A failing QVERIFY
    // here returns only from this helper, not from the calling test.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

}  // namespace

class TestSettingDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void okWithoutChange();
    void storedScaleAlgorithmBecomesZero();
    void cancelStoresNothing();
    void platformChoicesShowWhatIsTrue_data();
    void platformChoicesShowWhatIsTrue();
    void folderKeys_data();
    void folderKeys();
    void browseChecks_data();
    void browseChecks();
    void copyFailureRollsBackAndRetryWorks();
    void draftsAreCopiedAfterWarning();

private:
    QTemporaryDir home_;
    QString oldDir_;
};

void TestSettingDialog::init() {
    static int n = 0;
    freshDataHome(home_);
    setting::RunTime& rt = Setting::instance()->runTime;
    // The static counter gives each test its own old folder (old1, old2, …), so a broken link left
    // by one test is not met by the next.
    oldDir_ = home_.filePath(QStringLiteral("old%1").arg(++n));
    rt.cacheDir = oldDir_;
    rt.tabletInterfaceTypeV2 = 0;
    rt.renderModeV2 = 0;
    rt.scaleAlgorithm = 0;
    rt.lastOpenFileLogTime = 0;
    // Cleared so okWithoutChange can tell that saving marked the section or wrote it.
    rt.dirty = false;
    // These three files are the cache content a folder move has to copy; their presence in the new
    // folder is checked after a move.
    writeFile(oldDir_ + "/brushes/brushes", "index");
    writeFile(oldDir_ + "/brushes/shape/s1.png", "shape");
    writeFile(oldDir_ + "/en_setting", "tool");
}

void TestSettingDialog::okWithoutChange() {
    setting::RunTime& rt = Setting::instance()->runTime;
    rt.lastOpenFileLogTime = QDateTime::currentSecsSinceEpoch() - 5;  // switched on today
    const qint64 before = rt.lastOpenFileLogTime;
    UISettingDialog dialog;
    dialog.show();
    dialog.onSave();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(rt.lastOpenFileLogTime > before);  // stamped again
    // Saving either leaves the section marked dirty or has already written it into root under its
    // key.
    QVERIFY(rt.dirty || Setting::instance()->root.contains(rt.jsonKey()));
    QCOMPARE(rt.cacheDir, oldDir_);
}

void TestSettingDialog::storedScaleAlgorithmBecomesZero() {
    setting::RunTime& rt = Setting::instance()->runTime;
    rt.scaleAlgorithm = 5;
    rt.renderModeV2 = 1;
    UISettingDialog dialog;
    dialog.show();
    QVERIFY(dialog.findChild<QLabel*>("current-renderer")->text().startsWith("OpenGL"));
    dialog.findChild<QRadioButton*>("tablet-wintab")->click();
    dialog.onSave();
    // The stored 5 comes back as 0 while the other choices keep what was picked.
    QCOMPARE(rt.scaleAlgorithm, 0);
    QCOMPARE(rt.renderModeV2, 1);
    QCOMPARE(rt.tabletInterfaceTypeV2, 1);
    QCOMPARE(rt.lastOpenFileLogTime, qint64(0));  // the switch was off
}

void TestSettingDialog::cancelStoresNothing() {
    setting::RunTime& rt = Setting::instance()->runTime;
    UISettingDialog dialog;
    dialog.show();
    dialog.findChild<QRadioButton*>("tablet-wintab")->click();
    // The choice is only pending until saved, so cancelling leaves RunTime's 0 in place.
    QCOMPARE(dialog.pendingTabletType(), 1);
    dialog.findChild<QPushButton*>("cancel")->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(rt.tabletInterfaceTypeV2, 0);
}

void TestSettingDialog::platformChoicesShowWhatIsTrue_data() {
    QTest::addColumn<int>("tablet");
    QTest::addColumn<int>("render");
    QTest::newRow("ink, Direct3D preferred") << 0 << 0;
    QTest::newRow("wintab, OpenGL preferred") << 1 << 1;
}

// The canvas always draws with desktop OpenGL here, so the current renderer
// is OpenGL with the driver's name; the stored preferences are shown and
// kept, each with the note that it does nothing on this system.
void TestSettingDialog::platformChoicesShowWhatIsTrue() {
    QFETCH(int, tablet);
    QFETCH(int, render);
    setting::RunTime& rt = Setting::instance()->runTime;
    rt.tabletInterfaceTypeV2 = tablet;
    rt.renderModeV2 = render;
    const QString driver = driverRenderer();
    // The expected label text is built from this driver name, so an empty name would make the
    // check meaningless.
    QVERIFY(!driver.isEmpty());
    UISettingDialog dialog;
    dialog.show();
    QCOMPARE(dialog.findChild<QLabel*>("current-renderer")->text(),
             QStringLiteral("OpenGL（%1）").arg(driver));
    auto* combo = dialog.findChild<QComboBox*>("render-mode");
    QCOMPARE(combo->currentIndex(), render);
    // The Direct3D entry is still listed, and the stored index selects it, even though it has no
    // effect here.
    QCOMPARE(combo->itemText(0), QStringLiteral("Direct3D 11"));
    auto* ink = dialog.findChild<QRadioButton*>("tablet-ink");
    QCOMPARE(ink->isChecked(), tablet == 0);
    // One note on the tablet page, beside the interface choice, and one on
    // the display page, beside the preferred renderer.
    const QString note = QStringLiteral("（Linux 下无效）");
    QList<QWidget*> pagesWithNote;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == note)
            pagesWithNote << label->parentWidget();
    }
    QCOMPARE(pagesWithNote.size(), 2);
    QVERIFY(pagesWithNote.contains(ink->parentWidget()));
    QVERIFY(pagesWithNote.contains(combo->parentWidget()));
    dialog.onSave();
    QCOMPARE(rt.tabletInterfaceTypeV2, tablet);
    QCOMPARE(rt.renderModeV2, render);
}

void TestSettingDialog::folderKeys_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("equal");
    // Each row gives two paths and whether their keys match: one trailing slash is dropped and
    // backslashes become slashes, but letter case and a second trailing slash still make them
    // differ.
    QTest::newRow("trailing slash") << "/home/p/cache/"
                                    << "/home/p/cache" << true;
    QTest::newRow("backslashes") << "\\home\\p\\cache"
                                 << "/home/p/cache" << true;
    QTest::newRow("letter case counts") << "/home/p/Cache"
                                        << "/home/p/cache" << false;
    QTest::newRow("only one trailing slash") << "/home/p/cache//"
                                             << "/home/p/cache" << false;
}

void TestSettingDialog::folderKeys() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, equal);
    QCOMPARE(cache_folder::folderKey(a) == cache_folder::folderKey(b), equal);
}

void TestSettingDialog::browseChecks_data() {
    QTest::addColumn<QString>(
        "folder");  // relative to the test home; absolute when it starts with "/"
    QTest::addColumn<QString>("message");
    QTest::newRow("file system root") << "/"
                                      << "缓存文件夹不允许设置在磁盘根目录！";
    QTest::newRow("drive root") << "D:/"
                                << "缓存文件夹不允许设置在磁盘根目录！";
    QTest::newRow("not empty") << "full"
                               << "请选择空文件夹！";
    QTest::newRow("hidden only counts as empty") << "hidden"
                                                 << "";
    QTest::newRow("empty") << "empty"
                           << "";
}

void TestSettingDialog::browseChecks() {
    QFETCH(QString, folder);
    QFETCH(QString, message);
    writeFile(home_.filePath("full/a.txt"), "x");
    writeFile(home_.filePath("hidden/.keep"), "x");
    QDir().mkpath(home_.filePath("empty"));
    // Paths starting with "/" or containing ':' (such as "D:/") are used as given; the rest are
    // placed under the test home.
    const QString path =
        folder.startsWith('/') || folder.contains(':') ? folder : home_.filePath(folder);
    AnsweringFileChooser chooser({path});
    UISettingDialog dialog;
    dialog.show();
    const QString shown = answeringBox([&] { dialog.findChild<QPushButton*>("browse")->click(); });
    QCOMPARE(shown, message);
    // A refused folder leaves nothing pending and the field keeps the old folder; an accepted one
    // fills both.
    QCOMPARE(dialog.pendingCacheDir(), message.isEmpty() ? path : QString());
    QCOMPARE(dialog.findChild<QLineEdit*>("cache-dir")->text(), message.isEmpty() ? path : oldDir_);
}

void TestSettingDialog::copyFailureRollsBackAndRetryWorks() {
    setting::RunTime& rt = Setting::instance()->runTime;
    // A brush file that cannot be read: a link to nothing.
    const QString broken = oldDir_ + "/brushes/shape/zz.png";
    // A symbolic link to a file that does not exist, so the copy of this brush file fails.
    QVERIFY(QFile::link(home_.filePath("nowhere.png"), broken));
    const QString newDir = home_.filePath("new-cache");
    QDir().mkpath(newDir);

    AnsweringFileChooser chooser({newDir});
    UISettingDialog dialog;
    dialog.show();
    dialog.findChild<QPushButton*>("browse")->click();
    // A second change is made so the test can show that a failed copy keeps it from being stored
    // as well.
    dialog.findChild<QRadioButton*>("tablet-wintab")->click();
    QCOMPARE(dialog.pendingCacheDir(), newDir);

    const QString shown = answeringBox([&] { dialog.onSave(); });
    QVERIFY2(shown.startsWith(QStringLiteral("画笔文件拷贝失败，请更换缓存目录重试！")),
             qPrintable(shown));
    QVERIFY2(shown.contains(broken), qPrintable(shown));  // names the file
    QVERIFY(dialog.result() != QDialog::Accepted);
    // Nothing stored, nothing left behind in the new folder.
    QCOMPARE(rt.cacheDir, oldDir_);
    QCOMPARE(rt.tabletInterfaceTypeV2, 0);
    QVERIFY(cache_folder::isEmptyFolder(newDir));
    // isEmptyFolder alone would pass with hidden entries (see the "hidden" browse row), so hidden
    // files are listed here too.
    QVERIFY(
        QDir(newDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    // The painter repairs the brush folder and confirms again: the same
    // folder takes the copy now.
    QVERIFY(QFile::remove(broken));
    // The folder chosen earlier is still pending after the failure, so saving again retries the
    // same folder without browsing.
    dialog.onSave();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(rt.cacheDir, newDir);
    QCOMPARE(rt.tabletInterfaceTypeV2, 1);
    QVERIFY(QFile::exists(newDir + "/brushes/shape/s1.png"));
    QVERIFY(QFile::exists(newDir + "/brushes/brushes"));
    QVERIFY(QFile::exists(newDir + "/en_setting"));
    QVERIFY(QFile::exists(oldDir_ + "/brushes/brushes"));  // the old folder stays
}

void TestSettingDialog::draftsAreCopiedAfterWarning() {
    setting::RunTime& rt = Setting::instance()->runTime;
    // The engine's cache folder is set to the old folder, so the draft is created there.
    EngineRuntime::instance()->setCacheDir(oldDir_);
    auto* draft = new EngineDraft();
    QVERIFY(draft->create(QStringLiteral("未保存的画")));
    writeFile(draft->dataPath() + "/strokes", "unsaved work");
    // Marked as changed, so saving with a new folder raises the warning box before anything moves.
    draft->markChanged();
    const QString newDir = home_.filePath("cache-with-drafts");
    QDir().mkpath(newDir);
    AnsweringFileChooser chooser({newDir});
    UISettingDialog dialog;
    dialog.show();
    dialog.findChild<QPushButton*>("browse")->click();

    // Declined: nothing moves, the dialog stays.
    {
        ModalAnswerer box;
        // Armed with no timeout argument; answered() confirms the box really appeared.
        box.arm(QStringLiteral("cancel"));
        dialog.onSave();
        QVERIFY(box.answered());
    }
    QVERIFY(dialog.result() != QDialog::Accepted);
    QCOMPARE(rt.cacheDir, oldDir_);
    QVERIFY(!draft->isDamaged());
    QVERIFY(cache_folder::isEmptyFolder(newDir));

    // Accepted: the draft travels along before the old one is left for clean-up.
    {
        ModalAnswerer box;
        box.arm(QStringLiteral("ok"));
        dialog.onSave();
        QVERIFY(box.answered());
    }
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(rt.cacheDir, newDir);
    QCOMPARE(EngineRuntime::instance()->cacheDir(), newDir);
    // After the move the draft in the old folder reports isDamaged, while the copied draft has its
    // strokes and no "damage" file.
    QVERIFY(draft->isDamaged());
    QFile copied(newDir + "/drafts/" + draft->id() + "/data/strokes");
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("unsaved work"));
    QVERIFY(!QFile::exists(newDir + "/drafts/" + draft->id() + "/damage"));
}

QTEST_MAIN(TestSettingDialog)
#include "tst_setting_dialog.moc"
