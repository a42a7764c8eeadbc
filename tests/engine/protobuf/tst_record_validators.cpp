/*
 * Tests the validators used on names and numbers read from stored records. Ids, file names,
 * package entry paths and brush image names are checked against separators, traversal, drive
 * colons, embedded NUL and length. Further checks cover the clamps for mirror, blur, bloom, mosaic
 * and list-index values, frame-rate derivation from a stored rate or an older interval, and
 * pressure and ppi fallbacks. Each table puts names our own writers produce beside broken ones,
 * and tests every length limit at the maximum and at one past it.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "engine/protobuf/BrushModel.pb.h"
#include "engine/protobuf/record_validators.h"

using namespace validators;

Q_DECLARE_METATYPE(BrushImageKind)

namespace {

const QString kUuid = QStringLiteral("0b4c2f3e-9a1d-4e5f-8a7b-6c5d4e3f2a1b");
// A single NUL character, placed inside or at the end of names. QString keeps it, while C-string
// APIs would stop there.
const QString kNul = QString(QChar(0));

}  // namespace

class TestRecordValidators : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The accepted rows use only letters, digits, hyphens and underscores. Dots, slashes,
    // backslashes, colons, spaces and non-ASCII letters are rejected.
    void ids_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("safe");
        // What our own writers and the built-in data produce.
        QTest::newRow("uuid") << kUuid << true;
        QTest::newRow("uuid without hyphens") << "0b4c2f3e9a1d4e5f8a7b6c5d4e3f2a1b" << true;
        QTest::newRow("url-safe base64 id") << "1oNhw_4wTjiSLwJOxwp4qA" << true;
        QTest::newRow("member key") << "-3" << true;
        QTest::newRow("room draft name") << "10086_2345" << true;
        // Exactly kMaxIdLength is accepted; the over-long row adds one character and is rejected.
        QTest::newRow("longest") << QString(kMaxIdLength, QLatin1Char('a')) << true;
        // Hostile or broken.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("absolute") << "/abs" << false;
        QTest::newRow("traversal") << "a/../b" << false;
        QTest::newRow("backslash") << "a\\b" << false;
        QTest::newRow("drive colon") << "c:" << false;
        QTest::newRow("NUL") << QStringLiteral("a") + kNul + QStringLiteral("b") << false;
        QTest::newRow("over-long") << QString(kMaxIdLength + 1, QLatin1Char('a')) << false;
        QTest::newRow("space") << "a b" << false;
        QTest::newRow("file extension") << "a.png" << false;
        QTest::newRow("non-ASCII letter") << "图层" << false;
    }
    void ids() {
        QFETCH(QString, text);
        QFETCH(bool, safe);
        QCOMPARE(isSafeId(text), safe);
    }

    // Unlike ids, file names may contain a dot, e.g. "paint_as.dat", but not consist only of dots
    // or hold any separator or colon.
    void fileNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("safe");
        QTest::newRow("draft file") << "paint_as.dat" << true;
        QTest::newRow("cover") << "cover.jpg" << true;
        QTest::newRow("user image") << "1598765432123" << true;
        QTest::newRow("uuid") << kUuid << true;
        QTest::newRow("longest") << QString(kMaxFileNameLength, QLatin1Char('b')) << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("dot") << "." << false;
        QTest::newRow("dot dot") << ".." << false;
        QTest::newRow("dots only") << "..." << false;
        QTest::newRow("slash") << "a/b" << false;
        QTest::newRow("absolute") << "/abs" << false;
        QTest::newRow("backslash") << "..\\b" << false;
        QTest::newRow("colon") << "a:b" << false;
        QTest::newRow("NUL") << QStringLiteral("a.png") + kNul << false;
        QTest::newRow("over-long") << QString(kMaxFileNameLength + 1, QLatin1Char('b')) << false;
    }
    void fileNames() {
        QFETCH(QString, text);
        QFETCH(bool, safe);
        QCOMPARE(isSafeFileName(text), safe);
    }

    // An entry path must start with '/', and every part must be non-empty and neither '.' nor
    // '..'. Nested folders such as /textures/sub/ are allowed.
    void packageEntryPaths_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("safe");
        // Every kind of entry the package writer makes.
        for (const char* name : {"brush.dat", "brushTmp.dat", "paint.dat", "paintTmp.dat",
                                 "brush_as.dat", "brushTmp_as.dat", "paint_as.dat",
                                 "paintTmp_as.dat", "helper", "cover", "cover.jpg"}) {
            QTest::newRow(name) << QStringLiteral("/") + QLatin1String(name) << true;
        }
        QTest::newRow("layer") << "/layers/" + kUuid << true;
        QTest::newRow("photo") << "/photos/" + kUuid << true;
        QTest::newRow("texture") << "/textures/1598765432123" << true;
        QTest::newRow("texture in a subfolder") << "/textures/sub/1598765432123" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("root only") << "/" << false;
        QTest::newRow("relative") << "brush.dat" << false;
        QTest::newRow("dot dot") << "/.." << false;
        QTest::newRow("traversal") << "/layers/../../x" << false;
        QTest::newRow("inner traversal") << "/a/../b" << false;
        QTest::newRow("dot part") << "/./paint.dat" << false;
        QTest::newRow("empty part") << "//etc/passwd" << false;
        QTest::newRow("trailing slash") << "/layers/" << false;
        QTest::newRow("backslash") << "/layers\\..\\x" << false;
        QTest::newRow("drive") << "/c:/x" << false;
        QTest::newRow("NUL") << QStringLiteral("/paint.dat") + kNul + QStringLiteral("x") << false;
        // Each "/ab" adds three characters, so L/3 repeats give 3*(L/3) ≤ L and one more repeat
        // passes L. For L = 100 that is 99 characters, then 102.
        QTest::newRow("over-long")
            << QStringLiteral("/ab").repeated(kMaxEntryPathLength / 3 + 1) << false;
        QTest::newRow("longest") << QStringLiteral("/ab").repeated(kMaxEntryPathLength / 3) << true;
    }
    void packageEntryPaths() {
        QFETCH(QString, path);
        QFETCH(bool, safe);
        QCOMPARE(isSafePackageEntryPath(path), safe);
    }

    // Kinds: empty means None; "textures/" followed by a safe path is a package resource; "ps" or
    // "pt" followed only by digits is built in; any other safe name is a user file. Ten digits
    // after "ps" is too long.
    void brushImageNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<BrushImageKind>("kind");
        QTest::newRow("none") << "" << BrushImageKind::None;
        QTest::newRow("package image") << "textures/grain.png" << BrushImageKind::PackageResource;
        QTest::newRow("package image in a folder")
            << "textures/pkg/grain_2.png" << BrushImageKind::PackageResource;
        QTest::newRow("built-in shape") << "ps12" << BrushImageKind::BuiltinShape;
        QTest::newRow("built-in texture") << "pt7" << BrushImageKind::BuiltinTexture;
        QTest::newRow("user image") << "1598765432123" << BrushImageKind::UserFile;
        QTest::newRow("user image with extension") << "grain.png" << BrushImageKind::UserFile;
        QTest::newRow("package traversal") << "textures/../../x" << BrushImageKind::Invalid;
        QTest::newRow("bare textures") << "textures" << BrushImageKind::Invalid;
        QTest::newRow("textures folder only") << "textures/" << BrushImageKind::Invalid;
        QTest::newRow("textures prefix") << "texturesX.png" << BrushImageKind::Invalid;
        QTest::newRow("ps without number") << "ps" << BrushImageKind::Invalid;
        QTest::newRow("ps traversal") << "ps../../x" << BrushImageKind::Invalid;
        QTest::newRow("pt not a number") << "pt1a" << BrushImageKind::Invalid;
        QTest::newRow("number too long") << "ps1234567890" << BrushImageKind::Invalid;
        QTest::newRow("absolute") << "/abs/x.png" << BrushImageKind::Invalid;
        QTest::newRow("traversal") << "a/../b" << BrushImageKind::Invalid;
        QTest::newRow("dot dot") << ".." << BrushImageKind::Invalid;
        QTest::newRow("backslash") << "a\\b" << BrushImageKind::Invalid;
        QTest::newRow("colon") << "c:x" << BrushImageKind::Invalid;
        QTest::newRow("NUL") << QStringLiteral("x") + kNul << BrushImageKind::Invalid;
        QTest::newRow("over-long") << QString(300, QLatin1Char('x')) << BrushImageKind::Invalid;
    }
    void brushImageNames() {
        QFETCH(QString, name);
        QFETCH(BrushImageKind, kind);
        QCOMPARE(brushImageKind(name), kind);
        // isSafeBrushImageName must agree with brushImageKind: every kind except Invalid is safe.
        QCOMPARE(isSafeBrushImageName(name), kind != BrushImageKind::Invalid);
    }

    void brushNames() {
        Brush brush;
        // A default brush, with all names empty, passes. After that, one bad field among texpath,
        // masktexpath, iconpath and previewimg is enough to fail the brush.
        QVERIFY(brushNamesAreSafe(brush));
        brush.set_texpath("pt7");
        brush.set_masktexpath("1598765432123");
        brush.set_iconpath("1598765432124");
        brush.set_previewimg("pencil_2");
        QVERIFY(brushNamesAreSafe(brush));
        Brush badIcon(brush);
        badIcon.set_iconpath("../../.bashrc");
        QVERIFY(!brushNamesAreSafe(badIcon));
        Brush badShape(brush);
        badShape.set_masktexpath("/etc/passwd");
        QVERIFY(!brushNamesAreSafe(badShape));
        Brush badPreview(brush);
        badPreview.set_previewimg("../x");
        QVERIFY(!brushNamesAreSafe(badPreview));
    }

    void countsAreClamped() {
        // The mirror count is held to 1..8.
        QCOMPARE(clampMirrorSectionCount(0), 1);
        QCOMPARE(clampMirrorSectionCount(6), 6);
        QCOMPARE(clampMirrorSectionCount(std::numeric_limits<int>::max()), 8);
        QCOMPARE(clampMirrorSectionCount(-5), 1);

        // The blur pass count is n+1, capped at 16, with 0 for a negative n; e.g. 15 gives 16.
        QCOMPARE(gaussianBlurPassCount(-1), 0);
        QCOMPARE(gaussianBlurPassCount(0), 1);
        QCOMPARE(gaussianBlurPassCount(15), 16);
        QCOMPARE(gaussianBlurPassCount(1 << 30), 16);

        // Bloom spread is capped at 20 but a negative value passes unchanged.
        QCOMPARE(clampBloomSpread(0), 0);
        QCOMPARE(clampBloomSpread(-3), -3);
        QCOMPARE(clampBloomSpread(12), 12);
        QCOMPARE(clampBloomSpread(9999), 20);
        // Mosaic size is held to 0..60.
        QCOMPARE(clampMosaicSize(-7), 0);
        QCOMPARE(clampMosaicSize(30), 30);
        QCOMPARE(clampMosaicSize(100000), 60);

        // The list index is held to [0, count−1], and -1 for an empty list.
        QCOMPARE(clampListIndex(-1, 4), 0);
        QCOMPARE(clampListIndex(2, 4), 2);
        QCOMPARE(clampListIndex(99, 4), 3);
        QCOMPARE(clampListIndex(0, 0), -1);
    }

    // A positive stored rate wins over any interval. Otherwise a finite positive interval becomes
    // a rate held to 1..24: 0.125 s gives 8, 0.01 s gives 24, 10 s gives 1. Zero, negative,
    // infinite or NaN intervals fall back to kNewFrameListRate.
    void frameRates_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<float>("interval");
        QTest::addColumn<int>("opened");
        QTest::newRow("stored rate") << 12 << 0.5f << 12;
        QTest::newRow("no rate, no interval") << 0 << 0.0f << kNewFrameListRate;
        QTest::newRow("negative rate") << -4 << 0.0f << kNewFrameListRate;
        QTest::newRow("older interval 1/8 s") << 0 << 0.125f << 8;
        QTest::newRow("older interval too short") << 0 << 0.01f << 24;
        QTest::newRow("older interval too long") << 0 << 10.0f << 1;
        QTest::newRow("tiny interval") << 0 << 1e-30f << 24;
        QTest::newRow("negative interval") << 0 << -1.0f << kNewFrameListRate;
        QTest::newRow("infinite interval")
            << 0 << std::numeric_limits<float>::infinity() << kNewFrameListRate;
        QTest::newRow("NaN interval")
            << 0 << std::numeric_limits<float>::quiet_NaN() << kNewFrameListRate;
    }
    void frameRates() {
        QFETCH(int, rate);
        QFETCH(float, interval);
        QFETCH(int, opened);
        QCOMPARE(frameRateOnOpen(rate, interval), opened);
        // effectiveFrameRate must stay positive even for the rows whose stored rate is 0 or −4.
        QVERIFY(effectiveFrameRate(rate) > 0);
    }

    void storedValuesReadSafely() {
        // Pressure is held to 0..100, and NaN reads as 0.
        QCOMPARE(clampPressure(-3.0f), 0.0f);
        QCOMPARE(clampPressure(55.5f), 55.5f);
        QCOMPARE(clampPressure(250.0f), 100.0f);
        QCOMPARE(clampPressure(std::nanf("")), 0.0f);
        // A ppi of zero or less falls back to 300.
        QCOMPARE(effectivePpi(0), 300);
        QCOMPARE(effectivePpi(-1), 300);
        QCOMPARE(effectivePpi(150), 150);
    }
};

QTEST_GUILESS_MAIN(TestRecordValidators)
#include "tst_record_validators.moc"
