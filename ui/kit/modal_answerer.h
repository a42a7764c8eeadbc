#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>

class QWidget;

// Answers the next modal dialog for a test: once a modal widget is active
// (QApplication::activeModalWidget()) it presses the button with the given
// object name. Arm it before the code under test calls exec(); the answer
// comes from the nested event loop. When no modal widget with that button
// shows up in time, the active modal widget (if any) is closed instead, so a
// test fails rather than hangs.
class ModalAnswerer : public QObject {
    Q_OBJECT
public:
    explicit ModalAnswerer(QObject* parent = nullptr);

    // `inspect`, when given, sees the modal widget right before the press.
    void arm(const QString& buttonName, int timeoutMs = 5000,
             std::function<void(QWidget*)> inspect = {});
    // Presses the named button of the active modal widget now.
    static bool pressNow(const QString& buttonName);

    bool answered() const { return answered_; }
    // The class name of the modal widget that was answered.
    QString answeredClass() const { return answeredClass_; }

Q_SIGNALS:
    void done(bool answered);

private:
    void poll();

    QTimer timer_;
    QString buttonName_;
    std::function<void(QWidget*)> inspect_;
    int remainingPolls_ = 0;
    bool answered_ = false;
    QString answeredClass_;
};
