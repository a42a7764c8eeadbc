// Swatches, swatch groups and the HSV slider strip: grid sizes, the one
// checked swatch across every group widget, group selection, and the
// sliders' silent showing and typed numbers.

#include <QCheckBox>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>
#include <memory>

#include "foundation/setting.h"
#include "support/fresh_data_home.h"
#include "ui/kit/zov_slider.h"
#include "ui/panels/colour/color_card.h"
#include "ui/panels/colour/ui_foldable_color_group.h"
#include "ui/panels/colour/ui_hsv_sliders.h"

namespace {

QList<QColor> colours(int count) {
    QList<QColor> list;
    for (int i = 0; i < count; ++i) {
        list.append(QColor::fromHsv((i * 37) % 360, 200, 200));
    }
    return list;
}

QColor pixelOf(QWidget* w, QPoint p) {
    return w->grab().toImage().pixelColor(p);
}

}  // namespace

class TestColorWidgets : public QObject {
    Q_OBJECT

    QTemporaryDir home_;

    static setting::ColorGroup* newGroup(const QString& name, int count) {
        auto* g = new setting::ColorGroup(&Setting::instance()->colorPanel);
        g->name = name;
        g->colors = colours(count);
        return g;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        Setting::instance();
    }

    void swatchCounts_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("swatches");
        QTest::addColumn<int>("rows");
        QTest::newRow("memory, 4 colours") << int(color_panel::PaletteMemory) << 4 << 10 << 1;
        QTest::newRow("group, 8 colours") << int(color_panel::PaletteGroup) << 8 << 16 << 2;
        QTest::newRow("group, 40 colours") << int(color_panel::RingGroup) << 40 << 48 << 6;
        QTest::newRow("group, 90 colours") << int(color_panel::PaletteGroup) << 90 << 80 << 10;
    }
    void swatchCounts() {
        QFETCH(int, kind);
        QFETCH(int, count);
        QFETCH(int, swatches);
        QFETCH(int, rows);
        std::unique_ptr<setting::ColorGroup> group(newGroup(QStringLiteral("g"), count));
        UIFoldableColorGroup w(group.get(), kind);
        Q_EMIT group->changed();
        QCOMPARE(w.cards().size(), swatches);
        const color_panel::GridShape shape = color_panel::gridOf(kind);
        int filled = 0;
        for (int i = 0; i < w.cards().size(); ++i) {
            ColorCard* card = w.cards().at(i);
            QCOMPARE(card->size(), QSize(shape.swatchSize, shape.swatchSize));
            if (!card->isEmpty()) {
                QCOMPARE(card->color(), group->colors.at(i));
                ++filled;
            }
        }
        QCOMPARE(filled, qMin(count, swatches));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Swatch r * c + k sits in row r, column k; the empty ones paint #E8E8EB.
        ColorCard* last = w.cards().last();
        QCOMPARE(last->y(),
                 w.cards().first()->y() + (rows - 1) * (shape.swatchSize + shape.spacing));
        if (last->isEmpty()) {
            QCOMPARE(pixelOf(last, QPoint(5, 5)), ColorCard::kEmptyColor);
        }
        // The group shrinks again when colours go.
        group->colors = colours(1);
        Q_EMIT group->changed();
        QCOMPARE(w.cards().size(), shape.columns);
    }

    void checkedSwatchPaintsAFrame() {
        ColorCard card;
        card.setFixedSize(24, 24);
        card.setColor(QColor(10, 20, 30));
        card.setChecked(true);
        const QImage image = card.grab().toImage();
        QCOMPARE(image.pixelColor(1, 1), QColor(Qt::white));
        QCOMPARE(image.pixelColor(0, 0), QColor(10, 20, 30));
        QCOMPARE(image.pixelColor(12, 12), QColor(10, 20, 30));
        // An empty swatch ignores presses and trySetChecked.
        ColorCard empty;
        QSignalSpy spy(&empty, &ColorCard::checked);
        QTest::mouseClick(&empty, Qt::LeftButton);
        empty.trySetChecked(true);
        QVERIFY(!empty.isChecked());
        QCOMPARE(spy.count(), 0);
    }

    // One swatch is checked across every group widget, whatever page it is on.
    void crossPageExclusivity() {
        std::unique_ptr<setting::ColorGroup> a(newGroup(QStringLiteral("a"), 5));
        std::unique_ptr<setting::ColorGroup> b(newGroup(QStringLiteral("b"), 5));
        UIFoldableColorGroup ring(a.get(), color_panel::RingGroup);
        UIFoldableColorGroup palette(b.get(), color_panel::PaletteGroup);
        UIFoldableColorGroup paletteA(a.get(), color_panel::PaletteGroup);
        Q_EMIT a->changed();
        Q_EMIT b->changed();
        QSignalSpy fromRing(&ring, &UIFoldableColorGroup::cardChecked);
        QSignalSpy fromPalette(&palette, &UIFoldableColorGroup::cardChecked);

        QTest::mouseClick(palette.cards().at(3), Qt::LeftButton);
        QCOMPARE(fromPalette.count(), 1);
        QCOMPARE(fromPalette.last().first().value<QColor>(), b->colors.at(3));
        QCOMPARE(palette.checkedIndex(), 3);

        QTest::mouseClick(ring.cards().at(1), Qt::LeftButton);
        QCOMPARE(fromRing.count(), 1);
        QVERIFY(!palette.cards().at(3)->isChecked());
        QCOMPARE(palette.checkedIndex(), -1);
        QCOMPARE(ring.checkedIndex(), 1);
        // Only the pressed swatch is checked, not its twin on the other page.
        QVERIFY(!paletteA.cards().at(1)->isChecked());
        int checked = 0;
        for (UIFoldableColorGroup* g : UIFoldableColorGroup::registry()) {
            for (ColorCard* c : g->cards()) {
                checked += c->isChecked() ? 1 : 0;
            }
        }
        QCOMPARE(checked, 1);

        // Selecting a user group by its header unchecks every swatch and
        // gives it the blue border; the built-in group cannot be selected.
        QTest::mouseClick(palette.header(), Qt::LeftButton, {}, QPoint(60, 10));
        QVERIFY(palette.isSelected());
        QVERIFY(palette.styleSheet().contains(QLatin1String("#377BF6")));
        QVERIFY(!ring.cards().at(1)->isChecked());
        QCOMPARE(ring.checkedIndex(), -1);
        QVERIFY(palette.cardContainer()->isHidden());  // the press also folded it
        // Checking a swatch clears the selected border.
        QTest::mouseClick(paletteA.cards().at(0), Qt::LeftButton);
        QVERIFY(!palette.isSelected());
        QVERIFY(!palette.styleSheet().contains(QLatin1String("#377BF6")));

        b->builtin = true;
        UIFoldableColorGroup builtin(b.get(), color_panel::PaletteGroup);
        QTest::mouseClick(builtin.header(), Qt::LeftButton, {}, QPoint(60, 10));
        QVERIFY(!builtin.isSelected());
        QVERIFY(builtin.cardContainer()->isHidden());
    }

    // Pressing a checked swatch unchecks it silently and forgets the choice:
    // a later refresh does not check it again nor make its colour current.
    void uncheckingPressForgetsTheChoice() {
        std::unique_ptr<setting::ColorGroup> g(newGroup(QStringLiteral("g"), 3));
        UIFoldableColorGroup w(g.get(), color_panel::PaletteGroup);
        Q_EMIT g->changed();
        QSignalSpy spy(&w, &UIFoldableColorGroup::cardChecked);
        QTest::mouseClick(w.cards().at(2), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QTest::mouseClick(w.cards().at(2), Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!w.cards().at(2)->isChecked());
        QCOMPARE(w.checkedIndex(), -1);
        g->colors.append(QColor(1, 2, 3));
        Q_EMIT g->changed();
        QCOMPARE(spy.count(), 1);
        QVERIFY(!w.cards().at(2)->isChecked());
    }

    // A refresh puts a remembered check back as a mark only.
    void refreshMarksSilently() {
        std::unique_ptr<setting::ColorGroup> g(newGroup(QStringLiteral("g"), 4));
        UIFoldableColorGroup w(g.get(), color_panel::PaletteGroup);
        Q_EMIT g->changed();
        QSignalSpy spy(&w, &UIFoldableColorGroup::cardChecked);
        QTest::mouseClick(w.cards().at(1), Qt::LeftButton);
        g->colors.removeAt(1);  // the next colour moves under the mark
        Q_EMIT g->changed();
        QCOMPARE(spy.count(), 1);
        QVERIFY(w.cards().at(1)->isChecked());
        QCOMPARE(w.cards().at(1)->color(), g->colors.at(1));
    }

    void headerAndTicks() {
        std::unique_ptr<setting::ColorGroup> g(newGroup(QStringLiteral("<b>名</b>"), 2));
        UIFoldableColorGroup palette(g.get(), color_panel::PaletteGroup);
        UIFoldableColorGroup ring(g.get(), color_panel::RingGroup);
        palette.show();
        ring.show();
        Q_EMIT g->changed();
        QCOMPARE(palette.nameLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(palette.nameLabel()->text(), QStringLiteral("<b>名</b>"));
        QVERIFY(!ring.isVisible());
        palette.checkBox()->click();
        QVERIFY(g->isChecked);
        QVERIFY(ring.isVisible());
        palette.checkBox()->click();
        QVERIFY(!g->isChecked);
        QVERIFY(!ring.isVisible());
        QVERIFY(!ring.checkBox());
    }

    void registryFollowsLifetimes() {
        const int before = UIFoldableColorGroup::registry().size();
        std::unique_ptr<setting::ColorGroup> g(newGroup(QStringLiteral("g"), 1));
        {
            UIFoldableColorGroup a(g.get(), color_panel::RingGroup);
            UIFoldableColorGroup b(g.get(), color_panel::PaletteGroup);
            QCOMPARE(UIFoldableColorGroup::registry().size(), before + 2);
            QCOMPARE(UIFoldableColorGroup::registry().last(), &b);
        }
        QCOMPARE(UIFoldableColorGroup::registry().size(), before);
    }

    void slidersShowSilently() {
        UIHsvSliders sliders;
        QSignalSpy spy(&sliders, &UIHsvSliders::changed);
        const QColor c = QColor::fromHsv(200, 128, 255);
        sliders.setColor(c);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(sliders.slider(UIHsvSliders::Hue)->value(), 200);
        QCOMPARE(sliders.box(UIHsvSliders::Saturation)->value(), 50);
        QCOMPARE(sliders.box(UIHsvSliders::Value)->value(), 100);
        // The same colour again changes nothing.
        sliders.setColor(c);
        QCOMPARE(spy.count(), 0);
        // A colour whose numbers truncate is shown as is, and not reported back.
        const QColor odd = QColor::fromHsvF(0.5, 0.29, 0.8);
        sliders.setColor(odd);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(sliders.color(), odd);
        QCOMPARE(sliders.box(UIHsvSliders::Saturation)->value(), 28);
        // A grey shows hue 0.
        sliders.setColor(QColor(128, 128, 128));
        QCOMPARE(sliders.box(UIHsvSliders::Hue)->value(), 0);
        QCOMPARE(spy.count(), 0);
    }

    void slidersReportUserEdits() {
        UIHsvSliders sliders;
        sliders.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sliders));
        sliders.setColor(QColor(255, 0, 0));
        QSignalSpy spy(&sliders, &UIHsvSliders::changed);
        // Typing 29 into S: one report, of the colour for 0.29; the box
        // shows its truncation, 28, and holds that same colour.
        QSpinBox* s = sliders.box(UIHsvSliders::Saturation);
        s->setFocus();
        s->selectAll();
        QTest::keyClicks(s, QStringLiteral("29"));
        QCOMPARE(spy.count(), 0);  // not at every digit
        QTest::keyClick(s, Qt::Key_Return);
        QCOMPARE(spy.count(), 1);
        const QColor reported = spy.last().first().value<QColor>();
        QCOMPARE(reported.hsvSaturationF(), 19005.0 / 65535.0);
        QCOMPARE(sliders.color(), reported);
        QCOMPARE(s->value(), 28);
        QCOMPARE(sliders.slider(UIHsvSliders::Saturation)->value(), 28);

        // Dragging the hue moves the saturation and value grooves to the new
        // hue: a press at the right end is the last hue.
        ZovSlider* hue = sliders.slider(UIHsvSliders::Hue);
        QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(hue->width() - 2, hue->height() / 2));
        QCOMPARE(spy.count(), 2);
        QVERIFY(hue->value() > 300);
        const QColor now = sliders.color();
        QCOMPARE(now.hsvHue(), hue->value());
        QCOMPARE(sliders.box(UIHsvSliders::Hue)->value(), hue->value());
        // Value 0 turns the saturation groove black.
        sliders.slider(UIHsvSliders::Value)->setValue(0, true);
        QCOMPARE(sliders.color().value(), 0);
        QCOMPARE(spy.count(), 3);
    }
};

QTEST_MAIN(TestColorWidgets)
#include "tst_color_widgets.moc"
