// The work area's three-way questions and the picture-import rules dialog.

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "app/ui_import_img_dialog.h"
#include "app/ui_prompt_boxes.h"
#include "foundation/setting.h"
#include "support/fresh_data_home.h"
#include "ui/kit/modal_answerer.h"

// Runs the work area's save and recover boxes and the picture-import dialog modally, each time
// with a ModalAnswerer armed before exec so that it presses the named button while the box is up.
// The data rows pair each button name with the result exec must return. initTestCase prepares the
// temporary data home before Setting::instance() is first reached. The import tests share the
// setting menu.showImportImageCountWarning, which the dialog's checkbox switches off and the test
// switches back on.
class TestUiPrompts : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

    // Joins every label's text with '|', so a check with contains finds a line wherever it sits
    // among the box's labels.
    static QString labels(QWidget* box) {
        QStringList texts;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts.join('|');
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        Setting::instance();
    }

    void saveBox_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("是") << "yes" << 1;
        QTest::newRow("否") << "no" << 0;
        QTest::newRow("取消") << "cancel" << -1;
        // Closing from the title bar gives -1, the same as 取消.
        QTest::newRow("closed by the title bar") << "close" << -1;
    }
    void saveBox() {
        QFETCH(QString, button);
        QFETCH(int, result);
        UISaveMessageBox box(QStringLiteral("是否保存当前草稿？"));
        ModalAnswerer answerer;
        answerer.arm(button);
        QCOMPARE(box.exec(), result);
        QVERIFY(answerer.answered());
    }

    void escapeInTheSaveBoxCancels() {
        UISaveMessageBox box(QStringLiteral("是否保存当前草稿？"));
        // The timer belongs to the box and fires 100 ms later, so the key arrives while exec's
        // loop runs.
        QTimer::singleShot(100, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
        QCOMPARE(box.exec(), -1);
    }

    void recoverBox_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("是") << "yes" << 1;
        QTest::newRow("否") << "no" << 0;
        // In this box the button named "cancel" returns 3 and reads 打开草稿目录, while a title-bar
        // close gives 0, not -1 as in the save box.
        QTest::newRow("打开草稿目录") << "cancel" << 3;
        QTest::newRow("closed by the title bar: as 否") << "close" << 0;
    }
    void recoverBox() {
        QFETCH(QString, button);
        QFETCH(int, result);
        UIRecoverMessageBox box(QStringLiteral("您有一个未正常保存的草稿，是否立即恢复？"));
        ModalAnswerer answerer;
        QString text;
        answerer.arm(button, 5000, [&text](QWidget* w) {
            text = w->findChild<QPushButton*>(QStringLiteral("cancel"))->text();
        });
        QCOMPARE(box.exec(), result);
        QCOMPARE(text, QStringLiteral("打开草稿目录"));
    }

    void importWarningTexts_data() {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("start");
        QTest::newRow("0") << 0 << "您的账号未转正";
        QTest::newRow("1")
            << 1 << "您已经添加1张图片，继续添加将不能发布作品到社区。作品可以正常导出。开通会员";
        QTest::newRow("5") << 5
                           << "您已经添加5张图片，继续添加将不能发布作品到社区。作品可以正常导出。";
        QTest::newRow("10") << 10 << "您已经添加10张图片";
    }
    void importWarningTexts() {
        QFETCH(int, limit);
        QFETCH(QString, start);
        // Only the start of each text is compared: limit 0 gives the unconfirmed-account text, 1
        // adds the membership offer, 10 only the count.
        QVERIFY(UIImportImgDialog::importWarningText(limit).startsWith(start));
    }

    void importWarningAnswersAndNoMore() {
        setting::Menu& menu = Setting::instance()->menu;
        menu.showImportImageCountWarning = true;
        {
            UIImportImgDialog dialog;
            ModalAnswerer answerer;
            QString text;
            answerer.arm(QStringLiteral("cancel"), 5000, [&text](QWidget* w) { text = labels(w); });
            QCOMPARE(dialog.execAsImportWarning(5), 0);
            QVERIFY(text.contains(QStringLiteral("您已经添加5张图片")));
            QVERIFY(text.contains(QStringLiteral("年费会员：可导入10张图片")));
        }
        {
            UIImportImgDialog dialog;
            ModalAnswerer answerer;
            answerer.arm(QStringLiteral("ok"), 5000,
                         [](QWidget* w) { w->findChild<QCheckBox*>()->setChecked(true); });
            QCOMPARE(dialog.execAsImportWarning(1), 1);
            QVERIFY(answerer.answered());
        }
        QVERIFY(!menu.showImportImageCountWarning);
        // Switched off: no window, the import goes on.
        UIImportImgDialog dialog;
        ModalAnswerer none;
        none.arm(QStringLiteral("cancel"), 300);
        // With the setting off, execAsImportWarning returns 1 without showing a window, so this
        // answerer is never used.
        QCOMPARE(dialog.execAsImportWarning(1), 1);
        QVERIFY(!none.answered());
        // Switched back on so that tests after this one still see the warning.
        menu.showImportImageCountWarning = true;
    }

    void publishWarningShowsTheCount() {
        UIImportImgDialog dialog;
        ModalAnswerer answerer;
        QString text;
        answerer.arm(QStringLiteral("ok"), 5000, [&text](QWidget* w) { text = labels(w); });
        // Answered with ok the publish warning returns 1, and its labels carry the count passed
        // in, here 7.
        QCOMPARE(dialog.execAsPublishWarning(7), 1);
        QVERIFY(text.contains(QStringLiteral("您导入了7张图片，超出了范围")));
    }
};

QTEST_MAIN(TestUiPrompts)
#include "tst_ui_prompts.moc"
