#pragma once

#include <QApplication>

// The painting program's application object. It turns the platform's tablet
// proximity events into a signal and the process-wide proximity flag the
// canvas reads.
class ZovApplication : public QApplication {
    Q_OBJECT
public:
    ZovApplication(int& argc, char** argv);

Q_SIGNALS:
    // A pen came near the tablet (true) or left it (false).
    void sendTabletDevice(bool active);
    // A later start asked this instance to open a document.
    void openPathRequested(const QString& path);

protected:
    bool event(QEvent* event) override;
};
