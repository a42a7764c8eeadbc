#pragma once

#include <QBasicTimer>
#include <QDialog>

#include "ui/kit/busy_steps.h"

class QLabel;

// The small dark busy box. It runs an operation of up to five steps on the
// interface thread, one step per 50 ms tick, so that it is painted between
// steps: the owner connects step1()..step5() to its work and calls
// finishStep(n) when step n is done (at once, or later from a reply). When
// every enabled step has finished it emits go() and, when asked, closes
// itself, optionally after "完成！" for half a second.
class WaitingDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kTickMs = 50;

    WaitingDialog(const QString& text, QWidget* parent, bool showDoneOnFinish, bool closeOnFinish);

    void setSteps(int n);
    void finishStep(int step);
    void setText(const QString& text);
    void closeWithText(const QString& text, int milliseconds);
    void closeWithDone(int milliseconds);

    QString text() const;
    bool stepsDone() const { return done_; }

Q_SIGNALS:
    void go();
    void step1();
    void step2();
    void step3();
    void step4();
    void step5();

protected:
    void timerEvent(QTimerEvent* event) override;
    // The steps cannot be interrupted halfway: Escape does nothing until they
    // have all run.
    void keyPressEvent(QKeyEvent* event) override;

private:
    BusySteps steps_;
    QLabel* label_ = nullptr;
    bool showDoneOnFinish_;
    bool closeOnFinish_;
    bool done_ = false;
    QBasicTimer timer_;
};
