// The main window around the work area: a picture dropped on it, a close
// from the window manager that the user cancels, the exit request, a
// replay of a document that cannot be read, Ctrl+N and Ctrl+O cancelled or
// carried out on an open work, and a document forwarded by a later start
// while a question is open, and a stroke pressed as a new canvas is shown.

#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QStackedWidget>
#include <QWidgetAction>
#include <QtTest>
#include <functional>

#include "app/shortcuts.h"
#include "app/zov_application.h"
#include "app/zov_main_win.h"
#include "app/zov_menu_bar.h"
#include "app/zov_tab.h"
#include "app/zov_work_area.h"
#include "app/zov_work_book.h"
#include "engine/api/engine_layer.h"
#include "engine/api/engine_questions.h"
#include "engine/api/engine_runtime.h"
#include "engine/api/navigator_map.h"
#include "engine/api/params.h"
#include "engine/api/work/engine_work.h"
#include "engine/canvas/compose/layer_compositor.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/widget/gl_context_guard.h"
#include "engine/history/draft_data.h"
#include "engine/history/engine_draft.h"
#include "engine/render/layer.h"
#include "engine/render/paint_surface.h"
#include "engine/render/render_texture.h"
#include "foundation/setting.h"
#include "online/zov_api.h"
#include "support/answering_file_chooser.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/radio_group.h"
#include "ui/panels/animation/panel_animation.h"
#include "ui/panels/brush/panel_pen.h"
#include "ui/panels/brush/pen_group_model.h"
#include "ui/panels/brush/ui_foldable_pen_box.h"
#include "ui/panels/brush/ui_foldable_pen_box_group.h"
#include "ui/panels/brush/ui_pen_button.h"
#include "ui/panels/colour/panel_color.h"
#include "ui/panels/layers/panel_layer.h"
#include "ui/panels/layers/panel_layer_impl.h"
#include "ui/panels/layers/ui_layer_list_item.h"
#include "ui/panels/navigator/panel_navigator.h"
#include "ui/panels/replay/zov_play_win.h"
#include "ui/toolbars/toolbar_lasso.h"
#include "ui/toolbars/tools.h"
#include "work_area_fixture.h"

using namespace workarea_fixture;

// The texts of the waiting labels shown on `window`'s mask.
class WaitingLabels : public QObject {
public:
    explicit WaitingLabels(QWidget* window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    QStringList texts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            auto* label = qobject_cast<QLabel*>(watched);
            if (label && label->objectName() == QLatin1String("lb-waiting") &&
                label->window() == window_) {
                texts << label->text();
            }
        }
        return false;
    }

private:
    QWidget* window_;
};

// Calls `seen` with every event the application delivers while it lives.
class EventSpy : public QObject {
public:
    explicit EventSpy(std::function<void(QObject*, QEvent*)> seen) : seen_(std::move(seen)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        seen_(o, e);
        return false;
    }

private:
    std::function<void(QObject*, QEvent*)> seen_;
};

class TestZovMainWin : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    Brush pen_ = roundBrush(10);
    ZovMainWin* window_ = nullptr;
    int boxesAtConstruction_ = -1;
    bool nativeAtConstruction_ = true;

    ZovWorkArea* area() { return ZovWorkArea::instance(); }

    void drop(const QString& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = window_->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window_, &dropped);
    }

    QString picture(const QString& name, QSize size) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(QColor(200, 40, 40));
        const QString path = home_.filePath(name);
        image.save(path);
        return path;
    }

    // The current layer's pixels, the whole canvas.
    static QByteArray layerPixels(CoreFunctionWidget* canvas) {
        GlContextGuard guard(canvas);
        Layer* layer = canvas->currentLayerOf(canvas->localMemberKey());
        if (!layer) {
            return {};
        }
        IntRect all(0, 0, layer->width(), layer->height());
        std::unique_ptr<uchar[]> px(layer->readPixelsIn(&all));
        return px ? QByteArray(reinterpret_cast<const char*>(px.get()),
                               layer->width() * layer->height() * 4)
                  : QByteArray();
    }

    // The free transform with the keys: Ctrl+T on the window, a drag of the
    // handles' inside on the canvas, then `finish` (Escape or Return) at the
    // canvas, whence it goes up to the window as a typed key does.
    // Ctrl+T, a drag of the layer, then `finish`; with `whileHeld` the key
    // comes before the button is released.
    void transformByKeys(CoreFunctionWidget* canvas, Qt::Key finish, bool whileHeld = false) {
        QTest::keyClick(window_, Qt::Key_T, Qt::ControlModifier);
        QTRY_COMPARE(Tools::instance()->currentTool(), Tool::FreeTransform);
        QCOMPARE(canvas->operationState(), 3);
        mouse(canvas, QEvent::MouseButtonPress, QPointF(120, 60));
        for (int i = 1; i <= 10; ++i) {
            mouse(canvas, QEvent::MouseMove, QPointF(120 + i * 5, 60 + i * 8));
        }
        if (whileHeld) {
            QTest::keyClick(canvas, finish);
            QCOMPARE(Tools::instance()->currentTool(), Tool::FreeTransform);
        }
        mouse(canvas, QEvent::MouseButtonRelease, QPointF(170, 140));
        if (!whileHeld) {
            QTest::keyClick(canvas, finish);
        }
    }

    // The frame the canvas shows, around the canvas point `at` (a square of
    // `side` widget pixels).
    static QImage shownAround(CoreFunctionWidget* canvas, QPointF at, int side = 40) {
        const QPointF p = canvas->view()->mapToScreen(float(at.x()), float(at.y()));
        return canvas->grabFramebuffer().copy(int(p.x()) - side / 2, int(p.y()) - side / 2, side,
                                              side);
    }

    // What the screen shows of `widget` in `rect` (widget pixels): the
    // window as last drawn on the display, not a fresh rendering.
    QImage onScreen(QWidget* widget, const QRect& rect) {
        const QPoint at = widget->mapTo(window_, rect.topLeft());
        return window_->screen()
            ->grabWindow(window_->winId(), at.x(), at.y(), rect.width(), rect.height())
            .toImage();
    }

    // Most of the square reads as white under 40 % black (grey about 153).
    static bool mostlyDimmed(const QImage& shown) {
        int n = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                const int grey = qGray(shown.pixel(x, y));
                n += grey > 130 && grey < 175 ? 1 : 0;
            }
        }
        return !shown.isNull() && n * 2 > shown.width() * shown.height();
    }

    // The canvas on the screen around the canvas point `at`.
    bool dimmed(CoreFunctionWidget* canvas, QPointF at) {
        const QPoint p = canvas->view()->mapToScreen(float(at.x()), float(at.y())).toPoint();
        return mostlyDimmed(onScreen(canvas, QRect(p - QPoint(3, 3), QSize(7, 7))));
    }

    // The navigator's picture of the canvas on the screen, around its middle.
    bool navigatorDimmed() {
        QWidget* map = EngineRuntime::instance()->navigatorMap();
        return map && map->isVisible() &&
               mostlyDimmed(
                   onScreen(map, QRect(map->rect().center() - QPoint(8, 8), QSize(17, 17))));
    }

    static void pointerEvent(CoreFunctionWidget* canvas, QEvent::Type type, QPointF at) {
        const QPointF p = canvas->view()->mapToScreen(float(at.x()), float(at.y()));
        if (type == QEvent::Enter) {
            QEnterEvent e(p, p, canvas->mapToGlobal(p.toPoint()));
            QApplication::sendEvent(canvas, &e);
        } else {
            QEvent e(type);
            QApplication::sendEvent(canvas, &e);
        }
    }

    static QString textOf(QWidget* box) {
        QStringList texts;
        for (QLabel* label : box->findChildren<QLabel*>()) {
            texts << label->text();
        }
        return texts.join('|');
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        startEngine(home_, &pen_);
        window_ = new ZovMainWin;
        boxesAtConstruction_ =
            window_->penPanel()->penGroups()->findChildren<UIFoldablePenBox*>().size();
        nativeAtConstruction_ = window_->testAttribute(Qt::WA_WState_Created);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_));
        // The native window (which waits for the OpenGL driver) is made by
        // the first show, which maximizes the window, not by its building.
        QVERIFY(!nativeAtConstruction_);
        QVERIFY(window_->isMaximized());
        QVERIFY(window_->findChild<QPushButton*>(QStringLiteral("zov-win-reduct"))->isVisible());
        QVERIFY(!window_->findChild<QPushButton*>(QStringLiteral("zov-win-max"))->isVisible());
        QCOMPARE(window_->windowTitle(), QStringLiteral("墨图岛"));
        QCOMPARE(window_->minimumSize(), QSize(800, 600));
        QVERIFY(window_->acceptDrops());
        // The tool column holds the registry's buttons.
        QCOMPARE(window_->toolColumn()->findChildren<QPushButton*>().size(),
                 Tools::instance()->buttons().size());
    }

    void cleanup() {
        while (ZovTab* tab = area()->currentTab()) {
            if (EngineWork* work = area()->currentWork()) {
                work->closeWork();
            }
            tab->closeTab();
        }
    }

    // The start page hides the brush panel: its list's group boxes are made
    // as the panel first shows, from the same model, and brushes chosen by
    // key before that reach the panel's rows. Runs before any test here
    // shows the panel or reads the list's boxes.
    void brushListBoxesAreMadeWhenThePanelShows() {
        PanelPen* pen = window_->penPanel();
        UIFoldablePenBoxGroup* list = pen->penGroups();
        PenGroupModel* model = list->model();
        QCOMPARE(boxesAtConstruction_, 0);
        QVERIFY(!pen->isVisible());
        QVERIFY(list->findChildren<UIFoldablePenBox*>().isEmpty());
        QVERIFY(model->groups().size() > 1);

        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        QTest::keyClick(window_, Qt::Key_E);
        QCOMPARE(Tools::instance()->currentTool(), Tool::Eraser);
        QVERIFY(model->eraserBrush());
        QCOMPARE(model->checkedBrush(), model->eraserBrush());
        QCOMPARE(pen->params()->getNumber(QStringLiteral("alpha")),
                 model->eraserBrush()->getNumber(QStringLiteral("alpha")));
        QTest::keyClick(window_, Qt::Key_B);
        QCOMPARE(Tools::instance()->currentTool(), Tool::Brush);
        EngineBrush* brush = model->brushToolBrush();
        QVERIFY(brush);
        QCOMPARE(model->checkedBrush(), brush);
        QCOMPARE(pen->params()->getNumber(QStringLiteral("width")),
                 brush->getNumber(QStringLiteral("width")));
        QVERIFY(list->findChildren<UIFoldablePenBox*>().isEmpty());

        // A new work shows the panel; its boxes are on screen with it.
        area()->newWork(QStringLiteral("t"), 300, 200, 300);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        QVERIFY(pen->isVisible());
        QCOMPARE(list->findChildren<UIFoldablePenBox*>().size(), model->groups().size());
        QCOMPARE(list->boxes().size(), model->groups().size());
        for (int i = 0; i < model->groups().size(); ++i) {
            const PenGroupModel::Group& group = model->groups()[i];
            UIFoldablePenBox* box = list->boxes()[i];
            QCOMPARE(box->id(), group.id);
            QTRY_VERIFY(box->isVisible());
            QCOMPARE(box->buttons().size(), group.brushes.size());
            for (int j = 0; j < group.brushes.size(); ++j) {
                QCOMPARE(box->buttons()[j]->brush(), group.brushes[j]);
            }
        }
        UIPenButton* checked = list->checkedButton();
        QVERIFY(checked);
        QCOMPARE(checked->brush(), brush);
        QVERIFY(checked->isChecked());

        // A press on another brush of the panel chooses it; then back.
        UIPenButton* other = nullptr;
        for (UIFoldablePenBox* box : list->boxes()) {
            for (UIPenButton* b : box->buttons()) {
                if (!other && b->brush() != brush && b->brush() != model->eraserBrush()) {
                    other = b;
                }
            }
        }
        QVERIFY(other);
        QTest::mouseClick(other, Qt::LeftButton);
        QCOMPARE(model->checkedBrush(), other->brush());
        QVERIFY(other->isChecked());
        QCOMPARE(pen->params()->getNumber(QStringLiteral("width")),
                 other->brush()->getNumber(QStringLiteral("width")));
        QTest::mouseClick(checked, Qt::LeftButton);
        QCOMPARE(model->checkedBrush(), brush);
        QVERIFY(checked->isChecked());
    }

    void historyKeysFollowTheShortcutTable() {
        auto hasKey = [this](const QKeySequence& key) {
            for (QShortcut* s : window_->findChildren<QShortcut*>()) {
                if (s->key() == key) {
                    return true;
                }
            }
            return false;
        };
        QVERIFY(hasKey(QKeySequence(QStringLiteral("Ctrl+Z"))));
        Shortcuts::instance()->setKeys(ShortcutIds::Undo, Qt::Key_Control, Qt::Key_U, 0, 0);
        QVERIFY(hasKey(QKeySequence(QStringLiteral("Ctrl+U"))));
        QVERIFY(!hasKey(QKeySequence(QStringLiteral("Ctrl+Z"))));
        Shortcuts::instance()->setKeys(ShortcutIds::Undo, Qt::Key_Control, Qt::Key_Z, 0, 0);
        QVERIFY(hasKey(QKeySequence(QStringLiteral("Ctrl+Z"))));
    }

    // The view and panel keys typed at the window act on the open work, the
    // tool registry and the brush panel.
    void keysActOnTheOpenWorkAndPanels() {
        area()->newWork(QStringLiteral("t"), 300, 200, 300);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        CoreFunctionWidget* canvas = area()->currentWork()->canvasWidget();
        PanelPen* pen = window_->penPanel();
        Tools* tools = Tools::instance();

        // E, then B: eraser, then brush again.
        QTest::keyClick(window_, Qt::Key_E);
        QCOMPARE(tools->currentTool(), Tool::Eraser);
        QTest::keyClick(window_, Qt::Key_B);
        QCOMPARE(tools->currentTool(), Tool::Brush);

        // Space held: the hand; released: the brush again.
        QTest::keyPress(window_, Qt::Key_Space);
        QCOMPARE(canvas->holdTool(), 1);
        QTest::keyRelease(window_, Qt::Key_Space);
        QCOMPARE(canvas->holdTool(), 0);
        QCOMPARE(tools->currentTool(), Tool::Brush);

        // ] held grows the checked brush until it is released.
        QVERIFY(pen->penGroups()->checkedButton());
        const double before = pen->params()->getNumber(QStringLiteral("width"));
        QTest::keyPress(window_, Qt::Key_BracketRight);
        QTRY_VERIFY(pen->params()->getNumber(QStringLiteral("width")) > before);
        QTest::keyRelease(window_, Qt::Key_BracketRight);
        const double grown = pen->params()->getNumber(QStringLiteral("width"));
        QTest::qWait(300);
        QCOMPARE(pen->params()->getNumber(QStringLiteral("width")), grown);

        // F5 toggles the brush panel's pages, its header buttons in step.
        QCOMPARE(pen->pages()->currentIndex(), 0);
        QTest::keyClick(window_, Qt::Key_F5);
        QCOMPARE(pen->pages()->currentIndex(), 1);
        QCOMPARE(pen->pageGroup()->checkedIndex(), 1);
        QTest::keyClick(window_, Qt::Key_F5);
        QCOMPARE(pen->pages()->currentIndex(), 0);
        QCOMPARE(pen->pageGroup()->checkedIndex(), 0);
    }

    // An edited tool key shows in the tool button's tooltip.
    void toolTooltipsFollowEditedKeys() {
        QPushButton* brushButton = nullptr;
        for (QPushButton* b : Tools::instance()->buttons()) {
            if (b->property("toolid").toInt() == Tool::Brush) {
                brushButton = b;
            }
        }
        QVERIFY(brushButton);
        QVERIFY2(brushButton->toolTip().contains(QStringLiteral("B")),
                 qPrintable(brushButton->toolTip()));
        QVERIFY(Shortcuts::instance()->setKeys(ShortcutIds::ToolBrush, Qt::Key_F9, 0, 0, 0));
        const QString edited = brushButton->toolTip();
        Shortcuts::instance()->setKeys(ShortcutIds::ToolBrush, Qt::Key_B, 0, 0, 0);
        QVERIFY2(edited.contains(QStringLiteral("F9")), qPrintable(edited));
        QVERIFY2(brushButton->toolTip().contains(QStringLiteral("B")),
                 qPrintable(brushButton->toolTip()));
    }

    // A group header chosen in the brush list leaves no brush chosen; the
    // next press on the canvas chooses the brush tool's brush again.
    void drawingChoosesABrushAfterAGroupHeader() {
        area()->newWork(QStringLiteral("t"), 300, 200, 300);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        QCOMPARE(Tools::instance()->currentTool(), Tool::Brush);
        UIFoldablePenBoxGroup* list = window_->penPanel()->penGroups();
        QVERIFY(!list->boxes().isEmpty());
        QWidget* header =
            list->boxes().first()->findChild<QWidget*>(QStringLiteral("pen-group-header"));
        QVERIFY(header);
        // Twice: the group is chosen and left folded as it was.
        QTest::mousePress(header, Qt::LeftButton);
        QTest::mousePress(header, Qt::LeftButton);
        QVERIFY(!list->checkedButton());
        QVERIFY(!list->model()->checkedBrush());

        CoreFunctionWidget* canvas = area()->currentWork()->canvasWidget();
        mouse(canvas, QEvent::MouseButtonPress, QPointF(40, 60));
        mouse(canvas, QEvent::MouseMove, QPointF(80, 60));
        mouse(canvas, QEvent::MouseButtonRelease, QPointF(80, 60));
        QVERIFY(list->checkedButton());
        QCOMPARE(list->model()->checkedBrush(), list->model()->brushToolBrush());
        QVERIFY(list->checkedButton()->isChecked());
    }

    // The menus hold plain actions until the first frame is out (or a menu
    // opens); then their rows are made, none of the menus opened.
    void menuRowsMadeAfterTheFirstFrame() {
        ZovMenuBar* bar = window_->menuBar();
        const auto rowless = [](QMenu* menu) {
            int n = 0;
            for (QAction* a : menu->actions()) {
                auto* entry = qobject_cast<QWidgetAction*>(a);
                n += !a->isSeparator() && !(entry && entry->defaultWidget()) ? 1 : 0;
            }
            return n;
        };
        int waiting = 0;
        for (QAction* title : bar->actions()) {
            waiting += rowless(title->menu()) > 0 ? 1 : 0;
        }
        QVERIFY(waiting > 0);
        auto* app = qobject_cast<ZovApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        app->markFirstFrameDrawn();
        for (QAction* title : bar->actions()) {
            QMenu* menu = title->menu();
            QVERIFY(!menu->isVisible());
            QTRY_COMPARE(rowless(menu), 0);
            QVERIFY(menu->actions().size() > 2);
        }
    }

    // The title bar holds the program's menu bar; its entries reach the
    // work area and the dialogs of the open work.
    void menuBarReachesTheOpenWork() {
        ZovMenuBar* bar = window_->menuBar();
        QVERIFY(bar);
        QVERIFY(bar->isVisible());
        QStringList titles;
        for (QAction* a : bar->actions()) {
            titles << a->text();
        }
        QCOMPARE(titles, QStringList({QStringLiteral("文件"), QStringLiteral("图像"),
                                      QStringLiteral("图层"), QStringLiteral("滤镜"),
                                      QStringLiteral("窗口"), QStringLiteral("帮助")}));
        area()->newWork(QStringLiteral("t"), 300, 200, 300);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        // "图像大小" opens on the open work's size.
        ModalAnswerer answer;
        QString shown;
        answer.arm(QStringLiteral("cancel"), 10000, [&shown](QWidget* dialog) {
            QStringList texts;
            for (QLineEdit* field : dialog->findChildren<QLineEdit*>()) {
                texts << field->text();
            }
            shown = texts.join(',');
        });
        bar->imageSize();
        QVERIFY(answer.answered());
        QVERIFY2(shown.contains(QStringLiteral("300")) && shown.contains(QStringLiteral("200")),
                 qPrintable(shown));
    }

    // The side panels are made once: hidden on the start page, on show in
    // their columns while a work is open, and the layer panel follows the
    // open work. The same panels come back after the layout changes.
    void panelsFollowTheOpenWork() {
        PanelColor* color = window_->colorPanel();
        PanelPen* pen = window_->penPanel();
        PanelLayer* layers = window_->layerPanel();
        QVERIFY(color && pen && layers);
        QVERIFY(!window_->colourColumn()->isVisible());
        QVERIFY(!window_->navigatorColumn()->isVisible());
        area()->newWork(QStringLiteral("t"), 200, 100, 300);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        EngineWork* work = area()->currentWork();
        QVERIFY(window_->colourColumn()->isVisible());
        QVERIFY(window_->navigatorColumn()->isVisible());
        QVERIFY(color->isVisible() && pen->isVisible() && layers->isVisible());
        QVERIFY(window_->navigatorPanel() && window_->navigatorPanel()->isVisible());
        QCOMPARE(layers->currentWork(), work);
        QVERIFY(layers->panelOf(work));
        // Colour and brush to the right: the same panels move there.
        setting::Menu& menu = Setting::instance()->menu;
        menu.colorAndBrushOnRightSide = true;
        Q_EMIT menu.panelLayoutChanged();
        QTRY_VERIFY(window_->colourColumn()->x() > area()->mapTo(window_, QPoint(0, 0)).x());
        QCOMPARE(window_->colorPanel(), color);
        menu.colorAndBrushOnRightSide = false;
        Q_EMIT menu.panelLayoutChanged();
        QTRY_VERIFY(window_->colourColumn()->x() < area()->mapTo(window_, QPoint(0, 0)).x());
        // The layer panel's "new layer" adds a layer to the open work.
        const int before = work->layers(work->memberKey()).size();
        layers->onCreateNewLayer();
        QTRY_COMPARE(work->layers(work->memberKey()).size(), before + 1);
        // Closing the work drops its layer panel and hides the columns.
        work->closeWork();
        area()->currentTab()->closeTab();
        QCOMPARE(layers->panelCount(), 0);
        QVERIFY(!window_->colourColumn()->isVisible());
    }

    // The help menu's rows open the program's own dialogs (settings only while
    // no work is open).
    void helpMenuOpensTheDialogs_data() {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("dialogClass");
        QTest::newRow("settings") << "设置"
                                  << "cancel"
                                  << "UISettingDialog";
        QTest::newRow("system information") << "系统信息"
                                            << "close"
                                            << "UIAboutDialog";
        QTest::newRow("about") << "关于"
                               << "close"
                               << "UIAboutDialog";
    }
    void helpMenuOpensTheDialogs() {
        QFETCH(QString, row);
        QFETCH(QString, button);
        QFETCH(QString, dialogClass);
        QAction* action = nullptr;
        for (QAction* a : window_->menuBar()->helpMenu()->actions()) {
            if (a->text() == row) {
                action = a;
            }
        }
        QVERIFY(action);
        ModalAnswerer answer;
        QString shown;
        answer.arm(button, 10000,
                   [&shown](QWidget* dialog) { shown = dialog->metaObject()->className(); });
        action->trigger();
        QVERIFY(answer.answered());
        QCOMPARE(shown, dialogClass);
    }

    // "过程回放" of a saved work opens the replay window on a replay work of
    // its own; closing the window leaves the open work alone.
    void replayOpensTheReplayWindow() {
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        const QString path = home_.filePath(QStringLiteral("played.zov"));
        QVERIFY(area()->saveTo(area(), area()->currentWork(), path));
        window_->onPlayback();
        ZovPlayWin* player = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((player =
                                      [] {
                                          for (QWidget* w : QApplication::topLevelWidgets()) {
                                              if (auto* p = qobject_cast<ZovPlayWin*>(w)) {
                                                  return p;
                                              }
                                          }
                                          return static_cast<ZovPlayWin*>(nullptr);
                                      }()) != nullptr,
                                 10000);
        EngineWork* work = area()->currentWork();
        QPointer<ZovPlayWin> guard(player);
        player->close();
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(area()->currentWork(), work);
    }

    // The timeline switch of the window menu shows the open work's timeline
    // below the work area (its first frame made), and hides it again.
    void timelineFollowsItsSwitch() {
        area()->newWork(QStringLiteral("t"), 200, 100, 300);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        ZovWorkBook* book = area()->currentWorkBook();
        QVERIFY(!book->animationPanel());
        setting::Menu& menu = Setting::instance()->menu;
        menu.animationShown = true;
        Q_EMIT menu.animationChanged();
        PanelAnimation* timeline = book->animationPanel();
        QVERIFY(timeline);
        QTRY_VERIFY(timeline->isVisible());
        QVERIFY(timeline->mapTo(window_, QPoint(0, 0)).y() >
                area()->mapTo(window_, QPoint(0, 0)).y());
        QCOMPARE(area()->currentWork()->frames()->size(), 1);
        menu.animationShown = false;
        Q_EMIT menu.animationChanged();
        QTRY_VERIFY(!timeline->isVisible());
        QCOMPARE(book->animationPanel(), timeline);
    }

    // With the timeline shown, the eye of a layer row hides the layer on the
    // canvas at once, not only in the row and the frame's thumbnail.
    void layerEyeRedrawsTheCanvasWithTheTimelineShown() {
        area()->newWork(QStringLiteral("t"), 300, 200, 300);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        setting::Menu& menu = Setting::instance()->menu;
        menu.animationShown = true;
        Q_EMIT menu.animationChanged();
        QTRY_VERIFY(area()->currentWorkBook()->animationPanel()->isVisible());
        QVERIFY(paintStroke(100));
        CoreFunctionWidget* c = area()->currentWork()->canvasWidget();
        const QPoint onStroke = c->view()->mapToScreen(120, 100).toPoint();
        const auto shown = [c, onStroke] { return QColor(c->grabFramebuffer().pixel(onStroke)); };
        QTRY_VERIFY(shown() != QColor(Qt::white));
        const QColor painted = shown();

        UILayerListItem* row = nullptr;
        for (UILayerListItem* item : window_->layerPanel()->findChildren<UILayerListItem*>()) {
            if (item->isVisible() && item->layer() && item->layer()->isCurrent()) {
                row = item;
            }
        }
        QVERIFY(row);
        auto* eye = row->findChild<QPushButton*>(QStringLiteral("visible-btn"));
        QVERIFY(eye);
        QTest::mouseClick(eye, Qt::LeftButton);
        QVERIFY(!row->layer()->isVisible());
        QTRY_COMPARE(shown(), QColor(Qt::white));
        QTest::mouseClick(eye, Qt::LeftButton);
        QTRY_COMPARE(shown(), painted);
        menu.animationShown = false;
        Q_EMIT menu.animationChanged();
    }

    // Merge down from the layer panel: the lower layer's opacity goes into
    // its pixels, and the panel shows the merged layer at full opacity.
    void mergeDownFromThePanelShowsTheMergedLayer() {
        area()->newWork(QStringLiteral("t"), 300, 200, 300);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        EngineWork* work = area()->currentWork();
        QVERIFY(paintStroke(60));
        EngineLayer* lower = work->layers(work->memberKey()).first();
        lower->setOpacity(0.6f);
        lower->commitOpacity(1.0f);
        PanelLayer* panel = window_->layerPanel();
        panel->onCreateNewLayer();
        QTRY_COMPARE(work->layers(work->memberKey()).size(), 2);
        QVERIFY(paintStroke(120));
        panel->onMergeLayer();
        QTRY_COMPARE(work->layers(work->memberKey()).size(), 1);
        QCOMPARE(work->layers(work->memberKey()).first(), lower);
        QCOMPARE(lower->opacity(), 1.0f);
        PanelLayerImpl* controls = panel->panelOf(work);
        QVERIFY(controls);
        QTRY_COMPARE(controls->opacityEditor()->value(), 100);
    }

    // A double click on a row that is not current renames that row's layer.
    void doubleClickRenamesTheClickedLayer() {
        area()->newWork(QStringLiteral("t"), 300, 200, 300);
        QTRY_VERIFY_WITH_TIMEOUT(canvasReady(), 30000);
        EngineWork* work = area()->currentWork();
        window_->layerPanel()->onCreateNewLayer();
        QTRY_COMPARE(work->layers(work->memberKey()).size(), 2);
        EngineLayer* bottom = work->layers(work->memberKey()).last();
        QVERIFY(!bottom->isCurrent());
        UILayerListItem* row = nullptr;
        QTRY_VERIFY([&] {
            for (UILayerListItem* item : window_->layerPanel()->findChildren<UILayerListItem*>()) {
                if (item->isVisible() && item->layer() == bottom) {
                    row = item;
                }
            }
            return row != nullptr;
        }());
        QWidget* right = row->findChild<QWidget*>(QStringLiteral("right-wg"));
        QVERIFY(right);
        ModalAnswerer answer;
        QString title;
        answer.arm(QStringLiteral("ok"), 10000, [&title](QWidget* dialog) {
            QLineEdit* field = dialog->findChild<QLineEdit*>();
            QVERIFY(field);
            field->setText(QStringLiteral("天空"));
            title = textOf(dialog);
        });

        // A double click as the window system delivers it: press, release,
        // then the second press as a double click.
        QTest::mouseClick(right, Qt::LeftButton);
        QTest::mouseDClick(right, Qt::LeftButton);
        QTRY_VERIFY(answer.answered());
        QVERIFY2(title.contains(QStringLiteral("重命名图层")), qPrintable(title));
        QVERIFY(bottom->isCurrent());
        QCOMPARE(bottom->name(), QStringLiteral("天空"));
        QVERIFY(work->layers(work->memberKey()).first()->name() != QStringLiteral("天空"));
    }

    // Questions of the engine come in the program's message box.
    void engineQuestionsUseTheMessageBox() {
        ModalAnswerer answer;
        answer.arm(QStringLiteral("ok"), 5000);
        QVERIFY(enginequestions::ask(window_, QStringLiteral("放弃当前操作吗？"),
                                     QStringLiteral("提示"), true));
        QVERIFY(answer.answered());
        // (the plain Qt box has no "ok" button to answer)
        QVERIFY(answer.answeredClass() != QLatin1String("QMessageBox"));
    }

    void droppedPictureMakesAWorkThenGoesIntoIt() {
        QVERIFY(!area()->currentWork());
        drop(picture(QStringLiteral("dropped.PNG"), QSize(64, 48)));
        QTRY_VERIFY(area()->currentWork());
        // A work of the picture's proportions (small pictures are scaled up).
        const QSize size = area()->currentWork()->canvasSize();
        QVERIFY(size.width() >= 64);
        QVERIFY(qAbs(size.width() * 48 - size.height() * 64) <= 64);
        QVERIFY(canvasReady());

        // With a work open the picture is placed into it; an account of
        // level 0 may place none, so the rules are shown first.
        ModalAnswerer answerer;
        answerer.arm(QStringLiteral("ok"));
        EngineWork* work = area()->currentWork();
        drop(picture(QStringLiteral("second.png"), QSize(20, 20)));
        QTRY_VERIFY(answerer.answered());
        QCOMPARE(area()->currentWork(), work);
        QTRY_COMPARE(Tools::instance()->currentTool(), Tool::ImportImage);
        work->cancelTransform(false);
    }

    void otherDropsAreIgnored() {
        drop(home_.filePath(QStringLiteral("notes.txt")));
        QTest::qWait(50);
        QVERIFY(!area()->currentWork());
    }

    // Escape during a free transform started and dragged through the window
    // gives the layer back as it was: on the canvas, in an export and in the
    // history, where the next confirmed transform is one step of its own.
    void escapeCancelsTheFreeTransform() {
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        EngineWork* work = area()->currentWork();
        CoreFunctionWidget* canvas = work->canvasWidget();
        QCOMPARE(Tools::instance()->currentTool(), Tool::Brush);
        const QByteArray painted = layerPixels(canvas);
        QVERIFY(!painted.isEmpty());
        const QString before = home_.filePath(QStringLiteral("before.png"));
        QVERIFY(work->exportAs(QStringLiteral("png"), before));

        transformByKeys(canvas, Qt::Key_Escape);
        QTRY_COMPARE(Tools::instance()->currentTool(), Tool::Brush);
        QCOMPARE(canvas->operationState(), 0);
        QVERIFY(layerPixels(canvas) == painted);
        // Escape while the drag still holds the button cancels as the
        // button comes up.
        transformByKeys(canvas, Qt::Key_Escape, true);
        QTRY_COMPARE(Tools::instance()->currentTool(), Tool::Brush);
        QCOMPARE(canvas->operationState(), 0);
        QVERIFY(layerPixels(canvas) == painted);
        const QString after = home_.filePath(QStringLiteral("after.png"));
        QVERIFY(work->exportAs(QStringLiteral("png"), after));
        QCOMPARE(QImage(after), QImage(before));

        // The next transform, confirmed, moves the stroke; one undo takes
        // only it back, the next one the stroke.
        transformByKeys(canvas, Qt::Key_Return);
        QTRY_COMPARE(Tools::instance()->currentTool(), Tool::Brush);
        QCOMPARE(canvas->operationState(), 0);
        QVERIFY(layerPixels(canvas) != painted);
        // An undo waits until the history's files are written.
        auto undo = [work, canvas] {
            QTRY_COMPARE_WITH_TIMEOUT(canvas->history()->pendingWrites(), 0, 10000);
            work->undo();
        };
        undo();
        QTRY_VERIFY(layerPixels(canvas) == painted);
        undo();
        QTRY_VERIFY(layerPixels(canvas) != painted);
        const QByteArray empty(painted.size(), '\0');
        QVERIFY(layerPixels(canvas) == empty);
    }

    // The frame on the screen keeps nothing of what is over: no brush
    // outline where a stroke ended once the pointer has left (nor where it
    // comes back without a move, nor at the corner of a fresh canvas), and
    // no dark overlay, on the canvas or in the navigator, once selection
    // mode has ended: after the selection tool is left, also after a
    // confirmed transform of a selection, and after a free transform.
    void shownFrameKeepsNoStaleOverlay() {
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(canvasReady());
        EngineWork* work = area()->currentWork();
        CoreFunctionWidget* canvas = work->canvasWidget();
        const QImage clean = canvas->grabFramebuffer();
        // The pointer comes onto the fresh canvas without a move: the cross
        // is where it is, nothing at the canvas's corner.
        pointerEvent(canvas, QEvent::Enter, QPointF(128, 200));
        QCOMPARE(canvas->grabFramebuffer().copy(0, 0, 12, 12), clean.copy(0, 0, 12, 12));
        pointerEvent(canvas, QEvent::Leave, QPointF());

        QVERIFY(paintStroke(60));  // ends at (200, 60)
        const QPointF end(200, 60);
        pointerEvent(canvas, QEvent::Leave, QPointF());
        const QImage left = shownAround(canvas, end);
        pointerEvent(canvas, QEvent::Enter, QPointF(60, 200));
        QCOMPARE(shownAround(canvas, end), left);
        QVERIFY(shownAround(canvas, QPointF(60, 200)) != shownAround(canvas, QPointF(60, 230)));
        pointerEvent(canvas, QEvent::Leave, QPointF());
        QCOMPARE(shownAround(canvas, QPointF(60, 200)), shownAround(canvas, QPointF(60, 230)));

        // The lasso dims the whole canvas while nothing is selected; leaving
        // it takes the overlay away.
        QVERIFY(Tools::instance()->switchTool(Tool::Selection));
        QTRY_VERIFY(dimmed(canvas, QPointF(128, 200)));
        QVERIFY(dimmed(canvas, QPointF(20, 20)));
        QVERIFY(Tools::instance()->switchTool(Tool::Brush));
        QTRY_VERIFY(!dimmed(canvas, QPointF(128, 200)));
        QVERIFY(!dimmed(canvas, QPointF(20, 20)));

        // A lasso stroke leaves what it encloses undimmed.
        QVERIFY(Tools::instance()->switchTool(Tool::Selection));
        mouse(canvas, QEvent::MouseButtonPress, QPointF(20, 100));
        for (const QPointF& p : {QPointF(120, 100), QPointF(120, 160), QPointF(20, 160)}) {
            mouse(canvas, QEvent::MouseMove, p);
        }
        mouse(canvas, QEvent::MouseButtonRelease, QPointF(20, 160));
        QTRY_VERIFY(work->hasSelection());
        QTRY_VERIFY(dimmed(canvas, QPointF(200, 220)));
        QVERIFY(!dimmed(canvas, QPointF(70, 130)));

        // Copied, moved and confirmed: selection mode comes back with
        // nothing selected, the whole canvas dimmed, the navigator too.
        auto* lasso = qobject_cast<ToolbarLasso*>(Tools::instance()->toolbar(Tool::Selection));
        QVERIFY(lasso);
        lasso->copy();
        QCOMPARE(canvas->operationState(), 3);
        mouse(canvas, QEvent::MouseButtonPress, QPointF(70, 130));
        mouse(canvas, QEvent::MouseMove, QPointF(150, 200));
        mouse(canvas, QEvent::MouseButtonRelease, QPointF(150, 200));
        QTest::keyClick(canvas, Qt::Key_Return);
        QTRY_COMPARE(canvas->operationState(), 1);
        QTRY_VERIFY(dimmed(canvas, QPointF(70, 130)));
        QVERIFY(dimmed(canvas, QPointF(20, 20)));
        QTRY_VERIFY(navigatorDimmed());
        // Leaving the lasso: neither the canvas nor the navigator stays
        // dimmed.
        QVERIFY(Tools::instance()->switchTool(Tool::Brush));
        QTRY_VERIFY(!dimmed(canvas, QPointF(20, 20)));
        QVERIFY(!dimmed(canvas, QPointF(200, 220)));
        QTRY_VERIFY(!navigatorDimmed());

        // A free transform of the layer, confirmed, dims nothing: the stroke
        // shows moved by (50, 80), on white.
        transformByKeys(canvas, Qt::Key_Return);
        QTRY_COMPARE(Tools::instance()->currentTool(), Tool::Brush);
        QCOMPARE(canvas->operationState(), 0);
        auto grey = [this, canvas](QPointF at) {
            const QPoint p = canvas->view()->mapToScreen(float(at.x()), float(at.y())).toPoint();
            return qGray(onScreen(canvas, QRect(p, QSize(1, 1))).pixel(0, 0));
        };
        QTRY_VERIFY(grey(QPointF(150, 140)) < 120 && grey(QPointF(150, 60)) > 240);
        QVERIFY(!dimmed(canvas, QPointF(20, 20)));
        QVERIFY(!dimmed(canvas, QPointF(200, 220)));
        QVERIFY(!navigatorDimmed());
    }

    void windowManagerCloseAsksAndCanBeCancelled() {
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        ModalAnswerer cancel;
        cancel.arm(QStringLiteral("cancel"));
        QVERIFY(!window_->close());
        QVERIFY(cancel.answered());
        QVERIFY(window_->isVisible());
        QVERIFY(area()->currentTab());
    }

    // With no service address set, the online entries say so; "发布" and
    // "过程回放" first say that there is no work to act on.
    void bottomButtonsAndUpdateCheckSayWhyTheyDoNothing_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("withWork");
        QTest::addColumn<QString>("text");
        const QString noWork = QStringLiteral("当前没有打开的作品文件！");
        QTest::newRow("publish without a work") << "发布" << false << noWork;
        QTest::newRow("replay without a work") << "过程回放" << false << noWork;
        QTest::newRow("publish without a service") << "发布" << true << ZovApi::noServiceText();
        QTest::newRow("update check") << "更新" << false << ZovApi::noServiceText();
    }
    void bottomButtonsAndUpdateCheckSayWhyTheyDoNothing() {
        QFETCH(QString, entry);
        QFETCH(bool, withWork);
        QFETCH(QString, text);
        QVERIFY(ZovApi::serviceBase().isEmpty());
        if (withWork) {
            area()->newWork(QStringLiteral("t"), 64, 64, 300);
        }
        ModalAnswerer answer;
        QString shown;
        answer.arm(QStringLiteral("ok"), 5000, [&shown](QWidget* box) { shown = textOf(box); });
        bool found = false;
        for (QPushButton* b : window_->findChildren<QPushButton*>()) {
            if (b->text() == entry) {
                found = true;
                b->click();
            }
        }
        for (QAction* a : window_->menuBar()->helpMenu()->actions()) {
            if (a->text() == entry) {
                found = true;
                a->trigger();
            }
        }
        QVERIFY(found);
        QVERIFY(answer.answered());
        QVERIFY2(shown.contains(text), qPrintable(shown));
        QVERIFY(!shown.contains(QStringLiteral("网络")));
    }

    // "发布" with a service: the sign-in, the bound phone and the save come
    // first; a saved work of a signed-in user with a bound phone gets the
    // publish dialog.
    void publishChecksTheAccountThenTheSave_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("phoneBound");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("not signed in") << false << true << true << "cancel"
                                       << "您还未登录，不能发布作品";
        QTest::newRow("phone not bound") << true << false << true << "ok"
                                         << "您的账号尚未绑定手机号";
        QTest::newRow("never saved") << true << true << false << "cancel"
                                     << "请先保存草稿再发布！";
        QTest::newRow("saved: the dialog") << true << true << true << "cancel" << QString();
    }
    void publishChecksTheAccountThenTheSave() {
        QFETCH(bool, signedIn);
        QFETCH(bool, phoneBound);
        QFETCH(bool, saved);
        QFETCH(QString, button);
        QFETCH(QString, text);
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        if (saved) {
            AnsweringFileChooser chooser({home_.filePath(QStringLiteral("publish.zov"))});
            area()->saveCurrent();
            QVERIFY(!area()->isCurrentWorkNew());
        }
        // Nothing listens there: requests fail quietly.
        ZovApi::setServiceBase(QStringLiteral("http://127.0.0.1:9"));
        setting::User& user = Setting::instance()->user;
        user.token = signedIn ? QStringLiteral("t") : QString();
        user.isPhoneSeted = phoneBound;
        ModalAnswerer answer;
        QString shown;
        QString okText;
        answer.arm(button, 20000, [&](QWidget* box) {
            shown = textOf(box);
            if (auto* ok = box->findChild<QPushButton*>(QStringLiteral("ok")))
                okText = ok->text();
        });
        QPushButton* publish = nullptr;
        for (QPushButton* b : window_->findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("发布"))
                publish = b;
        }
        QVERIFY(publish);
        publish->click();
        user.token.clear();
        user.isPhoneSeted = false;
        ZovApi::setServiceBase(QString());
        QVERIFY(answer.answered());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        if (text.isEmpty()) {
            QCOMPARE(answer.answeredClass(), QStringLiteral("ZovPublishDialog"));
            return;
        }
        QVERIFY2(shown.contains(text), qPrintable(shown));
        QCOMPARE(okText, signedIn ? QStringLiteral("确定") : QStringLiteral("去登录"));
        QVERIFY(area()->isCurrentWorkNew() == !saved);
    }

    void replayOfAnUnreadableDocument() {
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        const QString path = home_.filePath(QStringLiteral("replay.zov"));
        QVERIFY(area()->saveTo(area(), area()->currentWork(), path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("damaged");
        file.close();
        const int windows = QApplication::topLevelWidgets().size();
        ModalAnswerer answerer;
        QString text;
        answerer.arm(QStringLiteral("ok"), 5000, [&text](QWidget* box) { text = textOf(box); });
        window_->onPlayback();
        QVERIFY(answerer.answered());
        QVERIFY2(text.contains(QStringLiteral("打开回放失败！")), qPrintable(text));
        QCOMPARE(QApplication::topLevelWidgets().size(), windows);
    }

    // Ctrl+N and Ctrl+O ask for the new work first: closing their dialog
    // leaves the open work as it was (an unchanged document would close
    // without a question).
    void cancelledNewOrOpenKeepsTheWork_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+N, the new-draft dialog closed") << int(Qt::Key_N);
        QTest::newRow("Ctrl+O, the file dialog cancelled") << int(Qt::Key_O);
    }
    void cancelledNewOrOpenKeepsTheWork() {
        QFETCH(int, key);
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        EngineWork* work = area()->currentWork();
        QVERIFY(area()->saveTo(area(), work, home_.filePath(QStringLiteral("kept.zov"))));
        QVERIFY(!work->isModified());
        AnsweringFileChooser cancelled({});
        ModalAnswerer close;
        if (key == Qt::Key_N) {
            close.arm(QStringLiteral("cancel"));
        }
        // (The busy boxes leave the window inactive.)
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        QTest::keyClick(window_, Qt::Key(key), Qt::ControlModifier);
        if (key == Qt::Key_N) {
            QTRY_VERIFY(close.answered());
            QCOMPARE(close.answeredClass(), QStringLiteral("UIImageDialog"));
        } else {
            QTRY_COMPARE(cancelled.asked, 1);
        }
        QTest::qWait(50);
        QVERIFY(area()->currentTab());
        QCOMPARE(area()->currentWork(), work);
    }

    // The new-work dialog is gone by the time the new canvas shows: a press
    // the painter makes on the canvas as soon as it appears (while the
    // program still finishes the work) reaches the canvas instead of a
    // dialog still on screen, and the drag that follows paints.
    void pressAsTheNewCanvasAppearsReachesIt() {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        ModalAnswerer create;
        create.arm(QStringLiteral("ok"));
        QWindow* handle = window_->windowHandle();
        QPointer<CoreFunctionWidget> shown;
        bool pressReached = false;
        EventSpy spy([&](QObject* o, QEvent* e) {
            auto* canvas = qobject_cast<CoreFunctionWidget*>(o);
            if (!canvas) {
                return;
            }
            if (e->type() == QEvent::MouseButtonPress) {
                pressReached = true;
            } else if (e->type() == QEvent::Show && !shown) {
                shown = canvas;
                const QPoint at = canvas->mapTo(window_, canvas->rect().center());
                QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
                QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at);
            }
        });
        QTest::keyClick(window_, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(create.answered());
        QTRY_VERIFY(shown && canvasReady());
        QVERIFY(pressReached);

        CoreFunctionWidget* canvas = shown;
        QCOMPARE(area()->currentWork()->canvasWidget(), canvas);
        const QByteArray before = layerPixels(canvas);
        canvas->setWorkMode(2);  // the fixture's pen, as `paintStroke` paints with
        const QPoint at = canvas->mapTo(window_, canvas->rect().center());
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
        for (int i = 1; i <= 10; ++i) {
            QTest::mouseMove(handle, at + QPoint(8 * i, 3 * i));
        }
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + QPoint(80, 30));
        QTRY_COMPARE(canvas->history()->pendingWrites(), 0);
        QVERIFY(area()->currentWork()->isModified());
        QVERIFY(layerPixels(canvas) != before);
    }

    // A stroke pressed as the new canvas is shown, in the same turn (before
    // the tool bar has applied its tool to the new work and before the first
    // frame), or in the next turn, and released in that turn, in the turn
    // after the first frame or once the picture's storage (made lazily after
    // a blank first frame) exists: it is painted where it was drawn and
    // recorded.
    // The pointer goes through the window system's delivery as QTest's does,
    // without the event processing QTest adds after each event (which would
    // run later turns inside the showing).
    void strokeAsTheNewCanvasAppearsIsKept_data() {
        QTest::addColumn<bool>("pressInTheShowing");
        QTest::addColumn<QString>("release");
        QTest::newRow("pressed and released in the showing") << true << "at once";
        QTest::newRow("pressed in the showing, released after the first frame") << true << "frame";
        QTest::newRow("pressed in the showing, released after the storage") << true << "storage";
        QTest::newRow("pressed and released in the next turn") << false << "at once";
        QTest::newRow("pressed in the next turn, released after the storage") << false << "storage";
    }
    void strokeAsTheNewCanvasAppearsIsKept() {
        QFETCH(bool, pressInTheShowing);
        QFETCH(QString, release);
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        ModalAnswerer create;
        create.arm(QStringLiteral("ok"));
        QWindow* handle = window_->windowHandle();
        QPointer<CoreFunctionWidget> shown;
        int frames = 0;
        int timestamp = 1000000;
        QPoint at;  // the pointer, in the window
        bool held = false;
        bool recording = false;
        QVector<QPointF> drawn;  // the gesture's points as the canvas took them
        auto pointer = [&](QEvent::Type type) {
            held = type != QEvent::MouseButtonRelease;
            qt_handleMouseEvent(handle, at, handle->mapToGlobal(at),
                                held ? Qt::LeftButton : Qt::NoButton,
                                type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, type,
                                Qt::NoModifier, ++timestamp);
        };
        auto drag = [&](int steps) {
            for (int i = 0; i < steps; ++i) {
                at += QPoint(6, 3);
                pointer(QEvent::MouseMove);
            }
        };
        auto picture = [](CoreFunctionWidget* canvas) {
            return canvas->memberTable()->canvasLayer->surface()->renderTexture();
        };
        auto letGo = [&] {
            drag(5);
            pointer(QEvent::MouseButtonRelease);
        };
        // A failed check leaves no button held down for the tests after it.
        auto guard = qScopeGuard([&] {
            if (held) {
                pointer(QEvent::MouseButtonRelease);
            }
        });
        auto press = [&](CoreFunctionWidget* canvas) {
            at = canvas->mapTo(window_, canvas->rect().center());
            pointer(QEvent::MouseButtonPress);
            drag(5);
            if (release == QLatin1String("at once")) {
                letGo();
            }
        };
        EventSpy spy([&](QObject* o, QEvent* e) {
            auto* canvas = qobject_cast<CoreFunctionWidget*>(o);
            if (!canvas) {
                return;
            }
            // (The window system's move to the press position comes first.)
            recording = recording || e->type() == QEvent::MouseButtonPress;
            if (recording &&
                (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove ||
                 e->type() == QEvent::MouseButtonRelease)) {
                recording = e->type() != QEvent::MouseButtonRelease;
                const QPoint p = static_cast<QMouseEvent*>(e)->pos();
                drawn << canvas->view()->mapToCanvas(float(p.x()), float(p.y()));
            } else if (e->type() == QEvent::Show && !shown) {
                shown = canvas;
                connect(canvas, &QOpenGLWidget::frameSwapped, canvas, [&, canvas] {
                    // Input comes between turns: the one after the first
                    // frame.
                    if (++frames == 1 && held && release == QLatin1String("frame")) {
                        QTimer::singleShot(0, canvas, letGo);
                    }
                });
                if (pressInTheShowing) {
                    press(canvas);
                } else {
                    QTimer::singleShot(0, canvas, [&, canvas] { press(canvas); });
                }
            }
        });
        QTest::keyClick(window_, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(create.answered());
        QTRY_VERIFY(shown && canvasReady());
        QTRY_VERIFY(!drawn.isEmpty());
        CoreFunctionWidget* canvas = shown;
        QCOMPARE(area()->currentWork()->canvasWidget(), canvas);
        if (release == QLatin1String("frame")) {
            QTRY_VERIFY(!held);
        } else if (release == QLatin1String("storage")) {
            QTRY_VERIFY(picture(canvas)->isAllocated());
            letGo();
        }
        QVERIFY(!held);
        QCOMPARE(drawn.size(), 12);
        QTRY_COMPARE(canvas->history()->pendingWrites(), 0);
        QVERIFY(canvas->history()->canUndoUser(canvas->localMemberKey()));
        QVERIFY(area()->currentWork()->isModified());

        // The pen's colour, opaque, under every point of the gesture after
        // the press (whose first dab is faint).
        const QColor pen = QColor::fromRgba(QRgb(BrushRegistry::instance()->currentBrushColor()));
        const QByteArray px = layerPixels(canvas);
        const int w = canvas->canvasWidth();
        const int h = canvas->canvasHeight();
        QCOMPARE(px.size(), w * h * 4);
        for (int i = 0; i < drawn.size(); ++i) {
            const int x = int(drawn[i].x());
            const int y = h - 1 - int(drawn[i].y());  // the rows are read bottom up
            QVERIFY(x >= 0 && x < w && y >= 0 && y < h);
            const auto* p = reinterpret_cast<const uchar*>(px.constData()) + (y * w + x) * 4;
            const QString seen = QStringLiteral("point %1: %2,%3,%4,%5")
                                     .arg(i)
                                     .arg(p[0])
                                     .arg(p[1])
                                     .arg(p[2])
                                     .arg(p[3]);
            if (i == 0) {
                QVERIFY2(p[3] > 0, qPrintable(seen));
            } else {
                QVERIFY2(qAbs(p[0] - pen.red()) <= 1 && qAbs(p[1] - pen.green()) <= 1 &&
                             qAbs(p[2] - pen.blue()) <= 1 && p[3] >= 254,
                         qPrintable(seen));
            }
        }
    }

    // Carried out, they still ask the save question of a changed work, once
    // the new work is chosen.
    void newOrOpenAsksTheSaveQuestionAfterTheChoice_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Ctrl+N") << int(Qt::Key_N);
        QTest::newRow("Ctrl+O") << int(Qt::Key_O);
    }
    void newOrOpenAsksTheSaveQuestionAfterTheChoice() {
        QFETCH(int, key);
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        const QString doc = home_.filePath(QStringLiteral("chosen.zov"));
        QVERIFY(area()->saveTo(area(), area()->currentWork(), doc));
        area()->closeCurrent();
        QVERIFY(!area()->currentTab());
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        QPointer<EngineWork> work(area()->currentWork());

        AnsweringFileChooser chooser({doc});
        ModalAnswerer create;
        ModalAnswerer question;
        QString asked;
        bool chosenFirst = false;
        auto armQuestion = [&] {
            question.arm(QStringLiteral("no"), 5000, [&](QWidget* box) {
                asked = textOf(box);
                chosenFirst = key == Qt::Key_N ? create.answered() : chooser.asked == 1;
            });
        };
        if (key == Qt::Key_N) {
            // The question can only come from the dialog's "创建".
            create.arm(QStringLiteral("ok"), 5000, [&](QWidget*) { armQuestion(); });
        } else {
            armQuestion();
        }
        // (The busy boxes leave the window inactive.)
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        QTest::keyClick(window_, Qt::Key(key), Qt::ControlModifier);
        // (A new work may take the old one's address.)
        QTRY_VERIFY(area()->currentWork() && !work);
        QVERIFY(question.answered());
        QVERIFY2(asked.contains(QStringLiteral("是否保存当前草稿？")), qPrintable(asked));
        QVERIFY(chosenFirst);
        if (key == Qt::Key_N) {
            QCOMPARE(create.answeredClass(), QStringLiteral("UIImageDialog"));
        } else {
            QTRY_COMPARE(area()->currentWork()->filePath(), doc);
        }
    }

    // Ctrl+S on a new work through the program's own file dialog: the name
    // typed without suffix is saved, listed and kept as a ".zov" document,
    // so drops, a later start and "打开" take it again.
    void saveDialogGivesTheDocumentItsSuffix() {
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_));
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        EngineWork* work = area()->currentWork();
        const QString typed = home_.filePath(QStringLiteral("painting"));
        const QString saved = typed + QStringLiteral(".zov");
        QString caption;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                poll.stop();
                caption = dialog->windowTitle();
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
                static_cast<QDialog*>(dialog)->accept();
            }
        });
        poll.start(20);
        QTest::keyClick(window_, Qt::Key_S, Qt::ControlModifier);
        QTRY_COMPARE(caption, QStringLiteral("保存草稿"));
        QTRY_COMPARE(work->filePath(), saved);
        QVERIFY(QFileInfo::exists(saved));
        QVERIFY(!QFileInfo::exists(typed));
        QCOMPARE(Setting::instance()->menu.recentOpens.value(0).path, saved);
        QCOMPARE(area()->currentTab()->path(), saved);
    }

    // A document forwarded by a later start while the save question is open
    // waits: the question's work and tab stay as they are, and the document
    // opens once the question is gone (with a question of its own).
    void forwardedDocumentWaitsForTheOpenQuestion() {
        auto* app = qobject_cast<ZovApplication*>(QCoreApplication::instance());
        QVERIFY(app);
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        const QString doc = home_.filePath(QStringLiteral("forwarded.zov"));
        QVERIFY(area()->saveTo(area(), area()->currentWork(), doc));
        area()->closeCurrent();
        QVERIFY(!area()->currentTab());
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        QPointer<EngineWork> work(area()->currentWork());

        ModalAnswerer later;
        ModalAnswerer question;
        bool untouched = false;
        question.arm(QStringLiteral("cancel"), 5000, [&](QWidget* box) {
            // (Answers the document's own question; without the wait it
            // would come up inside this one.)
            later.arm(QStringLiteral("no"), 5000);
            Q_EMIT app->openPathRequested(doc);
            untouched = area()->currentWork() == work && QApplication::activeModalWidget() == box;
        });
        area()->closeCurrent();
        QVERIFY(question.answered());
        QVERIFY(untouched);
        QTRY_VERIFY(later.answered());
        QTRY_VERIFY(area()->currentWork() && !work);
        QTRY_COMPARE(area()->currentWork()->filePath(), doc);
    }

    // A draft rebuilt by replay is recovered behind the window's own mask,
    // which says so and goes once the canvas is ready.
    void recoveryShowsTheWindowsMask() {
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        EngineWork* work = area()->currentWork();
        EngineDraft* draft = work->draft();
        const QString paintAs = work->canvasWidget()->draftData()->paintAsPath();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(paintAs), 10000);
        // As after a crash: the work is gone, its draft never closed.
        area()->currentTab()->closeTab();
        QVERIFY(!draft->isSaved());

        WaitingLabels shown(window_);
        area()->recoverDraft(draft);
        QVERIFY(canvasReady());
        QCOMPARE(area()->currentWork()->draft(), draft);
        QTRY_VERIFY(!area()->currentWork()->canvasWidget()->inputBlocked());
        QVERIFY2(shown.texts.contains(QStringLiteral("正在恢复草稿")),
                 qPrintable(shown.texts.join('|')));
        QTRY_VERIFY(!window_->isMaskVisible());
    }

    // Last: the window is closed afterwards.
    void exitClosesTheWindowAfterTheQuestion() {
        area()->newWork(QStringLiteral("t"), 256, 256, 300);
        QVERIFY(paintStroke(60));
        EngineDraft* draft = area()->currentWork()->draft();
        ModalAnswerer no;
        no.arm(QStringLiteral("no"));
        Q_EMIT Setting::instance()->runTime.exitApp();
        QVERIFY(no.answered());
        QVERIFY(!area()->currentTab());
        QVERIFY(draft);
        QTRY_VERIFY(!window_->isVisible());
    }
};

int main(int argc, char** argv) {
    // The program's own application object: a later start's document comes
    // through it.
    ZovApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestZovMainWin test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_zov_main_win.moc"
