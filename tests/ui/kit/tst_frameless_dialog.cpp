/*
 * Checks FramelessDialog and the kit windows built on it. Small helpers read the content layout
 * and button row, and ModalAnswerer answers exec() calls, covering content order, title bars,
 * button rows, keys and ZovMessageBox answers. Painting tests force the compositing answer with
 * CompositingAs and inspect grabbed or on-screen pixels, while FakeCompositor takes the X
 * compositing-manager selection so windowCompositing can be checked against the display itself.
 * Tests that set the override put it back to std::nullopt so later tests query the display again.
 * The last test checks whether activating a dialog raises the window given to UI::setMainWindow.
 */
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include <xcb/xcb.h>

#include "foundation/window_compositing.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/waiting_dialog.h"

#include "ui/kit/custom_widget.h"
#include "ui/kit/frameless_dialog.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/ui.h"
#include "ui/kit/zov_message_box.h"

namespace {

// The items of the dialog's content layout, top to bottom: a spacing as its
// height, a widget by object name, a layout as "row" (or "layout").
QStringList describe(const FramelessDialog& dialog) {
    // Spacers are tested first, so a spacing reads as its height, such as "18", and a layout with
    // no object name reads as "layout".
    QStringList items;
    QVBoxLayout* content = dialog.contentLayout();
    for (int i = 0; i < content->count(); ++i) {
        QLayoutItem* item = content->itemAt(i);
        if (item->spacerItem()) {
            items << QString::number(item->spacerItem()->sizeHint().height());
        } else if (item->widget()) {
            items << item->widget()->objectName();
        } else if (item->layout()) {
            items << (item->layout()->objectName().isEmpty() ? QStringLiteral("layout")
                                                             : item->layout()->objectName());
        }
    }
    return items;
}

// An empty unparented widget, told apart only by its object name.
QWidget* named(const QString& name) {
    auto* widget = new QWidget;
    widget->setObjectName(name);
    return widget;
}

QStringList rowButtons(QHBoxLayout* row) {
    QStringList names;
    for (int i = 0; i < row->count(); ++i) {
        // Spacers and nested layouts in the row are skipped; only widget names are listed, left to
        // right.
        if (QWidget* widget = row->itemAt(i)->widget()) {
            names << widget->objectName();
        }
    }
    return names;
}

QHBoxLayout* buttonRow(const FramelessDialog& dialog) {
    QVBoxLayout* content = dialog.contentLayout();
    // Takes the content layout's last item as the button row; qobject_cast gives null when that
    // item is not a QHBoxLayout, which buttonRows checks.
    return qobject_cast<QHBoxLayout*>(content->itemAt(content->count() - 1)->layout());
}

// Answers the compositor question for one test, then asks the display again.
struct CompositingAs {
    explicit CompositingAs(bool composited) { setWindowCompositingOverride(composited); }
    ~CompositingAs() { setWindowCompositingOverride(std::nullopt); }
};

// What the screen shows of a top-level window: translucent pixels without a
// compositor come out as whatever the server makes of them (black), which a
// widget grab would not show.
QImage onScreen(QWidget* window) {
    // Lets pending paints be handled and gives the server 50 ms to draw before the screen is read.
    QCoreApplication::processEvents();
    QTest::qWait(50);
    const QRect g = window->frameGeometry();
    // Window id 0 grabs from the whole screen, so the frame geometry picks out the window's area
    // as the server shows it; RGB32 drops any alpha.
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, g.x(), g.y(), g.width(), g.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The pixels of the outer `depth` rings of the image that are black or nearly
// so (a faint shadow over nothing comes out as a very dark grey).
int blackOnTheEdge(const QImage& image, int depth) {
    int black = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // With depth 3 on a 20 x 20 image, a pixel counts when x or y is under 3 or at 17 and
            // above: 400 - 14 x 14 = 204 pixels are checked.
            const bool edge =
                x < depth || y < depth || x >= image.width() - depth || y >= image.height() - depth;
            const QRgb p = image.pixel(x, y);
            // Near-black means every channel under 0x40.
            if (edge && qMax(qRed(p), qMax(qGreen(p), qBlue(p))) < 0x40) {
                ++black;
            }
        }
    }
    return black;
}

// Makes this client own the compositing manager's selection, as a compositor
// does, for as long as it lives.
class FakeCompositor {
public:
    FakeCompositor() {
        int screen = 0;
        // A separate connection to the display named by DISPLAY, which also reports its default
        // screen number.
        connection_ = xcb_connect(nullptr, &screen);
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
        // Steps the roots iterator forward to that screen's root window.
        for (int i = 0; i < screen; ++i) {
            xcb_screen_next(&it);
        }
        window_ = xcb_generate_id(connection_);
        // A 1 x 1 input-only window, never mapped, whose only use is to own the selection.
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, window_, it.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        // The selection is named per screen, such as _NET_WM_CM_S0 for screen 0.
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, name.size(), name.constData()), nullptr);
        // Ownership lasts while window_ exists; destroying it in the destructor gives the
        // selection up.
        xcb_set_selection_owner(connection_, window_, atom->atom, XCB_CURRENT_TIME);
        // The atom reply is allocated by xcb and freed here once its atom is used.
        free(atom);
        // A round trip: the reply comes only after the server has handled the earlier requests, so
        // the selection is owned when the constructor returns; the reply itself is freed unread.
        free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    }
    ~FakeCompositor() {
        xcb_destroy_window(connection_, window_);
        xcb_disconnect(connection_);
    }

private:
    // Opened in the constructor and closed in the destructor.
    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_ = 0;
};

}  // namespace

class TestFramelessDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Applied once for the run; the colour checks below read what the app style paints.
    void initTestCase() { UI::applyAppStyle(); }

    void contentOrder() {
        FramelessDialog dialog;
        // Widgets added later land above earlier ones, each after an 18 px spacing, and the button
        // row stays last even when set before B.
        dialog.setTitleBar("标题", false, true);
        dialog.addContentWidget(named("A"));
        dialog.setButtons("确定", "取消", false, false);
        dialog.addContentWidget(named("B"));
        QCOMPARE(describe(dialog), QStringList({"title-widget", "18", "B", "18", "A", "layout"}));

        FramelessDialog bare;
        bare.addContentWidget(named("A"));
        bare.addContentWidget(named("B"));
        // Without a title or buttons only the spacings and widgets remain, spacings first.
        QCOMPARE(describe(bare), QStringList({"18", "18", "B", "A"}));
    }

    void titleBars_data() {
        QTest::addColumn<bool>("center");
        QTest::addColumn<bool>("closable");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("titleShown");
        QTest::addColumn<bool>("hasClose");
        // A closable bar keeps the 560 default width even when centring is asked for; without a
        // close button the dialog narrows to 420.
        QTest::newRow("closable") << false << true << 560 << true << true;
        QTest::newRow("closable, centre ignored") << true << true << 560 << true << true;
        QTest::newRow("centred") << true << false << 420 << true << false;
        QTest::newRow("no title") << false << false << 420 << false << false;
    }
    void titleBars() {
        QFETCH(bool, center);
        QFETCH(bool, closable);
        QFETCH(int, width);
        QFETCH(bool, titleShown);
        QFETCH(bool, hasClose);
        FramelessDialog dialog;
        QCOMPARE(dialog.width(), 560);
        dialog.setTitleBar("标题", center, closable);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.width(), width);
        QCOMPARE(dialog.windowTitle(), QString("标题"));
        auto* bar = dialog.findChild<QWidget*>("title-widget");
        QVERIFY(bar);
        // The bar is 31 high whatever the flags, and the title label exists even when hidden.
        QCOMPARE(bar->height(), 31);
        auto* label = bar->findChild<QLabel*>("lb-15-4-2");
        QVERIFY(label);
        QCOMPARE(label->isVisible(), titleShown);
        auto* close = bar->findChild<QPushButton*>("close");
        QCOMPARE(close != nullptr, hasClose);
        if (close) {
            QCOMPARE(close->size(), QSize(25, 25));
            QVERIFY(!close->icon().isNull());
            QSignalSpy finished(&dialog, &QDialog::finished);
            // The close button finishes the dialog once, as Rejected.
            close->click();
            QCOMPARE(finished.count(), 1);
            QCOMPARE(finished.at(0).at(0).toInt(), int(QDialog::Rejected));
        }
    }

    void buttonRows_data() {
        QTest::addColumn<QString>("ok");
        QTest::addColumn<QString>("cancel");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("both") << "确定"
                              << "取消" << QStringList{"cancel", "ok"};
        QTest::newRow("ok only") << "确定"
                                 << "" << QStringList{"ok"};
        QTest::newRow("cancel only") << ""
                                     << "取消" << QStringList{"cancel"};
    }
    void buttonRows() {
        QFETCH(QString, ok);
        QFETCH(QString, cancel);
        QFETCH(QStringList, buttons);
        FramelessDialog dialog;
        dialog.setButtons(ok, cancel, false, false);
        QHBoxLayout* row = buttonRow(dialog);
        QVERIFY(row);
        // Buttons follow a leading spacer, 14 apart, with 24 px on the right, 18 above and 20
        // below.
        QCOMPARE(row->contentsMargins(), QMargins(0, 18, 24, 20));
        QCOMPARE(row->spacing(), 14);
        QVERIFY(row->itemAt(0)->spacerItem());
        // cancel comes before ok, left to right.
        QCOMPARE(rowButtons(row), buttons);
        QCOMPARE(dialog.okButton() != nullptr, !ok.isEmpty());
        QCOMPARE(dialog.cancelButton() != nullptr, !cancel.isEmpty());
        for (QPushButton* button : {dialog.okButton(), dialog.cancelButton()}) {
            if (button) {
                QCOMPARE(button->size(), QSize(65, 25));
            }
        }
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (dialog.okButton()) {
            // ok takes the focus when it exists.
            QCOMPARE(dialog.focusWidget(), dialog.okButton());
        } else {
            // No button takes the focus, and there is no ok text to change.
            QVERIFY(dialog.focusWidget() != dialog.cancelButton());
            // setOkText returns the dialog for chaining and, with no ok button, creates none.
            QVERIFY(dialog.setOkText("好") == &dialog);
            QVERIFY(!dialog.findChild<QPushButton*>("ok"));
        }
    }

    void buttonsHandledByCaller() {
        FramelessDialog dialog;
        // The two true flags leave both buttons' clicks to the caller: neither finishes the
        // dialog.
        dialog.setButtons("确定", "取消", true, true);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        dialog.okButton()->click();
        dialog.cancelButton()->click();
        QCOMPARE(finished.count(), 0);
        QCOMPARE(dialog.setOkText("好")->okButton()->text(), QString("好"));
    }

    void keys_data() {
        QTest::addColumn<bool>("ignoreEscape");
        QTest::addColumn<bool>("ignoreEnter");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("result");  // -1: the dialog stays open
        // Escape rejects (0) and Return or Enter accept (1), even with the focus on cancel; each
        // ignore flag blocks only its own keys.
        QTest::newRow("escape") << false << false << int(Qt::Key_Escape) << "ok" << 0;
        QTest::newRow("return") << false << false << int(Qt::Key_Return) << "ok" << 1;
        QTest::newRow("enter") << false << false << int(Qt::Key_Enter) << "ok" << 1;
        QTest::newRow("return on cancel") << false << false << int(Qt::Key_Return) << "cancel" << 1;
        QTest::newRow("escape ignored") << true << false << int(Qt::Key_Escape) << "ok" << -1;
        QTest::newRow("return with escape ignored")
            << true << false << int(Qt::Key_Return) << "ok" << 1;
        QTest::newRow("return ignored") << false << true << int(Qt::Key_Return) << "ok" << -1;
        QTest::newRow("enter ignored") << false << true << int(Qt::Key_Enter) << "cancel" << -1;
        QTest::newRow("escape with enter ignored")
            << false << true << int(Qt::Key_Escape) << "ok" << 0;
    }
    void keys() {
        QFETCH(bool, ignoreEscape);
        QFETCH(bool, ignoreEnter);
        QFETCH(int, key);
        QFETCH(QString, focus);
        QFETCH(int, result);
        FramelessDialog dialog;
        dialog.setTitleBar("标题", false, true);
        dialog.setButtons("确定", "取消", false, false);
        dialog.setIgnoreKeys(ignoreEscape, ignoreEnter);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The row's focus name picks the button that receives the key.
        QPushButton* target = dialog.findChild<QPushButton*>(focus);
        target->setFocus();
        QTest::keyClick(target, Qt::Key(key));
        if (result < 0) {
            QCOMPARE(finished.count(), 0);
            QVERIFY(dialog.isVisible());
        } else {
            QCOMPARE(finished.count(), 1);
            QCOMPARE(finished.at(0).at(0).toInt(), result);
        }
    }

    void messageBoxAnswers_data() {
        QTest::addColumn<bool>("showCancel");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("notice ok") << false << "ok" << 1 << QStringList{"ok"};
        QTest::newRow("notice closed") << false << "close" << 0 << QStringList{"ok"};
        QTest::newRow("question ok") << true << "ok" << 1 << QStringList{"cancel", "ok"};
        QTest::newRow("question cancel") << true << "cancel" << 0 << QStringList{"cancel", "ok"};
    }
    void messageBoxAnswers() {
        QFETCH(bool, showCancel);
        QFETCH(QString, press);
        QFETCH(int, result);
        QFETCH(QStringList, buttons);
        // The markup in the message is shown as typed, since the label's format is plain text.
        ZovMessageBox box("<b>画布</b> 已保存", "提示", showCancel);
        QCOMPARE(box.okButton()->text(), QString("确定"));
        if (showCancel) {
            QCOMPARE(box.cancelButton()->text(), QString("取消"));
        }
        QCOMPARE(rowButtons(buttonRow(box)), buttons);
        auto* text = box.findChild<QLabel*>("lb-14-4-2");
        QVERIFY(text);
        QVERIFY(text->wordWrap());
        QCOMPARE(text->textFormat(), Qt::PlainText);
        // Title, spacing, then two nested layouts: the text's and the button row.
        QCOMPARE(describe(box), QStringList({"title-widget", "18", "layout", "layout"}));
        ModalAnswerer answerer;
        // The answerer presses the named button once exec() runs the modal loop; close is the
        // title bar's button and gives 0.
        answerer.arm(press);
        QCOMPARE(box.exec(), result);
        QVERIFY(answerer.answered());
    }

    // An answer for a button the dialog lacks ends the dialog instead of
    // leaving the test waiting in exec().
    void answererNeverHangs() {
        ZovMessageBox box("text", "title", false);
        ModalAnswerer answerer;
        QSignalSpy done(&answerer, &ModalAnswerer::done);
        // A notice box has no cancel button; after 300 ms the answerer ends the dialog as Rejected
        // and reports done(false).
        answerer.arm("cancel", 300);
        QCOMPARE(box.exec(), int(QDialog::Rejected));
        QVERIFY(!answerer.answered());
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
    }

    void styleSheetPaintsTheFrame() {
        // Drawn as with a compositor, so the translucent shadow band is present.
        CompositingAs composited(true);
        ZovMessageBox box("text", "title", true);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QImage image = box.grab().toImage();
        // Inside the central widget, below the title bar and left of the text.
        QCOMPARE(image.pixelColor(14, 60), QColor(0xF5, 0xF5, 0xF5));
        const QPoint ok = box.okButton()->mapTo(&box, box.okButton()->rect().center());
        // 20 px left of the ok button's centre is still on the 65-wide button and shows its fill
        // colour.
        QCOMPARE(image.pixelColor(ok + QPoint(-20, 0)), QColor(0x37, 0x7B, 0xF6));
        // The shadow band is drawn, fading outwards.
        QVERIFY(qAlpha(image.pixel(9, 100)) > qAlpha(image.pixel(3, 100)));
        QVERIFY(qAlpha(image.pixel(3, 100)) > qAlpha(image.pixel(0, 100)));
    }

    void maximisedDialogHasNoShadow() {
        CompositingAs composited(true);
        FramelessDialog dialog;
        dialog.setButtons("确定", "", false, false);
        dialog.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(dialog.isMaximized());
        const QImage image = dialog.grab().toImage();
        // A maximised dialog draws nothing in the band: x 9 and x 5 at mid-height are fully
        // transparent.
        QCOMPARE(qAlpha(image.pixel(9, dialog.height() / 2)), 0);
        QCOMPARE(qAlpha(image.pixel(5, dialog.height() / 2)), 0);
    }

    // The display is asked whether a compositor runs: this test's own X
    // server has none until a client takes the compositor's selection.
    void compositorIsAskedOfTheDisplay() {
        // Each std::nullopt before a query drops any forced answer, so the display is asked again.
        setWindowCompositingOverride(std::nullopt);
        QVERIFY(!windowCompositing());
        {
            // While it lives this client owns the selection, which windowCompositing now reports.
            FakeCompositor compositor;
            setWindowCompositingOverride(std::nullopt);
            QVERIFY(windowCompositing());
        }
        setWindowCompositingOverride(std::nullopt);
        // Destroying the fake gives the selection up, and the answer goes back to false.
        QVERIFY(!windowCompositing());
    }

    // Without a compositor no frameless window of the kit may leave the
    // transparent margin to the X server, which shows it black.
    void noCompositorNoBlackBand_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("message box") << QStringLiteral("box");
        QTest::newRow("menu") << QStringLiteral("menu");
        QTest::newRow("busy box") << QStringLiteral("busy");
    }

    void noCompositorNoBlackBand() {
        QFETCH(QString, kind);
        // The display's own answer: no compositor on this server.
        setWindowCompositingOverride(std::nullopt);
        QVERIFY(!windowCompositing());
        std::unique_ptr<QWidget> window;
        if (kind == QLatin1String("box")) {
            auto* box = new ZovMessageBox("text", "title", true);
            window.reset(box);
            // The box uses the plain border width as its band instead of a shadow.
            QCOMPARE(box->frameBand(), int(FramelessDialog::kPlainBorder));
            box->move(100, 100);
            box->show();
        } else if (kind == QLatin1String("menu")) {
            auto* menu = new CustomMenu(0);
            window.reset(menu);
            menu->addAction(QStringLiteral("新建"));
            menu->addAction(QStringLiteral("打开"));
            // popup places the menu at (100, 100) and shows it.
            menu->popup(QPoint(100, 100));
        } else {
            window.reset(new WaitingDialog(QStringLiteral("请稍候"), nullptr, false, false));
            window->move(100, 100);
            window->show();
        }
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Not translucent at all, so the server has no transparent pixels to show black.
        QVERIFY(!window->testAttribute(Qt::WA_TranslucentBackground));
        const QImage image = onScreen(window.get());
        QVERIFY(!image.isNull());
        // No near-black pixel in the outer 3 px of what the screen shows.
        QCOMPARE(blackOnTheEdge(image, 3), 0);
        if (kind == QLatin1String("box")) {
            // A grey line, then the dialog's own face right inside it.
            QCOMPARE(image.pixelColor(0, image.height() / 2), QColor(0xAA, 0xAA, 0xAA));
            QCOMPARE(image.pixelColor(5, image.height() / 2), QColor(0xF5, 0xF5, 0xF5));
        }
    }

    // ZOV_SHOT_DIR=<folder> saves what the screen shows of a message box and
    // a menu (ZOV_SHOT_COMPOSITED=1 draws them as for a compositor).
    void screenshot() {
        const QString folder = qEnvironmentVariable("ZOV_SHOT_DIR");
        if (folder.isEmpty()) {
            QSKIP("ZOV_SHOT_DIR not set");
        }
        // Any value of ZOV_SHOT_COMPOSITED, even an empty one, forces the compositor look;
        // otherwise the display is asked.
        setWindowCompositingOverride(qEnvironmentVariableIsSet("ZOV_SHOT_COMPOSITED")
                                         ? std::optional<bool>(true)
                                         : std::nullopt);
        ZovMessageBox box(QStringLiteral("文件已保存到 Documents/draft 1.zov"),
                          QStringLiteral("提示"), true);
        box.move(100, 100);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QVERIFY(onScreen(&box).save(folder + "/frameless-dialog.png"));
        // Hidden so the box, also at (100, 100), is not in the menu's shot.
        box.hide();
        CustomMenu menu(0);
        menu.addAction(QStringLiteral("新建 New"));
        menu.addAction(QStringLiteral("打开 Open"));
        menu.addSeparator();
        menu.addAction(QStringLiteral("导出 Export"));
        menu.popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QVERIFY(onScreen(&menu).save(folder + "/menu.png"));
        // Cleared again for the tests that follow.
        setWindowCompositingOverride(std::nullopt);
    }

    void activationBringsTheMainWindowUp_data() {
        QTest::addColumn<bool>("raise");
        QTest::newRow("raises") << true;
        QTest::newRow("does not raise") << false;
    }
    void activationBringsTheMainWindowUp() {
        QFETCH(bool, raise);
        QWidget main;
        main.setGeometry(50, 50, 300, 200);
        QWidget cover;
        // main and cover share one rectangle, and cover is shown last, so it is the one on top at
        // the probe point.
        cover.setGeometry(50, 50, 300, 200);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        cover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&cover));
        UI::setMainWindow(&main);
        const QPoint probe(200, 150);
        // Waits until the server stacks cover above main at (200, 150).
        QTRY_COMPARE(QApplication::topLevelAt(probe), &cover);

        // The first argument decides whether activating the dialog raises the main window set
        // above.
        FramelessDialog dialog(raise, nullptr);
        // Placed far to the right so the dialog never covers the probe point.
        dialog.setGeometry(800, 100, 560, 200);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QEvent activate(QEvent::WindowActivate);
        // The activation is sent directly instead of waiting for a window manager to activate the
        // dialog.
        QApplication::sendEvent(&dialog, &activate);
        if (raise) {
            QTRY_COMPARE(QApplication::topLevelAt(probe), &main);
        } else {
            // Give a wrong raise time to reach the server, then expect the
            // cover still on top (the lookup can come back empty while the
            // server is busy).
            QTest::qWait(100);
            QTRY_COMPARE(QApplication::topLevelAt(probe), &cover);
        }
        // Unset so later tests run with no main window.
        UI::setMainWindow(nullptr);
    }
};

QTEST_MAIN(TestFramelessDialog)
#include "tst_frameless_dialog.moc"
