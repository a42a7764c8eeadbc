// Video export through the adapter library, checked with ffprobe, and the
// preview player decoding it again.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/api/ffmpeg_helper.h"
#include "engine/api/image_provider.h"
#include "engine/api/play_video.h"
#include "export_tools.h"

namespace {

// Answers every frame request on this (the GUI) thread with a frame whose
// colour changes with the index, as the canvas does.
class FrameSource : public QObject {
public:
    // Connects with a queued connection, so render runs in this object's thread, the test thread,
    // whichever thread emits the request. The QTRY waits spin that thread's event loop, and the
    // requests are answered during them.
    FrameSource(ImageProvider* provider, int width, int height, bool noise = false)
        : provider_(provider), width_(width), height_(height), noise_(noise) {
        connect(provider, &ImageProvider::getNextImage, this, &FrameSource::render,
                Qt::QueuedConnection);
    }
    // Every requested index, in order. encodeAndProbe expects frames + 1 entries: 5 frames give 6
    // requests.
    QList<int> asked;

private:
    void render(int index, bool, bool, bool isGif) {
        QVERIFY(!isGif);
        asked.append(index);
        // Kept in a member, so the pixels handed to notifyProcessNextImage stay allocated after
        // render returns, until the next request replaces them.
        frame_ = QImage(width_, height_, QImage::Format_RGBA8888);
        // The hue steps 40 degrees a frame (index 5 gives 200) and comes back to 0 at index 9.
        frame_.fill(QColor::fromHsv((index * 40) % 360, 200, 220));
        if (noise_) {
            // A linear congruential generator seeded from the index. For example, index 0 starts
            // at 1 and index 1 at 7920. Each frame's noise is therefore the same on every run but
            // differs between frames. The top byte of each step fills every byte, alpha included.
            quint32 seed = quint32(index) * 7919u + 1u;
            uchar* p = frame_.bits();
            for (qsizetype i = 0; i < frame_.sizeInBytes(); ++i) {
                seed = seed * 1664525u + 1013904223u;
                p[i] = uchar(seed >> 24);
            }
        }
        provider_->notifyProcessNextImage(frame_.bits());
    }
    ImageProvider* provider_;
    int width_;
    int height_;
    bool noise_;
    QImage frame_;
};

// Counts the images given to setImage and keeps the size of the latest one. encodeAndProbe hands
// it to PlayVideo and checks both.
class Preview : public QObject {
    Q_OBJECT
public:
    int frames = 0;
    QSize size;
public Q_SLOTS:
    void setImage(const QImage& image) {
        ++frames;
        size = image.size();
    }
};

// -count_frames makes ffprobe decode the first video stream to fill nb_read_frames. The default
// writer without wrappers prints "key=value" lines. The key is the text before the first '=' and
// the value everything after it, so "r_frame_rate=12/1" gives "12/1". A key that never appears
// reads as an empty value, which toInt turns into 0.
QMap<QString, QString> probe(const QString& path) {
    const QString out = runTool(
        "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=codec_name,width,height,r_frame_rate,nb_read_frames", "-of",
                    "default=noprint_wrappers=1", path});
    QMap<QString, QString> values;
    for (const QString& line : out.split('\n', Qt::SkipEmptyParts)) {
        values.insert(line.section('=', 0, 0), line.section('=', 1));
    }
    return values;
}

}  // namespace

class TestVideoExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodeAndProbe_data();
    void encodeAndProbe();
    void failuresLeaveNoFile();
    void missingAdapterReportsFailure();
    void cancelWhileWaiting();
};

void TestVideoExport::encodeAndProbe_data() {
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QSize>("size");
    QTest::newRow("5 frames at 12") << 5 << 12 << QSize(64, 48);
    QTest::newRow("1 frame at 24") << 1 << 24 << QSize(320, 176);
}

void TestVideoExport::encodeAndProbe() {
    QFETCH(int, frames);
    QFETCH(int, rate);
    QFETCH(QSize, size);
    FFMpegHelper helper;
    QVERIFY2(helper.hasCodec(), qPrintable(helper.loadError()));
    QTemporaryDir dir;
    const QString path = dir.filePath("work.mp4");
    ImageProvider provider(frames, false, false, false);
    QCOMPARE(provider.frameCount(), frames + 1);  // the last frame twice
    FrameSource source(&provider, size.width(), size.height());
    // Created before startEncode, so a finishAll emitted at once is still counted.
    QSignalSpy finished(&provider, &ImageProvider::finishAll);
    helper.startEncode(path, size.width(), size.height(), rate, &provider);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 60000);
    QVERIFY(finished.at(0).at(0).toBool());
    QCOMPARE(source.asked.size(), frames + 1);
    QVERIFY(!QFile::exists(path + ".part"));
    // Checked after the encoding asserts, so those still run where ffprobe is missing.
    if (!haveTool("ffprobe")) {
        QSKIP("ffprobe is not installed");
    }
    const QMap<QString, QString> info = probe(path);
    QCOMPARE(info.value("width").toInt(), size.width());
    QCOMPARE(info.value("height").toInt(), size.height());
    QCOMPARE(info.value("r_frame_rate"), QString("%1/1").arg(rate));
    QCOMPARE(info.value("nb_read_frames").toInt(), frames + 1);
    QVERIFY2(info.value("codec_name") == "h264" || info.value("codec_name") == "mpeg4",
             qPrintable(info.value("codec_name")));

    // The preview player decodes it again until it is stopped.
    Preview preview;
    auto player = std::make_unique<PlayVideo>(path, 100, &preview);
    player->start();
    // The value 100 is passed to PlayVideo as it stands. player is held in a unique_ptr so reset
    // destroys it before the final count.
    QTRY_VERIFY_WITH_TIMEOUT(preview.frames >= 1, 10000);
    QCOMPARE(preview.size, size);
    player->stop();
    player->wait();
    const int shown = preview.frames;
    player.reset();
    // Lets images still queued for preview arrive before the last check. Neither count may exceed
    // the frames + 1 in the file.
    QTest::qWait(50);
    QVERIFY(preview.frames <= frames + 1 && shown <= frames + 1);
}

// Each case gets its own helper and provider. A size of 15 × 15 or a missing folder must end with
// finishAll(false) and leave neither the file nor its ".part".
void TestVideoExport::failuresLeaveNoFile() {
    QTemporaryDir dir;
    // An odd size, and a folder that does not exist: failure, no file.
    for (const auto& [path, size] :
         {std::pair<QString, QSize>(dir.filePath("odd.mp4"), QSize(15, 15)),
          std::pair<QString, QSize>(dir.filePath("no/such.mp4"), QSize(32, 32))}) {
        FFMpegHelper helper;
        ImageProvider provider(2, false, false, false);
        FrameSource source(&provider, size.width(), size.height());
        QSignalSpy finished(&provider, &ImageProvider::finishAll);
        helper.startEncode(path, size.width(), size.height(), 10, &provider);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        QVERIFY(!finished.at(0).at(0).toBool());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + ".part"));
    }
    // A full file system.
    const QString mountPoint = dir.filePath("full");
    QDir().mkpath(mountPoint);
    // Mounting needs privileges. The skip comes after the loop, so the first two cases have
    // already been checked.
    if (QProcess::execute("mount", {"-t", "tmpfs", "-o", "size=8k", "tmpfs", mountPoint}) != 0) {
        QSKIP("a small tmpfs cannot be mounted here");
    }
    bool ok = true;
    QStringList left;
    {
        FFMpegHelper helper;
        ImageProvider provider(20, false, false, false);
        FrameSource source(&provider, 256, 256, true);
        QSignalSpy finished(&provider, &ImageProvider::finishAll);
        helper.startEncode(mountPoint + "/v.mp4", 256, 256, 10, &provider);
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 30000);
        ok = finished.at(0).at(0).toBool();
        helper.wait();
        left = QDir(mountPoint).entryList(QDir::Files | QDir::Hidden);
    }
    // Unmounted before the checks, because a failing QVERIFY returns at once and would leave the
    // tmpfs mounted.
    QProcess::execute("umount", {mountPoint});
    QVERIFY(!ok);
    QVERIFY2(left.isEmpty(), qPrintable(left.join(",")));
}

void TestVideoExport::missingAdapterReportsFailure() {
    QTemporaryDir dir;
    // The path names a file that does not exist in an empty folder. It is cleared again right
    // after the construction, so later helpers are not built with it.
    FFMpegHelper::setLibraryPath(dir.filePath("libQuillbridge.so"));
    FFMpegHelper helper;
    FFMpegHelper::setLibraryPath(QString());
    QVERIFY(!helper.hasCodec());
    QVERIFY(helper.loadError().contains("missing"));
    ImageProvider provider(3, false, false, false);
    QSignalSpy finished(&provider, &ImageProvider::finishAll);
    helper.startEncode(dir.filePath("v.mp4"), 64, 64, 10, &provider);
    // No QTRY here: finishAll has already been emitted by the time startEncode returns.
    QCOMPARE(finished.count(), 1);
    QVERIFY(!finished.at(0).at(0).toBool());
    // No thread was started for the failed encode.
    QVERIFY(!helper.isRunning());
}

// No FrameSource answers here, so the encoder stays waiting on its first request until cancel().
// Destroying the helper must then emit one finishAll(false) and leave no file.
void TestVideoExport::cancelWhileWaiting() {
    QTemporaryDir dir;
    const QString path = dir.filePath("cancel.mp4");
    auto helper = std::make_unique<FFMpegHelper>();
    QVERIFY(helper->hasCodec());
    ImageProvider provider(5, false, false, false);
    QSignalSpy asked(&provider, &ImageProvider::getNextImage);
    QSignalSpy finished(&provider, &ImageProvider::finishAll);
    helper->startEncode(path, 64, 64, 10, &provider);
    QTRY_VERIFY_WITH_TIMEOUT(asked.count() > 0, 10000);  // nobody answers
    provider.cancel();
    helper.reset();  // joins the thread
    QCOMPARE(finished.count(), 1);
    QVERIFY(!finished.at(0).at(0).toBool());
    QVERIFY(!QFile::exists(path));
    QVERIFY(!QFile::exists(path + ".part"));
}

// A core application without widgets. Preview is a plain QObject, and the queued connections only
// need the core event loop.
QTEST_GUILESS_MAIN(TestVideoExport)
#include "tst_video_export.moc"
