#include <QApplication>
#include <QLabel>
#include <QtTest>

#include "ui/kit/item_styles.h"

// Stand-ins with the class names the sheets select on.
class ZovTab : public QWidget {
    Q_OBJECT
};
class UIMenuItem : public QWidget {
    Q_OBJECT
};

namespace {
QColor colourAt(QWidget* widget, QPoint p) {
    return widget->grab().toImage().pixelColor(p);
}
}  // namespace

// The tab and menu row sheets as Qt reads them: each is valid, selects its
// class, and paints the colours the looks are made of.
class TstItemStyles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tabs() {
        ZovTab tab;
        tab.setAttribute(Qt::WA_StyledBackground);
        tab.resize(120, 30);
        tab.setStyleSheet(tabStyleInactive);
        QCOMPARE(colourAt(&tab, QPoint(10, 10)), QColor(0xD9, 0xDA, 0xDC));
        QCOMPARE(colourAt(&tab, QPoint(119, 10)), QColor(0xCA, 0xCA, 0xCC));
        tab.setStyleSheet(tabStyleActive);
        QCOMPARE(colourAt(&tab, QPoint(10, 10)), QColor(0xF0, 0xF0, 0xF1));
    }

    void menuRows() {
        UIMenuItem row;
        row.setAttribute(Qt::WA_StyledBackground);
        row.resize(224, 30);
        auto* text = new QLabel(QStringLiteral("新建帧"), &row);
        text->setObjectName(QStringLiteral("text"));
        row.setStyleSheet(menuItemStyleNormal);
        text->ensurePolished();
        QCOMPARE(colourAt(&row, QPoint(200, 15)), QColor(0xF5, 0xF5, 0xF5));
        QCOMPARE(text->palette().color(QPalette::WindowText), QColor(0x34, 0x34, 0x34));
        row.setStyleSheet(menuItemStyleHover);
        text->ensurePolished();
        QCOMPARE(colourAt(&row, QPoint(200, 15)), QColor(0x12, 0x90, 0xF0));
        QCOMPARE(text->palette().color(QPalette::WindowText), QColor(0xFF, 0xFF, 0xFF));
        QVERIFY(!menuItemStyleHover.contains(QStringLiteral("#disable")));
        QVERIFY(!menuItemStyleHover.contains(QStringLiteral("#text-disable")));
    }
};

QTEST_MAIN(TstItemStyles)
#include "tst_item_styles.moc"
