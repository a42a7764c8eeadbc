#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/render/brush_texture_cache.h"
#include "foundation/encrypted_file.h"
#include "gl_fixture.h"

class TestBrushTextureCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void fifoEviction();
    void missingFileIsNeverCached();
    void flagsAreNotPartOfTheKey();
    void encipheredBytesAndOversizedImages();

private:
    QString writeImage(const QString& name, const QColor& color);

    GlFixture gl_;
    QTemporaryDir dir_;
};

QString TestBrushTextureCache::writeImage(const QString& name, const QColor& color) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    const QString path = dir_.filePath(name);
    image.save(path, "PNG");
    return path;
}

void TestBrushTextureCache::initTestCase() {
    QVERIFY(dir_.isValid());
    QVERIFY(gl_.create());
}

void TestBrushTextureCache::cleanupTestCase() {
    gl_.destroy();
}

void TestBrushTextureCache::fifoEviction() {
    BrushTextureCache cache;
    QStringList paths;
    for (int i = 0; i <= BrushTextureCache::kLimit; ++i) {
        paths << writeImage(QString("img%1.png").arg(i), QColor(i, 0, 0));
    }
    const GLuint first = cache.textureFor(paths[0], false, false);
    QVERIFY(first != BrushTextureCache::kNoTexture);
    for (int i = 1; i < BrushTextureCache::kLimit; ++i) {
        QVERIFY(cache.textureFor(paths[i], false, false) != BrushTextureCache::kNoTexture);
        // Using the first one often does not keep it: the queue is by load order.
        QCOMPARE(cache.textureFor(paths[0], false, false), first);
    }
    QCOMPARE(cache.size(), BrushTextureCache::kLimit);
    const GLuint second = cache.textureFor(paths[1], false, false);
    cache.textureFor(paths[BrushTextureCache::kLimit], false, false);
    QCOMPARE(cache.size(), BrushTextureCache::kLimit);
    QVERIFY(!gl_.gl()->glIsTexture(first));
    // The first is loaded again (a new entry), which evicts the second.
    const GLuint again = cache.textureFor(paths[0], false, false);
    QVERIFY(again != BrushTextureCache::kNoTexture);
    QVERIFY(!gl_.gl()->glIsTexture(second));
    // The pixels arrive premultiplied, first row first.
    const QVector<uchar> px = gl_.readTexture(cache.textureFor(paths[7], false, false), 0, 0, 1, 1);
    QCOMPARE(px, (QVector<uchar>{7, 0, 0, 255}));
}

void TestBrushTextureCache::missingFileIsNeverCached() {
    BrushTextureCache cache;
    const QString missing = dir_.filePath("missing.png");
    QCOMPARE(cache.textureFor(missing, false, false), BrushTextureCache::kNoTexture);
    QCOMPARE(cache.textureFor(missing, false, true), BrushTextureCache::kNoTexture);
    QCOMPARE(cache.size(), 0);
    writeImage("missing.png", Qt::blue);
    QVERIFY(cache.textureFor(missing, false, false) != BrushTextureCache::kNoTexture);
    QCOMPARE(cache.size(), 1);
}

void TestBrushTextureCache::flagsAreNotPartOfTheKey() {
    BrushTextureCache cache;
    const QString plain = writeImage("plain.png", Qt::green);
    const GLuint t = cache.textureFor(plain, false, false);
    QCOMPARE(cache.textureFor(plain, true, true), t);
    QCOMPARE(cache.size(), 1);
}

void TestBrushTextureCache::encipheredBytesAndOversizedImages() {
    // Built-in images are stored enciphered: the plain read cannot decode them.
    const QString plain = writeImage("clear.png", Qt::red);
    QFile in(plain);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QString stored = dir_.filePath("stored.bin");
    QFile out(stored);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(encryptResourceData(in.readAll()));
    out.close();
    BrushTextureCache cache;
    QCOMPARE(cache.textureFor(stored, false, false), BrushTextureCache::kNoTexture);
    const GLuint t = cache.textureFor(stored, false, true);
    QVERIFY(t != BrushTextureCache::kNoTexture);
    QCOMPARE(gl_.readTexture(t, 1, 1, 1, 1), (QVector<uchar>{255, 0, 0, 255}));
    // The same file asked for as plain now comes from the cache.
    QCOMPARE(cache.textureFor(stored, false, false), t);

    // A picture wider than the limit is refused.
    const QString huge = dir_.filePath("huge.png");
    QImage wide(BrushTextureCache::kMaxImageSide + 1, 1, QImage::Format_RGBA8888);
    wide.fill(Qt::gray);
    QVERIFY(wide.save(huge, "PNG"));
    QCOMPARE(cache.textureFor(huge, false, false), BrushTextureCache::kNoTexture);

    // Brush images from packages and documents are decoded only as PNG or
    // JPEG by their signature: an SVG "texture" that references a local file
    // (or any other format) gives no texture.
    const QString svg = dir_.filePath("texture.png");
    QFile v(svg);
    QVERIFY(v.open(QIODevice::WriteOnly));
    v.write(
        "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'>"
        "<image href='" +
        QUrl::fromLocalFile(plain).toEncoded() + "' width='4' height='4'/></svg>");
    v.close();
    QCOMPARE(cache.textureFor(svg, false, false), BrushTextureCache::kNoTexture);
    const QString ppm = dir_.filePath("grain.ppm");
    QFile p(ppm);
    QVERIFY(p.open(QIODevice::WriteOnly));
    p.write(QByteArray("P6\n2 2\n255\n") + QByteArray(12, '\x7f'));
    p.close();
    QCOMPARE(cache.textureFor(ppm, false, false), BrushTextureCache::kNoTexture);
}

QTEST_MAIN(TestBrushTextureCache)
#include "tst_brush_texture_cache.moc"
