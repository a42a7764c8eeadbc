#pragma once

#include <QMutex>
#include <QObject>
#include <QWaitCondition>

#include "platform/quillbridge/ffmpeg_codec.h"

// Hands the frames of an export from the GUI thread, where the canvas
// renders them, to the encoder's thread. The encoder calls nextImage(), which
// emits getNextImage and waits; the canvas, reached through a queued
// connection, renders the frame and answers through notifyProcessNextImage.
// cancel() ends every wait at once: nextImage() then answers null, so that
// closing a work never waits on a frame the GUI thread will not render.
class ImageProvider : public QObject, public FFMpegImageProvider {
    Q_OBJECT
public:
    // `frames`: the frames of the animation, read on the GUI thread when the
    // export starts; a video gets one frame more (the last frame again).
    ImageProvider(int frames, bool publish, bool drawWaterMark, bool isGif,
                  QObject* parent = nullptr);
    ~ImageProvider() override;

    int frameCount() const { return frameCount_; }
    bool hasNext() override;
    unsigned char* nextImage() override;
    int currentIndex() override;
    void finish(bool success) override;

    // Ends the current and every later wait; nextImage() answers null.
    void cancel();
    bool isCancelled() const;

Q_SIGNALS:
    void getNextImage(int index, bool publish, bool drawWaterMark, bool isGif);
    void finishAll(bool success);

public Q_SLOTS:
    void notifyProcessNextImage(uchar* img);

private:
    int frameCount_;
    unsigned char* delivered_ = nullptr;
    mutable QMutex mutex_;
    QWaitCondition ready_;
    bool publish_;
    bool drawWaterMark_;
    bool isGif_;
    bool cancelled_ = false;
    bool waiting_ = false;
};
