/*
 * Runs a step sequence on a 50 ms basic timer. On each tick it asks the BusySteps object which
 * step to start: 0 does nothing, 1 to 5 emit that step's signal, and any other value ends the run.
 * At the end the timer stops, done_ is set, go() is emitted and the dialog closes if asked. The
 * owner's setSteps and finishStep calls feed BusySteps, so the time between steps depends on when
 * each step is reported finished. The look is chosen by whether the desktop composites windows.
 */
#include "ui/kit/waiting_dialog.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "foundation/window_compositing.h"
#include "ui/kit/custom_widget.h"

WaitingDialog::WaitingDialog(const QString& text, QWidget* parent, bool showDoneOnFinish,
                             bool closeOnFinish)
    : QDialog(parent), showDoneOnFinish_(showDoneOnFinish), closeOnFinish_(closeOnFinish) {
    setWindowFlag(Qt::FramelessWindowHint, true);
    // The dialog has no layout of its own, so its size and the central widget's geometry are both
    // set to 160 x 80 by hand.
    resize(160, 80);
    // A see-through box needs a compositor; without one the box is an opaque
    // grey of the same look, square so that no corner shows black.
    if (windowCompositing()) {
        setAttribute(Qt::WA_TranslucentBackground, true);
        setStyleSheet(
            QStringLiteral("WaitingDialog{   background:rgba(0,0,0,0.6);}"
                           "#central{   background:rgba(0,0,0,0.6);   border-radius:4px;}"));
    } else {
        setStyleSheet(
            QStringLiteral("WaitingDialog{   background:#474747;}"
                           "#central{   background:#474747;   border:1px solid #6A6A6A;}"));
    }
    CustomWidget* central = CustomWidget::createNamed(QStringLiteral("central"));
    central->setParent(this);
    central->setGeometry(0, 0, 160, 80);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    label_ = new QLabel(text, central);
    label_->setObjectName(QStringLiteral("lb-15-4-F"));
    label_->setAlignment(Qt::AlignCenter);
    layout->addWidget(label_, 1, Qt::AlignCenter);
    // The timer starts in the constructor, so the owner should connect the step signals and call
    // setSteps before control returns to the event loop.
    timer_.start(kTickMs, this);
}

void WaitingDialog::setSteps(int n) {
    steps_.setSteps(n);
}

void WaitingDialog::finishStep(int step) {
    steps_.finish(step);
}

void WaitingDialog::setText(const QString& text) {
    label_->setText(text);
}

QString WaitingDialog::text() const {
    return label_->text();
}

void WaitingDialog::closeWithText(const QString& text, int milliseconds) {
    setText(text);
    // The new text stays on screen until the delayed close.
    QTimer::singleShot(milliseconds, this, &QDialog::close);
}

void WaitingDialog::closeWithDone(int milliseconds) {
    closeWithText(QStringLiteral("完成！"), milliseconds);
}

void WaitingDialog::timerEvent(QTimerEvent* event) {
    // Timer events from any other timer are passed on to QDialog.
    if (event->timerId() != timer_.timerId()) {
        QDialog::timerEvent(event);
        return;
    }
    const int started = steps_.tick();
    switch (started) {
        case 0:
            return;
        case 1:
            Q_EMIT step1();
            return;
        case 2:
            Q_EMIT step2();
            return;
        case 3:
            Q_EMIT step3();
            return;
        case 4:
            Q_EMIT step4();
            return;
        case 5:
            Q_EMIT step5();
            return;
        default:
            break;
    }
    // Reached for any value other than 0 to 5, such as 6 or -1. Stopping the timer here means go()
    // is emitted only once.
    timer_.stop();
    done_ = true;
    Q_EMIT go();
    if (closeOnFinish_) {
        if (showDoneOnFinish_) {
            // Shows 完成！ for 500 ms before closing.
            closeWithDone(500);
        } else {
            close();
        }
    }
}

void WaitingDialog::keyPressEvent(QKeyEvent* event) {
    // Once done_ is set, Escape goes on to QDialog's own handling.
    if (event->key() == Qt::Key_Escape && !done_) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
