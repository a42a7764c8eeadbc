/*
 * Checks BrushImagePaths::resolve against a table of names. Package names map into the Qt resource
 * tree, numbered ps/pt names map into the built-in folders, and bare file names map into the user
 * folder or a given folder. Any name that could reach another file resolves to nothing. A
 * temporary directory with real files checks that a symbolic link leading out of the folder is
 * refused.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "engine/render/brush_image_paths.h"

class TestBrushImagePaths : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void resolve_data();
    void resolve();
    void linkOutOfFolderIsRefused();

private:
    QTemporaryDir dir_;
};

void TestBrushImagePaths::initTestCase() {
    QVERIFY(dir_.isValid());
    // These process-wide folders, set with and without trailing slashes, determine every expected
    // path; each result has exactly one separator either way.
    BrushImagePaths::setPackageFolder("brushpkgs/abc/");
    BrushImagePaths::setBuiltinFolders("/opt/zov/shape/", "/opt/zov/texture/");
    BrushImagePaths::setUserFolders("/home/u/brushes/shape", "/home/u/brushes/tex");
}

void TestBrushImagePaths::resolve_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shape");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("enciphered");
    // A null QString falls back to the configured folders, while the empty-folder row passes
    // QString("") and expects refusal.
    const QString null;
    QTest::newRow("package image")
        << "textures/grain_3.png" << false << null
        << ":/engine/resource/brushpkgs/abc/textures/grain_3.png" << true;
    // The digits after ps or pt become the file name, with .png for shapes and .jpg for grains.
    QTest::newRow("built-in shape") << "ps12" << true << null << "/opt/zov/shape/12.png" << true;
    QTest::newRow("built-in grain") << "pt7" << false << null << "/opt/zov/texture/7.jpg" << true;
    QTest::newRow("user shape") << "my_shape.png" << true << null
                                << "/home/u/brushes/shape/my_shape.png" << false;
    QTest::newRow("user grain") << "g.jpg" << false << null << "/home/u/brushes/tex/g.jpg" << false;
    QTest::newRow("draft folder") << "g.jpg" << false << QString("/d/textures")
                                  << "/d/textures/g.jpg" << false;
    // Refused: anything that could name another file.
    QTest::newRow("empty") << "" << false << null << "" << false;
    QTest::newRow("package escape")
        << "textures/../../shader/brush.fsh" << false << null << "" << false;
    QTest::newRow("package backslash") << "textures\\x.png" << false << null << "" << false;
    QTest::newRow("built-in escape") << "ps../../etc/passwd" << true << null << "" << false;
    QTest::newRow("built-in dotted") << "pt1.x" << false << null << "" << false;
    QTest::newRow("user absolute") << "/etc/passwd" << false << null << "" << false;
    QTest::newRow("user parent") << ".." << false << null << "" << false;
    QTest::newRow("user nested") << "a/b.png" << false << null << "" << false;
    QTest::newRow("user drive") << "C:x.png" << false << null << "" << false;
    QTest::newRow("empty folder") << "g.jpg" << false << QString("") << "" << false;
    // A name starting with textures but without the slash is refused rather than treated as a user
    // file.
    QTest::newRow("prefix without its form") << "texturesX.png" << false << null << "" << false;
    QTest::newRow("ps not numbered") << "pse.png" << true << null << "" << false;
}

void TestBrushImagePaths::resolve() {
    QFETCH(QString, name);
    QFETCH(bool, shape);
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QFETCH(bool, enciphered);
    const BrushImagePaths::Resolved r = BrushImagePaths::resolve(name, shape, folder);
    QCOMPARE(r.path, path);
    // Refused rows must also report valid as false.
    QCOMPARE(r.valid, !path.isEmpty());
    QCOMPARE(r.enciphered, enciphered);
}

// Both files sit in tex, so only the link's target outside tex separates the two outcomes.
void TestBrushImagePaths::linkOutOfFolderIsRefused() {
    QDir root(dir_.path());
    QVERIFY(root.mkpath("tex"));
    QFile secret(root.filePath("secret.png"));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.close();
    QVERIFY(QFile::link(root.filePath("secret.png"), root.filePath("tex/link.png")));
    QFile own(root.filePath("tex/own.png"));
    QVERIFY(own.open(QIODevice::WriteOnly));
    own.close();
    QVERIFY(!BrushImagePaths::resolve("link.png", false, root.filePath("tex")).valid);
    QVERIFY(BrushImagePaths::resolve("own.png", false, root.filePath("tex")).valid);
}

// Runs under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBrushImagePaths)
#include "tst_brush_image_paths.moc"
