#include <QApplication>
#include <QLabel>
#include <QtTest>

#include "ui/kit/item_styles.h"
#include "ui/kit/ui_menu_item.h"

namespace {
QColor colourAt(QWidget* widget, QPoint p) {
    return widget->grab().toImage().pixelColor(p);
}
}  // namespace

// The menu row's sheets as Qt reads them on the real row: each is valid,
// selects its class, and paints the colours the looks are made of; the row
// swaps them as the pointer comes and goes. (The tab's are checked on the
// real tab in the tab strip's test.)
class TstItemStyles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuRows() {
        UIMenuItem row;
        row.resize(224, 30);
        auto* text = new QLabel(QStringLiteral("新建帧"), &row);
        text->setObjectName(QStringLiteral("text"));
        QCOMPARE(row.styleSheet(), menuItemStyleNormal);
        text->ensurePolished();
        QCOMPARE(colourAt(&row, QPoint(200, 15)), QColor(0xF5, 0xF5, 0xF5));
        QCOMPARE(text->palette().color(QPalette::WindowText), QColor(0x34, 0x34, 0x34));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(&row, &enter);
        QCOMPARE(row.styleSheet(), menuItemStyleHover);
        text->ensurePolished();
        QCOMPARE(colourAt(&row, QPoint(200, 15)), QColor(0x12, 0x90, 0xF0));
        QCOMPARE(text->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0xFF));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&row, &leave);
        QCOMPARE(row.styleSheet(), menuItemStyleNormal);
        QVERIFY(!menuItemStyleHover.contains(QStringLiteral("#disable")));
        QVERIFY(!menuItemStyleHover.contains(QStringLiteral("#text-disable")));
    }
};

QTEST_MAIN(TstItemStyles)
#include "tst_item_styles.moc"
