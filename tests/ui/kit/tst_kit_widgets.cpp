/*
 * Checks the small UI kit widgets, mostly by sending synthetic events with QApplication::sendEvent
 * and reading back state or rendered pixels. The helpers in the unnamed namespace build mouse
 * events, record a CustomWidget's signals into a list that lives as long as the widget, and drive
 * Qt's own file dialog. openFileName and saveFileName block inside the dialog's event loop, so
 * onFileDialog must be called before them. Its timer then fires inside that loop, acts on the
 * dialog, and lets the call return. Tests that apply the program style sheet read pixels from
 * grabbed or rendered images.
 */
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWidgetAction>
#include <QtTest>
#include <functional>
#include <memory>

#include "engine/api/params.h"
#include "support/answering_file_chooser.h"
#include "ui/kit/custom_menu.h"
#include "ui/kit/custom_widget.h"
#include "ui/kit/dragable_widget.h"
#include "ui/kit/file_chooser.h"
#include "ui/kit/image_widget.h"
#include "ui/kit/ui.h"

namespace {

// A release reports no buttons still held, while a press or double click reports the button itself
// as held. The global position comes from the widget, so code that works in screen coordinates
// sees a consistent point.
void sendMouse(QWidget* widget, QEvent::Type type, Qt::MouseButton button, QPoint pos) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Takes a screen point and derives the local one, reporting the left button as held so the widget
// sees a drag in progress.
void sendMoveTo(QWidget* widget, QPoint globalPos) {
    QMouseEvent event(QEvent::MouseMove, widget->mapFromGlobal(globalPos), globalPos, Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Records what a CustomWidget reports, in order.
QStringList* recordSignals(CustomWidget* widget) {
    // The list is on the heap and is deleted when the widget is destroyed, so tests never free it
    // and must not use it after the widget is gone.
    auto* seen = new QStringList;
    QObject::connect(widget, &QObject::destroyed, [seen] { delete seen; });
    QObject::connect(widget, &CustomWidget::mousePressed, [seen] { seen->append("pressed"); });
    QObject::connect(widget, &CustomWidget::mouseReleased, [seen] { seen->append("released"); });
    QObject::connect(widget, &CustomWidget::mouseDoubleClick, [seen] { seen->append("double"); });
    return seen;
}

// Runs `act` on the default chooser's file dialog once it is the active
// modal widget; the dialog is closed afterwards unless `act` accepted it.
void onFileDialog(std::function<void(QFileDialog*)> act) {
    // The timer has no parent and deletes itself via deleteLater once done. It polls every 20 ms
    // up to 250 times, about five seconds; if no file dialog turns up by then, act never runs.
    auto* timer = new QTimer;
    auto polls = std::make_shared<int>(250);
    QObject::connect(timer, &QTimer::timeout, [timer, polls, act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // The poll budget only shrinks while no dialog is found; finding one ends polling at once.
        if (!dialog && --*polls > 0) {
            return;
        }
        timer->stop();
        timer->deleteLater();
        if (dialog) {
            act(dialog);
            // Rejecting a dialog still open makes the blocked openFileName or saveFileName call
            // return.
            if (dialog->isVisible()) {
                dialog->reject();
            }
        }
    });
    timer->start(20);
}

// The names the dialog lists in its folder, once its model has read it.
QStringList listedNames(QFileDialog* dialog, int expected) {
    // If the dialog has no list view, the returned marker makes the caller's comparison fail with
    // a readable value.
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!view) {
        return {QStringLiteral("(no list)")};
    }
    QStringList names;
    // The folder model fills in asynchronously, so the rows are re-read on each poll for up to
    // three seconds. On timeout, whatever was listed is returned.
    QTest::qWaitFor(
        [&] {
            names.clear();
            const QModelIndex root = view->rootIndex();
            for (int row = 0; row < view->model()->rowCount(root); ++row) {
                names << view->model()->index(row, 0, root).data().toString();
            }
            return names.size() >= expected;
        },
        3000);
    // Sorting makes the comparison independent of the view's row order.
    names.sort();
    return names;
}

// How far apart in grey the most frequent colour of `row` on `view` and the
// view's text colour for selected rows are.
int selectedRowContrast(QAbstractItemView* view, const QModelIndex& index) {
    // The window's picture: the list's own background is transparent.
    QWidget* window = view->window();
    // The grab is taken from the window at the row's position, mapped from viewport to window
    // coordinates.
    const QRect rect = view->visualRect(index);
    const QImage shown =
        window->grab(QRect(view->viewport()->mapTo(window, rect.topLeft()), rect.size())).toImage();
    QHash<QRgb, int> counts;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            ++counts[shown.pixel(x, y)];
        }
    }
    // Starting at -1 means the first colour counted always becomes the background. When two
    // colours tie, the one the hash visits first wins.
    QRgb background = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    // The result ranges from 0 to 255. For example, white text (grey 255) on a row whose commonest
    // colour has grey 60 gives 195.
    return qAbs(qGray(background) - qGray(view->palette().color(QPalette::HighlightedText).rgb()));
}

// Counts presses and wheel events that reach it as a parent. It accepts each wheel event so it
// goes no further.
class PressCounter : public QWidget {
public:
    int presses = 0;
    int wheels = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
    void wheelEvent(QWheelEvent* event) override {
        ++wheels;
        event->accept();
    }
};

class SquarePainter : public CustomWidget {
public:
    // Covers only the top-left 10×10, leaving the rest for the style-sheet background to show.
    void paint(QPainter* painter) override { painter->fillRect(0, 0, 10, 10, Qt::blue); }
};

}  // namespace

class TestKitWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The one style sheet gathers rules from every window and panel. Qt skips
    // what it cannot parse without a word, so a rule left open or a merge's
    // leftovers silently take the looks of the rules after them.
    void appStyleSheetIsWhole() {
        // Comments are removed first, non-greedily across lines, so braces or marker text inside
        // them are not counted.
        UI::applyAppStyle();
        QString sheet = qApp->styleSheet();
        QVERIFY(!sheet.isEmpty());
        sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                        QRegularExpression::DotMatchesEverythingOption));
        int depth = 0;
        const QStringList lines = sheet.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            const QString& line = lines[i];
            QVERIFY2(!line.startsWith(QLatin1String("<<<<<<<")) &&
                         !line.startsWith(QLatin1String("=======")) &&
                         !line.startsWith(QLatin1String(">>>>>>>")),
                     qPrintable(QStringLiteral("merge leftover at line %1").arg(i + 1)));
            // Rules never nest, so the running depth must stay at 0 or 1 after every line;
            // anything else means a rule was left open or closed twice.
            depth += line.count(QLatin1Char('{')) - line.count(QLatin1Char('}'));
            QVERIFY2(depth >= 0 && depth <= 1,
                     qPrintable(QStringLiteral("unbalanced braces at line %1").arg(i + 1)));
        }
        // Ending at zero means the last rule was closed.
        QCOMPARE(depth, 0);

        // And a rule near the end still reaches its widget: the title bar.
        CustomWidget head;
        head.setObjectName(QStringLiteral("zov-head"));
        head.resize(40, 20);
        QImage image(head.size(), QImage::Format_ARGB32);
        image.fill(Qt::black);
        // Rendering onto black shows whether the title bar's rule painted its own fill.
        head.render(&image);
        // An image widget is a bare picture: with no picture it draws no
        // frame and no fill over its container.
        QWidget holder;
        holder.setStyleSheet(QStringLiteral("background:#FFFFFF;"));
        holder.resize(30, 30);
        auto* picture = new ImageWidget(QString(), &holder, false);
        picture->setGeometry(6, 6, 18, 18);
        QImage bare(holder.size(), QImage::Format_ARGB32);
        bare.fill(Qt::black);
        holder.render(&bare);
        // The sheet is cleared before any comparison, so a failing check that leaves the function
        // early does not carry the sheet into later tests.
        qApp->setStyleSheet(QString());
        QCOMPARE(QColor(image.pixel(20, 10)), QColor(0xF0, 0xF0, 0xF1));
        for (int y = 0; y < bare.height(); ++y) {
            for (int x = 0; x < bare.width(); ++x) {
                // Every pixel must be the holder's white, so the picture widget added nothing of
                // its own.
                QVERIFY2(bare.pixel(x, y) == qRgb(255, 255, 255),
                         qPrintable(QStringLiteral("%1,%2: %3")
                                        .arg(x)
                                        .arg(y)
                                        .arg(QColor(bare.pixel(x, y)).name())));
            }
        }
    }

    void clicksBecomeSignals_data() {
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("expected");
        // A real double click arrives as press, release, double click, release, and each event
        // maps to one recorded signal.
        QTest::newRow("left double click")
            << int(Qt::LeftButton) << QStringList{"pressed", "released", "double", "released"};
        // The right button produces no signals at all.
        QTest::newRow("right button") << int(Qt::RightButton) << QStringList{};
    }
    void clicksBecomeSignals() {
        QFETCH(int, button);
        QFETCH(QStringList, expected);
        PressCounter parent;
        auto* widget = new CustomWidget(&parent);
        widget->setGeometry(0, 0, 50, 50);
        QStringList* seen = recordSignals(widget);
        const auto b = Qt::MouseButton(button);
        sendMouse(widget, QEvent::MouseButtonPress, b, {5, 5});
        sendMouse(widget, QEvent::MouseButtonRelease, b, {5, 5});
        sendMouse(widget, QEvent::MouseButtonDblClick, b, {5, 5});
        sendMouse(widget, QEvent::MouseButtonRelease, b, {5, 5});
        QCOMPARE(*seen, expected);
        // Presses travel on to the parent, the double click's second press too.
        QCOMPARE(parent.presses, 2);
    }

    void styledBackgroundUnderCustomPainting() {
        CustomWidget plain;
        plain.setStyleSheet("background: rgb(255, 0, 0);");
        plain.resize(40, 40);
        // A CustomWidget without its own painting still shows its style-sheet background.
        QCOMPARE(plain.grab().toImage().pixelColor(20, 20), QColor(255, 0, 0));

        SquarePainter painted;
        painted.setStyleSheet("background: rgb(255, 0, 0);");
        painted.resize(40, 40);
        const QImage image = painted.grab().toImage();
        QCOMPARE(image.pixelColor(5, 5), QColor(Qt::blue));
        // The sheet background is painted first and the custom paint goes on top, so both are
        // visible.
        QCOMPARE(image.pixelColor(20, 20), QColor(255, 0, 0));
    }

    void paramsAndFactories() {
        // The named widget has no parent, so the test deletes it itself.
        CustomWidget* named = CustomWidget::createNamed("central");
        QCOMPARE(named->objectName(), QString("central"));
        QVERIFY(named->parentWidget() == nullptr);
        Params* params = named->params();
        // params() hands back the same object on every call, owned by the widget, so deleting the
        // widget deletes it, as the QPointer shows.
        QVERIFY(params == named->params());
        QVERIFY(params->parent() == named);
        QPointer<Params> guard(params);
        delete named;
        QVERIFY(guard.isNull());

        // The Uniform variants take one margin for all four sides, then the spacing. With a null
        // parent the layout is unattached.
        QHBoxLayout* unattached = UI::createHLayoutUniform(0, 5, nullptr);
        QVERIFY(unattached->parentWidget() == nullptr);
        QCOMPARE(unattached->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(unattached->spacing(), 5);
        delete unattached;
        QWidget host;
        // The argument order is left, top, right, bottom, spacing, parent, and a parent widget
        // gets the layout installed.
        QVBoxLayout* attached = UI::createVLayout(1, 2, 3, 4, 6, &host);
        QVERIFY(host.layout() == attached);
        QCOMPARE(attached->contentsMargins(), QMargins(1, 2, 3, 4));
        QCOMPARE(attached->spacing(), 6);
        QCOMPARE(UI::createHLayout(7, 8, 9, 10, 11, nullptr)->contentsMargins(),
                 QMargins(7, 8, 9, 10));
        QCOMPARE(UI::createVLayoutUniform(3, 2, nullptr)->contentsMargins(), QMargins(3, 3, 3, 3));
    }

    void wheelBlockedAndNotPassedOn() {
        PressCounter parent;
        auto* blocked = new QSlider(Qt::Horizontal, &parent);
        auto* free = new QSlider(Qt::Horizontal, &parent);
        for (QSlider* slider : {blocked, free}) {
            slider->setRange(0, 100);
            slider->setValue(50);
            slider->resize(100, 20);
        }
        UI::instance()->disableWheel(blocked);
        for (QSlider* slider : {blocked, free}) {
            // A vertical delta of 120 is one wheel notch, sent to each slider at its local point
            // (5,5).
            QWheelEvent wheel(QPointF(5, 5), QPointF(slider->mapToGlobal(QPoint(5, 5))), QPoint(),
                              QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(slider, &wheel);
        }
        QCOMPARE(blocked->value(), 50);
        QVERIFY(free->value() != 50);
        // The blocked slider's event neither moved it nor reached the parent; the free slider used
        // its own event.
        QCOMPARE(parent.wheels, 0);
    }

    void widgetMenuKeepsInsideClicks() {
        CustomMenu menu(CustomMenu::kWidgetHolder);
        QCOMPARE(menu.property("pd").toBool(), false);
        QVERIFY(menu.windowFlags() & Qt::FramelessWindowHint);
        auto* holder = new QWidget;
        auto* row = new QHBoxLayout(holder);
        auto* button = new QPushButton("x", holder);
        row->addWidget(new QLabel("label", holder));
        row->addWidget(button);
        auto* action = new QWidgetAction(&menu);
        action->setDefaultWidget(holder);
        menu.addAction(action);
        QSignalSpy triggered(&menu, &QMenu::triggered);
        QSignalSpy clicked(button, &QPushButton::clicked);
        menu.popup(QPoint(200, 200));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        // A point 3 px inside the holder's corner lands on the label, not on the button.
        const QPoint label = holder->mapTo(&menu, holder->rect().topLeft()) + QPoint(3, 3);
        QTest::mouseClick(&menu, Qt::LeftButton, {}, label);
        // Clicking the label keeps the menu open and triggers no action, unlike an ordinary menu.
        QVERIFY(menu.isVisible());
        QCOMPARE(triggered.count(), 0);

        // A press at negative coordinates is outside the menu, and that closes it.
        QTest::mousePress(&menu, Qt::LeftButton, {}, QPoint(-30, -30));
        QTRY_VERIFY(!menu.isVisible());
    }

    void actionMenuClosesOnClick() {
        CustomMenu menu("title", 0);
        QCOMPARE(menu.property("pd").toBool(), true);
        QCOMPARE(menu.title(), QString("title"));
        QAction* action = menu.addAction("one");
        menu.addAction("two");
        QSignalSpy triggered(action, &QAction::triggered);
        menu.popup(QPoint(200, 200));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // Clicking an ordinary action's centre triggers it once and then the menu closes.
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
        QCOMPARE(triggered.count(), 1);
        QTRY_VERIFY(!menu.isVisible());
    }

    void titleBarDragsItsWindow() {
        QWidget window;
        window.setGeometry(100, 100, 400, 300);
        auto* bar = new DragableWidget(&window);
        bar->setGeometry(0, 0, 400, 31);
        // Judged by the dialog test below, true lets a double click maximise the window. The 4 is
        // the edge inset kept clear of dragging.
        bar->setWindow(&window, true, 4);
        QStringList* seen = recordSignals(bar);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QPoint start = window.pos();
        sendMouse(bar, QEvent::MouseButtonPress, Qt::LeftButton, {50, 15});
        QVERIFY(bar->isDragging());
        // The pointer moves 30 right and 20 down from the press point, and the window must move by
        // exactly that.
        sendMoveTo(bar, bar->mapToGlobal(QPoint(50, 15)) + QPoint(30, 20));
        QCOMPARE(window.pos(), start + QPoint(30, 20));
        sendMouse(bar, QEvent::MouseButtonRelease, Qt::LeftButton, {50, 15});
        QVERIFY(!bar->isDragging());
        // A drag reports neither press nor release.
        QCOMPARE(*seen, QStringList());
    }

    // With a 4 px inset on a 400×31 bar, x 0–3 and x 396–399 are left out, as are y 0–3. The
    // bottom row, y 30, still starts a drag.
    void insetEdgesAreNotGrabbed_data() {
        QTest::addColumn<QPoint>("pos");
        QTest::addColumn<bool>("drags");
        QTest::newRow("left edge") << QPoint(3, 15) << false;
        QTest::newRow("left inside") << QPoint(4, 15) << true;
        QTest::newRow("top edge") << QPoint(50, 3) << false;
        QTest::newRow("top inside") << QPoint(50, 4) << true;
        QTest::newRow("right edge") << QPoint(396, 15) << false;
        QTest::newRow("right inside") << QPoint(395, 15) << true;
        QTest::newRow("bottom row") << QPoint(50, 30) << true;
    }
    void insetEdgesAreNotGrabbed() {
        QFETCH(QPoint, pos);
        QFETCH(bool, drags);
        QWidget window;
        window.setGeometry(100, 100, 400, 300);
        auto* bar = new DragableWidget(&window);
        bar->setGeometry(0, 0, 400, 31);
        bar->setWindow(&window, true, 4);
        QStringList* seen = recordSignals(bar);
        sendMouse(bar, QEvent::MouseButtonPress, Qt::LeftButton, pos);
        QCOMPARE(bar->isDragging(), drags);
        // A press on an inset edge is not a drag, so it is reported as an ordinary press.
        QCOMPARE(*seen, drags ? QStringList() : QStringList{"pressed"});
    }

    void doubleClickMaximisesAndRestores() {
        QWidget window;
        window.setGeometry(100, 100, 400, 300);
        auto* bar = new DragableWidget(&window);
        bar->setGeometry(0, 0, 400, 31);
        bar->setWindow(&window, true, 4);
        QStringList* seen = recordSignals(bar);
        QSignalSpy changed(bar, &DragableWidget::stateChanged);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // One double click maximises and emits stateChanged once.
        sendMouse(bar, QEvent::MouseButtonDblClick, Qt::LeftButton, {50, 15});
        QCOMPARE(changed.count(), 1);
        QVERIFY(window.isMaximized());

        // A maximised window is not dragged: the press is an ordinary one.
        sendMouse(bar, QEvent::MouseButtonPress, Qt::LeftButton, {50, 15});
        QVERIFY(!bar->isDragging());
        QCOMPARE(*seen, QStringList{"pressed"});

        sendMouse(bar, QEvent::MouseButtonDblClick, Qt::LeftButton, {50, 15});
        QCOMPARE(changed.count(), 2);
        QVERIFY(!window.isMaximized());

        // The double-click area leaves out the bottom inset too.
        sendMouse(bar, QEvent::MouseButtonDblClick, Qt::LeftButton, {50, 28});
        // 28 lies within the bottom 4 px (27–30) of the 31 px bar, so nothing changes and the
        // event is only reported as a double click.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(seen->last(), QString("double"));
    }

    void dialogTitleBarPassesDoubleClicksOn() {
        QWidget window;
        window.setGeometry(100, 100, 400, 300);
        auto* bar = new DragableWidget(&window);
        bar->setGeometry(0, 0, 400, 31);
        // With false and a 0 inset, double clicks never change the window's state and only surface
        // as a signal.
        bar->setWindow(&window, false, 0);
        QStringList* seen = recordSignals(bar);
        QSignalSpy changed(bar, &DragableWidget::stateChanged);
        sendMouse(bar, QEvent::MouseButtonDblClick, Qt::LeftButton, {50, 15});
        QCOMPARE(changed.count(), 0);
        QVERIFY(!window.isMaximized());
        QCOMPARE(*seen, QStringList{"double"});
    }

    void fileChooserSeam() {
        FileChooser* standard = FileChooser::instance();
        {
            // While the answering chooser exists, instance() returns it, and it records the
            // caption and filter it was asked with.
            AnsweringFileChooser answer({"/work/a.zov"});
            QCOMPARE(FileChooser::instance()->openFileName(nullptr, "open", "/", "*.zov"),
                     QString("/work/a.zov"));
            QCOMPARE(answer.asked, 1);
            QCOMPARE(answer.lastCaption, QString("open"));
            QCOMPARE(answer.lastFilter, QString("*.zov"));
        }
        // Once it is gone, instance() is the standard chooser again.
        QVERIFY(FileChooser::instance() == standard);
    }

    // The default chooser's own dialog: filters written with ";" list their
    // pictures, and the chosen file comes back.
    void fileDialogListsTheFilteredFiles_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("shownFilter");
        QTest::addColumn<QStringList>("nameFilters");
        QTest::addColumn<QStringList>("listed");
        const QStringList pictures{"a.png", "b.jpg"};
        // Patterns joined by ";" must reach the dialog separated by spaces; shownFilter picks
        // which filter is selected before the names are read.
        QTest::newRow("import") << "图片(*.jpg;*.jpeg;*.png)" << 0
                                << QStringList{"图片(*.jpg *.jpeg *.png)"} << pictures;
        QTest::newRow("open, pictures")
            << "作品文件(*.zov);;从图片创建草稿(*.jpg;*.jpeg;*.png)" << 1
            << QStringList{"作品文件(*.zov)", "从图片创建草稿(*.jpg *.jpeg *.png)"} << pictures;
        QTest::newRow("open, works")
            << "作品文件(*.zov);;从图片创建草稿(*.jpg;*.jpeg;*.png)" << 0
            << QStringList{"作品文件(*.zov)", "从图片创建草稿(*.jpg *.jpeg *.png)"}
            << QStringList{"w.zov"};
    }
    void fileDialogListsTheFilteredFiles() {
        QFETCH(QString, filter);
        QFETCH(int, shownFilter);
        QFETCH(QStringList, nameFilters);
        QFETCH(QStringList, listed);
        QTemporaryDir dir;
        // c.txt matches no filter, so it must never be listed.
        for (const char* name : {"a.png", "b.jpg", "c.txt", "w.zov"}) {
            QFile file(dir.filePath(QLatin1String(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList filters;
        QStringList names;
        onFileDialog([&](QFileDialog* dialog) {
            filters = dialog->nameFilters();
            dialog->selectNameFilter(filters.value(shownFilter));
            names = listedNames(dialog, listed.size());
            // The first expected name is typed and accepted, and openFileName must return its full
            // path.
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(listed.first());
            static_cast<QDialog*>(dialog)->accept();
        });
        // The non-native dialog is required because the helpers look up Qt's own child widgets by
        // name.
        const QString chosen = FileChooser::instance()->openFileName(
            nullptr, "打开", dir.path(), filter, nullptr, QFileDialog::DontUseNativeDialog);
        QCOMPARE(filters, nameFilters);
        QCOMPARE(names, listed);
        QCOMPARE(chosen, dir.filePath(listed.first()));
    }

    // Under the program's style sheet the file dialog's chosen place and
    // chosen file stand out from their lists (the sheet makes list items
    // transparent, and the selected text is white).
    void fileDialogSelectionReads() {
        UI::applyAppStyle();
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("a.zov")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        int place = -1;
        int entryContrast = -1;
        onFileDialog([&](QFileDialog* dialog) {
            // List mode makes "listView" the view that shows the folder.
            dialog->setViewMode(QFileDialog::List);
            auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
            auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
            // Without either view, both results stay -1 and the checks below fail.
            if (!sidebar || !list) {
                return;
            }
            const QModelIndex first = sidebar->model()->index(0, 0);
            sidebar->setCurrentIndex(first);
            place = selectedRowContrast(sidebar, first);
            listedNames(dialog, 1);
            const QModelIndex entry = list->model()->index(0, 0, list->rootIndex());
            list->setCurrentIndex(entry);
            // Contrast is only measured once the entry is really selected; otherwise it stays -1.
            if (entry.isValid() && list->selectionModel()->isSelected(entry)) {
                entryContrast = selectedRowContrast(list, entry);
            }
        });
        FileChooser::instance()->openFileName(nullptr, "打开", dir.path(), "*.zov", nullptr,
                                              QFileDialog::DontUseNativeDialog);
        // Both contrasts must exceed 60 grey levels out of 255.
        QVERIFY2(place > 60, qPrintable(QString::number(place)));
        QVERIFY2(entryContrast > 60, qPrintable(QString::number(entryContrast)));
    }

    // A name typed without the format's suffix is saved with it.
    void fileDialogAddsTheSuffix_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("work") << "*.zov"
                              << "painting"
                              << "painting.zov";
        QTest::newRow("work with its suffix") << "*.zov"
                                              << "painting.zov"
                                              << "painting.zov";
        // Only a missing ".zov" is added, so "painting.v2" gets the suffix after its own.
        QTest::newRow("another suffix") << "*.zov"
                                        << "painting.v2"
                                        << "painting.v2.zov";
        QTest::newRow("export") << "*.png"
                                << "picture"
                                << "picture.png";
        // A filter written with a label and parentheses still yields its suffix.
        QTest::newRow("brush") << "笔刷(*.bru)"
                               << "round"
                               << "round.bru";
    }
    void fileDialogAddsTheSuffix() {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        onFileDialog([&](QFileDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(typed);
            static_cast<QDialog*>(dialog)->accept();
        });
        // Typing the name and accepting must return the path with the filter's suffix.
        QCOMPARE(FileChooser::instance()->saveFileName(nullptr, "保存", dir.path(), filter, nullptr,
                                                       QFileDialog::DontUseNativeDialog),
                 dir.filePath(chosen));
        // Whatever chooser answers, the suffix is added.
        AnsweringFileChooser answer({dir.filePath(typed)});
        // The answering chooser returns the name exactly as typed, so the suffix must be added
        // after the chooser answers.
        QCOMPARE(FileChooser::instance()->saveFileName(nullptr, "保存", dir.path(), filter),
                 dir.filePath(chosen));
        // The filter reaches the chooser unchanged.
        QCOMPARE(answer.lastFilter, filter);
    }
};

QTEST_MAIN(TestKitWidgets)
#include "tst_kit_widgets.moc"
