/*
 * Drives the installer window through its real widgets and checks pages, files on disk, recorded
 * program starts and message boxes. Each test builds a Fixture, which points the window at a
 * generated installer and swaps program starting for a recorder. A MessageCatcher answers every
 * modal message box and keeps its text. initTestCase must run first: it gives the install lock a
 * runtime folder of the test's own and writes the installer that every Fixture reads.
 */
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QLockFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "foundation/install_lock.h"
#include "payload_fixture.h"
#include "setup/zov_setup_wnd.h"

namespace {

// Answers every message box the window opens, keeping its caption and text.
class MessageCatcher : public QObject {
public:
    QStringList texts;
    QStringList titles;
    // Polls every 10 ms because a message box's exec() blocks until answered. The QTRY_ macros
    // keep the event loop turning, so the timer still fires while a box is open.
    MessageCatcher() {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // Only a QMessageBox that is the active modal widget gets answered. Any other modal
            // dialog stays open.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                texts << box->text();
                titles << box->windowTitle();
                box->button(QMessageBox::Ok)->click();
            }
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

struct Started {
    QString program;
    QStringList arguments;
};

}  // namespace

class TestSetupWnd : public QObject {
    Q_OBJECT

    QTemporaryDir tmp_;
    QString installer_;

    // Members are destroyed in reverse order, so the catcher's timer stops before the window goes
    // away.
    struct Fixture {
        ZovSetupWnd window{ZovSetupWnd::Kind::Installer};
        QList<Started> started;
        MessageCatcher messages;
        explicit Fixture(const QString& installer) {
            window.setInstallerPath(installer);
            window.setRunningAsRoot(false);
            // The recorder always reports success and starts nothing, so tests can compare the
            // program path and arguments the window would have run.
            window.setProgramStarter([this](const QString& program, const QStringList& args) {
                started.append({program, args});
                return true;
            });
            window.show();
            // A failed QVERIFY here only returns from the constructor; the failure is still
            // recorded for the running test.
            QVERIFY(QTest::qWaitForWindowExposed(&window));
        }
        template <class T>
        T* find(const char* name) {
            return window.findChild<T*>(QString::fromLatin1(name));
        }
        void click(const char* name) {
            QAbstractButton* b = find<QAbstractButton>(name);
            QVERIFY2(b && b->isVisible(), name);
            // A check box takes clicks on its box and its label only.
            const QPoint at =
                qobject_cast<QCheckBox*>(b) ? QPoint(7, b->height() / 2) : b->rect().center();
            // Real mouse clicks go through the widget's hit testing, so a hidden or clipped button
            // fails the test instead of being toggled.
            QTest::mouseClick(b, Qt::LeftButton, {}, at);
        }
        // Works from page 0 or page 1. The tick is clicked only when it is clear, because a click
        // toggles it.
        void install(const QString& folder) {
            if (window.currentPage() == 0) {
                click("goPage1Btn");
            }
            find<QLineEdit>("pathEdit")->setText(folder);
            if (!find<QCheckBox>("acceptCbx2")->isChecked()) {
                click("acceptCbx2");
            }
            click("setupBtn");
        }
    };

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(tmp_.isValid());
        // The lock lives in a folder of this test's own.
        const QString runtime = tmp_.filePath(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(runtime));
        // Owner-only permissions, set before installLockPath() is used by the tests or the window.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        installer_ = tmp_.filePath(QStringLiteral("setup"));
        // Three entries: one folder and two files. A finished install leaves the progress bar at 3
        // of 3.
        const QByteArray archive = TestArchive()
                                       .folder(QStringLiteral("icons/"))
                                       .file(QStringLiteral("icons/file.png"), "png")
                                       .file(QStringLiteral("zov"), "program")
                                       .bytes();
        QVERIFY(writeFile(installer_, installerBytes(archive)));
    }

    // The two agreement boxes follow each other both ways, and moving between pages opens no
    // message.
    void agreementBoxesMirror() {
        Fixture f(installer_);
        QCOMPARE(f.window.currentPage(), 0);
        f.click("acceptCbx");
        QVERIFY(f.find<QCheckBox>("acceptCbx")->isChecked());
        f.click("goPage1Btn");
        QCOMPARE(f.window.currentPage(), 1);
        QVERIFY(f.find<QCheckBox>("acceptCbx2")->isChecked());
        f.click("acceptCbx2");
        QVERIFY(!f.find<QCheckBox>("acceptCbx2")->isChecked());
        QVERIFY(!f.find<QCheckBox>("acceptCbx")->isChecked());
        f.click("goPage0Btn");
        QCOMPARE(f.window.currentPage(), 0);
        QVERIFY(f.messages.texts.isEmpty());
    }

    // Fast setup without agreement shows one hint, stays on page 0 and starts nothing.
    void installNeedsAgreement() {
        Fixture f(installer_);
        f.click("fastSetupBtn");
        QTRY_COMPARE(f.messages.texts,
                     QStringList{QStringLiteral("请阅读服务协议和隐私政策并同意！")});
        QCOMPARE(f.messages.titles, QStringList{QStringLiteral("提示")});
        QCOMPARE(f.window.currentPage(), 0);
        QVERIFY(f.started.isEmpty());
    }

    // tryLock(0) takes the lock at once or fails, so the window finds it held as a running program
    // would hold it.
    void lockHeldRefuses() {
        QLockFile running(installLockPath());
        QVERIFY(running.tryLock(0));
        const QString folder = tmp_.filePath(QStringLiteral("locked/"));
        {
            // The inner scope destroys this window before the lock is released, so the second
            // Fixture starts fresh.
            Fixture f(installer_);
            f.install(folder);
            QTRY_COMPARE(f.messages.texts, QStringList{QStringLiteral("请关闭当前墨图岛再安装！")});
            QCOMPARE(f.window.currentPage(), 1);
            QVERIFY(!QFile::exists(folder + QStringLiteral("zov")));
        }
        running.unlock();
        // Once the program is gone the same click installs.
        Fixture f(installer_);
        f.install(folder);
        QTRY_COMPARE(f.window.currentPage(), 3);
        QVERIFY(QFile::exists(folder + QStringLiteral("zov")));
    }

    // Without a trailing slash, the window creates "Apps" but refuses "New". With the slash, the
    // same folder installs.
    void missingFolderThenTrailingSlash() {
        const QString base = tmp_.filePath(QStringLiteral("typed"));
        QDir().mkpath(base);
        Fixture f(installer_);
        f.install(base + QStringLiteral("/Apps/New"));
        QTRY_COMPARE(f.messages.texts, QStringList{QStringLiteral("安装目录不存在，无法安装！")});
        QVERIFY(QFileInfo(base + QStringLiteral("/Apps")).isDir());
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("/Apps/New")));
        QCOMPARE(f.window.currentPage(), 1);
        {
            // The lock was given back: zov or purgo could start now.
            QLockFile probe(installLockPath());
            // Taking the lock with no wait proves the failed install released it.
            QVERIFY(probe.tryLock(0));
        }
        // The corrected folder installs.
        f.find<QLineEdit>("pathEdit")->setText(base + QStringLiteral("/Apps/New/"));
        f.click("setupBtn");
        QTRY_COMPARE(f.window.currentPage(), 3);
        QCOMPARE(f.find<QProgressBar>("setupprogress")->value(), 3);
        QCOMPARE(f.find<QProgressBar>("setupprogress")->maximum(), 3);
        QVERIFY(QFile::exists(base + QStringLiteral("/Apps/New/icons/file.png")));
        // The install starts the program exactly once, passing "setup".
        QCOMPARE(f.started.size(), 1);
        QCOMPARE(f.started[0].program, base + QStringLiteral("/Apps/New/zov"));
        QCOMPARE(f.started[0].arguments, QStringList{QStringLiteral("setup")});
        // The last page starts the program once more, without arguments.
        f.click("openlumis");
        QCOMPARE(f.started.size(), 2);
        QCOMPARE(f.started[1].arguments, QStringList());
        QVERIFY(!f.window.isVisible());
    }

    // Unticking the desktop link box adds "2" to the arguments. A folder name with blanks still
    // arrives as one program path.
    void desktopLinkBoxPicksFlags_data() {
        QTest::addColumn<bool>("untick");
        QTest::addColumn<QString>("folderName");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("ticked") << false << QStringLiteral("ticked") << QStringList{"setup"};
        QTest::newRow("unticked") << true << QStringLiteral("unticked")
                                  << QStringList{"setup", "2"};
        QTest::newRow("blanks in the folder")
            << false << QStringLiteral("My Apps/Korvanest x") << QStringList{"setup"};
    }
    void desktopLinkBoxPicksFlags() {
        QFETCH(bool, untick);
        QFETCH(QString, folderName);
        QFETCH(QStringList, arguments);
        // The trailing slash marks the folder itself. cleanPath drops the doubled separator before
        // comparing the program path.
        const QString folder = tmp_.filePath(folderName) + QLatin1Char('/');
        Fixture f(installer_);
        // Going to page 1 first makes createLnkCbx visible. install() then skips its own page
        // move, since the page is no longer 0.
        f.click("goPage1Btn");
        if (untick) {
            f.click("createLnkCbx");
        }
        f.install(folder);
        QTRY_COMPARE(f.window.currentPage(), 3);
        QCOMPARE(f.started.size(), 1);
        QCOMPARE(f.started[0].program, QDir::cleanPath(folder + QStringLiteral("zov")));
        QCOMPARE(f.started[0].arguments, arguments);
    }

    void rootStartsNoProgram() {
        Fixture f(installer_);
        // Set after construction, overriding the Fixture's false. Neither the install nor the last
        // page's button starts a program.
        f.window.setRunningAsRoot(true);
        f.install(tmp_.filePath(QStringLiteral("as-root/")));
        QTRY_COMPARE(f.window.currentPage(), 3);
        QVERIFY(QFile::exists(tmp_.filePath(QStringLiteral("as-root/zov"))));
        f.click("openlumis");
        QVERIFY(f.started.isEmpty());
    }

    void extractionErrorIsShown() {
        // A missing installer file makes extraction fail with ENOENT. The window emits
        // installFinished(false) once, stays on page 2 and starts nothing.
        Fixture f(tmp_.filePath(QStringLiteral("no-such-installer")));
        QSignalSpy finished(&f.window, &ZovSetupWnd::installFinished);
        f.install(tmp_.filePath(QStringLiteral("error/")));
        QTRY_COMPARE(f.messages.texts.size(), 1);
        QVERIFY(f.messages.texts[0].startsWith(
            QStringLiteral("安装过程遇到错误(error=%1)。").arg(ENOENT)));
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished[0][0].toBool(), false);
        QCOMPARE(f.window.currentPage(), 2);
        QVERIFY(f.started.isEmpty());
    }
};

QTEST_MAIN(TestSetupWnd)
#include "tst_setup_wnd.moc"
