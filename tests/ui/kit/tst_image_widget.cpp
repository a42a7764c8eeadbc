// The picture button and the picture selector: icon sizing, clicks that
// never toggle, enciphered pictures decoded off the GUI thread (the last
// request wins, a destroyed widget is safe), web addresses, and choosing and
// removing a picture.

#include <QBuffer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include "foundation/encrypted_file.h"
#include "support/answering_file_chooser.h"
#include "ui/kit/image_selector.h"
#include "ui/kit/image_widget.h"

// One test object holds a single temporary folder for the whole run, so every picture file written
// by one test stays readable by the later checks in that same test.
class TestImageWidget : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

    // Fills a side×side square with one colour and encodes it as PNG bytes in memory. It passes
    // those bytes through encryptResourceData and writes the result into the temporary folder. The
    // returned path is what setIcon(path, true) is handed in the tests below.
    QString enciphered(const QString& name, QColor colour, int side = 16) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(colour);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        const QString path = dir_.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(encryptResourceData(png));
        return path;
    }

    // Renders the icon at 16×16 and samples its centre pixel. With no pixmap it returns an invalid
    // colour, so comparing it with a real colour fails instead of reading a null image.
    static QColor shown(ImageWidget* w) {
        const QImage image = w->icon().pixmap(QSize(16, 16)).toImage();
        return image.isNull() ? QColor() : image.pixelColor(8, 8);
    }

    // Waits up to ten seconds for tasks in the global thread pool, then handles pending events, so
    // a decoded picture sent back to the widget is applied before the test reads the icon.
    static void settle() {
        QThreadPool::globalInstance()->waitForDone(10000);
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }

private Q_SLOTS:
    void paddingSizesTheIcon() {
        ImageWidget w{QString()};
        w.setPadding(5);
        w.resize(40, 40);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A 40×40 button less 5 of padding on each side leaves a 30×30 icon.
        QCOMPARE(w.iconSize(), QSize(30, 30));
    }

    void anyReleaseClicksWithoutToggling() {
        ImageWidget w{QString()};
        w.resize(30, 30);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy clicks(&w, &ImageWidget::clickImageWidget);
        // The widget's own signal fires for every button, while QPushButton's clicked must stay
        // silent.
        QSignalSpy plain(&w, &QPushButton::clicked);
        QTest::mouseClick(&w, Qt::RightButton);
        QTest::mouseClick(&w, Qt::LeftButton);
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(plain.count(), 0);
        // The button is checkable, yet two clicks leave it unchecked, so a click never toggles it.
        QVERIFY(w.isCheckable());
        QVERIFY(!w.isChecked());
    }

    void encipheredPictureArrivesLater() {
        ImageWidget w{QString()};
        w.setIcon(enciphered("red.bin", Qt::red), true);
        settle();
        // The red only appears after settle, because the decode runs in the background.
        QCOMPARE(shown(&w), QColor(Qt::red));
        // A missing file leaves the picture as it was.
        w.setIcon(dir_.filePath("missing.bin"), true);
        settle();
        QCOMPARE(shown(&w), QColor(Qt::red));
    }

    void lastRequestWins() {
        ImageWidget w{QString()};
        // The first picture is larger, so it is likely to arrive last.
        w.setIcon(enciphered("big.bin", Qt::green, 1024), true);
        w.setIcon(enciphered("blue.bin", Qt::blue), true);
        settle();
        // Blue must show whichever decode finishes first, so a late result from an older request
        // is dropped.
        QCOMPARE(shown(&w), QColor(Qt::blue));
        // A plain icon set after an enciphered load also wins.
        w.setIcon(enciphered("big2.bin", Qt::green, 1024), true);
        QImage yellow(16, 16, QImage::Format_ARGB32);
        yellow.fill(Qt::yellow);
        yellow.save(dir_.filePath("yellow.png"));
        // The false flag reads the file as a plain picture, and this later request must beat the
        // pending enciphered one.
        w.setIcon(dir_.filePath("yellow.png"), false);
        settle();
        QCOMPARE(shown(&w), QColor(Qt::yellow));
    }

    void destroyedMidLoad() {
        auto* w = new ImageWidget(QString());
        w->setIcon(enciphered("late.bin", Qt::red, 1024), true);
        // The widget is deleted while its decode may still be running.
        delete w;
        // The test passes if the finished decode, arriving after the deletion, touches nothing.
        settle();
    }

    void webAddresses() {
        int asked = 0;
        // The downloader counts its calls, writes a magenta picture and calls done at once, so the
        // icon is set before the constructor returns.
        ImageWidget::setDownloader(
            [&asked, this](const QString&, QObject*, std::function<void(const QString&)> done) {
                ++asked;
                QImage image(16, 16, QImage::Format_ARGB32);
                image.fill(Qt::magenta);
                image.save(dir_.filePath("downloaded.png"));
                done(dir_.filePath("downloaded.png"));
            });
        ImageWidget w(QStringLiteral("https://example.invalid/a.png"));
        QCOMPARE(asked, 1);
        QCOMPARE(shown(&w), QColor(Qt::magenta));
        // A scheme in capitals is a local path.
        w.setIcon(QStringLiteral("HTTP://example.invalid/b.png"), false);
        // The count stays at 1, so the capitalised address never reached the downloader.
        QCOMPARE(asked, 1);
        ImageWidget::setDownloader({});
        // Offline: nothing is fetched and the picture stays.
        ImageWidget offline{QString()};
        offline.setIcon(dir_.filePath("downloaded.png"), false);
        offline.setIcon(QStringLiteral("https://example.invalid/c.png"), false);
        // With no downloader set, the web address changes nothing and the earlier magenta picture
        // stays.
        QCOMPARE(shown(&offline), QColor(Qt::magenta));
    }

    void selectorChoosesAndRemoves() {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString path = dir_.filePath("feedback.png");
        image.save(path);
        ImageSelector selector;
        selector.show();
        QVERIFY(QTest::qWaitForWindowExposed(&selector));
        QSignalSpy changed(&selector, &ImageSelector::imageChanged);
        {
            AnsweringFileChooser cancelled({QString()});
            // An empty answer asks once but emits no imageChanged.
            selector.onSelectImg();
            QCOMPARE(cancelled.asked, 1);
            QCOMPARE(changed.count(), 0);
        }
        AnsweringFileChooser files({path});
        // A left click at (5,45) inside the selector opens the chooser.
        QTest::mouseClick(&selector, Qt::LeftButton, {}, QPoint(5, 45));
        QCOMPARE(files.asked, 1);
        QCOMPARE(files.lastCaption, QStringLiteral("反馈图片"));
        QCOMPARE(selector.imagePath(), path);
        QCOMPARE(changed.last().at(0).toString(), path);
        QVERIFY(selector.image()->isVisible());
        QVERIFY(selector.closeButton()->isVisible());
        QVERIFY(!selector.plusButton()->isVisible());
        // A second click while a picture is shown asks nothing.
        selector.onSelectImg();
        QCOMPARE(files.asked, 1);
        // Closing emits imageChanged with an empty path and brings the plus button back.
        QTest::mouseClick(selector.closeButton(), Qt::LeftButton);
        QCOMPARE(changed.last().at(0).toString(), QString());
        QVERIFY(selector.imagePath().isEmpty());
        QVERIFY(selector.plusButton()->isVisible());
    }
};

QTEST_MAIN(TestImageWidget)
#include "tst_image_widget.moc"
