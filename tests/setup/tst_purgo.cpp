/*
 * Drives the uninstaller window end to end inside a throwaway home folder. Before each test, init
 * builds what setup leaves behind: a tree listed in its manifest, shell registration, a recorded
 * install path, a data folder, and an unrelated outside folder. Each test then clicks the delete
 * button through uninstall() and checks which files, folders and registry values survive.
 * MessageCatcher runs during each click, recording and dismissing any modal message box, so a
 * refusal comes back as a list of texts instead of blocking the test. The home, config, data and
 * runtime variables are pointed into the temporary directory first, so paths derived from them
 * fall inside it.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLockFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "foundation/install_lock.h"
#include "foundation/setting_runtime.h"
#include "foundation/shell_registration.h"
#include "platform/registry.h"
#include "setup/payload.h"
#include "setup/zov_setup_wnd.h"

namespace {

// Polls every 10 ms for an active modal message box, records its text and presses Ok. Polling is
// what reaches a box opened by a modal call, because that call does not return to the test until
// the box is closed.
class MessageCatcher : public QObject {
public:
    QStringList texts;
    MessageCatcher() {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // activeModalWidget may be some other modal widget; qobject_cast then yields null and
            // that widget is left alone.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

// The one message refusesWithoutMatchingRecord expects whenever the uninstaller declines to touch
// the folder.
const QString kDamaged =
    QStringLiteral("检测到当前墨图岛目录损坏，无法正常卸载！您可以尝试直接删除墨图岛安装目录！");

// Unlike the fixture's writeFile, this one creates the parent folders first, so init can write
// into nested paths such as the data folder in a single call.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

}  // namespace

// The uninstaller in a home folder of its own: an installed tree with its
// manifest, the registration written by registerShell, and the data folder.
class TestPurgo : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> home_;
    // The folder the uninstaller is given as its own, under .local/opt in the temporary home.
    QString install_;
    // A folder the uninstaller must leave alone; its keep.txt is checked after the destructive
    // runs.
    QString outside_;

    QString home(const QString& rel) const { return home_->filePath(rel); }

    // Writes the Path value the uninstaller compares with its own folder; tests overwrite it to
    // forge a mismatching record.
    void setRecordedPath(const QString& path) {
        Registry registry;
        registry.setString(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Korvanest"),
                           QStringLiteral("Path"), path);
    }
    // Empty once the value is removed, which is how tests see that uninstalling cleared the
    // record.
    QString recordedPath() const {
        return Registry().stringValue(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Korvanest"),
                                      QStringLiteral("Path"));
    }

    // Clicks "卸载" (after ticking "deleteData" when asked); the messages shown.
    QStringList uninstall(bool deleteData = false) {
        // A fresh window per call, told which folder to treat as its install folder.
        ZovSetupWnd window(ZovSetupWnd::Kind::Uninstaller);
        window.setOwnFolder(install_);
        window.show();
        // If the window is never exposed, a sentinel text is returned so the caller's comparison
        // fails visibly.
        if (!QTest::qWaitForWindowExposed(&window)) {
            return {QStringLiteral("not shown")};
        }
        // Created after the window is shown but before any click, so its timer is already running
        // when a box opens.
        MessageCatcher messages;
        if (deleteData) {
            auto* box = window.findChild<QCheckBox*>(QStringLiteral("deleteData"));
            // Clicks 7 pixels from the left edge at half height, inside the checkbox, which
            // toggles it on.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(7, box->height() / 2));
        }
        auto* remove = window.findChild<QPushButton*>(QStringLiteral("deleteBtn"));
        QTest::mouseClick(remove, Qt::LeftButton, {}, remove->rect().center());
        // Lets events queued by the click run before the collected texts are read.
        QCoreApplication::processEvents();
        return messages.texts;
    }

private Q_SLOTS:
    // Runs before every test function, so each test starts from a new home and a fresh tree.
    // Replacing home_ deletes the previous QTemporaryDir, which removes its folder.
    void init() {
        home_ = std::make_unique<QTemporaryDir>();
        QVERIFY(home_->isValid());
        qputenv("HOME", home_->path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home(QStringLiteral(".config")).toUtf8());
        qputenv("XDG_DATA_HOME", home(QStringLiteral(".local/share")).toUtf8());
        const QString runtime = home(QStringLiteral("runtime"));
        QDir().mkpath(runtime);
        // Owner-only permissions, because Qt's standard paths warn about a runtime directory with
        // wider access.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        QDir().mkpath(home(QStringLiteral("Desktop")));

        // What setup leaves: the tree, its manifest, and zov's registration.
        install_ = home(QStringLiteral(".local/opt/Korvanest"));
        // Folders carry a trailing slash, and the manifest lists its own name too, like every
        // other path setup wrote.
        const QStringList names{QStringLiteral("icons/"),
                                QStringLiteral("icons/shape/"),
                                QStringLiteral("icons/shape/1.png"),
                                QStringLiteral("icons/file.png"),
                                QStringLiteral("purgo"),
                                QStringLiteral("zov"),
                                QString::fromLatin1(kInstallManifestName)};
        // Files get the placeholder "x"; for the manifest this is overwritten just below.
        for (const QString& name : names) {
            if (name.endsWith(QLatin1Char('/'))) {
                QDir().mkpath(install_ + QLatin1Char('/') + name);
            } else {
                QVERIFY(writeFile(install_ + QLatin1Char('/') + name, "x"));
            }
        }
        // One name per line with a final newline, replacing the "x" the loop wrote.
        QVERIFY(writeFile(install_ + QLatin1Char('/') + kInstallManifestName,
                          names.join(QLatin1Char('\n')).toUtf8() + "\n"));
        // The same argument 3 is passed to shellRegistrationFiles in the tests, so both refer to
        // one set of files.
        registerShell(3);
        setRecordedPath(install_);
        // DeviceId shares the key with Path and must outlive the uninstall.
        Registry().setString(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Korvanest"),
                             QStringLiteral("DeviceId"), QStringLiteral("abc"));
        // Whether this file survives shows whether the data folder was removed.
        QVERIFY(
            writeFile(setting::RunTime::computeDataDir() + QStringLiteral("/setting.json"), "{}"));
        outside_ = home(QStringLiteral("outside"));
        QVERIFY(writeFile(outside_ + QStringLiteral("/keep.txt"), "keep"));
    }

    void removesInstallationAndRegistration() {
        // Taken before uninstalling, because the files must first be shown to exist and then shown
        // to be gone.
        const ShellRegistrationFiles files = shellRegistrationFiles(3);
        QVERIFY(!files.files.isEmpty());
        for (const QString& file : files.files) {
            QVERIFY2(QFile::exists(file), qPrintable(file));
        }
        // Not in the manifest, so its survival shows that removal goes only by listed names.
        QVERIFY(writeFile(install_ + QStringLiteral("/mine.txt"), "user file"));
        // An empty list means no message box appeared at all.
        QCOMPARE(uninstall(), QStringList());
        for (const QString& file : files.files) {
            QVERIFY2(!QFile::exists(file), qPrintable(file));
        }
        for (const QString& folder : files.folders) {
            QVERIFY2(!QFile::exists(folder), qPrintable(folder));
        }
        QVERIFY(!QFile::exists(install_ + QStringLiteral("/zov")));
        QVERIFY(!QFile::exists(install_ + QStringLiteral("/icons")));
        // What the user put there stays, and with it the folder.
        QVERIFY(QFile::exists(install_ + QStringLiteral("/mine.txt")));
        Registry registry;
        QVERIFY(!registry.keyExists(Registry::ClassesRoot, QStringLiteral(".zov")));
        QVERIFY(!registry.keyExists(Registry::ClassesRoot, QStringLiteral("KorvanestFile")));
        QVERIFY(!registry.keyExists(
            Registry::LocalMachine,
            QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Korvanest")));
        // Path is cleared, while DeviceId under the same key is kept.
        QVERIFY(recordedPath().isEmpty());
        QCOMPARE(registry.stringValue(Registry::LocalMachine, QStringLiteral("SOFTWARE\\Korvanest"),
                                      QStringLiteral("DeviceId")),
                 QStringLiteral("abc"));
        // The data folder stays unless asked for.
        QVERIFY(
            QFile::exists(setting::RunTime::computeDataDir() + QStringLiteral("/setting.json")));
    }

    // Each row is a text that differs from install_ but resolves to it. %1 becomes install_, so
    // the first row yields install_ with a slash and blanks around it. %LINK% is turned into a
    // symbolic link to install_.
    void recordInAnotherFormPasses_data() {
        QTest::addColumn<QString>("form");
        QTest::newRow("trailing slash and blanks") << QStringLiteral(" %1/ ");
        QTest::newRow("dot segments") << QStringLiteral("%1/../Korvanest/.");
        QTest::newRow("through a link") << QStringLiteral("%LINK%");
    }
    void recordInAnotherFormPasses() {
        QFETCH(QString, form);
        if (form == QLatin1String("%LINK%")) {
            QVERIFY(QFile::link(install_, home(QStringLiteral("opt-link"))));
            form = home(QStringLiteral("opt-link"));
        }
        setRecordedPath(form.arg(install_));
        QCOMPARE(uninstall(), QStringList());
        // The whole folder goes, since in this test it holds only listed entries.
        QVERIFY(!QFile::exists(install_));
    }

    // Records that name something other than the install folder, plus one matching record with the
    // manifest deleted. Each must end in the single damaged-folder message with everything left in
    // place.
    void refusesWithoutMatchingRecord_data() {
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<bool>("manifest");
        QTest::newRow("no record") << QString() << true;
        QTest::newRow("another folder") << QStringLiteral("%HOME%/outside") << true;
        QTest::newRow("the parent folder") << QStringLiteral("%HOME%/.local/opt") << true;
        QTest::newRow("the root folder") << QStringLiteral("/") << true;
        QTest::newRow("zov's own path")
            << QStringLiteral("%HOME%/.local/opt/Korvanest/zov") << true;
        QTest::newRow("no manifest") << QStringLiteral("%HOME%/.local/opt/Korvanest") << false;
    }
    void refusesWithoutMatchingRecord() {
        QFETCH(QString, recorded);
        QFETCH(bool, manifest);
        // %HOME% becomes the temporary home path; the empty "no record" row stays empty.
        setRecordedPath(recorded.replace(QStringLiteral("%HOME%"), home_->path()));
        if (!manifest) {
            QFile::remove(install_ + QLatin1Char('/') + kInstallManifestName);
        }
        // Data deletion is ticked, so the refusal is checked against the most destructive choice.
        QCOMPARE(uninstall(true), QStringList{kDamaged});
        QVERIFY(QFile::exists(install_ + QStringLiteral("/zov")));
        QVERIFY(QFile::exists(install_ + QStringLiteral("/icons/shape/1.png")));
        // value(0) gives an empty path if the list were empty, so this also fails when no
        // registration files exist.
        QVERIFY(QFile::exists(shellRegistrationFiles(3).files.value(0)));
        QVERIFY(
            QFile::exists(setting::RunTime::computeDataDir() + QStringLiteral("/setting.json")));
        QVERIFY(QFile::exists(outside_ + QStringLiteral("/keep.txt")));
    }

    // Holding the install lock, as a running program would, must make uninstall refuse with the
    // close-the-program message and keep both files and record.
    void lockHeldRefuses() {
        QLockFile running(installLockPath());
        // A timeout of 0 tries once and does not wait.
        QVERIFY(running.tryLock(0));
        QCOMPARE(uninstall(true), QStringList{QStringLiteral("请关闭当前墨图岛程序再卸载！")});
        QVERIFY(QFile::exists(install_ + QStringLiteral("/zov")));
        QVERIFY(!recordedPath().isEmpty());
    }

    void linksAreNotFollowed() {
        // A listed folder replaced by a link to a folder holding a listed name.
        QVERIFY(writeFile(outside_ + QStringLiteral("/file.png"), "theirs"));
        QVERIFY(writeFile(outside_ + QStringLiteral("/shape/1.png"), "theirs"));
        // Clears the real icons folder with the code under test so a link can take its name.
        ZovSetupWnd::DeleteTree(install_ + QStringLiteral("/icons"));
        QVERIFY(QFile::link(outside_, install_ + QStringLiteral("/icons")));
        // A listed file replaced by a link to an outside file.
        QFile::remove(install_ + QStringLiteral("/zov"));
        QVERIFY(
            QFile::link(outside_ + QStringLiteral("/keep.txt"), install_ + QStringLiteral("/zov")));
        // The data folder holds a link to the outside folder.
        QVERIFY(
            QFile::link(outside_, setting::RunTime::computeDataDir() + QStringLiteral("/brushes")));
        // Uninstalling still succeeds silently despite the links.
        QCOMPARE(uninstall(true), QStringList());
        QVERIFY(QFile::exists(outside_ + QStringLiteral("/file.png")));
        QVERIFY(QFile::exists(outside_ + QStringLiteral("/shape/1.png")));
        QVERIFY(QFile::exists(outside_ + QStringLiteral("/keep.txt")));
        QVERIFY(!QFileInfo(install_ + QStringLiteral("/zov")).isSymLink());
        // The data folder is gone while the outside files remain, so its brushes link was removed
        // without emptying its target.
        QVERIFY(!QFileInfo::exists(setting::RunTime::computeDataDir()));
    }

    // With nothing unlisted added, ticking data deletion removes both the data folder and the
    // whole install folder.
    void dataFolderGoesWhenTicked() {
        QCOMPARE(uninstall(true), QStringList());
        QVERIFY(!QFileInfo::exists(setting::RunTime::computeDataDir()));
        QVERIFY(!QFileInfo::exists(install_));
        QVERIFY(QFile::exists(outside_ + QStringLiteral("/keep.txt")));
    }
};

// QTEST_MAIN creates a QApplication, which the window and message boxes require.
QTEST_MAIN(TestPurgo)
#include "tst_purgo.moc"
