// Takes a picture of every window, dialog and menu of the program as a
// painter meets them, for the documentation: the real main window is started
// in-process as `zov` starts it, a work is opened and painted, and each window
// is opened through the program's own entry (menu rows, panel buttons, tool
// buttons). Each picture is the whole screen cut to the window's frame with a
// margin, so frames and shadows show. Run it through tools/screenshots/make.sh,
// which gives it a display, a window manager and throw-away user folders.
//
//     zov_screenshots <output folder>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/zov_application.h"
#include "app/zov_main_win.h"
#include "app/zov_menu_bar.h"
#include "app/zov_work_area.h"
#include "app/zov_work_book.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/notices/toast.h"
#include "engine/canvas/view/canvas_view.h"
#include "engine/canvas/widget/core_function_widget.h"
#include "engine/history/action_manager.h"
#include "engine/render/brush_registry.h"
#include "foundation/screen_dpi.h"
#include "foundation/setting.h"
#include "support/answering_file_chooser.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/ui.h"
#include "ui/kit/waiting_dialog.h"
#include "ui/panels/animation/panel_animation.h"
#include "ui/panels/brush/panel_pen.h"
#include "ui/panels/brush/ui_pen_shape.h"
#include "ui/panels/colour/panel_color.h"
#include "ui/panels/layers/panel_layer.h"
#include "ui/panels/layers/ui_layer_list_item.h"
#include "ui/toolbars/tool_id.h"
#include "ui/toolbars/tools.h"

namespace {

// Absolute path of the output folder, set in main before any picture is taken; save writes each
// picture there as "<name>.png".
QString outDir;
// Names of saved pictures and of pictures that failed or never came up; a non-empty missed list
// makes the process exit with 1.
QStringList made;
QStringList missed;
// Points at the window created on main's stack; it is set before run starts, so every helper below
// may use it unchecked.
ZovMainWin* mainWin = nullptr;

// Flushes each line at once, because the process ends through std::_Exit, which does not flush
// stdio buffers.
void note(const char* what, const QString& name) {
    std::printf("%s: %s\n", what, qPrintable(name));
    std::fflush(stdout);
}

// The screen as the display shows it, cut to `area` with a margin.
void save(const QString& name, const QRect& area) {
    // The whole screen is grabbed rather than the widget, so the window manager's frame and shadow
    // are in the picture.
    QScreen* screen = QGuiApplication::primaryScreen();
    // A 24-pixel margin on each side, clipped to the screen: a frame at (100,100) of 400 x 300
    // gives a cut at (76,76) of 448 x 348.
    const QRect cut = area.adjusted(-24, -24, 24, 24).intersected(screen->geometry());
    // Converting to RGB888 drops the alpha channel of the grabbed screen.
    const QImage shot =
        screen->grabWindow(0).copy(cut).toImage().convertToFormat(QImage::Format_RGB888);
    if (shot.save(QDir(outDir).filePath(name + QStringLiteral(".png")))) {
        made << name;
        note("shot", name);
    } else {
        missed << name;
        note("failed to save", name);
    }
}

// The frames of every pop-up menu on show (a menu and its open submenus).
QRect popupsArea(QWidget* first) {
    // Every visible QMenu is added, not only the submenus of `first`, so an open submenu such as
    // Export lands in the same picture.
    QRect area = first->frameGeometry();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && qobject_cast<QMenu*>(w)) {
            area |= w->frameGeometry();
        }
    }
    return area;
}

QSet<QWidget*> shownWindows() {
    // A snapshot taken before a window is opened; newWindow compares against it to tell which
    // window is new.
    QSet<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible()) {
            shown.insert(w);
        }
    }
    return shown;
}

// A window that came up since `before`: a pop-up, a modal dialog or any
// other top-level window (tool tips aside).
QWidget* newWindow(const QSet<QWidget*>& before) {
    // An active pop-up is returned even if it was already on show; otherwise a new modal dialog,
    // otherwise any new visible top-level window, with tool tips left out by window type and by
    // class name.
    if (QWidget* popup = QApplication::activePopupWidget()) {
        return popup;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && !before.contains(modal)) {
        return modal;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !before.contains(w) && w->windowType() != Qt::ToolTip &&
            !w->inherits("QTipLabel")) {
            return w;
        }
    }
    return nullptr;
}

// A menu is handled by closing every active pop-up in turn until none is left, so a submenu and
// its parent menu both go.
void closeWindow(QWidget* w) {
    if (qobject_cast<QMenu*>(w)) {
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
        }
    } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
        // Rejecting the dialog ends its exec loop, so the opening call in shoot can return.
        dialog->reject();
    } else {
        w->close();
    }
}

// One picture to take: how to open its window, what to do inside it, and how long it must settle
// first.
struct Shot {
    // An empty name makes shoot save nothing itself; `inside` may save its own pictures instead.
    QString name;
    std::function<void()> open;
    // Sees the window before its picture; may take pictures of its own.
    std::function<void(QWidget*)> inside = {};
    // How long, in milliseconds, the same window must stay the one found before its picture is
    // taken.
    int settleMs = 600;
    // Leaves the window to close itself.
    bool closesItself = false;
};

// Opens the window, waits until it has come up and settled, takes its
// picture and closes it. The opening call may run the window's own loop.
bool shoot(const Shot& shot) {
    // Poll every 30 ms. The first sight of a window only records when it was seen, and a different
    // window restarts that count. With settleMs at 600, the picture comes on the first poll at
    // least 600 ms after first sight, about 630 ms. After 15 s with no window, it gives up.
    const QSet<QWidget*> before = shownWindows();
    bool done = false;
    bool found = false;
    // A QPointer, so a window that deletes itself while `inside` runs makes `seen` null, and the
    // save and close below are skipped.
    QPointer<QWidget> seen;
    qint64 seenAt = 0;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(30);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* w = newWindow(before);
        if (!w) {
            // The 15-second limit is checked only on polls that find no window.
            if (clock.elapsed() > 15000) {
                poll.stop();
                done = true;
            }
            return;
        }
        if (seen != w) {
            seen = w;
            seenAt = clock.elapsed();
            return;
        }
        if (clock.elapsed() - seenAt < shot.settleMs) {
            return;
        }
        poll.stop();
        found = true;
        if (shot.inside) {
            shot.inside(w);
        }
        if (!shot.name.isEmpty() && seen) {
            save(shot.name, qobject_cast<QMenu*>(w) ? popupsArea(w) : w->frameGeometry());
        }
        if (seen && !shot.closesItself) {
            closeWindow(w);
        }
        done = true;
    });
    poll.start();
    // The opening call is queued rather than made here. If it enters a dialog's own exec loop,
    // that loop keeps the poll timer firing, and closeWindow's reject then ends it.
    QTimer::singleShot(0, shot.open);
    // qWait processes events, so the timer and the queued opening call run while this loop waits.
    while (!done) {
        QTest::qWait(20);
    }
    // What closed leaves the screen before the next picture.
    QTest::qWait(400);
    if (!found) {
        missed << shot.name;
        note("nothing came up for", shot.name);
    }
    return found;
}

// Saves the main window's frame after half a second, for views that are not separate windows.
void shootWindow(const QString& name) {
    QTest::qWait(500);
    save(name, mainWin->frameGeometry());
}

// Matches the action text exactly, including any "..." suffix; a miss is printed and gives null.
QAction* row(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions()) {
        if (a->text() == text) {
            return a;
        }
    }
    note("no menu row", text);
    return nullptr;
}

// The row is looked up only when the returned function runs, not when the Shot is built.
std::function<void()> triggerRow(QMenu* menu, const QString& text) {
    return [menu, text] {
        if (QAction* a = row(menu, text)) {
            a->trigger();
        }
    };
}

// Opens a menu of the menu bar as a click on its title does.
std::function<void()> clickBar(const QString& title) {
    // Clicks the centre of every bar action whose text equals the title, as a real click would.
    return [title] {
        ZovMenuBar* bar = mainWin->menuBar();
        for (QAction* a : bar->actions()) {
            if (a->text() == title) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center());
            }
        }
    };
}

// The button is captured when the Shot is built. A null button opens nothing, so shoot waits out
// its 15 s and records the name as missed.
std::function<void()> clickButton(QAbstractButton* button) {
    return [button] {
        if (button) {
            QTest::mouseClick(button, Qt::LeftButton);
        }
    };
}

// The panel's "more" button that opens its menu.
QPushButton* menuButtonOf(QWidget* panel) {
    // The first visible button named "btn-menu" that has a menu attached.
    for (QPushButton* b : panel->findChildren<QPushButton*>(QStringLiteral("btn-menu"))) {
        if (b->isVisible() && b->menu()) {
            return b;
        }
    }
    return nullptr;
}

void pressKey(QWidget* at, Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(at, key, mods);
}

ZovWorkArea* area() {
    return ZovWorkArea::instance();
}

// The canvas point goes through the view's mapping and is used as the widget-local position.
// Presses and releases carry LeftButton as the event's button, and moves carry NoButton. Left is
// held on every event but the release. The event is sent directly to the widget, without going
// through the window system.
void mouse(CoreFunctionWidget* c, QEvent::Type type, QPointF canvasPoint) {
    const QPointF p = c->view()->mapToScreen(float(canvasPoint.x()), float(canvasPoint.y()));
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::MouseButtons() : Qt::LeftButton;
    QMouseEvent e(type, p, c->mapToGlobal(p.toPoint()),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(c, &e);
}

// Waits up to 1500 x 20 ms = 30 s for the canvas to be visible, loaded and ready. The result
// checks only loaded and ready.
bool canvasReady() {
    EngineWork* work = area()->currentWork();
    if (!work || !work->canvasWidget()) {
        return false;
    }
    CoreFunctionWidget* c = work->canvasWidget();
    for (int i = 0; i < 1500 && !(c->isVisible() && c->isLoaded() && c->canvasReady()); ++i) {
        QTest::qWait(20);
    }
    return c->isLoaded() && c->canvasReady();
}

// A wave across the canvas in `colour`, with the brush tool.
// A wave across the canvas in `colour`, chosen in the colour panel, with
// the brush tool.
void paintWave(QRgb colour, double y, double amplitude) {
    // The colour is set through the colour panel, as a painter would pick it.
    CoreFunctionWidget* c = area()->currentWork()->canvasWidget();
    mainWin->colorPanel()->applyColor(QColor::fromRgb(colour), false, false, false);
    // y plus amplitude times sin(x/90): for y 520 and amplitude 60, x = 80 gives 520 + 60 x
    // sin(0.889), about 566.6.
    const auto at = [y, amplitude](int x) {
        return QPointF(x, y + amplitude * std::sin(x / 90.0));
    };
    mouse(c, QEvent::MouseButtonPress, at(80));
    // Moves run at x = 86, 92, …, 1100 (170 moves), ending where the release is sent.
    for (int x = 86; x <= 1100; x += 6) {
        mouse(c, QEvent::MouseMove, at(x));
    }
    mouse(c, QEvent::MouseButtonRelease, at(1100));
    // Waits up to 5 s for the history's pending writes to drain, so the next step sees the stroke
    // stored.
    for (int i = 0; i < 500 && c->history()->pendingWrites() > 0; ++i) {
        QTest::qWait(10);
    }
}

// The first visible push button whose text matches exactly.
QPushButton* buttonWithText(QWidget* in, const QString& text) {
    for (QPushButton* b : in->findChildren<QPushButton*>()) {
        if (b->isVisible() && b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

// The widget's own rectangle in screen coordinates, without a window frame; used for a column
// inside the main window.
QRect globalRect(QWidget* w) {
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// The order matters. Settings is shot before a work exists, the work is painted before the work
// dialogs, and the work is saved before the replay and the recent-files start page.
void run(const QString& scratch) {
    ZovMenuBar* bar = mainWin->menuBar();
    mainWin->activateWindow();
    // Gives the window time to come up and settle before the first picture.
    QTest::qWait(1500);

    // ---- the start page ----
    shootWindow(QStringLiteral("start-page"));
    shoot({QStringLiteral("menu-help"), clickBar(QStringLiteral("帮助"))});
    // Settings (only without an open work): every page.
    shoot({QString(), triggerRow(bar->helpMenu(), QStringLiteral("设置")), [](QWidget* dialog) {
               // Clicks each "setting-menu-btn" in the order found and saves settings-1,
               // settings-2, … after 400 ms each. Shoot then only closes the dialog.
               int page = 0;
               for (QPushButton* entry :
                    dialog->findChildren<QPushButton*>(QStringLiteral("setting-menu-btn"))) {
                   QTest::mouseClick(entry, Qt::LeftButton);
                   QTest::qWait(400);
                   save(QStringLiteral("settings-%1").arg(++page), dialog->frameGeometry());
               }
           }});
    shoot({QStringLiteral("about"), triggerRow(bar->helpMenu(), QStringLiteral("关于"))});
    shoot({QStringLiteral("system-information"),
           triggerRow(bar->helpMenu(), QStringLiteral("系统信息"))});
    shoot({QStringLiteral("feedback"), triggerRow(bar->helpMenu(), QStringLiteral("问题反馈"))});
    shoot({QStringLiteral("shortcuts"), triggerRow(bar->helpMenu(), QStringLiteral("键盘快捷键"))});
    shoot({QStringLiteral("update-check"), triggerRow(bar->helpMenu(), QStringLiteral("更新"))});
    shoot({QStringLiteral("new-work"), triggerRow(bar->fileMenu(), QStringLiteral("新建..."))});
    shoot({QStringLiteral("file-open"), triggerRow(bar->fileMenu(), QStringLiteral("打开..."))});

    // ---- a work open and painted ----
    area()->newWork(QStringLiteral("海边"), 1200, 800, 300);
    // Without a ready canvas the rest of the run is skipped.
    if (!canvasReady()) {
        note("the canvas did not come up", QString());
        return;
    }
    QTest::qWait(500);
    // A toast: merging down the only layer.
    {
        const QSet<QWidget*> before = shownWindows();
        if (QAction* merge = row(bar->layerMenu(), QStringLiteral("向下合并图层"))) {
            merge->trigger();
        }
        QTest::qWait(600);
        Toast* toast = nullptr;
        // Looks for a visible toast among the main window's children first, then among top-level
        // windows; the last visible one found wins.
        for (Toast* t : mainWin->findChildren<Toast*>()) {
            if (t->isVisible()) {
                toast = t;
            }
        }
        if (!toast) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* t = qobject_cast<Toast*>(w); t && t->isVisible()) {
                    toast = t;
                }
            }
        }
        if (toast) {
            const QRect r(toast->mapToGlobal(QPoint(0, 0)), toast->size());
            // A wider margin than the 24 pixels save adds, so the area around the toast shows.
            save(QStringLiteral("toast"), r.adjusted(-80, -40, 80, 40));
        } else {
            missed << QStringLiteral("toast");
            note("nothing came up for", QStringLiteral("toast"));
        }
        // Waits so the toast is off the screen before the next pictures.
        QTest::qWait(3200);
    }
    // Two waves on the first layer, then a new layer and a third wave, so the layer panel shows
    // two painted layers.
    Tools::instance()->switchTool(Tool::Brush);
    paintWave(0xFF2E6FB8u, 520, 60);
    paintWave(0xFFE8A33Du, 300, 40);
    mainWin->layerPanel()->onCreateNewLayer();
    QTest::qWait(300);
    paintWave(0xFFC8385Au, 420, 90);
    shootWindow(QStringLiteral("main-window"));
    // The colour panel's swatch page.
    if (QPushButton* swatches = buttonWithText(mainWin->colorPanel(), QStringLiteral("色板"))) {
        QTest::mouseClick(swatches, Qt::LeftButton);
        QTest::qWait(500);
        save(QStringLiteral("colour-swatches"), globalRect(mainWin->colourColumn()));
        // Switches back to the wheel page so later pictures show the colour panel as it was.
        if (QPushButton* wheel = buttonWithText(mainWin->colorPanel(), QStringLiteral("色环"))) {
            QTest::mouseClick(wheel, Qt::LeftButton);
        }
    }
    // The layer panel's blend modes.
    for (QComboBox* modes : mainWin->layerPanel()->findChildren<QComboBox*>()) {
        if (modes->isVisible()) {
            shoot({QStringLiteral("blend-mode-list"), [modes] { modes->showPopup(); }});
            break;
        }
    }

    // The timeline below the work area, from the window menu.
    if (QAction* timeline = row(bar->windowMenu(), QStringLiteral("动画时间轴"))) {
        timeline->trigger();
    }
    QTest::qWait(800);
    shootWindow(QStringLiteral("main-window-timeline"));

    // ---- the menu bar's menus ----
    shoot({QStringLiteral("menu-file"), clickBar(QStringLiteral("文件")), [bar](QWidget*) {
               // Makes Export the active row and presses Right to open its submenu; popupsArea
               // then takes in both menus.
               if (QAction* exportRow = row(bar->fileMenu(), QStringLiteral("导出"))) {
                   bar->fileMenu()->setActiveAction(exportRow);
                   QTest::keyClick(bar->fileMenu(), Qt::Key_Right);
                   QTest::qWait(800);
               }
           }});
    shoot({QStringLiteral("menu-image"), clickBar(QStringLiteral("图像"))});
    shoot({QStringLiteral("menu-layer"), clickBar(QStringLiteral("图层"))});
    shoot({QStringLiteral("menu-filter"), clickBar(QStringLiteral("滤镜"))});
    shoot({QStringLiteral("menu-window"), clickBar(QStringLiteral("窗口"))});

    // ---- dialogs of the work ----
    shoot({QStringLiteral("image-size"), triggerRow(bar->imageMenu(), QStringLiteral("图像大小"))});
    shoot(
        {QStringLiteral("canvas-size"), triggerRow(bar->imageMenu(), QStringLiteral("画布大小"))});
    // Pairs of menu row text and picture name. Each filter dialog gets 900 ms to settle.
    const QList<QPair<QString, QString>> filters = {
        {QStringLiteral("色相/饱和度/明度/对比度"), QStringLiteral("filter-hue-saturation")},
        {QStringLiteral("色彩平衡"), QStringLiteral("filter-colour-balance")},
        {QStringLiteral("亮度转透明度"), QStringLiteral("filter-luminance-to-alpha")},
        {QStringLiteral("高斯模糊"), QStringLiteral("filter-gaussian-blur")},
        {QStringLiteral("网格/线稿"), QStringLiteral("filter-grid-line-art")},
        {QStringLiteral("颗粒"), QStringLiteral("filter-grain")},
        {QStringLiteral("发光"), QStringLiteral("filter-glow")},
        {QStringLiteral("马赛克"), QStringLiteral("filter-mosaic")},
        {QStringLiteral("反相"), QStringLiteral("filter-invert")},
        {QStringLiteral("锐化"), QStringLiteral("filter-sharpen")},
        {QStringLiteral("色散"), QStringLiteral("filter-dispersion")},
        {QStringLiteral("油画"), QStringLiteral("filter-oil-paint")},
        {QStringLiteral("浮雕"), QStringLiteral("filter-emboss")},
    };
    for (const auto& f : filters) {
        shoot({f.second, triggerRow(bar->filterMenu(), f.first), {}, 900});
    }
    shoot({QStringLiteral("layer-rename"),
           triggerRow(bar->layerMenu(), QStringLiteral("重命名图层"))});

    // The background row of the layer list asks for its colour.
    UILayerListItem* background = nullptr;
    for (UILayerListItem* item : mainWin->layerPanel()->findChildren<UILayerListItem*>()) {
        // The row without a layer is taken as the background row; the last visible match is used.
        if (item->isVisible() && !item->layer()) {
            background = item;
        }
    }
    if (background) {
        QWidget* right = background->findChild<QWidget*>(QStringLiteral("right-wg"));
        shoot({QStringLiteral("background-colour"), [right] {
                   if (right) {
                       QTest::mouseClick(right, Qt::LeftButton);
                   }
               }});
    } else {
        missed << QStringLiteral("background-colour");
    }

    // ---- the panels' menus and pickers ----
    shoot({QStringLiteral("menu-colour-panel"), clickButton(menuButtonOf(mainWin->colorPanel()))});
    shoot({QStringLiteral("menu-brush-panel"), clickButton(menuButtonOf(mainWin->penPanel()))});
    // Opens the new-group row straight from the button's menu, without the menu on show.
    if (QPushButton* b = menuButtonOf(mainWin->penPanel())) {
        shoot({QStringLiteral("brush-new-group"),
               triggerRow(b->menu(), QStringLiteral("新建画笔组"))});
    }
    if (PanelAnimation* timeline = area()->currentWorkBook()->animationPanel()) {
        shoot({QStringLiteral("menu-timeline"), clickButton(menuButtonOf(timeline))});
    }
    // The brush panel's settings page (F5) with its shape and texture pickers.
    mainWin->activateWindow();
    pressKey(mainWin, Qt::Key_F5);
    shootWindow(QStringLiteral("brush-settings"));
    QList<QPushButton*> pickers;
    // Buttons whose menu is a UIPenShape, taken in the order found and named shape then texture.
    for (QPushButton* b : mainWin->penPanel()->findChildren<QPushButton*>()) {
        if (b->isVisible() && qobject_cast<UIPenShape*>(b->menu())) {
            pickers << b;
        }
    }
    const QStringList pickerNames = {QStringLiteral("brush-shape-picker"),
                                     QStringLiteral("brush-texture-picker")};
    for (int i = 0; i < pickers.size() && i < pickerNames.size(); ++i) {
        shoot({pickerNames[i], clickButton(pickers[i]), {}, 1200});
    }
    pressKey(mainWin, Qt::Key_F5);

    // The text tool asks for its text.
    for (QPushButton* b : Tools::instance()->buttons()) {
        // Picks the tool button whose "toolid" property equals the text tool.
        if (b->property("toolid").toInt() == Tool::Text) {
            shoot({QStringLiteral("text-input"), clickButton(b), {}, 900});
        }
    }
    Tools::instance()->switchTool(Tool::Brush);

    // Placing a picture: an account that may place none is told the rules.
    shoot({QStringLiteral("import-image"), triggerRow(bar->fileMenu(), QStringLiteral("导入"))});

    // ---- files ----
    shoot({QStringLiteral("file-save-as"), triggerRow(bar->fileMenu(), QStringLiteral("另存为"))});
    shoot({QStringLiteral("export-png-chooser"), [bar] {
               // Uses the PNG row, or else the first row of the export menu.
               if (QAction* a = row(bar->exportMenu(), QStringLiteral("PNG"))) {
                   a->trigger();
               } else if (!bar->exportMenu()->actions().isEmpty()) {
                   bar->exportMenu()->actions().first()->trigger();
               }
           }});
    {
        // The answering chooser lives only for this block. With a 100 ms settle and closesItself
        // set, the busy dialog is shot quickly and left to close when the export ends.
        AnsweringFileChooser answer({QDir(scratch).filePath(QStringLiteral("sea.psd"))});
        shoot({QStringLiteral("busy-export"),
               [bar] {
                   for (QAction* a : bar->exportMenu()->actions()) {
                       if (a->text().contains(QStringLiteral("PSD"), Qt::CaseInsensitive)) {
                           a->trigger();
                           return;
                       }
                   }
               },
               {},
               100,
               true});
    }
    for (QAction* a : bar->exportMenu()->actions()) {
        if (a->text().contains(QStringLiteral("GIF"), Qt::CaseInsensitive)) {
            AnsweringFileChooser answer({QDir(scratch).filePath(QStringLiteral("sea.gif"))});
            // Shot only if a GIF row exists; its chooser answers with a scratch-folder path.
            shoot({QStringLiteral("export-gif"), [a] { a->trigger(); }, {}, 300, true});
        }
    }
    // Closing an unsaved work asks first.
    shoot({QStringLiteral("close-unsaved"), triggerRow(bar->fileMenu(), QStringLiteral("关闭"))});

    // Saved, then replayed.
    {
        // Saves into the home folder under the work's name, then waits 1.5 s.
        AnsweringFileChooser answer({QDir::home().filePath(QStringLiteral("海边.zov"))});
        if (QAction* save = row(bar->fileMenu(), QStringLiteral("保存"))) {
            save->trigger();
        }
        QTest::qWait(1500);
    }
    QPushButton* replay = nullptr;
    // Searches by exact text; the last match wins, and a missing button leaves clickButton doing
    // nothing.
    for (QPushButton* b : mainWin->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("过程回放")) {
            replay = b;
        }
    }
    shoot({QStringLiteral("replay"), clickButton(replay), {}, 2500});

    // The saved work closed: the start page shows it among the recent files.
    if (QAction* close = row(bar->fileMenu(), QStringLiteral("关闭"))) {
        close->trigger();
    }
    QTest::qWait(800);
    shootWindow(QStringLiteral("start-page-recent"));
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: zov_screenshots <output folder>\n");
        return 2;
    }
    // As `zov` starts: the scale, the settings, the default surface format.
    const double scale = UI::instance()->applyScaleFactor();
    Setting* setting = Setting::instance();
    setting->load();
    QSurfaceFormat format;
    format.setAlphaBufferSize(8);
    format.setVersion(3, 0);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setOption(QSurfaceFormat::DeprecatedFunctions, true);
    format.setSwapInterval(0);
    QSurfaceFormat::setDefaultFormat(format);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setAttribute(Qt::AA_UseDesktopOpenGL);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);

    ZovApplication app(argc, argv);
    // Made absolute and created up front, so save can write into it without checks.
    outDir = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QDir().mkpath(outDir);
    QTemporaryDir scratch;

    EngineRuntime::instance()->startUp(scale, setting->runTime.cacheDir,
                                       setting->runTime.brushesDir(), setting->runTime.iconsDir);
    UI::applyAppStyle();
    setScreenLogicalDpi(QGuiApplication::primaryScreen()->logicalDotsPerInch());
    int rc = 0;
    {
        ZovMainWin window;
        UI::setMainWindow(&window);
        mainWin = &window;
        window.show();
        // Queued so the run starts from inside app.exec, after the window has been shown and
        // exposed.
        QTimer::singleShot(0, &app, [&] {
            QTest::qWaitForWindowExposed(&window);
            run(scratch.path());
            std::printf("made %d pictures\n", int(made.size()));
            if (!missed.isEmpty()) {
                std::printf("missing: %s\n", qPrintable(missed.join(QStringLiteral(", "))));
                rc = 1;
            }
            std::fflush(stdout);
            // Leave without the closing questions of the open work.
            std::_Exit(rc);
        });
        // Reached only if the event loop ends without the queued run's std::_Exit.
        rc = app.exec();
    }
    return rc;
}
