#pragma once

#include <QString>
#include <QThread>

class FFMpegCodec;
class FFMpegImageProvider;
class QLibrary;

// Runs the adapter library's video codec on a thread of its own. The library
// "libQuillbridge.so" is loaded by absolute path from the program's folder
// when the helper is made; without it (or without its "ffmpeg" export) the
// helper has no codec and every encode fails at once through the provider's
// finish(false), so the caller's completion handler reports and cleans up.
class FFMpegHelper : public QThread {
    Q_OBJECT
public:
    explicit FFMpegHelper(QObject* parent = nullptr);
    // Waits for the thread, then releases the codec.
    ~FFMpegHelper() override;

    bool hasCodec() const { return codec_ != nullptr; }
    // Why there is no codec (empty when there is one).
    QString loadError() const { return loadError_; }
    // The library's absolute path in the program folder.
    static QString libraryPath();
    // Another adapter path for helpers made from now on (empty: the program
    // folder's); tests point it at a missing file.
    static void setLibraryPath(const QString& path);

    // Starts the thread that encodes the provider's frames into `path`.
    void startEncode(const QString& path, int width, int height, int frameRate,
                     FFMpegImageProvider* provider);
    // Decodes the video at `path`, calling `frame` for each picture; blocks.
    // Nothing without a codec.
    void playVideo(const QString& path, int (*frame)(const unsigned char*, int, int, int, void*),
                   void* user);

protected:
    void run() override;

private:
    FFMpegCodec* codec_ = nullptr;
    QString loadError_;
    QString path_;
    int width_ = 0;
    int height_ = 0;
    int frameRate_ = 0;
    FFMpegImageProvider* provider_ = nullptr;
};
