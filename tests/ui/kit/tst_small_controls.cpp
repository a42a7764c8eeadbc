// The kit's small controls: slider geometry (as a table and on the widget),
// switch, flow layout, anchor grid and the fore/background swatches.

#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "foundation/setting.h"
#include "support/fresh_data_home.h"
#include "ui/kit/anchor_rules.h"
#include "ui/kit/anchor_widget.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/fore_back_color_switch_button.h"
#include "ui/kit/switch_button.h"
#include "ui/kit/zov_slider.h"
#include "ui/kit/zov_slider_rules.h"

// Tests the kit's slider both through its pure geometry functions and on a real widget, along with
// the switch, the flow layout, the anchor grid and the fore/background swatches.
class TestSmallControls : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

    // Sends a synthetic left-button mouse event at x, vertically centred; a release carries no
    // held buttons, while press and move report the left button as held.
    static void press(QWidget* w, QEvent::Type type, int x) {
        QMouseEvent e(type, QPointF(x, w->height() / 2), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

private Q_SLOTS:
    // The temporary directory is a member, so it exists until every test has run.
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
    }

    void sliderPick_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("grab");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<bool>("moved");
        QTest::addColumn<int>("handle");
        QTest::addColumn<int>("value");
        // Width 112 with a 12 px handle leaves a 100 px track; pressing at x 100 with a grab
        // offset of 6 puts the handle at 94, which on 0..100 is value 94.
        QTest::newRow("press off the handle") << 112 << 100 << 6 << 0 << 100 << true << 94 << 94;
        QTest::newRow("past the right end") << 112 << 500 << 6 << 0 << 100 << true << 100 << 100;
        QTest::newRow("past the left end") << 112 << -40 << 6 << 0 << 100 << true << 0 << 0;
        // On a range that starts at 1, the left end still maps to handle 0 but to value 1, and the
        // right end to value 1000.
        QTest::newRow("range from 1, left end") << 112 << 0 << 6 << 1 << 1000 << true << 0 << 1;
        QTest::newRow("range from 1, right end")
            << 112 << 200 << 6 << 1 << 1000 << true << 100 << 1000;
        // A 372 px widget leaves a 360 px track; x 186 minus the 6 px grab gives handle 180, and
        // the row expects value 180 on 0..359.
        QTest::newRow("hue range middle") << 372 << 186 << 6 << 0 << 359 << true << 180 << 180;
        // When the widget is no wider than the 12 px handle there is no track, so pickAt reports
        // no move and the handle and value are not checked.
        QTest::newRow("as wide as the handle") << 12 << 6 << 6 << 0 << 100 << false << 0 << 0;
        QTest::newRow("narrower than the handle") << 5 << 3 << 6 << 0 << 100 << false << 0 << 0;
    }
    void sliderPick() {
        QFETCH(int, width);
        QFETCH(int, x);
        QFETCH(int, grab);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(bool, moved);
        QFETCH(int, handle);
        QFETCH(int, value);
        const zov_slider_rules::Pick pick =
            zov_slider_rules::pickAt(width, 12, x, grab, minimum, maximum);
        QCOMPARE(pick.moved, moved);
        if (moved) {
            QCOMPARE(pick.handle, handle);
            QCOMPARE(pick.value, value);
        }
    }

    void sliderRules() {
        // Mapping back from value to pixel: 94 on 0..100 is expected at 93, the top value at 99,
        // and a widget as wide as its handle always puts it at 0.
        QCOMPARE(zov_slider_rules::handleFromValue(112, 12, 94, 0, 100), 93);
        QCOMPARE(zov_slider_rules::handleFromValue(112, 12, 100, 0, 100), 99);
        QCOMPARE(zov_slider_rules::handleFromValue(12, 12, 50, 0, 100), 0);
        // A press at 5 falls inside a handle at 0 that is 12 px wide, so the grab offset is the
        // press's own offset 5; a press at 12 is past the handle and gets its centre, 6.
        QCOMPARE(zov_slider_rules::grabOffsetFor(5, 0, 12), 5);
        QCOMPARE(zov_slider_rules::grabOffsetFor(12, 0, 12), 6);
        // A value above the new maximum is expected to become the minimum, not the maximum: 80 in
        // 0..50 gives 0.
        QCOMPARE(zov_slider_rules::valueAfterRange(80, 0, 50), 0);
        QCOMPARE(zov_slider_rules::valueAfterRange(-3, 0, 50), 0);
        QCOMPARE(zov_slider_rules::valueAfterRange(30, 0, 50), 30);
        // Above a maximum below the minimum, but equal to the minimum: kept.
        QCOMPARE(zov_slider_rules::valueAfterRange(5, 5, 3), 5);
        // 6 is not the minimum of this inverted range, so it is expected to be moved, here to 3.
        QCOMPARE(zov_slider_rules::valueAfterRange(6, 5, 3), 3);
    }

    void sliderWidget() {
        ZovSlider slider;
        slider.resize(112, 20);
        QSignalSpy changed(&slider, &ZovSlider::valueChanged);
        QSignalSpy released(&slider, &ZovSlider::sliderReleased);
        // The press matches the "press off the handle" row of sliderPick: 94, with one
        // valueChanged.
        press(&slider, QEvent::MouseButtonPress, 100);
        QCOMPARE(slider.value(), 94);
        QCOMPARE(slider.handlePosition(), 94);
        QCOMPARE(changed.size(), 1);
        // Dragging far past the right end clamps at 100 and emits a second change.
        press(&slider, QEvent::MouseMove, 400);
        QCOMPARE(slider.value(), 100);
        // The release emits sliderReleased but no further valueChanged, since the value is still
        // 100.
        press(&slider, QEvent::MouseButtonRelease, 400);
        QCOMPARE(released.size(), 1);
        QCOMPARE(changed.size(), 2);

        slider.setValue(100, true);  // unchanged: nothing
        QCOMPARE(changed.size(), 2);
        // A false second argument sets the value without emitting valueChanged.
        slider.setValue(80, false);
        QCOMPARE(changed.size(), 2);
        // 300 is clamped to 100; that differs from the current 80, so one signal is emitted.
        slider.setValue(300, true);
        QCOMPARE(slider.value(), 100);
        QCOMPARE(changed.size(), 3);
        // Narrowing the range moves 100 to 0, following valueAfterRange, and emits nothing.
        slider.setRange(0, 50);
        QCOMPARE(slider.value(), 0);
        QCOMPARE(changed.size(), 3);

        // A slider no wider than its handle changes nothing.
        ZovSlider narrow;
        // 10 px is narrower than the 12 px handle, so neither the press nor the release may move
        // the value.
        narrow.resize(10, 20);
        narrow.setValue(40, false);
        QSignalSpy narrowChanged(&narrow, &ZovSlider::valueChanged);
        press(&narrow, QEvent::MouseButtonPress, 9);
        press(&narrow, QEvent::MouseButtonRelease, 0);
        QCOMPARE(narrow.value(), 40);
        QCOMPARE(narrowChanged.size(), 0);
    }

    void switchButton() {
        SwitchButton sw(false);
        // The switch starts closed; setting it closed again must emit nothing.
        QCOMPARE(sw.sizeHint(), QSize(36, 24));
        QCOMPARE(sw.iconPath(), QStringLiteral(":/rc/svgs/kaiguanguan.svg"));
        QSignalSpy spy(&sw, &SwitchButton::statusChanged);
        sw.setOpen(false);
        QCOMPARE(spy.size(), 0);
        // A right-button click toggles the switch as well, emitting the new state true and
        // switching the icon.
        QTest::mouseClick(&sw, Qt::RightButton);
        QVERIFY(sw.isOpen());
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(sw.iconPath(), QStringLiteral(":/rc/svgs/kaiguankai.svg"));
        QVERIFY(QFile::exists(sw.iconPath()));
    }

    void flowLayoutWraps() {
        QWidget host;
        // No margin and 10 px gaps in both directions, as the item positions below show.
        auto* flow = new FlowLayout(&host, 0, 10, 10);
        QList<QWidget*> items;
        for (int i = 0; i < 3; ++i) {
            auto* w = new QWidget;
            w->setFixedSize(40, 30);
            flow->addWidget(w);
            items << w;
        }
        // Two 40 px items plus one 10 px gap take 90 of the 100 px; a third would need 140, so it
        // wraps to y = 30 + 10 = 40.
        flow->setGeometry(QRect(0, 0, 100, 200));
        QCOMPARE(items[0]->geometry().topLeft(), QPoint(0, 0));
        QCOMPARE(items[1]->geometry().topLeft(), QPoint(50, 0));
        QCOMPARE(items[2]->geometry().topLeft(), QPoint(0, 40));
        // Two rows: 30 + 10 + 30 = 70; at 150 px all three fit (3·40 + 2·10 = 140), so one 30 px
        // row.
        QCOMPARE(flow->heightForWidth(100), 70);
        QCOMPARE(flow->heightForWidth(150), 30);
        // The minimum size is that of the largest single item.
        QCOMPARE(flow->minimumSize(), QSize(40, 30));
        // Out-of-range indexes on both sides yield null instead of failing.
        QVERIFY(!flow->itemAt(3));
        QVERIFY(!flow->takeAt(-1));
        // A single item wider than the row stays on the first line.
        FlowLayout lone(0, 10, 10);
        auto* wide = new QWidget(&host);
        wide->setFixedSize(140, 20);
        lone.addWidget(wide);
        // The layout has no parent widget; the 140 px item is still placed on the first line, so
        // the height stays 20.
        QCOMPARE(lone.heightForWidth(100), 20);
    }

    void anchorArrows_data() {
        QTest::addColumn<int>("anchor");
        QTest::addColumn<QStringList>("icons");
        // Cells hold an arrow pointing away from the anchor when they border it, and this blank
        // picture otherwise, including the anchor's own cell; indexes run row by row, 0 top-left
        // to 8 bottom-right.
        const QString e = QStringLiteral(":/rc/svgs/kong.svg");
        QTest::newRow("centre")
            << 4
            << QStringList{
                   ":rc/svgs/tl.svg", ":rc/svgs/t.svg",  ":rc/svgs/tr.svg", ":rc/svgs/l.svg", e,
                   ":rc/svgs/r.svg",  ":rc/svgs/bl.svg", ":rc/svgs/b.svg",  ":rc/svgs/br.svg"};
        // From the top-left corner only its three neighbours (1, 3 and 4) show arrows.
        QTest::newRow("top-left")
            << 0
            << QStringList{e, ":rc/svgs/r.svg", e, ":rc/svgs/b.svg", ":rc/svgs/br.svg", e, e, e, e};
        QTest::newRow("bottom-right")
            << 8
            << QStringList{e, e, e, e, ":rc/svgs/tl.svg", ":rc/svgs/t.svg", e, ":rc/svgs/l.svg", e};
    }
    void anchorArrows() {
        QFETCH(int, anchor);
        QFETCH(QStringList, icons);
        AnchorWidget widget;
        QCOMPARE(widget.anchor(), -1);
        widget.setAnchor(anchor);
        QCOMPARE(widget.anchor(), anchor);
        // The widget's icons must match the pure rule, only the anchor's cell is checked, and
        // every picture must exist in the resources.
        for (int i = 0; i < 9; ++i) {
            QCOMPARE(widget.cellIcon(i), icons.at(i));
            QCOMPARE(anchor_rules::iconFor(anchor, i), icons.at(i));
            QCOMPARE(widget.cell(i)->isChecked(), i == anchor);
            QVERIFY(QFile::exists(icons.at(i)));
        }
        // A click on the anchor keeps it checked; a click elsewhere moves it.
        widget.cell(anchor)->click();
        QVERIFY(widget.cell(anchor)->isChecked());
        QCOMPARE(widget.anchor(), anchor);
        // The next cell wraps from 8 back to 0, and the old anchor's cell is unchecked.
        widget.cell((anchor + 1) % 9)->click();
        QCOMPARE(widget.anchor(), (anchor + 1) % 9);
        QVERIFY(!widget.cell(anchor)->isChecked());
    }

    void foreBackSwatches() {
        // The panel's colours are set before the button is built; color1 is the fore and color2
        // the back colour, as the signals below show.
        setting::ColorPanel& panel = Setting::instance()->colorPanel;
        panel.color1 = QColor(Qt::black);
        panel.color2 = QColor(Qt::white);
        ForeBackColorSwitchButton button;
        QCOMPARE(button.size(), QSize(40, 40));
        QSignalSpy changed(&button, &ForeBackColorSwitchButton::changed);
        QSignalSpy panelChanged(&panel, &setting::ColorPanel::changed);
        // setColor writes the panel and restyles the back swatch, raising the panel's changed
        // signal once but not the button's own.
        button.setColor(ForeBackColorSwitchButton::Back, QColor(Qt::red));
        QCOMPARE(panel.color2, QColor(Qt::red));
        QVERIFY(button.backSwatch()->styleSheet().contains(QStringLiteral("#ff0000")));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(panelChanged.size(), 1);

        // The front swatch is on top: clicking it changes nothing.
        button.frontSwatch()->click();
        QCOMPARE(changed.size(), 0);
        // Choosing the back swatch makes it current and emits changed with its colour as the
        // second argument.
        button.backSwatch()->click();
        QCOMPARE(button.current(), ForeBackColorSwitchButton::Back);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(1).value<QColor>(), QColor(Qt::red));
        // The swap button makes the fore colour current again, and the emitted colour is black.
        button.swapButton()->click();
        QCOMPARE(button.current(), ForeBackColorSwitchButton::Fore);
        QCOMPARE(changed.at(1).at(1).value<QColor>(), QColor(Qt::black));
    }
};

// QTEST_MAIN builds an application object, which the widgets here need.
QTEST_MAIN(TestSmallControls)
#include "tst_small_controls.moc"
