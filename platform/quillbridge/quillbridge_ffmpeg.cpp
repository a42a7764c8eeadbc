// The "ffmpeg" export of the adapter library: one codec object over
// libavcodec, libavformat and libswscale. Video is written as MP4; the
// encoder is chosen when the object is made: H.264 through libx264 where
// that encoder is present, MPEG-4 Part 2 otherwise. Which one is said in the
// log. The file is written under a temporary name and renamed at the end, so
// a failed or cancelled export leaves nothing at the path.

#include <QByteArray>
#include <QDebug>
#include <QImage>
#include <cstdio>
#include <string>

#include "platform/quillbridge/ffmpeg_codec.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace {

// Turns a libav error code into text for the log; the zero-filled buffer keeps the text terminated
// even if av_strerror writes nothing.
QString avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return QString::fromLocal8Bit(text);
}

// Everything one encode allocates; freed in every outcome.
struct EncodeState {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scale = nullptr;
    // Set only once avio_open has succeeded, so the destructor closes format->pb only when the
    // output file was really opened; encodeTo clears it again after closing the file itself.
    bool fileOpen = false;

    // Each early return in encodeTo leaves some members null; the libav free calls accept null
    // pointers, so one destructor covers every partly built state.
    ~EncodeState() {
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (fileOpen) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }
};

class Codec final : public FFMpegCodec {
public:
    // Encodes into "<path>.part" and renames it to the path only on success, so "/tmp/a.mp4" is
    // written as "/tmp/a.mp4.part" first. Any failure removes the temporary file. With a non-null
    // provider, finish() is called exactly once; a null provider returns without it.
    void encode(const char* path, int width, int height, int frameRate,
                FFMpegImageProvider* provider) override {
        if (!provider) {
            return;
        }
        const std::string target = path ? path : "";
        const std::string temporary = target + ".part";
        const bool ok = encodeTo(temporary, width, height, frameRate, provider);
        if (ok && std::rename(temporary.c_str(), target.c_str()) == 0) {
            provider->finish(true);
            return;
        }
        std::remove(temporary.c_str());
        // Here ok means the encode succeeded and only the rename failed.
        if (ok) {
            qWarning().noquote() << "quillbridge: cannot move the video into place";
        }
        provider->finish(false);
    }

    void play(const char* path, FFMpegFrameCallback callback, void* user) override {
        if (!path || !callback) {
            return;
        }
        AVFormatContext* format = nullptr;
        if (avformat_open_input(&format, path, nullptr, nullptr) < 0) {
            qWarning().noquote() << "quillbridge: cannot open" << QString::fromLocal8Bit(path);
            return;
        }
        AVCodecContext* codec = nullptr;
        AVFrame* frame = av_frame_alloc();
        AVFrame* rgba = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        SwsContext* scale = nullptr;
        const AVCodec* decoder = nullptr;
        int stream = -1;
        // Stream info must be read before the best video stream and its decoder can be chosen; on
        // failure stream stays -1 and only the cleanup below runs.
        if (avformat_find_stream_info(format, nullptr) >= 0) {
            stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
        }
        if (stream >= 0 && decoder && frame && rgba && packet) {
            codec = avcodec_alloc_context3(decoder);
            if (codec &&
                avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0 &&
                avcodec_open2(codec, decoder, nullptr) >= 0) {
                bool go = true;
                // Pulls every frame the decoder has ready and hands each to the callback as
                // tightly packed RGBA; stops the whole playback once the callback answers 0 or a
                // conversion step fails.
                auto drain = [&]() {
                    while (go && avcodec_receive_frame(codec, frame) >= 0) {
                        // Reuses the scaler while the frame's size and pixel format stay the same,
                        // and rebuilds it when they change mid-stream.
                        scale = sws_getCachedContext(scale, frame->width, frame->height,
                                                     AVPixelFormat(frame->format), frame->width,
                                                     frame->height, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                                                     nullptr, nullptr, nullptr);
                        if (!scale) {
                            go = false;
                            break;
                        }
                        // The RGBA buffer is reallocated only when the picture size changes, not
                        // for every frame.
                        if (rgba->width != frame->width || rgba->height != frame->height) {
                            av_frame_unref(rgba);
                            rgba->format = AV_PIX_FMT_RGBA;
                            rgba->width = frame->width;
                            rgba->height = frame->height;
                            if (av_frame_get_buffer(rgba, 0) < 0) {
                                go = false;
                                break;
                            }
                        }
                        sws_scale(scale, frame->data, frame->linesize, 0, frame->height, rgba->data,
                                  rgba->linesize);
                        // Copies row by row because rgba->linesize may be padded beyond width * 4,
                        // while the callback expects exactly width * 4 bytes per row: 640x360
                        // gives 921600 bytes.
                        QByteArray packed(frame->width * frame->height * 4, Qt::Uninitialized);
                        for (int y = 0; y < frame->height; ++y) {
                            memcpy(packed.data() + y * frame->width * 4,
                                   rgba->data[0] + y * rgba->linesize[0], size_t(frame->width) * 4);
                        }
                        go = callback(reinterpret_cast<const unsigned char*>(packed.constData()),
                                      frame->width, frame->height, int(QImage::Format_RGBA8888),
                                      user) != 0;
                    }
                };
                // Packets of other streams are skipped, but every packet is unreferenced before
                // the next read.
                while (go && av_read_frame(format, packet) >= 0) {
                    if (packet->stream_index == stream && avcodec_send_packet(codec, packet) >= 0) {
                        drain();
                    }
                    av_packet_unref(packet);
                }
                // A null packet puts the decoder into draining mode so it gives out the frames it
                // still holds; skipped when the callback already asked to stop.
                if (go) {
                    avcodec_send_packet(codec, nullptr);
                    drain();
                }
            }
        }
        // Reached on every path after a successful open, including a failed decoder setup; all
        // frees accept null pointers.
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&rgba);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&format);
    }

    // The base class destructor is protected, so callers free the object through release() rather
    // than delete.
    void release() override { delete this; }

private:
    // Prefers libx264 by name and falls back to the built-in MPEG-4 Part 2 encoder; null makes
    // encodeTo fail.
    static const AVCodec* pickEncoder() {
        if (const AVCodec* h264 = avcodec_find_encoder_by_name("libx264")) {
            qInfo().noquote() << "quillbridge: video encoder H.264 (libx264)";
            return h264;
        }
        if (const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4)) {
            qInfo().noquote() << "quillbridge: video encoder MPEG-4 Part 2 (no libx264)";
            return mpeg4;
        }
        qWarning().noquote() << "quillbridge: no video encoder (neither libx264 nor MPEG-4)";
        return nullptr;
    }

    // A null frame flushes the encoder. EAGAIN (the encoder wants more input) and EOF (the flush
    // is complete) both end the loop as success; every packet received before that is written.
    static bool send(EncodeState& s, AVFrame* frame, AVStream* stream) {
        if (avcodec_send_frame(s.codec, frame) < 0) {
            return false;
        }
        for (;;) {
            const int r = avcodec_receive_packet(s.codec, s.packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) {
                return true;
            }
            if (r < 0) {
                return false;
            }
            // Packets carry codec time (1/frameRate); the muxer may have changed the stream's time
            // base while writing the header, so each packet is rescaled.
            av_packet_rescale_ts(s.packet, s.codec->time_base, stream->time_base);
            s.packet->stream_index = stream->index;
            const int w = av_interleaved_write_frame(s.format, s.packet);
            if (w < 0) {
                qWarning().noquote() << "quillbridge: write failed:" << avError(w);
                return false;
            }
        }
    }

    // Width and height must be even because YUV 4:2:0 halves both chroma dimensions: 1280x720
    // passes, 1281x720 fails before anything is allocated.
    bool encodeTo(const std::string& path, int width, int height, int frameRate,
                  FFMpegImageProvider* provider) {
        EncodeState s;
        const AVCodec* encoder = pickEncoder();
        if (!encoder || width <= 0 || height <= 0 || width % 2 || height % 2 || frameRate <= 0) {
            return false;
        }
        if (avformat_alloc_output_context2(&s.format, nullptr, "mp4", path.c_str()) < 0 ||
            !s.format) {
            return false;
        }
        AVStream* stream = avformat_new_stream(s.format, nullptr);
        s.codec = avcodec_alloc_context3(encoder);
        s.frame = av_frame_alloc();
        s.packet = av_packet_alloc();
        if (!stream || !s.codec || !s.frame || !s.packet) {
            return false;
        }
        s.codec->width = width;
        s.codec->height = height;
        // With a time base of 1/frameRate the pts simply counts frames: at 30 fps, frame 60 is at
        // 2 seconds.
        s.codec->time_base = AVRational{1, frameRate};
        s.codec->framerate = AVRational{frameRate, 1};
        s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
        s.codec->thread_count = 0;  // as many as the machine offers
        // MPEG-4 gets a fixed quantiser of 4 and a key frame every 12 frames; libx264 keeps its
        // own defaults.
        if (encoder->id == AV_CODEC_ID_MPEG4) {
            s.codec->gop_size = 12;
            s.codec->flags |= AV_CODEC_FLAG_QSCALE;
            s.codec->global_quality = FF_QP2LAMBDA * 4;
        }
        // MP4 wants codec headers in the container rather than repeated in the stream.
        if (s.format->oformat->flags & AVFMT_GLOBALHEADER) {
            s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        int r = avcodec_open2(s.codec, encoder, nullptr);
        if (r < 0 || avcodec_parameters_from_context(stream->codecpar, s.codec) < 0) {
            qWarning().noquote() << "quillbridge: encoder refused:" << avError(r);
            return false;
        }
        // Only a hint for the muxer; avformat_write_header may replace it, hence the rescale in
        // send().
        stream->time_base = s.codec->time_base;
        stream->avg_frame_rate = s.codec->framerate;
        r = avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE);
        if (r < 0) {
            qWarning().noquote() << "quillbridge: cannot create the video file:" << avError(r);
            return false;
        }
        s.fileOpen = true;
        if ((r = avformat_write_header(s.format, nullptr)) < 0) {
            qWarning().noquote() << "quillbridge: cannot write the header:" << avError(r);
            return false;
        }
        s.frame->format = s.codec->pix_fmt;
        s.frame->width = width;
        s.frame->height = height;
        // Converts the provider's RGBA to the encoder's YUV 4:2:0 at the same size.
        s.scale = sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                                 SWS_BICUBIC, nullptr, nullptr, nullptr);
        if (av_frame_get_buffer(s.frame, 0) < 0 || !s.scale) {
            return false;
        }
        qint64 pts = 0;
        while (provider->hasNext()) {
            const unsigned char* pixels = provider->nextImage();
            if (!pixels) {
                return false;  // cancelled
            }
            // The encoder may still hold references to the previous frame's buffers; this gives
            // the frame its own buffers before they are overwritten.
            if (av_frame_make_writable(s.frame) < 0) {
                return false;
            }
            const uint8_t* source[1] = {pixels};
            // width * 4 matches the provider's tightly packed rows of 4-byte pixels.
            const int stride[1] = {width * 4};
            sws_scale(s.scale, source, stride, 0, height, s.frame->data, s.frame->linesize);
            s.frame->pts = pts++;
            if (!send(s, s.frame, stream)) {
                return false;
            }
        }
        // Flushes the frames the encoder still buffers before the trailer is written.
        if (!send(s, nullptr, stream)) {
            return false;
        }
        if ((r = av_write_trailer(s.format)) < 0) {
            qWarning().noquote() << "quillbridge: cannot finish the file:" << avError(r);
            return false;
        }
        // Closed here rather than in the destructor so a failing final write is noticed; clearing
        // fileOpen keeps the destructor from closing it a second time.
        r = avio_closep(&s.format->pb);
        s.fileOpen = false;
        if (r < 0 || (s.format->pb && s.format->pb->error)) {
            qWarning().noquote() << "quillbridge: cannot close the file:" << avError(r);
            return false;
        }
        return true;
    }
};

}  // namespace

// Each call makes a new codec object that the caller frees with release(); the log level is set
// process-wide on every call.
extern "C" __attribute__((visibility("default"))) FFMpegCodec* ffmpeg() {
    // The codecs' own statistics stay out of the program's error output.
    av_log_set_level(AV_LOG_ERROR);
    return new Codec();
}
