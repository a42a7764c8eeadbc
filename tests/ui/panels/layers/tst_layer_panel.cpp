// The layer panel on real works under Xvfb: the empty stack; which layer a
// press activates and that activating writes nothing (also for a
// LUMINOSITY layer the combo cannot show); one history step per opacity
// slider release and none for a release without movement; reordering by
// real drags (the four-layer examples, the rows next to the dragged one,
// Escape) as one undoable step; foreign drags refused; the rename dialog
// also when the stack changes under it; the one-per-work panel with its
// bottom row, its enabled state and its panels deleted with their works.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>

#include "engine/canvas/widget/core_function_widget.h"
#include "foundation/setting.h"
#include "ui/kit/modal_answerer.h"
#include "ui/kit/zov_slider.h"
#include "ui/panels/layers/layer_fixture.h"
#include "ui/panels/layers/panel_layer.h"
#include "ui/panels/layers/panel_layer_impl.h"

using namespace layer_fixture;

namespace {

void pressRow(UILayerListItem* item) {
    QTest::mousePress(item->rightWidget(), Qt::LeftButton, {}, QPoint(120, 25));
    QTest::mouseRelease(item->rightWidget(), Qt::LeftButton, {}, QPoint(120, 25));
}

// A move with the left button held (QTest's own moves of a widget move the
// cursor of the display, without the button).
void dragTo(QWidget* w, QPoint pos) {
    QMouseEvent e(QEvent::MouseMove, pos, w->mapToGlobal(pos), Qt::NoButton, Qt::LeftButton,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

struct Shown {
    std::unique_ptr<PanelLayerImpl> panel;
    UILayerListView* list = nullptr;
};

Shown showPanel(EngineWork* work) {
    Shown s;
    s.panel = std::make_unique<PanelLayerImpl>(work);
    s.panel->setupUi();
    s.panel->resize(220, 420);
    s.panel->move(60, 60);
    s.panel->show();
    QTest::qWaitForWindowExposed(s.panel.get());
    s.list = s.panel->list();
    QCoreApplication::processEvents();
    return s;
}

}  // namespace

class TestLayerPanel : public QObject {
    Q_OBJECT

    QTemporaryDir home_;
    EngineRuntime* runtime_ = nullptr;
    EngineWork* work_ = nullptr;

    void newWork(int layers) {
        work_ = makeWork(runtime_, layers);
        QVERIFY(work_);
        runtime_->setCurrentWork(work_);
        QCOMPARE(work_->layers(0).size(), layers);
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        runtime_ = startRuntime(home_);
        qRegisterMetaType<EngineLayer*>();
    }

    void cleanup() {
        if (work_) {
            closeAndDelete(work_);
            work_ = nullptr;
        }
        UILayerListItem::setColorChooser({});
    }

    void emptyStack() {
        newWork(1);
        // Member 5 has no layers in this work: the background row alone.
        UILayerListView list(work_, 5);
        QSignalSpy active(&list, &UILayerListView::layerActive);
        QCOMPARE(list.rowCount(), 1);
        QVERIFY(!list.currentLayer());
        list.activateCurrent();
        list.reload();
        QCOMPARE(active.count(), 0);

        // No work at all: every command of the panel does nothing.
        PanelLayer panel;
        panel.onCreateNewLayer();
        panel.onDeleteLayer();
        panel.onRenameLayer();
        QCOMPARE(panel.panelCount(), 0);
        QCOMPARE(work_->layers(0).size(), 1);
    }

    void activation() {
        newWork(3);
        Shown s = showPanel(work_);
        QCOMPARE(s.list->rowCount(), 4);
        QCOMPARE(s.list->currentRow(), 0);  // the new top layer is current
        const int before = steps(work_);
        QSignalSpy active(s.list, &UILayerListView::layerActive);

        pressRow(s.list->itemAt(2));
        QVERIFY(active.count() >= 1);
        QCOMPARE(active.last().at(0).value<EngineLayer*>()->name(), QStringLiteral("L1"));
        QCOMPARE(active.last().at(1).toBool(), true);
        QVERIFY(!s.panel->clipMaskButton()->isEnabled());

        active.clear();
        pressRow(s.list->itemAt(2));  // already current
        QCOMPARE(active.count(), 0);

        pressRow(s.list->itemAt(1));
        QVERIFY(active.count() >= 1);
        QCOMPARE(active.last().at(1).toBool(), false);
        QVERIFY(s.panel->clipMaskButton()->isEnabled());
        QCOMPARE(s.list->currentLayer()->name(), QStringLiteral("L2"));
        // The row widgets show which one is current.
        QVERIFY(s.list->itemAt(1)->styleSheet().contains(QStringLiteral("background:#297CFF")));
        QVERIFY(!s.list->itemAt(2)->styleSheet().contains(QStringLiteral("background:#297CFF")));
        QCOMPARE(steps(work_), before);

        // An activation while the whole panel is disabled (a preview plays)
        // leaves the clip-mask button usable once the panel is enabled.
        s.panel->setEnabled(false);
        s.list->onRefreshLayers();
        s.panel->setEnabled(true);
        QVERIFY(s.panel->clipMaskButton()->isEnabled());
    }

    // A layer whose blend mode has no entry: activating it changes nothing,
    // and "正常" picked afterwards does reach it.
    void luminosityActivatedWritesNothing() {
        newWork(2);
        EngineLayer* bottom = work_->layers(0).at(1);
        QVERIFY(work_->canvasWidget()->setLayerBlendMode(0, 7, work_->selFrameId(), bottom->layer(),
                                                         11, true, true));
        Shown s = showPanel(work_);
        // The combo shows another mode first.
        s.list->currentLayer()->setBlendModeByComboIndex(2);
        pressRow(s.list->itemAt(1));
        pressRow(s.list->itemAt(0));
        QCOMPARE(s.panel->blendCombo()->currentIndex(), 2);
        const int before = steps(work_);
        pressRow(s.list->itemAt(1));
        QCOMPARE(s.list->currentLayer(), bottom);
        QCOMPARE(bottom->blendMode(), 11);
        QCOMPARE(s.panel->blendCombo()->currentIndex(), -1);
        QCOMPARE(steps(work_), before);

        s.panel->blendCombo()->setCurrentIndex(0);  // the user picks "正常"
        QCOMPARE(bottom->blendMode(), 0);
        QCOMPARE(steps(work_), before + 1);
    }

    void opacitySliderRelease() {
        newWork(1);
        Shown s = showPanel(work_);
        ZovSlider* slider = s.panel->opacitySlider();
        EngineLayer* layer = s.list->currentLayer();
        QCOMPARE(s.panel->opacityEditor()->value(), 100);
        const int before = steps(work_);
        const int w = slider->width();
        const int y = slider->height() / 2;

        // At the far right the value stays 100: a release without movement.
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(w - 1, y));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(w - 1, y));
        QCOMPARE(steps(work_), before);

        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(w - 1, y));
        for (int x = w - 1; x > w / 3; x -= 7) {
            dragTo(slider, QPoint(x, y));
        }
        dragTo(slider, QPoint(w / 3, y));
        QVERIFY2(slider->value() < 60,
                 qPrintable(QStringLiteral("%1 of width %2").arg(slider->value()).arg(w)));
        QCOMPARE(steps(work_), before);  // live, not recorded
        QCOMPARE(s.panel->opacityEditor()->value(), slider->value());
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(w / 3, y));
        QCOMPARE(steps(work_), before + 1);
        QCOMPARE(layer->opacity() * 100, float(slider->value()));
        QCOMPARE(s.panel->committedOpacity(), slider->value());

        // Typing in the spin box: one step per value.
        QLineEdit* edit = s.panel->opacityEditor()->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QStringLiteral("7"));
        QCOMPARE(steps(work_), before + 2);
        QCOMPARE(slider->value(), 7);

        // Shown again from the layer when it becomes active.
        work_->undo();
        QCOMPARE(steps(work_), before + 1);
        s.list->onRefreshLayers();
        QCOMPARE(s.panel->opacityEditor()->value(), rules_percent(layer->opacity()));
    }

    void drags_data() {
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("top");
        QTest::addColumn<QString>("order");
        // Rows top first: L4 L3 L2 L1.
        QTest::newRow("bottom to top") << 3 << 0 << true << "L1 L4 L3 L2";
        QTest::newRow("top to bottom") << 0 << 3 << false << "L3 L2 L1 L4";
        QTest::newRow("one down") << 1 << 2 << false << "L4 L2 L3 L1";
        QTest::newRow("third to top") << 2 << 0 << true << "L2 L4 L3 L1";
        QTest::newRow("upper half of the row below") << 1 << 2 << true << "L4 L3 L2 L1";
        QTest::newRow("lower half of the row above") << 2 << 1 << false << "L4 L3 L2 L1";
        QTest::newRow("onto the background") << 1 << 4 << true << "L4 L3 L2 L1";
    }
    void drags() {
        QFETCH(int, dragged);
        QFETCH(int, target);
        QFETCH(bool, top);
        QFETCH(QString, order);
        newWork(4);
        Shown s = showPanel(work_);
        const QString start = QStringLiteral("L4 L3 L2 L1");
        QCOMPARE(names(work_).join(' '), start);
        const int before = steps(work_);
        UILayerListItem* from = s.list->itemAt(dragged);
        QWidget* to = s.list->itemAt(target);
        QVERIFY(realDrag(from, QPoint(150, 26), to, QPoint(150, top ? 12 : 40)));
        QTRY_COMPARE(names(work_).join(' '), order);
        const bool moved = order != start;
        QCOMPARE(steps(work_), before + (moved ? 1 : 0));
        // The rows follow the engine, without a line left over.
        QCOMPARE(s.list->rowCount(), 5);
        for (int row = 0; row < 5; ++row) {
            QCOMPARE(s.list->itemAt(row)->lineSide(), -1);
            if (row < 4) {
                QCOMPARE(s.list->layerAt(row)->name(), order.split(' ').at(row));
            }
        }
        if (moved) {
            work_->undo();
            QCOMPARE(names(work_).join(' '), start);
        }
    }

    void escapeMovesNothing() {
        newWork(3);
        Shown s = showPanel(work_);
        const int before = steps(work_);
        QVERIFY(
            realDrag(s.list->itemAt(2), QPoint(150, 26), s.list->itemAt(0), QPoint(150, 10), true));
        QTest::qWait(100);
        QCOMPARE(names(work_).join(' '), QStringLiteral("L3 L2 L1"));
        QCOMPARE(steps(work_), before);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(s.list->itemAt(row)->lineSide(), -1);
        }
    }

    // Only the running drag of the list's own rows is accepted: a layer id
    // arriving from elsewhere (another list, another program) is not.
    void foreignDragRefused() {
        newWork(3);
        Shown s = showPanel(work_);
        UILayerListItem* row = s.list->itemAt(1);
        auto enter = [row](const QByteArray& data) {
            QMimeData mime;
            mime.setData(QStringLiteral("zov/layer"), data);
            QDragEnterEvent e(QPoint(100, 10), Qt::MoveAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
            e.ignore();
            QApplication::sendEvent(row, &e);
            return e.isAccepted();
        };
        const QByteArray topId = s.list->layerAt(0)->id().toUtf8();
        QVERIFY(!enter(topId));  // no drag of this list runs
        // A drag running in another list of the same work.
        UILayerListView other(work_, 0);
        other.onDragLayer(other.itemAt(0));
        QVERIFY(!enter(topId));
        // While a drag of this list runs, its own id is accepted, others not.
        s.list->onDragLayer(s.list->itemAt(0));
        QVERIFY(enter(topId));
        QVERIFY(!enter(QByteArray("no-such-layer")));
        QVERIFY(!enter(s.list->layerAt(1)->id().toUtf8()));  // the row's own layer
        // The background row takes no drag at all.
        QMimeData mime;
        mime.setData(QStringLiteral("zov/layer"), topId);
        QDragEnterEvent e(QPoint(100, 10), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        e.ignore();
        QApplication::sendEvent(s.list->itemAt(3), &e);
        QVERIFY(!e.isAccepted());
        // A rebuild during the drag forgets it: its end moves nothing.
        s.list->reload();
        QVERIFY(!enter(topId));
    }

    void rename() {
        newWork(2);
        Shown s = showPanel(work_);
        ModalAnswerer answer;
        answer.arm(QStringLiteral("ok"), 3000, [](QWidget* dialog) {
            QCOMPARE(dialog->findChild<QLineEdit*>()->text(), QStringLiteral("L2"));
            dialog->findChild<QLineEdit*>()->setText(QStringLiteral(" <b>新</b> "));
        });
        s.panel->renameLayer();
        QVERIFY(answer.answered());
        QCOMPARE(work_->layers(0).at(0)->name(), QStringLiteral(" <b>新</b> "));
        QLabel* label = s.list->itemAt(0)->nameLabel();
        QCOMPARE(label->text(), QStringLiteral(" <b>新</b> "));
        QCOMPARE(label->textFormat(), Qt::PlainText);

        ModalAnswerer cancel;
        cancel.arm(QStringLiteral("cancel"), 3000,
                   [](QWidget* d) { d->findChild<QLineEdit*>()->setText(QStringLiteral("x")); });
        s.panel->renameLayer();
        QCOMPARE(work_->layers(0).at(0)->name(), QStringLiteral(" <b>新</b> "));

        // The layer goes while the dialog is open: nothing is renamed and
        // nothing dangles.
        ModalAnswerer gone;
        EngineWork* work = work_;
        gone.arm(QStringLiteral("ok"), 3000, [work](QWidget* d) {
            work->deleteLayer(work->layers(0).at(0));
            d->findChild<QLineEdit*>()->setText(QStringLiteral("late"));
        });
        s.panel->renameLayer();
        QVERIFY(gone.answered());
        QCOMPARE(names(work_), QStringList{QStringLiteral("L1")});

        // A double click on a row renames the current layer.
        ModalAnswerer twice;
        twice.arm(QStringLiteral("ok"), 3000,
                  [](QWidget* d) { d->findChild<QLineEdit*>()->setText(QStringLiteral("底")); });
        QTest::mouseDClick(s.list->itemAt(0)->rightWidget(), Qt::LeftButton, {}, QPoint(120, 25));
        QVERIFY(twice.answered());
        QCOMPARE(names(work_), QStringList{QStringLiteral("底")});
    }

    // Locks and clip mask act on the current layer through the panel's
    // buttons; the rows show the marks, a clipped layer with its indent.
    void locksAndClipMask() {
        newWork(2);
        Shown s = showPanel(work_);
        EngineLayer* top = s.list->currentLayer();
        UILayerListItem* row = s.list->itemAt(0);
        QVERIFY(row->lockIcon()->isHidden());
        QTest::mouseClick(s.panel->lockButton(), Qt::LeftButton);
        QVERIFY(top->isLock());
        QVERIFY(!row->lockIcon()->isHidden());
        QTest::mouseClick(s.panel->lockAlphaButton(), Qt::LeftButton);
        QVERIFY(top->isLockAlpha());
        QVERIFY(!row->lockAlphaIcon()->isHidden());
        // A locked layer leaves every control enabled.
        QVERIFY(s.panel->blendCombo()->isEnabled());
        QVERIFY(s.panel->opacitySlider()->isEnabled());

        const int x0 = row->thumb()->x();
        QTest::mouseClick(s.panel->clipMaskButton(), Qt::LeftButton);
        QTRY_VERIFY(top->isClipMask());
        QTRY_VERIFY(!s.list->itemAt(0)->clipIcon()->isHidden());
        QTRY_COMPARE(s.list->itemAt(0)->thumb()->x(), x0 + 18 + 6);
        QTest::mouseClick(s.panel->clipMaskButton(), Qt::LeftButton);
        QTRY_VERIFY(!top->isClipMask());
        QTRY_VERIFY(s.list->itemAt(0)->clipIcon()->isHidden());
        QTRY_COMPARE(s.list->itemAt(0)->thumb()->x(), x0);
    }

    // The background row: its button hides the background (one step), a
    // click on its name asks for a colour (one step when confirmed, none
    // when cancelled) and repaints the swatch.
    void backgroundRow() {
        newWork(1);
        Shown s = showPanel(work_);
        UILayerListItem* bg = s.list->itemAt(1);
        QVERIFY(bg->isBackground());
        QCOMPARE(bg->nameLabel()->text(), QStringLiteral("背景"));
        bg->visibleButton()->click();
        QVERIFY(!work_->isBackgroundVisible());
        bg->visibleButton()->click();
        QVERIFY(work_->isBackgroundVisible());

        QString asked;
        UILayerListItem::setColorChooser([&asked](const QString& title, QColor* c) {
            asked = title;
            *c = QColor(0x33, 0x66, 0x99);
            return true;
        });
        const QRgb white = work_->backgroundColor().rgb();
        QTest::mouseClick(bg->rightWidget(), Qt::LeftButton, {}, QPoint(120, 25));
        QCOMPARE(asked, QStringLiteral("设置背景色"));
        QCOMPARE(work_->backgroundColor().rgb(), QColor(0x33, 0x66, 0x99).rgb());
        QVERIFY(s.list->itemAt(1)->thumb()->styleSheet().contains(QStringLiteral("#336699")));
        UILayerListItem::setColorChooser([](const QString&, QColor* c) {
            *c = Qt::red;
            return false;
        });
        QTest::mouseClick(bg->rightWidget(), Qt::LeftButton, {}, QPoint(120, 25));
        QCOMPARE(work_->backgroundColor().rgb(), QColor(0x33, 0x66, 0x99).rgb());
        // Without a chooser set, the program's own colour dialog asks.
        UILayerListItem::setColorChooser({});
        ModalAnswerer answer;
        QString dialogClass;
        answer.arm(QStringLiteral("cancel"), 10000, [&dialogClass](QWidget* dialog) {
            dialogClass = QString::fromLatin1(dialog->metaObject()->className());
        });
        QTest::mouseClick(bg->rightWidget(), Qt::LeftButton, {}, QPoint(120, 25));
        QVERIFY(answer.answered());
        QCOMPARE(dialogClass, QStringLiteral("UIColorDialog"));
        QCOMPARE(work_->backgroundColor().rgb(), QColor(0x33, 0x66, 0x99).rgb());
        work_->undo();
        QCOMPARE(work_->backgroundColor().rgb(), white);

        // A disabled background row takes no input, also after a rebuild.
        s.list->setBackgroundEnabled(false);
        QVERIFY(!s.list->itemAt(1)->isEnabled());
        s.list->reload();
        QVERIFY(!s.list->itemAt(1)->isEnabled());
    }

    // The onion-skin row: built the first time the timeline shows, hidden
    // after; its opacity stops at 99 and is stored.
    void animationRow() {
        newWork(1);
        setting::Menu& menu = Setting::instance()->menu;
        menu.animationShown = false;
        Shown s = showPanel(work_);
        QVERIFY(!s.panel->animationRow());
        menu.animationShown = true;
        emit menu.animationChanged();
        QVERIFY(s.panel->animationRow());
        QVERIFY(s.panel->animationRow()->isVisible());
        auto* onion = s.panel->animationRow()->findChild<QSpinBox*>(QStringLiteral("ani-opacity"));
        QCOMPARE(onion->value(), Setting::instance()->layerPanel.touGuangTaiOpacity);
        onion->setValue(150);
        QCOMPARE(onion->value(), 99);
        QCOMPARE(Setting::instance()->layerPanel.touGuangTaiOpacity, 99);
        menu.animationShown = false;
        emit menu.animationChanged();
        QVERIFY(s.panel->animationRow()->isHidden());
    }

    void panelPerWork() {
        newWork(1);
        EngineWork* second = makeWork(runtime_, 2);
        QVERIFY(second);
        PanelLayer panel;
        panel.resize(220, 500);
        panel.show();
        panel.onCurrentWorkChanged(work_);
        panel.onCurrentWorkChanged(second);
        QCOMPARE(panel.panelCount(), 2);
        QPointer<PanelLayerImpl> secondPanel = panel.panelOf(second);
        QCOMPARE(panel.stack()->currentWidget(), secondPanel.data());

        // The bottom row acts on the current work.
        for (QPushButton* b : panel.bottomBar()->findChildren<QPushButton*>()) {
            if (b->accessibleName() == QLatin1String("new-layer")) {
                b->click();
            }
        }
        QCOMPARE(second->layers(0).size(), 3);
        QCOMPARE(work_->layers(0).size(), 1);

        // Enabled only while neither the canvas lock nor a preview holds it.
        setting::RunTime& rt = Setting::instance()->runTime;
        emit rt.animationPlaying(true);
        QVERIFY(!panel.stack()->isEnabled());
        emit second->canvasWidget()->notifyLockLayerOpt(true);
        emit rt.animationPlaying(false);
        QVERIFY(!panel.stack()->isEnabled());
        QVERIFY(!panel.bottomBar()->isEnabled());
        panel.onCurrentWorkChanged(work_);  // the other work holds no lock
        QVERIFY(panel.stack()->isEnabled());
        panel.onCurrentWorkChanged(second);
        QVERIFY(!panel.stack()->isEnabled());
        emit second->canvasWidget()->notifyLockLayerOpt(false);
        QVERIFY(panel.stack()->isEnabled());

        // Closing a work deletes its panel at once.
        panel.onPrepareCloseWork(second);
        QVERIFY(secondPanel.isNull());
        QCOMPARE(panel.panelCount(), 1);
        panel.onCreateNewLayer();  // no current panel now: nothing
        closeAndDelete(second);
        panel.onCurrentWorkChanged(work_);
        QCOMPARE(panel.stack()->currentWidget(), panel.panelOf(work_));
        // A work that goes without notice takes its panel along.
        QPointer<PanelLayerImpl> firstPanel = panel.panelOf(work_);
        closeAndDelete(work_);
        work_ = nullptr;
        QVERIFY(firstPanel.isNull());
        QCOMPARE(panel.panelCount(), 0);
        panel.onDeleteLayer();
    }

    void screenshot() {
        newWork(4);
        EngineLayer* l2 = work_->layers(0).at(2);
        l2->setClipMask(true);
        work_->layers(0).at(1)->setLock(true);
        work_->layers(0).at(3)->setVisible(false);
        const QString path = qEnvironmentVariable("ZOV_LAYER_SHOT");
        if (!path.isEmpty()) {
            // As the program shows it, with its style sheet.
            QFile qss(QStringLiteral(":/rc/qss/app.qss"));
            if (qss.open(QIODevice::ReadOnly)) {
                qApp->setStyleSheet(QString::fromUtf8(qss.readAll()));
            }
        }
        PanelLayer panel;
        panel.onCurrentWorkChanged(work_);
        panel.resize(220, 480);
        panel.move(0, 0);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        QTest::qWait(200);
        if (!path.isEmpty()) {
            QProcess::execute(QStringLiteral("import"),
                              {QStringLiteral("-window"), QStringLiteral("root"), path});
            qApp->setStyleSheet(QString());
        }
        QCOMPARE(panel.panelOf(work_)->list()->rowCount(), 5);
    }

private:
    static int rules_percent(float opacity) { return int(std::lround(opacity * 100.0f)); }
};

ZOV_WORK_TEST_MAIN(TestLayerPanel)
#include "tst_layer_panel.moc"
