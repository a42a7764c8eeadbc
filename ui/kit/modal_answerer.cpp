/*
 * Answers a modal dialog by polling every 10 ms. arm stores the button name, the inspector and a
 * poll budget, then starts the timer. Each poll looks for an enabled button of that object name in
 * the visible active modal widget. When it finds one, it records the class, runs the inspector,
 * clicks and emits done(true); when the budget runs out, it closes any active modal widget and
 * emits done(false). pressNow makes one immediate lookup without the timer.
 */
#include "ui/kit/modal_answerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

namespace {

constexpr int kPollMs = 10;

// Among several children with that name, the first enabled one wins, so a press waits until a
// button can act.
QAbstractButton* findButton(QWidget* modal, const QString& name) {
    const QList<QAbstractButton*> buttons = modal->findChildren<QAbstractButton*>(name);
    for (QAbstractButton* button : buttons) {
        if (button->isEnabled()) {
            return button;
        }
    }
    return nullptr;
}

}  // namespace

ModalAnswerer::ModalAnswerer(QObject* parent) : QObject(parent) {
    timer_.setInterval(kPollMs);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::poll);
}

void ModalAnswerer::arm(const QString& buttonName, int timeoutMs,
                        std::function<void(QWidget*)> inspect) {
    buttonName_ = buttonName;
    inspect_ = std::move(inspect);
    // For example, 5000 ms gives 500 polls; any timeout under 20 ms still allows a single poll.
    remainingPolls_ = qMax(1, timeoutMs / kPollMs);
    answered_ = false;
    answeredClass_.clear();
    timer_.start();
}

bool ModalAnswerer::pressNow(const QString& buttonName) {
    QWidget* modal = QApplication::activeModalWidget();
    QAbstractButton* button = modal ? findButton(modal, buttonName) : nullptr;
    if (!button) {
        return false;
    }
    button->click();
    return true;
}

void ModalAnswerer::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // Wait until the modal widget is on screen: a press before exec() has
    // shown it would be lost.
    QAbstractButton* button =
        modal && modal->isVisible() ? findButton(modal, buttonName_) : nullptr;
    if (button) {
        timer_.stop();
        answeredClass_ = QString::fromLatin1(modal->metaObject()->className());
        if (inspect_) {
            inspect_(modal);
        }
        answered_ = true;
        // The answer state is set before the click, so code reached through the click already sees
        // answered() as true.
        button->click();
        Q_EMIT done(true);
        return;
    }
    if (--remainingPolls_ > 0) {
        return;
    }
    timer_.stop();
    if (modal) {
        modal->close();
    }
    Q_EMIT done(false);
}
