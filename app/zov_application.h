#pragma once

#include <QApplication>
#include <functional>

// The painting program's application object. It turns the platform's tablet
// proximity events into a signal and the process-wide proximity flag the
// canvas reads, and tells what waits for the main window's first frame when
// that frame is out.
class ZovApplication : public QApplication {
    Q_OBJECT
public:
    ZovApplication(int& argc, char** argv);

    // Main marks the first frame once; what the first frame does not need
    // (the banner request) waits for it.
    void markFirstFrameDrawn();
    bool firstFrameDrawn() const { return firstFrameDrawn_; }
    // Runs `then` once the first frame is out: at once when it already is,
    // or when this is not the program's application object (tests).
    static void afterFirstFrame(QObject* context, std::function<void()> then);

Q_SIGNALS:
    // A pen came near the tablet (true) or left it (false).
    void sendTabletDevice(bool active);
    // A later start asked this instance to open a document.
    void openPathRequested(const QString& path);
    void firstFrameShown();

protected:
    bool event(QEvent* event) override;

private:
    bool firstFrameDrawn_ = false;
};
