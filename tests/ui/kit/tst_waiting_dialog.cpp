#include <QApplication>
#include <QLabel>
#include <QtTest>

#include "ui/kit/busy_steps.h"
#include "ui/kit/waiting_dialog.h"

class TestWaitingDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row: the enabled steps, which steps finish as soon as they start
    // ("*" every one), and what each tick does: a started step's number, "."
    // for a tick spent waiting, "go" for the end.
    void ticks_data() {
        QTest::addColumn<int>("steps");
        QTest::addColumn<QString>("finishAtOnce");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no step") << 0 << "*"
                                 << "go";
        QTest::newRow("three at once") << 3 << "*"
                                       << "1 2 3 go";
        QTest::newRow("eight is five") << 8 << "*"
                                       << "1 2 3 4 5 go";
        QTest::newRow("second never ends") << 3 << "13"
                                           << "1 2 . . . .";
        QTest::newRow("first never ends") << 2 << ""
                                          << "1 . . .";
    }
    void ticks() {
        QFETCH(int, steps);
        QFETCH(QString, finishAtOnce);
        QFETCH(QString, expected);
        BusySteps busy;
        busy.setSteps(steps);
        QStringList seen;
        for (int tick = 0; tick < expected.split(' ').size(); ++tick) {
            const int result = busy.tick();
            if (result > 0) {
                seen << QString::number(result);
                if (finishAtOnce == "*" || finishAtOnce.contains(QString::number(result))) {
                    busy.finish(result);
                }
            } else {
                seen << (result == 0 ? "." : "go");
            }
        }
        QCOMPARE(seen.join(' '), expected);
    }

    // The box's own timer: the steps start one tick apart, go() comes on the
    // tick after the last step, and the box ends itself.
    void runsItsStepsAndCloses() {
        WaitingDialog box("保存中...", nullptr, false, true);
        box.setSteps(3);
        QStringList seen;
        QObject::connect(&box, &WaitingDialog::step1, [&] {
            seen << "1";
            box.finishStep(1);
        });
        QObject::connect(&box, &WaitingDialog::step2, [&] {
            seen << "2";
            // A step that finishes later, from a reply.
            QTimer::singleShot(120, &box, [&] { box.finishStep(2); });
        });
        QObject::connect(&box, &WaitingDialog::step3, [&] {
            seen << "3";
            box.finishStep(3);
        });
        QObject::connect(&box, &WaitingDialog::go, [&] { seen << "go"; });
        QTimer::singleShot(0, &box, [&] {
            // Escape cannot break off the running steps.
            QTest::keyClick(&box, Qt::Key_Escape);
        });
        QCOMPARE(box.exec(), int(QDialog::Rejected));
        QCOMPARE(seen, QStringList({"1", "2", "3", "go"}));
        QVERIFY(box.stepsDone());
    }

    void showsDoneBeforeClosing() {
        WaitingDialog box("导出中...", nullptr, true, true);
        QCOMPARE(box.findChild<QLabel*>("lb-15-4-F")->text(), QString("导出中..."));
        QCOMPARE(box.size(), QSize(160, 80));
        QSignalSpy go(&box, &WaitingDialog::go);
        box.show();
        QVERIFY(go.wait(2000));
        QCOMPARE(box.text(), QString("完成！"));
        QVERIFY(box.isVisible());
        QTRY_VERIFY(!box.isVisible());
    }

    void staysOpenWhenTheOwnerCloses() {
        WaitingDialog box("上传中...", nullptr, true, false);
        box.setSteps(1);
        QObject::connect(&box, &WaitingDialog::step1, [&] { box.finishStep(1); });
        QSignalSpy go(&box, &WaitingDialog::go);
        box.show();
        QVERIFY(go.wait(2000));
        QTest::qWait(600);
        QVERIFY(box.isVisible());
        QCOMPARE(box.text(), QString("上传中..."));
        // Once done, Escape closes it as any dialog.
        QTest::keyClick(&box, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    }
};

QTEST_MAIN(TestWaitingDialog)
#include "tst_waiting_dialog.moc"
