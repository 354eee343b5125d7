/*
 * Re-encodes the pictures of one video file with a caption drawn into each, and copies its sound
 * packets into a new fast-start MP4 without re-encoding them. WriteOverlayVideo opens a decoder
 * for the best video stream and a libx264 encoder with the same size, time base and frame rate,
 * then reads packets in file order. Video packets go through drainDecoder: it captions each
 * decoded picture from the telemetry row that RowFinder picks and feeds it to the encoder, and
 * drainEncoder writes the encoder's packets. Sound packets are rescaled and written directly. At
 * end of input, the decoder and then the encoder are flushed before the trailer is written. The
 * unique_ptr deleters free every FFmpeg object on each early return.
 */
#include "clip_overlay.h"

#include "clip_span.h"
#include "overlay_caption.h"

#include <QFile>

#include <algorithm>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

namespace kv::engine {

namespace {

// Deleters for std::unique_ptr, so that each FFmpeg handle is released by its matching free call
// on every return path.
struct InputCloser {
    void operator()(AVFormatContext* ic) const { avformat_close_input(&ic); }
};
// avformat_free_context does not close the file that avio_open opened, so pb is closed first, and
// only if it was opened.
struct OutputCloser {
    void operator()(AVFormatContext* oc) const {
        if (oc->pb) {
            avio_closep(&oc->pb);
        }
        avformat_free_context(oc);
    }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};

// Turns a negative FFmpeg return code into readable text for the error messages.
QString AvText(int rc) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// The record shown at ms on the clip's time line: the last at or before it.
class RowFinder {
public:
    // Stores pointers into telemetry, which must outlive the finder. At stops at the first row
    // past ms, so videoMs must rise across all pieces and rows in the order given.
    explicit RowFinder(const std::vector<RecordingTelemetry>& pieces) {
        for (const RecordingTelemetry& piece : pieces) {
            for (const TelemetryRow& row : piece.rows) {
                rows_.push_back(&row);
            }
        }
    }
    // Called with ms in increasing order (mostly): walks on from the last.
    const TelemetryRow* At(std::int64_t ms) {
        // If ms went back before the last row returned, the walk restarts from the first row
        // rather than searching backwards. For example, At(500) returns the row at 400, and a
        // following At(300) sees 400 > 300 and restarts.
        if (next_ > 0 && rows_[next_ - 1]->videoMs > ms) {
            next_ = 0;
        }
        while (next_ < rows_.size() && rows_[next_]->videoMs <= ms) {
            ++next_;
        }
        // With rows at 0, 1000 and 2000 ms, At(1500) stops with next_ at 2 and returns the row at
        // 1000. An ms before the first row, or no rows at all, gives nullptr.
        return next_ == 0 ? nullptr : rows_[next_ - 1];
    }

private:
    std::vector<const TelemetryRow*> rows_;
    // Index of the first row not yet passed; the row shown is the one before it.
    std::size_t next_ = 0;
};

} // namespace

OperationResult WriteOverlayVideo(const QString& source,
                                  const std::vector<RecordingTelemetry>& telemetry,
                                  const CalendarTime& firstFrame, const QString& target,
                                  const OperationControl* control, OverlayWritten& written) {
    // Reset so that a failed call reports only its own error and frame count.
    written = OverlayWritten{};
    const auto fail = [&](const QString& why) {
        written.error = why;
        return kOperationFailed;
    };
    AVFormatContext* rawInput = nullptr;
    if (const int rc =
            avformat_open_input(&rawInput, QFile::encodeName(source).constData(), nullptr, nullptr);
        rc < 0) {
        return fail(QStringLiteral("cannot read %1: %2").arg(source, AvText(rc)));
    }
    std::unique_ptr<AVFormatContext, InputCloser> input(rawInput);
    if (const int rc = avformat_find_stream_info(input.get(), nullptr); rc < 0) {
        return fail(QStringLiteral("cannot read %1: %2").arg(source, AvText(rc)));
    }
    // A missing video stream is fatal. A missing sound stream only leaves audioIndex negative, and
    // then no sound track is made.
    const int videoIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex < 0) {
        return fail(QStringLiteral("%1 has no pictures").arg(source));
    }
    const int audioIndex = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVStream* inVideo = input->streams[videoIndex];

    const AVCodec* decoderCodec = avcodec_find_decoder(inVideo->codecpar->codec_id);
    std::unique_ptr<AVCodecContext, CodecCloser> decoder(
        decoderCodec ? avcodec_alloc_context3(decoderCodec) : nullptr);
    if (!decoder || avcodec_parameters_to_context(decoder.get(), inVideo->codecpar) < 0) {
        return fail(QStringLiteral("no decoder for the pictures of %1").arg(source));
    }
    // A thread count of 0 lets the codec choose how many threads to use.
    decoder->thread_count = 0;
    if (const int rc = avcodec_open2(decoder.get(), decoderCodec, nullptr); rc < 0) {
        return fail(QStringLiteral("cannot decode %1: %2").arg(source, AvText(rc)));
    }

    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (!x264) {
        return fail(QStringLiteral("this FFmpeg has no libx264 encoder"));
    }
    std::unique_ptr<AVCodecContext, CodecCloser> encoder(avcodec_alloc_context3(x264));
    // The frame rate comes from avg_frame_rate, else r_frame_rate, else 30/1. It sets the
    // encoder's rate, the output's average rate and frameTicks.
    AVRational rate =
        inVideo->avg_frame_rate.num > 0 ? inVideo->avg_frame_rate : inVideo->r_frame_rate;
    if (rate.num <= 0 || rate.den <= 0) {
        rate = {30, 1};
    }
    encoder->width = inVideo->codecpar->width;
    encoder->height = inVideo->codecpar->height;
    encoder->sample_aspect_ratio = inVideo->codecpar->sample_aspect_ratio;
    // The recorder's pictures are 4:2:0; full range pictures keep their range.
    encoder->pix_fmt = AV_PIX_FMT_YUV420P;
    encoder->color_range = inVideo->codecpar->color_range;
    // Using the source's time base lets decoded timestamps go to the encoder unchanged.
    encoder->time_base = inVideo->time_base;
    encoder->framerate = rate;
    encoder->max_b_frames = 0; // pictures out in the order they come in, as the source's
    encoder->thread_count = 0;

    AVFormatContext* rawOutput = nullptr;
    if (const int rc = avformat_alloc_output_context2(&rawOutput, nullptr, "mp4",
                                                      QFile::encodeName(target).constData());
        rc < 0) {
        return fail(QStringLiteral("cannot write %1: %2").arg(target, AvText(rc)));
    }
    std::unique_ptr<AVFormatContext, OutputCloser> output(rawOutput);
    // The flag must be set before avcodec_open2, so that the H.264 parameter sets go into the
    // container header as extradata.
    if (output->oformat->flags & AVFMT_GLOBALHEADER) {
        encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    AVDictionary* options = nullptr;
    av_dict_set(&options, "preset", "veryfast", 0);
    av_dict_set(&options, "crf", "18", 0);
    // avcodec_open2 takes the options it uses out of the dictionary; av_dict_free releases
    // whatever is left.
    const int opened = avcodec_open2(encoder.get(), x264, &options);
    av_dict_free(&options);
    if (opened < 0) {
        return fail(QStringLiteral("cannot start the H.264 encoder: %1").arg(AvText(opened)));
    }

    AVStream* outVideo = avformat_new_stream(output.get(), nullptr);
    AVStream* outAudio = nullptr;
    // The parameters are copied after the encoder is opened, so they include its extradata.
    if (!outVideo || avcodec_parameters_from_context(outVideo->codecpar, encoder.get()) < 0) {
        return fail(QStringLiteral("cannot write %1: no video track").arg(target));
    }
    outVideo->time_base = encoder->time_base;
    outVideo->avg_frame_rate = rate;
    if (audioIndex >= 0) {
        outAudio = avformat_new_stream(output.get(), nullptr);
        if (!outAudio ||
            avcodec_parameters_copy(outAudio->codecpar, input->streams[audioIndex]->codecpar) < 0) {
            return fail(QStringLiteral("cannot write %1: no sound track").arg(target));
        }
        // A zero tag lets the MP4 muxer choose its own tag instead of keeping the source
        // container's.
        outAudio->codecpar->codec_tag = 0;
        // The muxer may change this time base in avformat_write_header, which is why packets are
        // rescaled to outAudio->time_base only when they are written.
        outAudio->time_base = input->streams[audioIndex]->time_base;
    }
    if (const int rc =
            avio_open(&output->pb, QFile::encodeName(target).constData(), AVIO_FLAG_WRITE);
        rc < 0) {
        return fail(QStringLiteral("cannot write %1: %2").arg(target, AvText(rc)));
    }
    AVDictionary* muxOptions = nullptr;
    // faststart makes av_write_trailer move the index to the front of the file.
    av_dict_set(&muxOptions, "movflags", "+faststart", 0);
    const int headerWritten = avformat_write_header(output.get(), &muxOptions);
    av_dict_free(&muxOptions);
    if (headerWritten < 0) {
        return fail(QStringLiteral("cannot write %1: %2").arg(target, AvText(headerWritten)));
    }

    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVPacket, PacketFree> encoded(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> picture(av_frame_alloc());
    // Some containers give no frame count. Then total is 0, and progress uses the frames done so
    // far as the total.
    const std::int64_t total = inVideo->nb_frames > 0 ? inVideo->nb_frames : 0;
    // One frame's duration in encoder ticks. For example, 30/1 fps with a 1/90000 time base gives
    // 3000. It is used when the encoder leaves a packet's duration at 0.
    const std::int64_t frameTicks = av_rescale_q(1, av_inv_q(rate), encoder->time_base);
    RowFinder rows(telemetry);
    // A caption's clock is firstMs plus the picture's ms on the source time line, and the same ms
    // picks the telemetry row.
    const std::int64_t firstMs = WallMs(firstFrame);
    QString error;

    // Writes what the encoder has ready.
    const auto drainEncoder = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_packet(encoder.get(), encoded.get());
            // EAGAIN means the encoder needs more input, and EOF comes after the flush; both end a
            // drain normally.
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
                return true;
            }
            if (rc < 0) {
                error = QStringLiteral("the H.264 encoder failed: %1").arg(AvText(rc));
                return false;
            }
            if (encoded->duration == 0) {
                encoded->duration = frameTicks;
            }
            encoded->stream_index = outVideo->index;
            av_packet_rescale_ts(encoded.get(), encoder->time_base, outVideo->time_base);
            if (const int w = av_interleaved_write_frame(output.get(), encoded.get()); w < 0) {
                error = QStringLiteral("cannot write %1: %2").arg(target, AvText(w));
                return false;
            }
        }
    };
    // Captions and encodes what the decoder has ready.
    const auto drainDecoder = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_frame(decoder.get(), picture.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
                return true;
            }
            if (rc < 0) {
                error = QStringLiteral("cannot decode %1: %2").arg(source, AvText(rc));
                return false;
            }
            // Decoded frames can share buffers that the decoder still uses as references. Making
            // the frame writable gives it its own copy, so drawing cannot spoil later pictures.
            if (av_frame_make_writable(picture.get()) < 0) {
                error = QStringLiteral("out of memory");
                return false;
            }
            const std::int64_t pts = picture->best_effort_timestamp;
            const std::int64_t ms = av_rescale_q(pts, inVideo->time_base, {1, 1000});
            const TelemetryRow* row = rows.At(ms);
            if (!DrawCaption(picture.get(), CaptionLines(WallTime(firstMs + ms), row))) {
                error = QStringLiteral("the pictures of %1 are not planar YUV").arg(source);
                return false;
            }
            // The encoder was opened for YUV420P, so the frame's format is set to match; the
            // colour range was already taken from the source.
            picture->format = AV_PIX_FMT_YUV420P; // a full-range picture keeps its range tag
            picture->pts = pts;
            // Cleared so that the encoder chooses frame types itself rather than following the
            // decoder's.
            picture->pict_type = AV_PICTURE_TYPE_NONE;
            const int sent = avcodec_send_frame(encoder.get(), picture.get());
            // The frame is released before the check, so it is empty for the next
            // avcodec_receive_frame.
            av_frame_unref(picture.get());
            if (sent < 0) {
                error = QStringLiteral("the H.264 encoder failed: %1").arg(AvText(sent));
                return false;
            }
            ++written.frames;
            if (control) {
                // With no frame count known, total equals frames done, so the operation reads as
                // almost finished throughout.
                control->Progress(written.frames, std::max(total, written.frames));
            }
            if (!drainEncoder()) {
                return false;
            }
        }
    };

    while (av_read_frame(input.get(), packet.get()) >= 0) {
        // Cancellation is checked once per packet read; the packet is released before returning.
        if (control && control->Cancelled()) {
            av_packet_unref(packet.get());
            return kOperationCancelled;
        }
        bool ok = true;
        if (packet->stream_index == videoIndex) {
            // A picture the decoder refuses is left out; the rest go on.
            avcodec_send_packet(decoder.get(), packet.get());
            ok = drainDecoder();
        } else if (outAudio && packet->stream_index == audioIndex) {
            packet->stream_index = outAudio->index;
            av_packet_rescale_ts(packet.get(), input->streams[audioIndex]->time_base,
                                 outAudio->time_base);
            // The packet's byte position in the source means nothing in the output.
            packet->pos = -1;
            if (const int w = av_interleaved_write_frame(output.get(), packet.get()); w < 0) {
                error = QStringLiteral("cannot write %1: %2").arg(target, AvText(w));
                ok = false;
            }
        }
        av_packet_unref(packet.get());
        if (!ok) {
            return fail(error);
        }
    }
    // The decoder is flushed first so that its last buffered pictures reach the encoder. Once the
    // encoder is flushed it accepts no more frames, so the reverse order would lose them.
    avcodec_send_packet(decoder.get(), nullptr);
    if (!drainDecoder()) {
        return fail(error);
    }
    avcodec_send_frame(encoder.get(), nullptr);
    if (!drainEncoder()) {
        return fail(error);
    }
    if (const int rc = av_write_trailer(output.get()); rc < 0) {
        return fail(QStringLiteral("cannot write %1: %2").arg(target, AvText(rc)));
    }
    // Catches write errors that avio recorded even though av_write_trailer returned success.
    if (output->pb->error < 0) {
        return fail(QStringLiteral("cannot write %1: %2").arg(target, AvText(output->pb->error)));
    }
    return kOperationDone;
}

} // namespace kv::engine
