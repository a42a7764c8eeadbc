/*
 * Tests the about dialog's system report against the running Linux machine. The first seven report
 * lines are compared with QSysInfo, /proc/cpuinfo, /proc/meminfo and df, while the screen summary
 * and the stored tablet and renderer options are checked through their own helpers. Each case that
 * reads the version line first calls Upgrade::instance()->setVersion, because that shared state
 * decides the line. The dialog's exec calls block in their own event loop, so each modal case arms
 * a timer or a ModalAnswerer before calling exec, and that is what reads the dialog and closes it.
 */
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSysInfo>
#include <QTimer>
#include <QtTest>

#include "foundation/setting.h"
#include "online/system_info.h"
#include "online/upgrade.h"
#include "support/driver_renderer.h"
#include "ui/dialogs/ui_about_dialog.h"
#include "ui/kit/modal_answerer.h"

namespace {

// kB value of a /proc/meminfo field, as GiB.
double meminfoGiB(const char* key) {
    // Reads the whole file and scans for a line beginning with the key and a colon; the first
    // number after the colon is in kB, so dividing by 1024² gives GiB. For example, 16314880 kB
    // gives about 15.56. A key that never appears gives -1.
    QFile f("/proc/meminfo");
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(QByteArray(key) + ':'))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() /
                   (1024.0 * 1024.0);
    }
    return -1;
}

}  // namespace

class TestAboutDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void reportLinesMatchTheMachine();
    void screensAreCounted_data();
    void screensAreCounted();
    void storedOptionsAreMapped_data();
    void storedOptionsAreMapped();
    void copyIsRepeatable();
    void aboutShowsVersion();
};

void TestAboutDialog::reportLinesMatchTheMachine() {
    Upgrade::instance()->setVersion(QString(), 0);
    const QStringList lines = UIAboutDialog::systemReportLines();
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines[0], QStringLiteral("软件版本： (Build:0)"));
    QCOMPARE(lines[1], QStringLiteral("操作系统：") + QSysInfo::prettyProductName());

    // The processor's model name, as /proc/cpuinfo gives it.
    QProcess grep;
    grep.start("sh", {"-c", "grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'"});
    QVERIFY(grep.waitForFinished());
    const QString model = QString::fromUtf8(grep.readAllStandardOutput()).trimmed();
    QCOMPARE(lines[2],
             QStringLiteral("处理器：") + QSysInfo::currentCpuArchitecture() + " " + model);

    // Memory: the total as /proc/meminfo gives it.
    const QRegularExpression mem(
        QStringLiteral(R"(^内存：可用 (\d+\.\d\d) GB / 共 (\d+\.\d\d) GB$)"));
    // Capture 1 is the free figure and capture 2 the total, each with exactly two decimals.
    const auto m = mem.match(lines[3]);
    QVERIFY2(m.hasMatch(), qPrintable(lines[3]));
    // The total is fixed for the machine, so it must match MemTotal formatted the same way:
    // 16314880 kB gives "15.56".
    QCOMPARE(m.captured(2), QString::asprintf("%.2f", meminfoGiB("MemTotal")));
    // The free memory moves with everything else running on the machine.
    QVERIFY(m.captured(1).toDouble() >= 0.0);
    QVERIFY(m.captured(1).toDouble() <= m.captured(2).toDouble());

    QVERIFY(lines[4].startsWith(QStringLiteral("显示器：(")));
    QVERIFY(lines[5].startsWith(QStringLiteral("缩放：逻辑宽度")));

    // Disks: every item names a mount point df knows, with its size.
    QVERIFY(lines[6].startsWith(QStringLiteral("磁盘：")));
    QProcess df;
    // Asks df for each mount point's size in bytes, so it can be converted to GiB exactly as the
    // report does.
    df.start("df", {"-B1", "--output=target,size"});
    QVERIFY(df.waitForFinished());
    QMap<QString, double> sizes;
    // mid(1) drops df's header row; rows that do not split into exactly two columns, such as the
    // trailing empty line or a mount point containing a space, are skipped.
    for (const QByteArray& row : df.readAllStandardOutput().split('\n').mid(1)) {
        const QList<QByteArray> cols = row.simplified().split(' ');
        if (cols.size() == 2)
            sizes.insert(QString::fromUtf8(cols[0]), cols[1].toDouble() / (1024.0 * 1024 * 1024));
    }
    // Each disk item is a mount point, then free and total GiB to one decimal, then seven padding
    // blanks; an item lacking that trailing padding is not counted.
    const QRegularExpression item(QStringLiteral(R"((\S+) (\d+\.\d)G/(\d+\.\d)G       )"));
    // mid(3) skips the three-character label, so matching starts at the first item.
    auto it = item.globalMatch(lines[6].mid(3));
    int items = 0;
    while (it.hasNext()) {
        const auto d = it.next();
        ++items;
        QVERIFY2(sizes.contains(d.captured(1)), qPrintable(d.captured(1)));
        // The size is compared with df's figure rounded the same way: 499963174912 bytes is 465.63
        // GiB and reads "465.6".
        QCOMPARE(d.captured(3), QString::number(sizes.value(d.captured(1)), 'f', 1));
        QVERIFY(d.captured(2).toDouble() <= d.captured(3).toDouble());
    }
    // A disk line with no items must be the bare label; otherwise at least one item has to match,
    // so a line in an unexpected format cannot pass with zero matches.
    QVERIFY(lines[6] == QStringLiteral("磁盘：") || items > 0);
}

void TestAboutDialog::screensAreCounted_data() {
    QTest::addColumn<QList<QSize>>("screens");
    QTest::addColumn<QString>("text");
    // No screens gives an empty string rather than a label.
    QTest::newRow("none") << QList<QSize>{} << QString();
    QTest::newRow("two alike") << QList<QSize>{{1920, 1080}, {1920, 1080}}
                               << QStringLiteral("(1920像素 x 1080像素) x 2个");
    // Identical sizes are merged with their count, and groups keep the order in which each size
    // first appears, joined by "、 ".
    QTest::newRow("first occurrence order")
        << QList<QSize>{{2560, 1440}, {1920, 1080}, {2560, 1440}}
        << QStringLiteral("(2560像素 x 1440像素) x 2个、 (1920像素 x 1080像素) x 1个");
}

void TestAboutDialog::screensAreCounted() {
    QFETCH(QList<QSize>, screens);
    QFETCH(QString, text);
    QCOMPARE(system_info::screensInfoText(screens), text);
}

void TestAboutDialog::storedOptionsAreMapped_data() {
    QTest::addColumn<int>("tablet");
    QTest::addColumn<int>("render");
    QTest::addColumn<QString>("tabletLine");
    QTest::addColumn<QString>("renderLine");
    // The stored tablet interface is named, with the note that it does
    // nothing here; the renderer is what draws, whatever was preferred.
    QTest::newRow("ink d3d") << 0 << 0 << "数位板：ink（Linux 下无效）"
                             << "渲染：opengl（%1）";
    QTest::newRow("wintab opengl") << 1 << 1 << "数位板：wintab（Linux 下无效）"
                                   << "渲染：opengl（%1）";
}

void TestAboutDialog::storedOptionsAreMapped() {
    QFETCH(int, tablet);
    QFETCH(int, render);
    QFETCH(QString, tabletLine);
    QFETCH(QString, renderLine);
    // Set before the dialog is built, so the report shows these values.
    Setting::instance()->runTime.tabletInterfaceTypeV2 = tablet;
    Setting::instance()->runTime.renderModeV2 = render;
    const QString driver = driverRenderer();
    QVERIFY(!driver.isEmpty());
    UIAboutDialog dialog;
    QStringList shown;
    ModalAnswerer ok;
    // execAsSystemInfo blocks, so the report can only be read from inside this callback, which
    // splits the field named "report" into lines while the dialog is still up.
    ok.arm(QStringLiteral("ok"), 5000, [&shown](QWidget* w) {
        shown = w->findChild<QPlainTextEdit*>(QStringLiteral("report"))->toPlainText().split('\n');
    });
    dialog.execAsSystemInfo();
    // Confirms the callback actually ran; otherwise shown would stay empty and the comparisons
    // below would say nothing.
    QVERIFY(ok.answered());
    QCOMPARE(shown.size(), 9);
    QCOMPARE(shown[7], tabletLine);
    QCOMPARE(shown[8], renderLine.arg(driver));
    // The stored choices stay as they were.
    QCOMPARE(Setting::instance()->runTime.tabletInterfaceTypeV2, tablet);
    QCOMPARE(Setting::instance()->runTime.renderModeV2, render);
}

void TestAboutDialog::copyIsRepeatable() {
    Upgrade::instance()->setVersion(QStringLiteral("2.3.1"), 231);
    UIAboutDialog dialog;
    QString first;
    QString second;
    bool stillOpen = false;
    // The outer zero-delay timer fires only once exec's event loop is running, and the inner one
    // gives the dialog 200 ms to come up before the buttons are pressed.
    QTimer::singleShot(0, &dialog, [&] {
        QTimer::singleShot(200, &dialog, [&] {
            // In the system-info view the button named "cancel" carries the copy label.
            QPushButton* copy = dialog.findChild<QPushButton*>("cancel");
            QCOMPARE(copy->text(), QStringLiteral("复制"));
            copy->click();
            first = QApplication::clipboard()->text();
            // Overwriting the clipboard between clicks shows that the second click copies again,
            // instead of the first copy merely persisting.
            QApplication::clipboard()->setText(QStringLiteral("something else"));
            copy->click();
            second = QApplication::clipboard()->text();
            stillOpen = dialog.isVisible();
            // Closing with ok is what lets execAsSystemInfo return.
            dialog.findChild<QPushButton*>("ok")->click();
        });
    });
    dialog.execAsSystemInfo();
    QVERIFY(stillOpen);
    QCOMPARE(first, second);
    // One line per report line, without markup; the free memory moves between reads.
    QStringList copied = first.split('\n');
    QStringList now = UIAboutDialog::systemReportLines();
    QCOMPARE(copied.size(), now.size());
    QVERIFY(copied[3].startsWith(QStringLiteral("内存：可用 ")));
    // The memory line is dropped from both lists, because free memory changes between the copy and
    // this fresh read.
    copied.removeAt(3);
    now.removeAt(3);
    // The rich-text field folds runs of blanks (the disk items' padding), and
    // the free space of a disk moves between reads too (other programs
    // write): each disk item's free figure is left out, its mount point and
    // size compared.
    const QRegularExpression freeSpace(QStringLiteral(" [0-9.]+G/"));
    for (QStringList* lines : {&now, &copied}) {
        for (QString& line : *lines) {
            // Both sides are simplified so the copy's folded blanks and the fresh line's padding
            // compare equal.
            line = line.simplified();
            if (line.startsWith(QStringLiteral("磁盘："))) {
                line.replace(freeSpace, QStringLiteral(" *G/"));
            }
        }
    }
    QCOMPARE(copied, now);
    // The first line of the copied text is the version line built from the values set at the start
    // of this case.
    QCOMPARE(first.section('\n', 0, 0), QStringLiteral("软件版本：2.3.1 (Build:231)"));
}

void TestAboutDialog::aboutShowsVersion() {
    Upgrade::instance()->setVersion(QString(), 0);
    UIAboutDialog dialog;
    QString version;
    ModalAnswerer close;
    // The callback collects the text of the label with that object name, which carries the version
    // in the about view.
    close.arm(QStringLiteral("close"), 3000, [&version](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>()) {
            if (l->objectName() == QLatin1String("lb-12-4-3"))
                version = l->text();
        }
    });
    dialog.execAsAbout();
    // With an empty version, the label shows only "Ver".
    QCOMPARE(version, QStringLiteral("Ver"));
}

QTEST_MAIN(TestAboutDialog)
#include "tst_about_dialog.moc"
