// Image widgets show web pictures through the picture cache once the
// program installs the downloader: a draft card's cover from the service, and
// nothing (and no network notice) for a picture that does not come.

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

#include "foundation/setting.h"
#include "online/online_test_env.h"
#include "online/scripted_http_server.h"
#include "online/zov_api.h"
#include "ui/kit/image_widget.h"

class TestCloudPictureDownloader : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    ScriptedHttpServer* server_ = nullptr;

    static QColor shown(ImageWidget* w) {
        const QImage image = w->icon().pixmap(QSize(16, 16)).toImage();
        return image.isNull() ? QColor() : image.pixelColor(8, 8);
    }

    static QByteArray png(const QColor& colour) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        useTemporaryHome(home_);
        server_ = new ScriptedHttpServer;
        QVERIFY(server_->isListening());
        ZovApi::setServiceBase(server_->base());
        ZovApi::installPictureDownloader();
    }
    void cleanupTestCase() {
        ImageWidget::setDownloader({});
        delete server_;
    }

    void webPictureIsShown() {
        server_->answer(QStringLiteral("/pic/cover.png"), 200, png(Qt::magenta), "image/png");
        const QString url = server_->base() + QStringLiteral("/pic/cover.png");
        QFile::remove(ZovApi::imageCachePath(url));
        const int before = server_->requests().size();
        ImageWidget w(url);
        QTRY_COMPARE_WITH_TIMEOUT(shown(&w), QColor(Qt::magenta), 10000);
        // Shown again from the cache, without asking the server.
        ImageWidget again(url);
        QCOMPARE(shown(&again), QColor(Qt::magenta));
        QCOMPARE(server_->requests().size(), before + 1);
    }

    void missingPictureShowsNothing() {
        server_->answer(QStringLiteral("/pic/gone.png"), 404, "{}", "application/json");
        QSignalSpy netError(&Setting::instance()->runTime, &setting::RunTime::netError);
        const QString url = server_->base() + QStringLiteral("/pic/gone.png");
        const int before = server_->requests().size();
        ImageWidget w(url);
        QTRY_COMPARE_WITH_TIMEOUT(server_->requests().size(), before + 1, 10000);
        QTest::qWait(200);
        QVERIFY(w.icon().isNull());
        QCOMPARE(netError.count(), 0);
    }

    // A widget destroyed while its picture is on the way is left alone.
    void widgetGoneBeforeThePicture() {
        server_->answer(QStringLiteral("/pic/late.png"), 200, png(Qt::cyan), "image/png");
        const QString url = server_->base() + QStringLiteral("/pic/late.png");
        QFile::remove(ZovApi::imageCachePath(url));
        delete new ImageWidget(url);
        QTest::qWait(500);
    }
};

QTEST_MAIN(TestCloudPictureDownloader)
#include "tst_cloud_picture_downloader.moc"
