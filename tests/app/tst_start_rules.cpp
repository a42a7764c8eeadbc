/*
 * Tests the rules and small services used at start-up. These cover the renderer to ask for and the
 * one the platform really uses, software-renderer detection, colour-space matching and the pixmap
 * cache limit, and the driver warning box. They also cover Qt's own dialog texts, tablet proximity
 * tracking, command-line path resolution and the single-instance channel. The channel tests check
 * its wire format byte by byte, a lock left by a dead process, a folder it cannot use, and a live
 * hand-over. In that hand-over a Forwarder thread plays the later start while the main thread
 * listens and keeps its event loop running. A custom main builds a ZovApplication first, because
 * the proximity test casts the application object to that type.
 */
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLockFile>
#include <QPushButton>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include "app/command_line.h"
#include "app/gl_probe.h"
#include "app/instance_channel.h"
#include "app/renderer_rules.h"
#include "app/zov_application.h"
#include "foundation/tablet_proximity.h"
#include "ui/kit/modal_answerer.h"

// Lets QTest data columns hold these enum types.
Q_DECLARE_METATYPE(QSurfaceFormat::RenderableType)
Q_DECLARE_METATYPE(RendererChoice::Attribute)

namespace {

// A later start's hand-over from a thread of its own, so that the listening
// side keeps running its event loop here.
class Forwarder : public QThread {
public:
    Forwarder(QString folder, QString name, QString path)
        : folder_(std::move(folder)), name_(std::move(name)), path_(std::move(path)) {}
    // Written by run on the worker thread and read by the test only after the thread has finished.
    InstanceChannel::Role role = InstanceChannel::Role::Alone;
    // True when forward reports the path delivered within its 10000 ms.
    bool answered = false;

protected:
    // Only a Second role forwards; as First or Alone the thread just records the role it got.
    void run() override {
        InstanceChannel channel(folder_, name_);
        role = channel.acquire();
        if (role == InstanceChannel::Role::Second) {
            answered = channel.forward(path_, 10000);
        }
    }

private:
    QString folder_, name_, path_;
};

}  // namespace

class TestStartRules : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    // chooseRenderer(probe, mode, software): a failed probe gives OpenGL ES with no debug line.
    // Mode 0 gives ES with 'use opengles1'. Mode 1 gives desktop OpenGL with 'use opengl3', or ES
    // with 'use opengles2' when software is set. Other modes such as 7 or -1 give the default type
    // and 'use default4'.
    void rendererTable_data() {
        QTest::addColumn<bool>("probe");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("software");
        QTest::addColumn<QSurfaceFormat::RenderableType>("type");
        QTest::addColumn<QString>("line");
        QTest::addColumn<RendererChoice::Attribute>("attribute");
        const auto es = QSurfaceFormat::OpenGLES;
        QTest::newRow("probe failed")
            << false << 1 << false << es << "" << RendererChoice::UseOpenGLES;
        QTest::newRow("probe failed, mode 0")
            << false << 0 << true << es << "" << RendererChoice::UseOpenGLES;
        QTest::newRow("direct3d") << true << 0 << false << es << "use opengles1"
                                  << RendererChoice::UseOpenGLES;
        QTest::newRow("direct3d, software")
            << true << 0 << true << es << "use opengles1" << RendererChoice::UseOpenGLES;
        QTest::newRow("opengl, software")
            << true << 1 << true << es << "use opengles2" << RendererChoice::UseOpenGLES;
        QTest::newRow("opengl") << true << 1 << false << QSurfaceFormat::OpenGL << "use opengl3"
                                << RendererChoice::UseDesktopOpenGL;
        QTest::newRow("other mode") << true << 7 << false << QSurfaceFormat::DefaultRenderableType
                                    << "use default4" << RendererChoice::NoAttribute;
        QTest::newRow("negative mode")
            << true << -1 << true << QSurfaceFormat::DefaultRenderableType << "use default4"
            << RendererChoice::NoAttribute;
    }
    void rendererTable() {
        QFETCH(bool, probe);
        QFETCH(int, mode);
        QFETCH(bool, software);
        QFETCH(QSurfaceFormat::RenderableType, type);
        QFETCH(QString, line);
        QFETCH(RendererChoice::Attribute, attribute);
        const RendererChoice choice = chooseRenderer(probe, mode, software);
        QCOMPARE(choice.renderableType, type);
        QCOMPARE(choice.debugLine, line);
        QCOMPARE(choice.attribute, attribute);
        // Here every row runs on desktop OpenGL; the designed line stays.
        const RendererChoice used = platformRenderer(choice);
        // platformRenderer replaces the type and attribute with desktop OpenGL whatever was
        // chosen, but passes the chosen debug line through.
        QCOMPARE(used.renderableType, QSurfaceFormat::OpenGL);
        QCOMPARE(used.attribute, RendererChoice::UseDesktopOpenGL);
        QCOMPARE(used.debugLine, line);
    }

    // Only an ES renderer string can count as software, and the match ignores case. The same
    // driver name under desktop GL gives false, and so does a desktop llvmpipe.
    void softwareRenderer_data() {
        QTest::addColumn<bool>("es");
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<bool>("software");
        QTest::newRow("basic render driver") << true << "Microsoft Basic Render Driver" << true;
        QTest::newRow("upper case") << true << "BASIC RENDER DRIVER" << true;
        QTest::newRow("software") << true << "ANGLE (Software Adapter)" << true;
        QTest::newRow("hardware es") << true << "ANGLE (NVIDIA GeForce)" << false;
        QTest::newRow("desktop never") << false << "Microsoft Basic Render Driver" << false;
        QTest::newRow("llvmpipe") << false << "llvmpipe (LLVM 15.0.6, 256 bits)" << false;
    }
    void softwareRenderer() {
        QFETCH(bool, es);
        QFETCH(QString, renderer);
        QFETCH(bool, software);
        QCOMPARE(isSoftwareRenderer(es, renderer), software);
    }

    // 0 and 1 match each other in either order, and 2 matches only itself. The cache limit is
    // 20480 KB for 1920 × 1040 and 64448 KB for 3840 × 2080.
    void colourSpacesAndCache() {
        QVERIFY(colorSpacesMatch(0, 0));
        QVERIFY(colorSpacesMatch(0, 1));
        QVERIFY(colorSpacesMatch(1, 0));
        QVERIFY(colorSpacesMatch(2, 2));
        QVERIFY(!colorSpacesMatch(0, 2));
        QVERIFY(!colorSpacesMatch(2, 1));
        QCOMPARE(nvidiaPixmapCacheLimitKb(1920, 1040), 20480);
        QCOMPARE(nvidiaPixmapCacheLimitKb(3840, 2080), 64448);
    }

    void driverWarning() {
        QString title;
        QString text;
        QStringList buttons;
        ModalAnswerer answerer;
        // Before pressing 'ok', records the box's title, the text of the label named 'lb-14-4-2'
        // and the object name of each button.
        answerer.arm("ok", 5000, [&](QWidget* box) {
            title = box->windowTitle();
            text = box->findChild<QLabel*>("lb-14-4-2")->text();
            for (QPushButton* button : box->findChildren<QPushButton*>()) {
                buttons << button->objectName();
            }
        });
        showGraphicsDriverWarning();
        QVERIFY(answerer.answered());
        QCOMPARE(title, QString("提示"));
        QCOMPARE(text,
                 QString("您的显卡驱动似乎有问题，会影响您的绘画体验，建议尝试更新显卡驱动。"));
        // Sorted so the button check does not depend on layout order.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"close", "ok"}));
    }

    // Qt's own dialogs and buttons speak the program's language.
    void qtDialogsSpeakChinese() {
        // Standard button texts come from Qt's translations, so these expected strings need a
        // Chinese Qt translator loaded for the application.
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                             QDialogButtonBox::Open);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QCOMPARE(box.button(QDialogButtonBox::Open)->text(), QStringLiteral("打开"));
        QFileDialog chooser;
        // The non-native dialog is used so the label comes from Qt's own widgets rather than the
        // platform's dialog.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        QCOMPARE(chooser.labelText(QFileDialog::Reject), QStringLiteral("取消"));
    }

    void tabletProximity() {
        // The cast fails unless main built a ZovApplication.
        auto* app = qobject_cast<ZovApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        QSignalSpy spy(app, &ZovApplication::sendTabletDevice);
        QTabletEvent enter(QEvent::TabletEnterProximity, QPointF(), QPointF(), QTabletEvent::Stylus,
                           QTabletEvent::Pen, 0, 0, 0, 0, 0, 0, Qt::NoModifier, 1, Qt::NoButton,
                           Qt::NoButton);
        // sendEvent delivers synchronously, so proximity state and the signal are updated before
        // it returns.
        QVERIFY(QCoreApplication::sendEvent(app, &enter));
        QVERIFY(tabletInProximity());
        QTabletEvent leave(QEvent::TabletLeaveProximity, QPointF(), QPointF(), QTabletEvent::Stylus,
                           QTabletEvent::Pen, 0, 0, 0, 0, 0, 0, Qt::NoModifier, 1, Qt::NoButton,
                           Qt::NoButton);
        QVERIFY(QCoreApplication::sendEvent(app, &leave));
        QVERIFY(!tabletInProximity());
        // One signal per event: true on entering proximity, false on leaving.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    // Relative arguments resolve against '/w/sub': 'path/A.zov' becomes '/w/sub/path/A.zov', and
    // '../Other/B.ZOV' collapses to '/w/Other/B.ZOV'. Absolute paths and letter case are kept, and
    // no argument gives an empty path.
    void absoluteDocumentPath_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("expected");
        QTest::newRow("relative") << "path/A.zov"
                                  << "/w/sub/path/A.zov";
        QTest::newRow("parent") << "../Other/B.ZOV"
                                << "/w/Other/B.ZOV";
        QTest::newRow("absolute") << "/Home/Mixed/C.Zov"
                                  << "/Home/Mixed/C.Zov";
        QTest::newRow("none") << ""
                              << "";
    }
    void absoluteDocumentPath() {
        QFETCH(QString, argument);
        QFETCH(QString, expected);
        // The first entry plays the program name, so the 'none' row passes only that.
        const QStringList arguments =
            argument.isEmpty() ? QStringList{"zov"} : QStringList{"zov", argument};
        QCOMPARE(CommandLine::parse(arguments).absoluteDocumentPath("/w/sub"), expected);
    }

    // decodeMessage returns 1 for a whole message, 0 for a truncated one, and 2 for bytes that
    // cannot form a valid message. out is set only on 1. The hand-written rows show the layout:
    // 'ZOV1', a 4-byte big-endian length, then that many UTF-8 bytes.
    void wireFormat_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("decoded");
        QTest::addColumn<QString>("path");
        const QString longPath = "/home/painter/" + QString(5000, QChar(0x753B)) + "/A.zov";
        QTest::newRow("path") << InstanceChannel::encodeMessage("/a/B.zov") << 1 << "/a/B.zov";
        QTest::newRow("empty") << InstanceChannel::encodeMessage("") << 1 << "";
        QTest::newRow("long") << InstanceChannel::encodeMessage(longPath) << 1 << longPath;
        // An 8-byte header plus '/a' makes 10 bytes; 6 bytes cut into the length field.
        QTest::newRow("header cut") << InstanceChannel::encodeMessage("/a").left(6) << 0 << "";
        // '/abc' encodes to 8 + 4 = 12 bytes, so 10 bytes cut the path itself.
        QTest::newRow("path cut") << InstanceChannel::encodeMessage("/abc").left(10) << 0 << "";
        QTest::newRow("magic cut") << QByteArray("ZO") << 0 << "";
        QTest::newRow("wrong magic") << QByteArray("XOV1\0\0\0\0", 8) << 2 << "";
        // A byte past the declared length makes the whole message invalid, not a complete message
        // followed by leftovers.
        QTest::newRow("trailing bytes") << InstanceChannel::encodeMessage("/a") + "x" << 2 << "";
        // A length of 0x7f000000 bytes is refused outright rather than awaited as an incomplete
        // message.
        QTest::newRow("too long") << QByteArray("ZOV1\x7f\0\0\0", 8) << 2 << "";
        // The length fits exactly, yet bytes that are not valid UTF-8 are refused.
        QTest::newRow("bad utf-8") << QByteArray("ZOV1\0\0\0\2\xff\xfe", 10) << 2 << "";
        // A zero byte inside the path is refused even though the length of 3 matches.
        QTest::newRow("zero inside") << QByteArray("ZOV1\0\0\0\3a\0b", 11) << 2 << "";
    }
    void wireFormat() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, decoded);
        QFETCH(QString, path);
        QString out;
        QCOMPARE(int(InstanceChannel::decodeMessage(bytes, &out)), decoded);
        QCOMPARE(out, path);
    }

    void staleLockDoesNotBlock() {
        const QString folder = dir_.filePath("stale");
        QDir().mkpath(folder);
        // What a killed holder leaves: a lock naming a process that is gone.
        QFile lock(folder + "/zov.lock");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write("999999\nzov\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        lock.close();
        QFile socket(folder + "/zov.sock");
        QVERIFY(socket.open(QIODevice::WriteOnly));
        socket.close();
        InstanceChannel channel(folder, "zov");
        // Despite the stale lock and the leftover socket file, this channel becomes First, and
        // listen succeeds where the old socket file lay.
        QCOMPARE(channel.acquire(), InstanceChannel::Role::First);
        QVERIFY(channel.listen());
        InstanceChannel second(folder, "zov");
        // With a live holder now listening, a later channel on the same folder is told it is
        // Second.
        QCOMPARE(second.acquire(), InstanceChannel::Role::Second);
    }

    void unusableFolderRunsAlone() {
        InstanceChannel channel(dir_.filePath("missing/deeper"), "zov");
        // A folder that does not exist yields Alone, as does an empty folder path.
        QCOMPARE(channel.acquire(), InstanceChannel::Role::Alone);
        InstanceChannel none(QString(), "zov");
        QCOMPARE(none.acquire(), InstanceChannel::Role::Alone);
    }

    // The running instance gets each later start's path whole, whatever its
    // length, and an empty one for a start without a document.
    void handOverOnSocket() {
        const QString folder = dir_.filePath("live");
        QDir().mkpath(folder);
        InstanceChannel first(folder, "zov");
        QCOMPARE(first.acquire(), InstanceChannel::Role::First);
        QVERIFY(first.listen());
        // The socket must carry no group or other read/write bits, so only its owner's user can
        // connect.
        QCOMPARE(QFile::permissions(first.socketPath()) &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QStringList received;
        // Without a context object the lambda runs where pathReceived is emitted, on this thread
        // while QTRY waits below.
        connect(&first, &InstanceChannel::pathReceived, [&](const QString& p) { received << p; });

        // A path of 70000-odd characters, far longer than the other two, must still arrive whole.
        const QString longPath = "/home/Painter/" + QString(70000, QChar('d')) + "/Work.ZOV";
        // An empty QString stands for a start without a document and must arrive empty.
        for (const QString& path : {QString("/tmp/Mixed Case/A.zov"), longPath, QString()}) {
            Forwarder forwarder(folder, "zov", path);
            forwarder.start();
            // QTRY spins this thread's event loop, which lets the listening channel accept and
            // answer while the Forwarder waits; blocking on the thread instead would leave the
            // forwarder unanswered.
            QTRY_VERIFY_WITH_TIMEOUT(forwarder.isFinished(), 15000);
            QCOMPARE(forwarder.role, InstanceChannel::Role::Second);
            QVERIFY(forwarder.answered);
            QCOMPARE(received.last(), path);
        }
        QCOMPARE(received.size(), 3);
    }
};

// QTest::qExec is used instead of QTEST_MAIN so the application object is a ZovApplication, built
// before any slot runs.
int main(int argc, char** argv) {
    ZovApplication app(argc, argv);
    TestStartRules test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_start_rules.moc"
