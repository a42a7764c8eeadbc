/*
 * Widget tests for the shape and texture picker. They check the twenty built-in items on each
 * page, pictures that arrive from the global thread pool, the flow layout, the selection signals,
 * and the add-shape button. That button is gated by a static membership check and opens its dialog
 * through an installed FileChooser. Both static hooks are reset after every test. Each test that
 * builds items waits for the global pool before its widgets leave scope.
 */
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>

#include "ui/kit/file_chooser.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/modal_answerer.h"
#include "ui/panels/brush/ui_pen_shape.h"
#include "ui/panels/brush/ui_pen_shape_item.h"

namespace {

// Overrides only the open-file call. It counts the calls, records the caption and returns the
// preset answer; an empty answer is how the tests model a cancelled dialog.
class AnsweringChooser : public FileChooser {
public:
    QString answer;
    int asked = 0;
    QString caption;

protected:
    QString askOpenFileName(QWidget*, const QString& c, const QString&, const QString&, QString*,
                            QFileDialog::Options) override {
        ++asked;
        caption = c;
        return answer;
    }
};

// On the picture, as the painter clicks: the press must reach the item.
void press(UIPenShapeItem* item) {
    // (30, 30) is the middle of the 60 × 60 picture, so the press lands on the picture, not on the
    // item's frame.
    QTest::mousePress(item->picture(), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
}

}  // namespace

class TstPenShape : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function. It clears the static membership check and the installed
    // chooser, so a test that sets them cannot leak them into the next one.
    void cleanup() {
        UIPenShape::setMembershipCheck({});
        FileChooser::install(nullptr);
    }

    void pages_data() {
        QTest::addColumn<bool>("shapes");
        QTest::newRow("shapes") << true;
        QTest::newRow("textures") << false;
    }
    // Each page builds exactly 20 built-in items with none selected. Item n - 1 carries file n,
    // because file numbers start at 1. Only texture items get a name label, and only the shapes
    // page has an add button.
    void pages() {
        QFETCH(bool, shapes);
        UIPenShape picker(shapes);
        QCOMPARE(picker.menuStyle(), int(CustomMenu::kWidgetHolder));
        QCOMPARE(picker.items().size(), 20);
        QVERIFY(!picker.currentItem());
        for (int n = 1; n <= 20; ++n) {
            UIPenShapeItem* item = picker.items()[n - 1];
            QCOMPARE(item->property("img").toString(),
                     shapes ? UIPenShape::shapeFile(n) : UIPenShape::textureFile(n));
            QVERIFY(item->isBuildIn());
            QCOMPARE(item->picture()->objectName(), QStringLiteral("img"));
            QCOMPARE(item->picture()->size(), QSize(60, 60));
            const QList<QLabel*> labels = item->findChildren<QLabel*>();
            if (shapes) {
                QVERIFY(labels.isEmpty());
            } else {
                QCOMPARE(labels.size(), 1);
                QCOMPARE(labels[0]->text(), UIPenShape::textureName(n));
            }
        }
        QCOMPARE(UIPenShape::textureName(1), QStringLiteral("大理石"));
        QCOMPARE(UIPenShape::textureName(12), QStringLiteral("沙纸"));
        QCOMPARE(UIPenShape::textureName(20), QStringLiteral("砖"));
        QCOMPARE(picker.findChildren<QPushButton*>(QStringLiteral("add-btn")).size(),
                 shapes ? 1 : 0);
        // The built-in pictures arrive from the pool.
        QTRY_VERIFY(!picker.items()[4]->picture()->icon().isNull());
        // The 2 px padding on the icon is what leaves the 60 px picture its border inside the 62
        // px step.
        QCOMPARE(picker.items()[4]->picture()->padding(), 2);
        // The pictures flow eight to a row (62 px steps in 511 px), 2 px apart.
        QWidget* content = picker.findChild<QWidget*>(QStringLiteral("scroll-content-wg"));
        QVERIFY(dynamic_cast<FlowLayout*>(content->layout()));
        picker.popup(QPoint(0, 0));
        QTRY_VERIFY(picker.isVisible());
        // Index 8 is the first item of the second row, so it sits one item height plus the 2 px
        // gap below index 0. QTRY waits because the layout only runs once the popup is shown.
        QTRY_COMPARE(picker.items()[8]->y(),
                     picker.items()[0]->y() + picker.items()[0]->height() + 2);
        QCOMPARE(picker.items()[7]->y(), picker.items()[0]->y());
        QCOMPARE(picker.items()[1]->x(), picker.items()[0]->x() + 62);
        picker.close();
    }

    // Two presses give two signals. The second carries file 7 for index 6 and true here, while the
    // imported file in memberAddsACustomShape carries false.
    void choosing() {
        UIPenShape picker(true);
        QSignalSpy spy(&picker, &UIPenShape::checked);
        press(picker.items()[4]);
        press(picker.items()[6]);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy[1][0].toString(), UIPenShape::shapeFile(7));
        QCOMPARE(spy[1][1].toBool(), true);
        QCOMPARE(picker.currentItem(), picker.items()[6]);
        // Exactly one item, and its picture, end up checked after a new choice.
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(picker.items()[i]->isChecked(), i == 6);
            QCOMPARE(picker.items()[i]->picture()->isChecked(), i == 6);
        }
        // Pressing the chosen item again, or with another button, emits nothing.
        press(picker.items()[6]);
        QTest::mousePress(picker.items()[3], Qt::RightButton, Qt::NoModifier, QPoint(30, 30));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(picker.currentItem(), picker.items()[6]);
        // Lets the pool's picture jobs finish before the picker they fill is destroyed at scope
        // end.
        QThreadPool::globalInstance()->waitForDone();
    }

    // Three setChecked calls give only two signals, and unchecking also clears the picture's
    // checked state.
    void itemEmitsWhenSelectedAgainByCode() {
        UIPenShapeItem item(UIPenShape::shapeFile(1), QString(), true);
        QSignalSpy spy(&item, &UIPenShapeItem::checked);
        item.setChecked(true);
        item.setChecked(true);
        item.setChecked(false);
        QCOMPARE(spy.size(), 2);
        QVERIFY(!item.picture()->isChecked());
        QThreadPool::globalInstance()->waitForDone();
    }

    // The check returns true and the chooser answers with a path. The add button should then emit
    // that path with false, without touching the current selection.
    void memberAddsACustomShape() {
        UIPenShape::setMembershipCheck([] { return true; });
        AnsweringChooser chooser;
        chooser.answer = QStringLiteral("/home/painter/tip.png");
        FileChooser::install(&chooser);
        UIPenShape picker(true);
        press(picker.items()[2]);
        // The spy is created after the press, so it counts only what the add button emits.
        QSignalSpy spy(&picker, &UIPenShape::checked);
        picker.findChild<QPushButton*>(QStringLiteral("add-btn"))->click();
        QCOMPARE(chooser.caption, QStringLiteral("导入形状图片"));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy[0][0].toString(), chooser.answer);
        QCOMPARE(spy[0][1].toBool(), false);
        // The page keeps its selection.
        QCOMPARE(picker.currentItem(), picker.items()[2]);
        QVERIFY(picker.items()[2]->isChecked());
        // A cancelled dialog emits nothing.
        chooser.answer.clear();
        // Calls the slot directly; with the empty answer the dialog counts as cancelled, so the
        // spy must stay at one.
        picker.onAddShape();
        QCOMPARE(spy.size(), 1);
        QThreadPool::globalInstance()->waitForDone();
    }

    // Without a membership confirmed in this session the painter gets the
    // notice and no file dialog.
    void nonMemberGetsTheNotice() {
        // cleanup left no membership check installed, so the add request must show the notice
        // instead of the dialog.
        AnsweringChooser chooser;
        chooser.answer = QStringLiteral("/home/painter/tip.png");
        FileChooser::install(&chooser);
        UIPenShape picker(true);
        QSignalSpy spy(&picker, &UIPenShape::checked);
        QString text;
        ModalAnswerer answerer;
        // Armed before onAddShape because the notice opens inside that call. The callback gathers
        // every label text and the ok button text before answering.
        answerer.arm(QStringLiteral("ok"), 5000, [&](QWidget* box) {
            for (QLabel* label : box->findChildren<QLabel*>()) {
                text += label->text();
            }
            if (auto* ok = box->findChild<QPushButton*>(QStringLiteral("ok"))) {
                text += ok->text();
            }
        });
        picker.onAddShape();
        QVERIFY(answerer.answered());
        QVERIFY(text.contains(QStringLiteral("自定义形状暂时只对会员开放")));
        QVERIFY(text.contains(QStringLiteral("知道了")));
        // The chooser was never asked, which shows the dialog was skipped, not merely cancelled.
        QCOMPARE(chooser.asked, 0);
        QCOMPARE(spy.size(), 0);
        QThreadPool::globalInstance()->waitForDone();
    }
};

// QTEST_MAIN creates the QApplication that the widgets under test need.
QTEST_MAIN(TstPenShape)
#include "tst_pen_shape.moc"
