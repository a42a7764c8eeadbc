/*
 * Tests ImageDraftParams: the size table of fitPictureSize, the picture constructor that loads an
 * image and checks it, and the kinds the other constructors set. picture writes a w × h ARGB PNG
 * into the temporary dir and returns its path.
 */
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/history/image_draft_params.h"

class TstImageDraftParams : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

    QString picture(int w, int h) {
        const QString path = dir_.filePath(QString("p%1x%2.png").arg(w).arg(h));
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(QColor(10, 20, 30, 128));
        image.save(path);
        return path;
    }

private Q_SLOTS:
    void sizes_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("outW");
        QTest::addColumn<int>("outH");
        QTest::addColumn<bool>("fits");
        // A short side under 200 is raised to 200 (333 × 100 → 666 × 200, truncated), and a long
        // side over 6000 is lowered to 6000 (8000 × 4000 → 6000 × 3000). If a limit still fails,
        // as with 6001 × 200 → 6000 × 199, the sizes are still output but false is returned.
        QTest::newRow("small raised") << 100 << 50 << 400 << 200 << true;
        QTest::newRow("thin too long") << 10 << 1000 << 200 << 20000 << false;
        QTest::newRow("large lowered") << 12000 << 3000 << 6000 << 1500 << true;
        QTest::newRow("wide and low") << 12000 << 100 << 24000 << 200 << false;
        QTest::newRow("edge unchanged") << 6000 << 200 << 6000 << 200 << true;
        QTest::newRow("8000x4000") << 8000 << 4000 << 6000 << 3000 << true;
        QTest::newRow("6001x200") << 6001 << 200 << 6000 << 199 << false;
        QTest::newRow("333x100 truncated") << 333 << 100 << 666 << 200 << true;
        QTest::newRow("square small") << 150 << 150 << 200 << 200 << true;
    }
    void sizes() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, outW);
        QFETCH(int, outH);
        QFETCH(bool, fits);
        int rw = 0;
        int rh = 0;
        QCOMPARE(ImageDraftParams::fitPictureSize(w, h, &rw, &rh), fits);
        QCOMPARE(rw, outW);
        QCOMPARE(rh, outH);
    }

    void pictureRecords() {
        QVERIFY(dir_.isValid());
        // The picture is loaded as premultiplied RGBA at 300 ppi; check sets the fitted canvas
        // size and leaves the pixels unscaled.
        ImageDraftParams ok(picture(100, 50), "/data");
        QCOMPARE(ok.kind, int(ImageDraftParams::NewCanvas));
        QCOMPARE(ok.ppi, 300);
        QVERIFY(ok.picture && ok.picture->format() == QImage::Format_RGBA8888_Premultiplied);
        QString error;
        QVERIFY(ok.check(&error));
        QCOMPARE(ok.width, 400);
        QCOMPARE(ok.height, 200);
        QCOMPARE(ok.picture->width(), 100);  // the picture keeps its pixels

        // A picture that fails check is dropped, while the fitted height 199 stays.
        ImageDraftParams thin(picture(6001, 200), "/data");
        QVERIFY(!thin.check(&error));
        QCOMPARE(error, QStringLiteral("图片宽高比例超出限制"));
        QVERIFY(!thin.picture);
        QCOMPARE(thin.height, 199);

        ImageDraftParams missing(dir_.filePath("none.png"), "/data");
        QVERIFY(!missing.check(&error));
        QCOMPARE(error, QStringLiteral("图片加载失败"));
    }

    void otherKinds() {
        // The blank-canvas constructor gives kind 1 with no picture, draft or team room; the
        // folder form gives kind 2 or 3 according to its flag.
        ImageDraftParams blank(1000, 800, 300, "/d");
        QCOMPARE(blank.kind, 1);
        QCOMPARE(blank.width, 1000);
        QVERIFY(!blank.picture && !blank.draft && !blank.teamRoom);
        ImageDraftParams edit(QString(), nullptr, false);
        QCOMPARE(edit.kind, 2);
        ImageDraftParams replay("/f", nullptr, true);
        QCOMPARE(replay.kind, 3);
        QCOMPARE(replay.folderPath, QStringLiteral("/f"));
        QCOMPARE(replay.width, 0);
    }
};

QTEST_GUILESS_MAIN(TstImageDraftParams)
#include "tst_image_draft_params.moc"
