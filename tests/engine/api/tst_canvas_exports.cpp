// The canvas's exports on a shown canvas: PSD, GIF and video through the
// installed exporters, checked by ImageMagick, gifsicle and ffprobe; the
// frames the exporters pull; closing a work mid-export; the animation
// preview and frame thumbnails; the publish cover.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "engine/api/engine_runtime.h"
#include "engine/api/ffmpeg_helper.h"
#include "engine/canvas/canvas_fixture.h"
#include "engine/canvas/members/canvas_member_table.h"
#include "engine/canvas/notices/toast.h"
#include "engine/history/frame_list_model.h"
#include "engine/protobuf/DrawModel.pb.h"
#include "engine/render/layer.h"
#include "export_tools.h"
#include "foundation/file_utils.h"
#include "foundation/screen_dpi.h"
#include "support/fresh_data_home.h"

namespace {

// Side of the square test canvas in pixels; the colours below are opaque QRgb values.
constexpr int kSide = 64;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF00FF00;
constexpr QRgb kBlue = 0xFF0000FF;

// Opaque `argb` in the rectangle (y down) of the layer.
void paintRect(Layer* layer, QRect r, QRgb argb) {
    // Four bytes per pixel in the order R, G, B, A. Every row holds the same colour, so row order
    // inside the buffer does not matter.
    auto* px = new uchar[size_t(r.width()) * r.height() * 4];
    for (int i = 0; i < r.width() * r.height(); ++i) {
        px[i * 4] = uchar(qRed(argb));
        px[i * 4 + 1] = uchar(qGreen(argb));
        px[i * 4 + 2] = uchar(qBlue(argb));
        px[i * 4 + 3] = uchar(qAlpha(argb));
    }
    // setPixelsIn counts rows from the bottom: for QRect(0, 0, 20, 12) on the 64-pixel canvas,
    // bottom is 11 and the start row is 64 - 11 - 1 = 52.
    layer->setPixelsIn(px, r.left(), layer->height() - r.bottom() - 1, r.width(), r.height());
    // The dirty rectangle is left, top, exclusive right and exclusive bottom in y-down
    // coordinates; for the same rectangle that is (0, 0, 20, 12).
    const IntRect rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    layer->addDirtyRect(&rect, true);
}

// Searches every live widget for a Toast with the given text; export results are checked through
// the toast they leave.
bool toastShown(const QString& text) {
    for (QWidget* w : QApplication::allWidgets()) {
        auto* toast = qobject_cast<Toast*>(w);
        if (toast && toast->text() == text) {
            return true;
        }
    }
    return false;
}

// True when each of the four channels, alpha included, differs by at most tolerance; the JPEG
// checks use 24, the lossless ones 1 or 2.
bool near(QRgb a, QRgb b, int tolerance) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

}  // namespace

class TestCanvasExports : public QObject {
    Q_OBJECT
private:
    QTemporaryDir home_;
    int folder_ = 0;
    // Rebuilt before every test and destroyed after it, so frame rate, background and export state
    // never carry over.
    std::unique_ptr<CoreFunctionWidget> canvas_;
    // The three layers from makeCanvas in colour order; tests index them 0 to 2.
    QList<Layer*> layers_;

    // Three named layers: red top-left, green in the middle, blue at the
    // bottom right; three frames, frame k (id k) showing layer k - 1 only.
    bool makeCanvas() {
        canvas_ = makeTestCanvas(home_, kSide, &folder_);
        if (!canvas_) {
            return false;
        }
        layers_.clear();
        GlContextGuard guard(canvas_.get());
        const QRect areas[3] = {QRect(0, 0, 20, 12), QRect(24, 24, 16, 16), QRect(44, 50, 20, 14)};
        const QRgb colours[3] = {kRed, kGreen, kBlue};
        for (int i = 0; i < 3; ++i) {
            Layer* layer =
                canvas_->compositor()->appendNewLayer(0, VertexArrayPool::instance(), QString());
            layer->setName(QStringLiteral("层%1").arg(i + 1).toStdString());
            paintRect(layer, areas[i], colours[i]);
            layers_ << layer;
        }
        canvas_->compositor()->setCurrentLayer(0, layers_.last());
        for (int k = 1; k <= 3; ++k) {
            VisLayerMap map;
            for (int i = 0; i < 3; ++i) {
                // Frame k shows only layer k - 1, at full opacity, so each frame shows one
                // coloured rectangle.
                map[layers_.at(i)->id()].set_visible(i == k - 1);
                map[layers_.at(i)->id()].set_opacity(1.0f);
            }
            canvas_->frameList()->addFrame(k - 1, k, &map, true);
        }
        // Composed once, after all layers and frames are set and before any test reads the canvas.
        canvas_->composeRegion(nullptr, -1);
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(home_.isValid());
        freshDataHome(home_);
        setScreenLogicalDpi(96.0);  // as the start-up records it
        // The runtime installs the exporters, as at the program's start.
        EngineRuntime::instance();
        // A failed check in initTestCase stops the whole run, since none of the exports could run
        // without a backend.
        QVERIFY(CoreFunctionWidget::exportBackend());
    }
    void init() { QVERIFY(makeCanvas()); }
    void cleanup() {
        canvas_.reset();
        // Clears the missing-file path set by missingAdapterFailsTheVideo, so it cannot reach
        // later video exports.
        FFMpegHelper::setLibraryPath(QString());
    }

    void psdExport() {
        if (!haveTool("identify") || !haveTool("convert")) {
            QSKIP("ImageMagick is not installed");
        }
        // Layer 2 at half opacity and layer 3 hidden, to check that both settings reach the PSD.
        layers_[1]->setOpacity(0.5f);
        layers_[2]->setVisible(false);
        canvas_->composeRegion(nullptr, -1);
        const QString path = home_.filePath("work.psd");
        QString error;
        QVERIFY2(canvas_->exportPsd(path, &error), qPrintable(error));
        const QString listing = runTool("identify", {"-format", "%[scene] %w %h %l|", path});
        // Scene 0 is the composite, scene 1 the background, then the three layers by name; the bar
        // after each entry comes from the format string.
        QCOMPARE(listing, QString("0 64 64 |1 64 64 背景|2 64 64 层1|3 64 64 层2|4 64 64 层3|"));
        // Scene 3 is 层2, the half-opaque layer; scene 4 is 层3, the hidden one.
        const QString half = runTool("identify", {"-verbose", path + "[3]"});
        QVERIFY2(half.contains("psd:layer.opacity: 32639"), qPrintable(half));
        const QString hidden = runTool("identify", {"-verbose", path + "[4]"});
        QVERIFY(hidden.contains("psd:layer.invisible: true"));

        // A layer's pixels the right way up: "层1" holds its red rectangle
        // at the top left and nothing at the bottom left.
        const QString layerPng = home_.filePath("layer1.png");
        // Scene 2 is 层1; its pixel at (5, 58) must be transparent, which fails if rows were
        // written bottom-up.
        runTool("convert", {path + "[2]", "PNG32:" + layerPng});
        const QImage layer = QImage(layerPng).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(layer.size(), QSize(kSide, kSide));
        QVERIFY2(near(layer.pixel(5, 5), kRed, 2),
                 qPrintable(QString::number(layer.pixel(5, 5), 16)));
        QCOMPARE(qAlpha(layer.pixel(5, kSide - 6)), 0);

        // The composite is what the canvas shows, at full size.
        std::unique_ptr<QImage> shown = canvas_->renderCanvasImage(1.0f, true, nullptr);
        QVERIFY(shown);
        const QString png = home_.filePath("composite.png");
        runTool("convert", {path + "[0]", "PNG32:" + png});
        const QImage composite = QImage(png).convertToFormat(QImage::Format_ARGB32);
        const QImage expected = shown->convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(composite.size(), QSize(kSide, kSide));
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                QVERIFY2(near(composite.pixel(x, y), expected.pixel(x, y), 2),
                         qPrintable(QString("%1,%2").arg(x).arg(y)));
            }
        }
        QVERIFY(near(composite.pixel(5, 5), kRed, 2));
        // Green at half opacity over white: red and blue become 255 × 0.5 = 127.5, read back as
        // 127, while green stays 255.
        QVERIFY(near(composite.pixel(30, 30), qRgb(127, 255, 127), 2));  // half green on white
        QVERIFY(near(composite.pixel(50, 58), 0xFFFFFFFF, 2));           // hidden blue
    }

    void frameRender() {
        const QSize size = canvas_->exportFrameSize(true);
        QCOMPARE(size, QSize(64, 64));
        // renderFrameImage returns four bytes per pixel in R, G, B, A order, read through pixel
        // below.
        uchar* first = canvas_->renderFrameImage(0, false, true);
        QVERIFY(first);
        // Top row first: the red rectangle is at the top left.
        auto pixel = [&](const uchar* buffer, int x, int y) {
            // Offset of (x, y) is (y × width + x) × 4; for (2, 60) that is (60 × 64 + 2) × 4 =
            // 15368.
            const uchar* p = buffer + (size_t(y) * size.width() + x) * 4;
            return qRgba(p[0], p[1], p[2], p[3]);
        };
        QVERIFY2(near(pixel(first, 2, 2), kRed, 1),
                 qPrintable(QString::number(pixel(first, 2, 2), 16) + " " +
                            QString::number(pixel(first, 2, 60), 16)));
        QVERIFY(near(pixel(first, 2, 60), 0xFFFFFFFF, 1));
        // Copied at once into a QByteArray, since the next call writes into the same buffer, as
        // beyond == first shows.
        const QByteArray last(
            reinterpret_cast<const char*>(canvas_->renderFrameImage(2, false, true)),
            size.width() * size.height() * 4);
        QVERIFY(near(pixel(reinterpret_cast<const uchar*>(last.constData()), 50, 58), kBlue, 1));
        // An index past the end renders the last frame, into the same buffer.
        uchar* beyond = canvas_->renderFrameImage(10, false, true);
        QCOMPARE(beyond, first);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(beyond), last.size()), last);
        // The layers keep their own settings.
        QVERIFY(layers_[0]->isVisible() && layers_[1]->isVisible() && layers_[2]->isVisible());
        // Called only after the last read of the frame buffers.
        canvas_->releaseExportFrames();
    }

    void gifExport_data() {
        QTest::addColumn<bool>("backgroundHidden");
        QTest::newRow("background shown") << false;
        QTest::newRow("background hidden") << true;
    }
    void gifExport() {
        QFETCH(bool, backgroundHidden);
        if (!haveTool("gifsicle") || !haveTool("convert")) {
            QSKIP("gifsicle or ImageMagick is not installed");
        }
        if (backgroundHidden) {
            // With the background hidden, the GIF must be transparent wherever a frame shows no
            // layer.
            canvas_->setBackgroundHidden(0, 0, 0, true, false, false);
            QVERIFY(canvas_->isBackgroundHidden());
        }
        // At 12 frames per second: GIF delays are whole hundredths of a second, so 100 / 12 = 8.33
        // becomes 8, the 0.08 s gifsicle reports for each of the 3 frames.
        canvas_->frameList()->setFrameRate(12);
        const QString name = backgroundHidden ? "anim-clear" : "anim";
        const QString path = home_.filePath(name + ".gif");
        canvas_->exportGifTask(path);
        // The export runs in the background: it is running right after the call and is polled for
        // up to 30 s.
        QVERIFY(canvas_->exportRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!canvas_->exportRunning(), 30000);
        QVERIFY(toastShown(QStringLiteral("GIF生成成功")));
        const QString info = runTool("gifsicle", {"--info", path});
        QVERIFY2(info.contains("3 images") && info.contains("64x64"), qPrintable(info));
        QCOMPARE(info.count("delay 0.08s"), 3);
        // -coalesce writes every frame as a full image, numbered from 0 through %d, so frames 0
        // and 2 can be read as whole pictures.
        runTool("convert", {path, "-coalesce", "PNG32:" + home_.filePath(name + "-%d.png")});
        const QImage f0(home_.filePath(name + "-0.png"));
        const QImage f2(home_.filePath(name + "-2.png"));
        QVERIFY(near(f0.pixel(2, 2), kRed, 2));
        QVERIFY(near(f2.pixel(50, 58), kBlue, 2));
        // Where a frame shows nothing: the white background, or with the
        // background hidden nothing at all.
        if (backgroundHidden) {
            QCOMPARE(qAlpha(f0.pixel(50, 58)), 0);
            QCOMPARE(qAlpha(f2.pixel(2, 2)), 0);
        } else {
            QVERIFY(near(f0.pixel(50, 58), 0xFFFFFFFF, 2));
            QVERIFY(near(f2.pixel(2, 2), 0xFFFFFFFF, 2));
        }
    }

    void videoExport() {
        if (!haveTool("ffprobe")) {
            QSKIP("ffprobe is not installed");
        }
        const QString path = home_.filePath("anim.mp4");
        // No frame rate is set here and the canvas is new, so the 12 from gifExport does not
        // apply; ffprobe sees 10/1.
        canvas_->exportVideo(nullptr, path, false);
        QTRY_VERIFY_WITH_TIMEOUT(!canvas_->exportRunning(), 60000);
        QVERIFY(toastShown(QStringLiteral("视频生成成功")));
        const QString out = runTool(
            "ffprobe", {"-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                        "stream=width,height,r_frame_rate,nb_read_frames", "-of", "csv=p=0", path});
        QCOMPARE(out.trimmed(), QString("64,64,10/1,4"));  // 3 frames + the last again
    }

    void missingAdapterFailsTheVideo() {
        // A library path that does not exist: the video export must end, show its failure toast
        // and leave no file.
        FFMpegHelper::setLibraryPath(home_.filePath("nowhere/libQuillbridge.so"));
        canvas_->exportVideo(nullptr, home_.filePath("none.mp4"), false);
        QTRY_VERIFY_WITH_TIMEOUT(!canvas_->exportRunning(), 10000);
        QVERIFY(toastShown(QStringLiteral("视频生成失败")));
        QVERIFY(!QFile::exists(home_.filePath("none.mp4")));
    }

    void closingMidExport_data() {
        QTest::addColumn<bool>("gif");
        QTest::newRow("gif") << true;
        QTest::newRow("video") << false;
    }
    void closingMidExport() {
        QFETCH(bool, gif);
        // Both rows check that destroying the canvas while an export runs leaves no output file.
        const QString path = home_.filePath(gif ? "closed.gif" : "closed.mp4");
        if (gif) {
            canvas_->exportGifTask(path);
        } else {
            canvas_->exportVideo(nullptr, path, false);
        }
        QVERIFY(canvas_->exportRunning());
        // The encoder asks for its first frame meanwhile; the request waits
        // in this thread's event queue, unanswered.
        QThread::msleep(300);
        canvas_.reset();  // cancels and joins; must not wait for the frame
        // qWait processes pending events, so anything still queued runs before the file check.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(path));
    }

    void preview_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("shown");
        QTest::newRow("from the first") << 1 << QList<int>{1, 2, 3};
        // From frame 3 the preview shows 3, then plays from the first frame to the last: 3, 1, 2,
        // 3.
        QTest::newRow("from the last") << 3 << QList<int>{3, 1, 2, 3};
    }
    void preview() {
        QFETCH(int, start);
        QFETCH(QList<int>, shown);
        canvas_->setCurrentFrame(start);
        canvas_->setPreviewLoopCount(0);  // ignored
        // A count of 0 reads back as 1, so the preview plays one pass.
        QCOMPARE(canvas_->previewLoopCount(), 1);
        QList<int> seen;
        connect(canvas_.get(), &CoreFunctionWidget::notifyGifMakeViewDataSetChanged, this,
                [&](bool reload, bool thumbs, bool) {
                    // Only signals with reload and thumbs both false count as a shown frame; the
                    // selected frame id at that moment is recorded.
                    if (!reload && !thumbs) {
                        seen << canvas_->frameList()->selFrameId();
                    }
                });
        int finished = 0;
        canvas_->startAnimationPreview([&] { ++finished; });
        QVERIFY(canvas_->frameList()->isPreviewPlaying());
        // A second start while playing changes nothing.
        int second = 0;
        canvas_->startAnimationPreview([&] { ++second; });
        QTRY_VERIFY_WITH_TIMEOUT(!canvas_->frameList()->isPreviewPlaying(), 5000);
        // A short wait so a late frame signal would still land in seen.
        QTest::qWait(20);
        QCOMPARE(seen, shown);
        QCOMPARE(finished, 1);
        QCOMPARE(second, 0);
        // The layers take the last shown frame's settings.
        QCOMPARE(canvas_->frameList()->selFrameId(), 3);
        QVERIFY(!layers_[0]->isVisible() && !layers_[1]->isVisible() && layers_[2]->isVisible());
        // The member table's renderFrame is cleared once the preview ends.
        QVERIFY(canvas_->memberTable()->renderFrame == nullptr);
    }

    // Stopped and played again before the stopped preview's next frame was
    // due: the new preview keeps the frame rate (the stopped one's pending
    // timer does not drive it too) and still finishes once.
    void stopAndPlayAgainKeepsThePace() {
        // At 10 frames per second one frame is due every 100 ms; the 80 ms floor below leaves room
        // for timer slack.
        canvas_->frameList()->setFrameRate(10);
        canvas_->setCurrentFrame(1);
        QElapsedTimer clock;
        QList<qint64> steps;
        connect(canvas_.get(), &CoreFunctionWidget::notifyGifMakeViewDataSetChanged, this,
                [&](bool reload, bool thumbs, bool) {
                    if (!reload && !thumbs) {
                        steps << clock.elapsed();
                    }
                });
        // The first preview starts with an empty callback and is stopped at once; its pending
        // timer may still fire during the second preview.
        canvas_->startAnimationPreview({});
        canvas_->frameList()->setPreviewPlaying(false);  // stop
        int finished = 0;
        // The clock and steps start only now, so nothing from the first preview is counted.
        clock.start();
        steps.clear();
        canvas_->startAnimationPreview([&] { ++finished; });
        QTRY_VERIFY_WITH_TIMEOUT(!canvas_->frameList()->isPreviewPlaying(), 5000);
        // The 250 ms wait after the end gives a stray timer time to add a fourth step.
        QTest::qWait(250);
        QCOMPARE(finished, 1);
        QCOMPARE(steps.size(), 3);  // frames 1, 2 and 3 once each
        for (int i = 1; i < steps.size(); ++i) {
            QVERIFY2(steps[i] - steps[i - 1] >= 80,
                     qPrintable(QStringLiteral("frame %1 came after %2 ms")
                                    .arg(i)
                                    .arg(steps[i] - steps[i - 1])));
        }
        QVERIFY(canvas_->memberTable()->renderFrame == nullptr);
    }

    void frameThumbnails() {
        // 50 pt at the 96 dpi set in initTestCase: 50 × 96 / 72 = 66.67, truncated by int to 66.
        const int s = int(ptToPx(50.0));
        QCOMPARE(s, 66);
        std::unique_ptr<QImage> image(canvas_->frameImage(0));
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(s, s));
        // Index 3 is past the three frames and gives no image.
        QVERIFY(!canvas_->frameImage(3));
        std::unique_ptr<QImage> last(canvas_->frameImage(2));
        QVERIFY(last && *last != *image);
    }

    void publishVideo() {
        QSignalSpy published(canvas_.get(), &CoreFunctionWidget::notifyPublishWork);
        QFile::remove(publishCoverPath());
        QFile::remove(publishVideoPath());
        // coverpos counts from 0, so 1 selects the second frame.
        canvas_->frameList()->frameData()->set_coverpos(1);
        // With last argument 2 the export also produces a video and runs in the background;
        // frameCount 4 matches the video export's 3 frames plus the repeated last.
        canvas_->exportCoverImage(QString(), QString(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!canvas_->exportRunning(), 60000);
        QCOMPARE(published.count(), 1);
        const PublishParams* params = canvas_->publishParams();
        QCOMPARE(params->sourcePath, publishVideoPath());
        QVERIFY(QFile::exists(publishVideoPath()));
        QCOMPARE(params->frameCount, 4);
        QCOMPARE(QSize(params->outputWidth, params->outputHeight), QSize(64, 64));
        // The cover is the cover frame: frame 2 shows the green square.
        const QImage cover(publishCoverPath());
        QCOMPARE(cover.size(), QSize(64, 64));
        QVERIFY(near(cover.pixel(32, 32), kGreen, 24));  // JPEG
        QVERIFY(near(cover.pixel(4, 4), 0xFFFFFFFF, 24));
    }

    void publishCover() {
        QSignalSpy published(canvas_.get(), &CoreFunctionWidget::notifyPublishWork);
        // Checked afterwards: saving the draft must not leave a .zov file in the current
        // directory.
        const QString stray = QDir::current().filePath(".zov");
        QFile::remove(publishCoverPath());
        // Unsaved changes: the work is saved into its draft only.
        canvas_->addLayer(0, 0, 0, QString(), false);
        QVERIFY(canvas_->hasUnsavedChanges());
        // With last argument 1 the publish happens at once: the signal has fired and the cover
        // exists when the call returns, with no wait.
        canvas_->exportCoverImage(QString(), QString(), 1);
        QCOMPARE(published.count(), 1);
        QVERIFY(QFile::exists(publishCoverPath()));
        // The unsaved layer was saved into the draft before publishing, so no changes remain.
        QVERIFY(!canvas_->hasUnsavedChanges());
        QVERIFY(!QFile::exists(stray));
        QCOMPARE(canvas_->publishParams()->coverPath, publishCoverPath());
    }
};

int main(int argc, char** argv) {
    // As the program does: every GL context shares one group, so the
    // process-wide programs and views serve each canvas.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The attribute must be set before QApplication is constructed, which is why main is written
    // by hand instead of using a test macro.
    QApplication app(argc, argv);
    TestCanvasExports test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_canvas_exports.moc"
