#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QSemaphore>
#include <QString>
#include <memory>

class FFMpegHelper;

// Plays a video into a preview widget from Qt's global thread pool: every
// decoded frame goes, as a QImage, to the widget's slot setImage(QImage) on
// the GUI thread, one frame each 1000 / frameRate ms. The owner keeps the
// task (the pool never deletes it); stop() makes the next frame end the
// playing, and destroying the task stops it and waits until the pool is done
// with it.
class PlayVideo : public QRunnable {
public:
    PlayVideo(const QString& path, int frameRate, QObject* widget);
    ~PlayVideo() override;

    // Starts the task on the global pool (once).
    void start();
    // Clears the widget: the next frame callback answers 0.
    void stop();
    // Waits until run() has returned (at once when it never started).
    void wait();

    void run() override;
    static int onFrame(const unsigned char* data, int width, int height, int format, void* user);

private:
    QMutex mutex_;
    QString path_;
    int frameRate_;
    QPointer<QObject> widget_;
    std::unique_ptr<FFMpegHelper> helper_;
    QSemaphore done_;
    bool started_ = false;
    bool finished_ = false;
};
