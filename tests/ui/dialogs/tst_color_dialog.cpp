// The colour dialog as its callers run it: the editor's numbers for a colour,
// edits typed into the boxes, the two swatches, the result, cancelling, and
// the group, name and delete modes.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <functional>

#include "foundation/setting.h"
#include "support/fresh_data_home.h"
#include "ui/dialogs/ui_color_dialog.h"
#include "ui/kit/color_picker.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/ui.h"

namespace {

// The order matches the "shown" lists: H S V R G B # C M Y K. The hex box is a spin box too, so
// its value is a number such as 0xff0000.
const char* const kBoxes[] = {"box-h",   "box-s", "box-v", "box-r", "box-g", "box-b",
                              "box-hex", "box-c", "box-m", "box-y", "box-k"};

QSpinBox* box(QWidget* dialog, const char* name) {
    return dialog->findChild<QSpinBox*>(QLatin1String(name));
}

// Reads every box's value in kBoxes order.
QList<int> numbers(QWidget* dialog) {
    QList<int> values;
    for (const char* name : kBoxes) {
        values.append(box(dialog, name)->value());
    }
    return values;
}

// Types a number into a box as the user does: select all, the digits, Enter.
void type(QSpinBox* spin, const QString& text) {
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, text);
    QTest::keyClick(spin, Qt::Key_Return);
}

// Runs `run` (which calls one exec mode) while `inspect` looks at the dialog
// and `button` answers it.
bool answer(const QString& button, const std::function<void(QWidget*)>& inspect,
            const std::function<bool()>& run) {
    ModalAnswerer answerer;
    answerer.arm(button, 5000, inspect);
    const bool result = run();
    return answerer.answered() && result;
}

}  // namespace

class TestColorDialog : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        // The second group's name holds markup, so deleteQuestionShowsNameAsText can check that it
        // is shown literally.
        freshDataHome(home_);
        setting::ColorPanel& panel = Setting::instance()->colorPanel;
        panel.addColorGroup(QStringLiteral("我的色卡"));
        panel.addColorGroup(QStringLiteral("<b>第二</b>"));
    }

    void openingNumbers_data() {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QList<int>>("shown");  // H S V R G B # C M Y K
        QTest::addColumn<QString>("hexText");
        QTest::newRow("pure red") << QColor(255, 0, 0)
                                  << QList<int>{0, 100, 100, 255, 0, 0, 0xff0000, 0, 100, 100, 0}
                                  << "ff0000";
        QTest::newRow("pure blue")
            << QColor(0, 0, 255) << QList<int>{240, 100, 100, 0, 0, 255, 0xff, 100, 100, 0, 0}
            << "ff";
        QTest::newRow("grey") << QColor(128, 128, 128)
                              << QList<int>{0, 0, 50, 128, 128, 128, 0x808080, 0, 0, 0, 49}
                              << "808080";
    }
    void openingNumbers() {
        QFETCH(QColor, color);
        QFETCH(QList<int>, shown);
        QFETCH(QString, hexText);
        QList<int> seen;
        QString seenHex;
        QColor result = color;
        const bool ok = answer(
            "ok",
            [&](QWidget* d) {
                seen = numbers(d);
                seenHex = box(d, "box-hex")->text();
            },
            [&] { return UIColorDialog().execAsChooseColor(QStringLiteral("选择颜色"), result); });
        QVERIFY(ok);
        QCOMPARE(seen, shown);
        QCOMPARE(seenHex, hexText);
        // Pressing "ok" with no edits gives back the same colour.
        QCOMPARE(result.rgb(), color.rgb());
    }

    // Typed numbers, as the user types them, and what every box shows then.
    void typedEdits_data() {
        QTest::addColumn<QString>("boxName");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("result");
        QTest::addColumn<QList<int>>("shown");
        // Each row starts from pure red and types into one box.
        QTest::newRow("hex ff00 gives green")
            << "box-hex"
            << "ff00" << QColor(0, 255, 0)
            << QList<int>{120, 100, 100, 0, 255, 0, 0xff00, 100, 0, 100, 0};
        QTest::newRow("S 50 keeps 50")
            << "box-s"
            << "50" << QColor(255, 127, 127)
            << QList<int>{0, 50, 100, 255, 127, 127, 0xff7f7f, 0, 50, 50, 0};
        // 0.29 is stored as 19005/65535: the box shows 28.
        QTest::newRow("S 29 shows 28")
            << "box-s"
            << "29" << QColor(255, 181, 181)
            << QList<int>{0, 28, 100, 255, 181, 181, 0xffb5b5, 0, 28, 28, 0};
        QTest::newRow("G 128") << "box-g"
                               << "128" << QColor(255, 128, 0)
                               << QList<int>{30, 100, 100, 255, 128, 0, 0xff8000, 0, 49, 100, 0};
        QTest::newRow("K 100") << "box-k"
                               << "100" << QColor(0, 0, 0)
                               << QList<int>{0, 0, 0, 0, 0, 0, 0, 0, 100, 100, 100};
    }
    void typedEdits() {
        QFETCH(QString, boxName);
        QFETCH(QString, text);
        QFETCH(QColor, result);
        QFETCH(QList<int>, shown);
        QList<int> seen;
        QColor ring;
        QColor color(255, 0, 0);
        const bool ok = answer(
            "ok",
            [&](QWidget* d) {
                type(box(d, boxName.toLatin1().constData()), text);
                seen = numbers(d);
                ring = static_cast<UIColorDialog*>(d)->picker()->color();
            },
            [&] { return UIColorDialog().execAsChooseColor(QStringLiteral("选择颜色"), color); });
        QVERIFY(ok);
        QCOMPARE(QColor(color.rgba()), result);
        // The result is the ring's colour, not the numbers in the boxes.
        QCOMPARE(color, ring);
        // The first nine values (H to M) and K are compared; Y is left out.
        QCOMPARE(seen.mid(0, 9), shown.mid(0, 9));
        QCOMPARE(seen.last(), shown.last());
    }

    // Starting from red, the up arrow makes C show 1 while the colour stays. Return then applies
    // it: 255 × 0.99 = 252.45 gives red 252. The old swatch restores every box to red, and the new
    // swatch and the result end red as well.
    void swatchesAndCyan() {
        QColor color(255, 0, 0);
        QList<int> afterArrow, afterFinish, afterOld;
        uint newSwatch = 0;
        const bool ok = answer(
            "ok",
            [&](QWidget* d) {
                // Cyan applies only when its box finishes editing.
                QSpinBox* c = box(d, "box-c");
                c->setFocus();
                QTest::keyClick(c, Qt::Key_Up);
                afterArrow = numbers(d);
                QTest::keyClick(c, Qt::Key_Return);
                afterFinish = numbers(d);
                d->findChild<QPushButton*>(QStringLiteral("old-color"))->click();
                afterOld = numbers(d);
                newSwatch = d->findChild<QPushButton*>(QStringLiteral("new-color"))
                                ->property("color")
                                .toUInt();
            },
            [&] { return UIColorDialog().execAsChooseColor(QStringLiteral("选择颜色"), color); });
        QVERIFY(ok);
        QCOMPARE(afterArrow.at(3), 255);  // red unchanged while C only shows 1
        QCOMPARE(afterArrow.at(7), 1);
        QCOMPARE(afterFinish.at(3), 252);  // C 0.01 took red down
        QCOMPARE(afterOld, (QList<int>{0, 100, 100, 255, 0, 0, 0xff0000, 0, 100, 100, 0}));
        QCOMPARE(newSwatch, uint(QColor(255, 0, 0).rgb()));
        QCOMPARE(color.rgb(), QColor(255, 0, 0).rgb());
    }

    // Unlike cyan, the down arrow on M changes the colour with no Return: green becomes 255 × 0.01
    // = 2.55, shown as 3. answer's result is not checked here.
    void magentaAppliesAtOnce() {
        QColor color(255, 0, 0);
        int green = -1;
        answer(
            "ok",
            [&](QWidget* d) {
                QSpinBox* m = box(d, "box-m");
                m->setFocus();
                QTest::keyClick(m, Qt::Key_Down);
                green = box(d, "box-g")->value();
            },
            [&] { return UIColorDialog().execAsChooseColor(QStringLiteral("选择颜色"), color); });
        QCOMPARE(green, 3);  // magenta 0.99 lets a little green in
    }

    // "cancel" makes exec return false and leaves color untouched, even after white was typed.
    void cancelWritesNothing() {
        QColor color(10, 20, 30);
        const bool ok = answer(
            "cancel", [&](QWidget* d) { type(box(d, "box-hex"), "ffffff"); },
            [&] { return UIColorDialog().execAsChooseColor(QStringLiteral("选择颜色"), color); });
        QVERIFY(!ok);
        QCOMPARE(color, QColor(10, 20, 30));
    }

    // The chooser lists only the two user groups. Choosing the second returns index 2, and typing
    // red 255 into blue gives magenta.
    void newColorOffersUserGroups() {
        QColor color(0, 0, 255);
        int index = -1;
        QStringList items;
        QString title;
        const bool ok = answer(
            "ok",
            [&](QWidget* d) {
                auto* chooser = d->findChild<QComboBox*>(QStringLiteral("group-chooser"));
                for (int i = 0; i < chooser->count(); ++i) {
                    items << chooser->itemText(i);
                }
                chooser->setCurrentIndex(1);
                type(box(d, "box-r"), "255");
                title = d->findChild<QLabel*>(QStringLiteral("lb-15-4-2"))->text();
            },
            [&] { return UIColorDialog().execAsNewColor(&color, &index); });
        QVERIFY(ok);
        QCOMPARE(items, (QStringList{"我的色卡", "<b>第二</b>"}));
        QCOMPARE(index, 2);  // positions count the built-in group
        QCOMPARE(QColor(color.rgba()), QColor(255, 0, 255));
        QCOMPARE(title, QStringLiteral("添加自定义颜色"));
    }

    void addColorAndNames() {
        int index = -1;
        // Adding a colour returns index 1 here.
        QVERIFY(answer("ok", {}, [&] { return UIColorDialog().execAsAddColor(Qt::red, &index); }));
        QCOMPARE(index, 1);

        QString name = QStringLiteral("unchanged");
        QVERIFY(answer(
            "ok",
            [](QWidget* d) {
                // Blanks are typed into the name, and the dialog must give them back unchanged.
                d->findChild<QLineEdit*>(QStringLiteral("group-name"))->setText("  ");
            },
            [&] { return UIColorDialog().execAsNewColorGroup(&name); }));
        QCOMPARE(name, QStringLiteral("  "));  // as typed, unchecked

        // Cancelling must not overwrite name.
        QVERIFY(!answer("cancel", {}, [&] { return UIColorDialog().execAsNewColorGroup(&name); }));
        QCOMPARE(name, QStringLiteral("  "));
    }

    void deleteQuestionShowsNameAsText() {
        QString tip;
        Qt::TextFormat format = Qt::AutoText;
        QVERIFY(answer(
            "ok",
            [&](QWidget* d) {
                // The question must use plain text, so the group name's markup appears as typed.
                auto* label = d->findChild<QLabel*>(QStringLiteral("delete-tip"));
                tip = label->text();
                format = label->textFormat();
            },
            [] { return UIColorDialog().execAsDeleteColorGroup(QStringLiteral("<b>第二</b>")); }));
        QCOMPARE(tip, QStringLiteral("确定要删除色卡《<b>第二</b>》吗？"));
        QCOMPARE(format, Qt::PlainText);
        QVERIFY(!answer("cancel", {}, [] {
            return UIColorDialog().execAsDeleteColorGroup(QStringLiteral("x"));
        }));
    }

    void screenshot() {
        // Runs only when ZOV_SHOT_DIR is set. ZOV_SHOT_HOLD_MS keeps the dialog open longer for a
        // screenshot taken outside the test.
        const QString out = qEnvironmentVariable("ZOV_SHOT_DIR");
        if (out.isEmpty()) {
            QSKIP("set ZOV_SHOT_DIR to keep pictures of the dialog");
        }
        UI::applyAppStyle();
        QColor color(30, 144, 255);
        int index = 0;
        answer(
            "cancel",
            [&](QWidget* d) {
                QTest::qWait(200);
                // Time for an outside screenshot of the whole screen.
                QTest::qWait(qEnvironmentVariableIntValue("ZOV_SHOT_HOLD_MS"));
                d->grab().save(out + QStringLiteral("/color-dialog.png"));
            },
            [&] { return UIColorDialog().execAsNewColor(&color, &index); });
    }
};

QTEST_MAIN(TestColorDialog)
#include "tst_color_dialog.moc"
