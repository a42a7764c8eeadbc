/*
 * Checks the toast notice window. One test checks its fixed form with and without a compositor,
 * the other checks that toasts shown through showToast are top-level windows, centred across the
 * primary screen at 70% of its height, and delete themselves after a while. toasts() finds live
 * toasts by scanning the top-level widgets, so the tests need no handle back from showToast.
 */
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QtTest>

#include "engine/canvas/notices/toast.h"
#include "foundation/window_compositing.h"

namespace {

QList<Toast*> toasts() {
    QList<Toast*> out;
    // Only widgets that cast to Toast are kept, so other top-level windows are ignored, and a
    // toast that has been deleted no longer appears.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<Toast*>(w))
            out.append(t);
    }
    return out;
}

}  // namespace

class TstToast : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void form_data() {
        QTest::addColumn<bool>("composited");
        QTest::addColumn<QString>("background");
        QTest::newRow("compositor") << true << QStringLiteral("rgba(0,0,0,0.80)");
        // Without a compositor transparent pixels show black: opaque box.
        QTest::newRow("no compositor") << false << QStringLiteral("#333333");
    }

    void form() {
        QFETCH(bool, composited);
        QFETCH(QString, background);
        // The override covers only the construction. The WA_TranslucentBackground check below
        // still matches `composited` after the reset, which holds only because the toast settles
        // its look in its constructor.
        setWindowCompositingOverride(composited);
        Toast t;
        setWindowCompositingOverride(std::nullopt);
        QCOMPARE(t.objectName(), QStringLiteral("ToastClass"));
        QCOMPARE(t.height(), 52);
        QCOMPARE(t.maximumHeight(), 52);
        QVERIFY(t.windowFlags() & Qt::Tool);
        QVERIFY(t.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(t.testAttribute(Qt::WA_TranslucentBackground), composited);
        auto* label = t.findChild<QLabel*>(QStringLiteral("label"));
        QVERIFY(label);
        QVERIFY(label->styleSheet().startsWith("background-color: " + background + ";\n"));
    }

    void showsCentredAndIsGoneAfterItsTime() {
        showToast(QStringLiteral("短"));
        showToast(QStringLiteral("一段很长很长的提示文字，比第一条宽得多得多得多"));
        const QList<Toast*> shown = toasts();
        QCOMPARE(shown.size(), 2);
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        for (Toast* t : shown) {
            QCOMPARE(t->height(), 52);
            QVERIFY(t->isVisible());
            QVERIFY(t->windowFlags() & Qt::WindowStaysOnTopHint);
            // One pixel of slack covers integer rounding: a 301-pixel toast on a 1920-pixel screen
            // sits at 809, while the exact centre is 809.5.
            QVERIFY(qAbs(t->x() - (screen.width() - t->width()) / 2) <= 1);
            // Integer arithmetic: on a screen 1080 pixels high the toast's top is at 756.
            QCOMPARE(t->y(), screen.height() * 7 / 10);
        }
        // The two texts differ greatly in length, so different widths show that the toast sizes
        // itself to its text.
        QVERIFY(shown.at(0)->width() != shown.at(1)->width());

        QPointer<Toast> first = shown.at(0);
        // QPointer nulls itself when the toast is deleted. After 1.5 s the first toast must still
        // exist, it must be gone within 5 s more, and then every toast must be gone.
        QTest::qWait(1500);
        QVERIFY(first);  // still shown
        QTRY_VERIFY_WITH_TIMEOUT(first.isNull(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(toasts().isEmpty(), 1000);
    }
};

QTEST_MAIN(TstToast)
#include "tst_toast.moc"
