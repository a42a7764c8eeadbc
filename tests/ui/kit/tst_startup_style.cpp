// The application's look given in two steps at start-up (everything but the
// style sheet, then the sheet once the window is built), and the shared icons
// of resource pictures.
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "ui/kit/icon_cache.h"
#include "ui/kit/ui.h"

namespace {

// A small tree as the program builds its windows: children made on their
// own, then put into the parent's layout.
QWidget* makeTree() {
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("zov-central-widget"));
    auto* row = new QHBoxLayout(root);
    auto* button = new QPushButton(QStringLiteral("发布"));
    button->setObjectName(QStringLiteral("btn-normal-white"));
    button->setFixedSize(65, 25);
    auto* own = new QWidget();
    own->setFixedSize(20, 20);
    own->setStyleSheet(QStringLiteral("background:#C0C1C2;"));
    auto* label = new QLabel(QStringLiteral("最近使用的文件"));
    row->addWidget(button);
    row->addWidget(own);
    row->addWidget(label);
    root->resize(300, 40);
    return root;
}

QImage solid(const QColor& colour) {
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

}  // namespace

class TstStartupStyle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { qApp->setStyleSheet(QString()); }

    // The program's start builds its window before the sheet comes; it must
    // look as one built with the sheet in force.
    void treeBuiltBeforeTheSheetLooksTheSame() {
        UI::applyAppStyleExceptSheet();
        QVERIFY(qApp->styleSheet().isEmpty());
        std::unique_ptr<QWidget> before(makeTree());
        UI::applyAppStyleSheet();
        QVERIFY(!qApp->styleSheet().isEmpty());
        std::unique_ptr<QWidget> after(makeTree());
        const QImage a = before->grab().toImage();
        const QImage b = after->grab().toImage();
        QCOMPARE(a.size(), b.size());
        QCOMPARE(a, b);
        // The sheet took effect: the plain button's look differs from one
        // without it.
        qApp->setStyleSheet(QString());
        std::unique_ptr<QWidget> plain(makeTree());
        QVERIFY(plain->grab().toImage() != b);
    }

    // A prompt shown while the window is being built gets the sheet first.
    void windowShownBeforeTheSheetGetsIt() {
        UI::applyAppStyleExceptSheet();
        QVERIFY(qApp->styleSheet().isEmpty());
        QWidget prompt;
        prompt.resize(100, 50);
        prompt.show();
        QVERIFY(!qApp->styleSheet().isEmpty());
        const QString sheet = qApp->styleSheet();
        // The second step later changes nothing.
        UI::applyAppStyleSheet();
        QCOMPARE(qApp->styleSheet(), sheet);
        qApp->setStyleSheet(QString());
        QWidget later;
        later.show();
        QVERIFY(qApp->styleSheet().isEmpty());
    }

    // Resource pictures are read once; a file on disk is read again, since
    // it may change.
    void resourceIconsSharedFileIconsReadAgain() {
        const QString logo = QStringLiteral(":/rc/svgs/logo.svg");
        QVERIFY(QFile::exists(logo));
        QCOMPARE(resourceIcon(logo).cacheKey(), resourceIcon(logo).cacheKey());
        QVERIFY(!resourceIcon(logo).pixmap(16, 16).isNull());
        QVERIFY(resourceIcon(QString()).isNull());

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("preview.png"));
        QVERIFY(solid(Qt::red).save(file));
        QCOMPARE(resourceIcon(file).pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::red));
        QVERIFY(solid(Qt::blue).save(file));
        QCOMPARE(resourceIcon(file).pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::blue));
    }
};

QTEST_MAIN(TstStartupStyle)
#include "tst_startup_style.moc"
