/*
 * Drives UISliderItem against a Params bag. A row stays inert until the bag announces a change,
 * then shows bag values scaled for display and writes edits back unscaled. Bounds can be fixed or
 * read from other bag entries. The slider uses the non-linear position scale while the spin box
 * shows plain values. The setting boxes' corner styles, the group title layout, and the Panel base
 * slot are also covered.
 */
#include <QLabel>
#include <QLayout>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

#include "engine/api/params.h"
#include "ui/kit/zov_slider.h"
#include "ui/panels/panel.h"
#include "ui/panels/ui_setting_item_box.h"
#include "ui/panels/ui_setting_item_box_group.h"
#include "ui/panels/ui_slider_item.h"

// Parameter rows bound to a bag by name, the setting boxes and the panel base.
class TstSliderItem : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The range 0 to 1 with scale 100 gives a maximum of 100. A bag value of 0.356 shows as 36
    // (35.6 rounded half up), and edits of 40 and 36 store 0.40 and 0.36.
    void scaledRowRoundsAndStores() {
        Params bag;
        UISliderItem row(QStringLiteral("流量"), &bag, QStringLiteral("alpha"));
        row.setRange(0, 1, 100, QStringLiteral("%"))->addEditor();
        QCOMPARE(row.maximum(), 100);
        // A fresh row is not live even though it is bound; only a change announced by the bag
        // makes it live.
        QVERIFY(!row.isLive());
        bag.setNumber(QStringLiteral("alpha"), 0.356);
        QVERIFY(row.isLive());
        QCOMPARE(row.editor()->value(), 36);
        QCOMPARE(row.slider()->value(), 36);
        QCOMPARE(bag.getNumber(QStringLiteral("alpha")), 0.356);  // showing wrote nothing back
        row.editor()->setValue(40);
        QCOMPARE(bag.getNumber(QStringLiteral("alpha")), 0.40);
        QCOMPARE(row.slider()->value(), 40);
        row.slider()->setValue(36, true);
        QCOMPARE(bag.getNumber(QStringLiteral("alpha")), 0.36);
    }

    // The width of 10 is set before the row exists, so that announcement never reaches the row,
    // and a slider move to 50 writes nothing.
    void notLiveBeforeTheFirstAnnouncement() {
        Params bag;
        bag.setNumber(QStringLiteral("width"), 10);
        UISliderItem row(QStringLiteral("大小"), &bag, QStringLiteral("width"));
        row.setRange(1, 100, 1);
        row.slider()->setValue(50, true);
        QCOMPARE(bag.getNumber(QStringLiteral("width")), 10.0);
        // A name the row does not use leaves its value and range but makes it live.
        bag.setNumber(QStringLiteral("other"), 3);
        QVERIFY(row.isLive());
        QCOMPARE(row.slider()->value(), 50);
        QCOMPARE(row.minimum(), 1);
        QCOMPARE(row.maximum(), 100);
        row.slider()->setValue(60, true);
        QCOMPARE(bag.getNumber(QStringLiteral("width")), 60.0);
    }

    // Bounds from the bag, not scaled; the non-linear slider keeps its own
    // positions while the spin box shows the value.
    void boundsFromTheBag() {
        // Scale 10 with bag bounds: minWidth 4.6 rounds to 5 and width 80 shows as 800. The slider
        // sits at 938, the non-linear position for 800 of 1000. Moving it to 950 gives 837, which
        // is stored as 83.7.
        Params bag;
        UISliderItem row(QStringLiteral("大小"), &bag, QStringLiteral("width"));
        row.setRangeParams(QStringLiteral("minWidth"), QStringLiteral("maxWidth"), 10, QString(),
                           false);
        // The slider keeps a maximum of 1000 before any bound arrives.
        QCOMPARE(row.slider()->maximum(), 1000);
        bag.setNumber(QStringLiteral("minWidth"), 4.6);
        QCOMPARE(row.minimum(), 5);
        bag.setNumber(QStringLiteral("maxWidth"), 1000);
        QCOMPARE(row.maximum(), 1000);
        QCOMPARE(row.editor()->maximum(), 1000);
        bag.setNumber(QStringLiteral("width"), 80);  // 800 shown
        QCOMPARE(row.editor()->value(), 800);
        QCOMPARE(row.slider()->value(), 938);
        row.slider()->setValue(950, true);
        QCOMPARE(bag.getNumber(QStringLiteral("width")), 83.7);
    }

    // Corner type 0 is the compact 24 px box. Types 1 and 2 get 4 px top corners, while 3 and 4
    // get square ones. Types 0 and 7 leave the style sheet empty.
    void boxes_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("radii");
        QTest::newRow("compact") << 0 << 24 << QString();
        QTest::newRow("alone") << 1 << 30 << "4px; border-top-right-radius:4px;";
        QTest::newRow("first") << 2 << 30 << "4px; border-top-right-radius:4px;";
        QTest::newRow("middle") << 3 << 30 << "0px; border-top-right-radius:0px;";
        QTest::newRow("last") << 4 << 30 << "0px; border-top-right-radius:0px;";
        QTest::newRow("unknown") << 7 << 30 << QString();
    }
    void boxes() {
        QFETCH(int, type);
        QFETCH(QString, radii);
        UISettingItemBox box;
        // setCorners returns the box itself, so it can be chained.
        QCOMPARE(box.setCorners(type), &box);
        QTEST(box.height(), "height");
        if (radii.isEmpty()) {
            QVERIFY(box.styleSheet().isEmpty());
        } else {
            QVERIFY(box.styleSheet().startsWith(".UISettingItemBox{ background:#FCFCFC;"));
            QVERIFY(box.styleSheet().contains(radii));
        }
    }

    // An empty title adds nothing to the layout. A real title adds a label and spacing before the
    // boxes.
    void groupTitle() {
        UISettingItemBoxGroup empty;
        empty.setTitle(QString());
        QCOMPARE(empty.layout()->count(), 0);
        UISettingItemBoxGroup titled;
        titled.setTitle(QStringLiteral("<b>形状</b>"))->addItemBox(new UISettingItemBox);
        QCOMPARE(titled.layout()->count(), 3);  // label, spacing, box
        auto* label = titled.findChild<QLabel*>(QStringLiteral("lb-12-4-2"));
        QVERIFY(label);
        // The label is plain text, so the <b> tags show literally instead of being parsed.
        QCOMPARE(label->textFormat(), Qt::PlainText);
    }

    // Every Panel carries the property panel = true. The base switchPageTo does nothing, so a
    // page-less panel can receive any id.
    void panelBase() {
        struct Pages : Panel {
            int page = -1;
            void switchPageTo(int id) override { page = id; }
        };
        Panel plain;
        QCOMPARE(plain.property("panel"), QVariant(true));
        plain.switchPageTo(3);  // no pages: nothing happens
        Pages pages;
        QCOMPARE(pages.property("panel"), QVariant(true));
        // A signal connected to the base slot reaches the override.
        QSlider source;
        // Connecting through the base class's member pointer still calls the subclass override,
        // because the slot is virtual.
        QObject::connect(&source, &QSlider::valueChanged, &pages, &Panel::switchPageTo);
        source.setValue(2);
        QCOMPARE(pages.page, 2);
    }
};

QTEST_MAIN(TstSliderItem)
#include "tst_slider_item.moc"
