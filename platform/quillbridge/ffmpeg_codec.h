#pragma once

// The video side of the adapter library "libQuillbridge.so": its export
// "ffmpeg" (a C function without arguments) returns a codec object that
// writes a video from frames it pulls, and decodes a video frame by frame.
// The program loads the library by absolute path from its own folder; this
// header is all the two share.

// Where the codec takes its frames from. A frame is width x height pixels of
// 4 bytes R, G, B, A, top row first, valid until the next nextImage().
class FFMpegImageProvider {
public:
    virtual bool hasNext() = 0;
    // Null when the export was cancelled: the codec stops and fails.
    virtual unsigned char* nextImage() = 0;
    // The index of the next frame to be delivered (0 before the first).
    virtual int currentIndex() = 0;
    // The codec reports the end of its work, once.
    virtual void finish(bool success) = 0;

protected:
    ~FFMpegImageProvider() = default;
    int index_ = 0;
};

// pixels, width, height, pixel format (a QImage::Format value), user;
// answers nonzero to go on, 0 to stop.
typedef int (*FFMpegFrameCallback)(const unsigned char* pixels, int width, int height, int format,
                                   void* user);

class FFMpegCodec {
public:
    // Writes a video of width x height at frameRate frames a second from the
    // provider's frames (pulled only while hasNext() answers true) and calls
    // finish() once: true when the file was written. `path` in the local
    // 8-bit encoding. Blocks until done. A failed encode leaves no file.
    virtual void encode(const char* path, int width, int height, int frameRate,
                        FFMpegImageProvider* provider) = 0;
    // Decodes the video at `path` and calls `frame` for every picture until
    // it answers 0 or the video ends. Blocks until done.
    virtual void play(const char* path, FFMpegFrameCallback frame, void* user) = 0;
    // Frees the object.
    virtual void release() = 0;

protected:
    ~FFMpegCodec() = default;
};

extern "C" {
typedef FFMpegCodec* (*QuillbridgeFfmpegExport)();
}
