#include <QProcess>
#include <QtTest>

#include "foundation/setting.h"
#include "online/scripted_http_server.h"
#include "support/service_process.h"

// The real program finds the service at start-up: from the stored setting,
// or from ZOV_SERVICE_URL over it. Its start page asks for the dictionary
// (the banners) and the request reaches the running service.
class TestServiceAddress : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QProcessEnvironment env_;
    ServiceProcess* service_ = nullptr;

    static QString program() { return QCoreApplication::applicationDirPath() + "/zov"; }

    // A fresh home for one start of the program.
    QProcessEnvironment freshHome(const QString& name) {
        QProcessEnvironment env = env_;
        const QString root = dir_.filePath(name);
        for (const char* sub : {"runtime", "data", "cache", "config", "home"}) {
            QDir().mkpath(root + "/" + sub);
        }
        QFile::setPermissions(root + "/runtime",
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert("XDG_RUNTIME_DIR", root + "/runtime");
        env.insert("XDG_DATA_HOME", root + "/data");
        env.insert("XDG_CACHE_HOME", root + "/cache");
        env.insert("XDG_CONFIG_HOME", root + "/config");
        env.insert("HOME", root + "/home");
        return env;
    }

    // Stores the address as the program's setting, in the given home.
    static void storeSetting(const QProcessEnvironment& env, const QString& url) {
        const QByteArray saved = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", env.value("XDG_DATA_HOME").toUtf8());
        {
            Setting s;
            s.storage.setWaitInterval(600000);
            s.load();
            s.runTime.serviceUrl = url;
            s.runTime.save();
            s.stop();
        }
        qputenv("XDG_DATA_HOME", saved);
    }

    // Starts the program and waits until `proxy` has seen the dictionary
    // request, or the time runs out.
    static bool dictionaryArrives(const QProcessEnvironment& env, RecordingProxy* proxy) {
        QProcess zov;
        zov.setProcessEnvironment(env);
        zov.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        zov.start(program(), QStringList());
        if (!zov.waitForStarted()) {
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        bool seen = false;
        while (!seen && clock.elapsed() < 60000 && zov.state() == QProcess::Running) {
            QTest::qWait(50);
            for (const WireRequest& r : proxy->requests()) {
                seen = seen || r.path() == QLatin1String("/index.php/api/dictionary/all");
            }
        }
        zov.kill();
        zov.waitForFinished();
        return seen;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(QFileInfo::exists(program()));
        env_ = QProcessEnvironment::systemEnvironment();
        env_.remove("ZOV_SERVICE_URL");
        env_.insert("ZOV_SKIP_GL_PROBE", "1");
        env_.insert("QT_QPA_PLATFORM", "offscreen");
        service_ = new ServiceProcess(dir_.filePath("service"));
        QString error;
        QVERIFY2(service_->start(&error), qPrintable(error));
    }
    void cleanupTestCase() { delete service_; }

    void fromTheStoredSetting() {
        RecordingProxy proxy(quint16(QUrl(service_->baseUrl()).port()));
        const QProcessEnvironment env = freshHome("stored");
        storeSetting(env, proxy.base());
        QVERIFY(dictionaryArrives(env, &proxy));
    }

    // The environment wins over the setting.
    void fromTheEnvironment() {
        RecordingProxy proxy(quint16(QUrl(service_->baseUrl()).port()));
        RecordingProxy unused(quint16(QUrl(service_->baseUrl()).port()));
        QProcessEnvironment env = freshHome("environment");
        storeSetting(env, unused.base());
        env.insert("ZOV_SERVICE_URL", proxy.base() + "/");
        QVERIFY(dictionaryArrives(env, &proxy));
        QCOMPARE(unused.requests().size(), 0);
    }
};

QTEST_MAIN(TestServiceAddress)
#include "tst_service_address.moc"
