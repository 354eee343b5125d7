/*
 * Writes one camera's part of a clip as an MP4 without encoding the pictures again: the H.264
 * frames of each piece are copied packet by packet onto one frame-numbered time line. The sound of
 * all pieces is decoded, cut to the same frame spans and encoded again as AAC. WriteMp4Clip opens
 * every piece and requires the same picture size and frame rate in all of them. It moves the first
 * piece back to a key frame and takes the track header's parameter sets from it, then runs
 * GatherSound and EncodeSound before it opens the muxer. Sound packets are interleaved ahead of
 * each picture by timestamp. Mp4Written returns the pieces as copied, where each starts on the
 * clip's time line, the frame count, the length and whether sound was written.
 */
#include "clip_mp4.h"

#include "audio_decoder.h"
#include "recording_source.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mathematics.h>
}

namespace kv::engine {

namespace {

// Deleters let every early return release the muxer, its file, the encoder, packets and frames.
struct OutputCloser {
    void operator()(AVFormatContext* oc) const {
        if (oc->pb) {
            avio_closep(&oc->pb);
        }
        avformat_free_context(oc);
    }
};
using OutputPtr = std::unique_ptr<AVFormatContext, OutputCloser>;

struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
using EncoderPtr = std::unique_ptr<AVCodecContext, CodecCloser>;

struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;

struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

QString AvText(int rc) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(rc, text, sizeof text);
    return QString::fromLocal8Bit(text);
}

// The sequence and picture parameter sets of an Annex B key frame, each with
// its start code: what the MP4 muxer turns into the track's avcC record.
QByteArray ParameterSets(const QByteArray& picture) {
    // Example: 00 00 00 01 67.. 00 00 00 01 68.. 00 00 01 65.. yields NAL starts 4, after the
    // second code, and after the third. Only the 67 (type 7) and 68 (type 8) units are kept, each
    // with a four-byte start code.
    QByteArray sets;
    const auto* data = reinterpret_cast<const std::uint8_t*>(picture.constData());
    const qsizetype n = picture.size();
    qsizetype i = 0;
    // Start of each NAL unit: just after 00 00 01.
    std::vector<qsizetype> starts;
    // i + 2 < n keeps all three bytes of a start code inside the buffer.
    while (i + 2 < n) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 3;
        } else {
            ++i;
        }
    }
    for (std::size_t k = 0; k < starts.size(); ++k) {
        const qsizetype begin = starts[k];
        // Each unit ends where the next 00 00 01 begins; the last one runs to the end of the
        // buffer.
        qsizetype end = k + 1 < starts.size() ? starts[k + 1] - 3 : n;
        while (end > begin && data[end - 1] == 0) {
            --end; // the leading zero of a four-byte start code
        }
        if (begin >= end) {
            continue;
        }
        // The low five bits of the NAL header byte are the H.264 unit type: 7 is a sequence and 8
        // a picture parameter set.
        const int type = data[begin] & 0x1f;
        if (type == 7 || type == 8) {
            sets += QByteArray::fromRawData("\0\0\0\1", 4);
            sets += picture.mid(begin, end - begin);
        }
    }
    return sets;
}

// The sample rates AAC has an index for; others are resampled to 48 kHz.
int AacRate(std::uint32_t rate) {
    for (int r : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
        if (static_cast<std::uint32_t>(r) == rate) {
            return r;
        }
    }
    // Example: 44000 Hz gives 48000, and the decoder opened in GatherSound resamples to it.
    return 48000;
}

// The sound of the pieces on the clip's time line, as 16-bit samples: each
// piece contributes exactly the length of its pictures (silence where a
// recording has no sound or less than that).
struct ClipSound {
    int rate = 0;
    int channels = 0;
    std::vector<std::int16_t> samples; // interleaved
};

bool GatherSound(const std::vector<Mp4Piece>& copied, double frameMs, ClipSound& sound,
                 QString& error) {
    // The first piece with readable sound fixes the rate and channel count, at most two; the
    // decoder converts every other piece to them.
    AudioFormat first;
    for (const Mp4Piece& piece : copied) {
        RecordingSource source;
        if (source.Open(piece.path) && source.audioFormat().valid()) {
            first = source.audioFormat();
            break;
        }
    }
    if (!first.valid()) {
        return true; // no sound in any piece: no sound track
    }
    sound.rate = AacRate(first.sampleRate);
    sound.channels = std::min<int>(2, first.channels);
    for (const Mp4Piece& piece : copied) {
        // Sample position of a frame: round(frame × frameMs × rate / 1000). At 30000/1001 fps
        // (33.3667 ms) and 48 kHz, frame 30 gives 48048.
        const auto at = [&](std::int64_t frame) {
            return static_cast<std::int64_t>(std::llround(frame * frameMs * sound.rate / 1000.0));
        };
        // The gap before a later piece becomes silence, matching the empty frames WriteMp4Clip
        // leaves on the time line.
        if (&piece != &copied.front()) {
            sound.samples.resize(sound.samples.size() +
                                     static_cast<std::size_t>(at(piece.gapBefore) * sound.channels),
                                 0);
        }
        const std::int64_t want = at(piece.toFrame) - at(piece.fromFrame);
        std::vector<std::int16_t> all;
        RecordingSource source;
        AudioDecoder decoder;
        // A piece whose sound cannot be opened contributes only silence; only a failed read of a
        // sound chunk fails the clip.
        if (source.Open(piece.path) && source.audioFormat().valid() &&
            decoder.Open(source.audioFormat(), sound.rate, sound.channels)) {
            QByteArray chunk;
            for (const ChunkRef& ref : source.audio()) {
                if (!source.Read(ref, chunk)) {
                    error = QStringLiteral("%1: the sound cannot be read").arg(piece.path);
                    return false;
                }
                decoder.Decode(chunk, all);
            }
        }
        const std::int64_t skip = at(piece.fromFrame) * sound.channels;
        // Copies exactly want frames' worth of samples from skip on, padding with zeros past the
        // end of the decoded sound.
        for (std::int64_t s = 0; s < want * sound.channels; ++s) {
            const std::int64_t from = skip + s;
            sound.samples.push_back(from < static_cast<std::int64_t>(all.size())
                                        ? all[static_cast<std::size_t>(from)]
                                        : std::int16_t{0});
        }
    }
    return true;
}

// Encodes the sound as AAC packets in the encoder's time base (1/rate).
bool EncodeSound(const ClipSound& sound, EncoderPtr& encoder, std::vector<PacketPtr>& packets,
                 QString& error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) {
        error = QStringLiteral("libavcodec has no AAC encoder");
        return false;
    }
    encoder.reset(avcodec_alloc_context3(codec));
    if (!encoder) {
        error = QStringLiteral("out of memory");
        return false;
    }
    AVCodecContext* c = encoder.get();
    // Planar float input. With the global header flag, the AAC configuration goes into the
    // encoder's extradata, which avcodec_parameters_from_context later passes to the audio stream.
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = sound.rate;
    av_channel_layout_default(&c->ch_layout, sound.channels);
    // 64 kbit/s a channel, at most what a frame of 1024 samples can carry.
    c->bit_rate = static_cast<std::int64_t>(std::min(64000, 4 * sound.rate)) * sound.channels;
    c->time_base = AVRational{1, sound.rate};
    c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (const int rc = avcodec_open2(c, codec, nullptr); rc < 0) {
        error = QStringLiteral("cannot open the AAC encoder: %1").arg(AvText(rc));
        return false;
    }
    FramePtr frame(av_frame_alloc());
    PacketPtr packet(av_packet_alloc());
    if (!frame || !packet) {
        error = QStringLiteral("out of memory");
        return false;
    }
    // Collects every packet ready so far. Each is cloned because the one receiving packet is
    // reused. EAGAIN and EOF both end a drain without error.
    const auto drain = [&]() -> bool {
        for (;;) {
            const int rc = avcodec_receive_packet(c, packet.get());
            if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) {
                return true;
            }
            if (rc < 0) {
                error = QStringLiteral("AAC encoding failed: %1").arg(AvText(rc));
                return false;
            }
            packets.emplace_back(av_packet_clone(packet.get()));
            av_packet_unref(packet.get());
        }
    };
    const std::int64_t total = static_cast<std::int64_t>(sound.samples.size()) / sound.channels;
    // The last frame may be shorter than frameSize; n covers the remainder.
    const int frameSize = c->frame_size > 0 ? c->frame_size : 1024;
    for (std::int64_t at = 0; at < total; at += frameSize) {
        const int n = static_cast<int>(std::min<std::int64_t>(frameSize, total - at));
        av_frame_unref(frame.get());
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->sample_rate = sound.rate;
        frame->nb_samples = n;
        av_channel_layout_copy(&frame->ch_layout, &c->ch_layout);
        if (av_frame_get_buffer(frame.get(), 0) < 0) {
            error = QStringLiteral("out of memory");
            return false;
        }
        for (int ch = 0; ch < sound.channels; ++ch) {
            auto* plane = reinterpret_cast<float*>(frame->extended_data[ch]);
            for (int s = 0; s < n; ++s) {
                // Splits interleaved 16-bit samples into one float plane per channel, scaled to
                // [-1, 1).
                plane[s] = sound.samples[static_cast<std::size_t>((at + s) * sound.channels + ch)] /
                           32768.0f;
            }
        }
        // pts counts samples, matching the time base of 1/rate.
        frame->pts = at;
        if (const int rc = avcodec_send_frame(c, frame.get()); rc < 0) {
            error = QStringLiteral("AAC encoding failed: %1").arg(AvText(rc));
            return false;
        }
        if (!drain()) {
            return false;
        }
    }
    // Sending null flushes the encoder, so the final drain runs until EOF and returns the last
    // packets.
    avcodec_send_frame(c, nullptr);
    return drain();
}

} // namespace

OperationResult WriteMp4Clip(const std::vector<Mp4Piece>& pieces, const QString& target,
                             const OperationControl* control, std::int64_t progressBase,
                             std::int64_t progressTotal, Mp4Written& written) {
    // Cleared first so a failure returns no fields from an earlier call.
    written = Mp4Written{};
    // The muxer's and encoder's notes on stderr are not for the user; failures
    // come back as return codes.
    static std::once_flag quiet;
    // The log level is process-wide and is set only once, on the first call.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    if (pieces.empty()) {
        written.error = QStringLiteral("no recordings for %1").arg(target);
        return kOperationFailed;
    }
    // The pieces as they will be copied: the first from its key frame.
    std::vector<RecordingSource> sources(pieces.size());
    std::int64_t longestKey = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        QString why;
        if (!sources[i].Open(pieces[i].path, &why)) {
            written.error = QStringLiteral("%1: %2").arg(pieces[i].path, why);
            return kOperationFailed;
        }
        const RecordingSource& s = sources[i];
        if (i > 0 && (s.nativeSize() != sources[0].nativeSize() || s.rate() != sources[0].rate() ||
                      s.scale() != sources[0].scale())) {
            written.error = QStringLiteral("%1 has another picture size or frame rate than %2")
                                .arg(pieces[i].path, pieces[0].path);
            return kOperationFailed;
        }
        Mp4Piece copy = pieces[i];
        // The span is clamped to the frames the file really has, and fromFrame to [0, toFrame].
        copy.toFrame = std::min(copy.toFrame, s.frameCount());
        copy.fromFrame = std::clamp<std::int64_t>(copy.fromFrame, 0, copy.toFrame);
        if (i == 0) {
            // Only the first piece moves back, so the MP4 starts on a decodable picture; for
            // example, with key frames at 0, 30 and 60, frame 45 becomes 30. Later pieces keep
            // their fromFrame.
            copy.fromFrame = s.KeyFrameAtOrBefore(copy.fromFrame);
        }
        longestKey = std::max(longestKey, s.LongestKeyInterval());
        written.copied.push_back(copy);
    }
    const RecordingSource& head = sources[0];
    // One tick per frame: rate 30000 and scale 1001 give 1001/30000 s a tick.
    const AVRational frameBase{static_cast<int>(head.scale()), static_cast<int>(head.rate())};
    written.frameDurationMs = head.frameDurationMs();
    // Example: a longest distance of 30 frames at 33.37 ms gives 1.0 s.
    written.keyInterval = longestKey * head.frameDurationMs() / 1000.0;

    QByteArray firstPicture;
    // An empty first span fails here too, since it has no picture to read.
    if (written.copied[0].fromFrame >= written.copied[0].toFrame ||
        !sources[0].Read(head.video()[static_cast<std::size_t>(written.copied[0].fromFrame)],
                         firstPicture)) {
        written.error = QStringLiteral("%1: the first picture cannot be read").arg(pieces[0].path);
        return kOperationFailed;
    }
    QByteArray parameterSets = ParameterSets(firstPicture);
    // A recorder that writes the parameter sets only at the start of a file.
    if (QByteArray start; parameterSets.isEmpty() && !head.video().empty() &&
                          sources[0].Read(head.video().front(), start)) {
        parameterSets = ParameterSets(start);
    }
    if (parameterSets.isEmpty()) {
        written.error =
            QStringLiteral("%1: the key frame holds no H.264 parameter sets").arg(pieces[0].path);
        return kOperationFailed;
    }

    ClipSound sound;
    EncoderPtr encoder;
    std::vector<PacketPtr> soundPackets;
    if (!GatherSound(written.copied, head.frameDurationMs(), sound, written.error)) {
        return kOperationFailed;
    }
    if (!sound.samples.empty() && !EncodeSound(sound, encoder, soundPackets, written.error)) {
        return kOperationFailed;
    }

    AVFormatContext* raw = nullptr;
    const QByteArray targetName = target.toUtf8();
    if (const int rc = avformat_alloc_output_context2(&raw, nullptr, "mp4", targetName.constData());
        rc < 0 || !raw) {
        written.error = QStringLiteral("cannot make an MP4 muxer: %1").arg(AvText(rc));
        return kOperationFailed;
    }
    OutputPtr oc(raw);
    AVStream* video = avformat_new_stream(oc.get(), nullptr);
    if (!video) {
        written.error = QStringLiteral("out of memory");
        return kOperationFailed;
    }
    video->time_base = frameBase;
    video->avg_frame_rate = av_inv_q(frameBase);
    AVCodecParameters* vp = video->codecpar;
    vp->codec_type = AVMEDIA_TYPE_VIDEO;
    vp->codec_id = AV_CODEC_ID_H264;
    vp->width = head.nativeSize().width();
    vp->height = head.nativeSize().height();
    // libavcodec requires zeroed padding after extradata; codecpar owns the buffer from here on
    // and frees it with the context.
    vp->extradata =
        static_cast<std::uint8_t*>(av_mallocz(parameterSets.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!vp->extradata) {
        written.error = QStringLiteral("out of memory");
        return kOperationFailed;
    }
    std::copy(parameterSets.begin(), parameterSets.end(), vp->extradata);
    vp->extradata_size = static_cast<int>(parameterSets.size());

    AVStream* audio = nullptr;
    if (encoder) {
        audio = avformat_new_stream(oc.get(), nullptr);
        if (!audio || avcodec_parameters_from_context(audio->codecpar, encoder.get()) < 0) {
            written.error = QStringLiteral("out of memory");
            return kOperationFailed;
        }
        audio->time_base = encoder->time_base;
        written.audio = true;
    }

    if (const int rc = avio_open(&oc->pb, targetName.constData(), AVIO_FLAG_WRITE); rc < 0) {
        written.error = QStringLiteral("cannot write %1: %2").arg(target, AvText(rc));
        return kOperationFailed;
    }
    AVDictionary* options = nullptr;
    // faststart makes the muxer move the index to the front of the file when the trailer is
    // written.
    av_dict_set(&options, "movflags", "+faststart", 0);
    const int headerRc = avformat_write_header(oc.get(), &options);
    av_dict_free(&options);
    if (headerRc < 0) {
        written.error = QStringLiteral("cannot write %1: %2").arg(target, AvText(headerRc));
        return kOperationFailed;
    }

    PacketPtr packet(av_packet_alloc());
    if (!packet) {
        written.error = QStringLiteral("out of memory");
        return kOperationFailed;
    }
    std::size_t nextSound = 0;
    // Sound packets up to the picture time (in frames of the clip) go first.
    const auto writeSoundUntil = [&](std::int64_t clipFrame) -> int {
        while (nextSound < soundPackets.size()) {
            AVPacket* p = soundPackets[nextSound].get();
            if (clipFrame >= 0 &&
                av_compare_ts(p->pts, encoder->time_base, clipFrame, frameBase) > 0) {
                return 0;
            }
            p->stream_index = audio->index;
            av_packet_rescale_ts(p, encoder->time_base, audio->time_base);
            if (const int rc = av_interleaved_write_frame(oc.get(), p); rc < 0) {
                return rc;
            }
            ++nextSound;
        }
        return 0;
    };
    const auto fail = [&](const QString& why) {
        written.error = why;
        return kOperationFailed;
    };

    std::int64_t clipFrame = 0;
    std::int64_t done = 0;
    QByteArray payload;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        RecordingSource& s = sources[i];
        const Mp4Piece& piece = written.copied[i];
        if (i > 0) {
            // gapBefore advances the time line without pictures, leaving a hole in the timestamps.
            clipFrame += piece.gapBefore;
        }
        // Records where this piece starts on the clip's time line.
        written.clipFrame.push_back(clipFrame);
        for (std::int64_t f = piece.fromFrame; f < piece.toFrame; ++f, ++clipFrame) {
            if (control && control->Cancelled()) {
                return kOperationCancelled;
            }
            const ChunkRef& chunk = s.video()[static_cast<std::size_t>(f)];
            if (chunk.size == 0) {
                continue; // a frame the recorder skipped: the time line keeps its place
            }
            if (!s.Read(chunk, payload)) {
                return fail(QStringLiteral("%1: frame %2 cannot be read").arg(piece.path).arg(f));
            }
            if (const int rc = writeSoundUntil(clipFrame); rc < 0) {
                return fail(QStringLiteral("cannot write %1: %2").arg(target, AvText(rc)));
            }
            if (av_new_packet(packet.get(), static_cast<int>(payload.size())) < 0) {
                return fail(QStringLiteral("out of memory"));
            }
            std::copy(payload.begin(), payload.end(), packet->data);
            packet->stream_index = video->index;
            packet->pts = clipFrame;
            packet->dts = clipFrame;
            packet->duration = 1;
            packet->flags = chunk.key ? AV_PKT_FLAG_KEY : 0;
            // avformat_write_header may have changed the stream's time base, so timestamps counted
            // in frames are converted.
            av_packet_rescale_ts(packet.get(), frameBase, video->time_base);
            const int rc = av_interleaved_write_frame(oc.get(), packet.get());
            av_packet_unref(packet.get());
            if (rc < 0) {
                return fail(QStringLiteral("cannot write %1: %2").arg(target, AvText(rc)));
            }
            ++written.frames;
            // Progress is reported every 30 written frames, offset by progressBase and capped at
            // progressTotal.
            if (control && (++done % 30) == 0) {
                control->Progress(std::min(progressBase + done, progressTotal), progressTotal);
            }
        }
    }
    // After the last picture, the rest of the sound is written.
    if (const int rc = writeSoundUntil(-1); rc < 0) {
        return fail(QStringLiteral("cannot write %1: %2").arg(target, AvText(rc)));
    }
    if (const int rc = av_write_trailer(oc.get()); rc < 0) {
        return fail(QStringLiteral("cannot write %1: %2").arg(target, AvText(rc)));
    }
    // Checks for write errors still pending in the I/O buffer before the file is closed.
    if (oc->pb->error < 0) {
        return fail(QStringLiteral("cannot write %1: %2").arg(target, AvText(oc->pb->error)));
    }
    if (const int rc = avio_closep(&oc->pb); rc < 0) {
        return fail(QStringLiteral("cannot write %1: %2").arg(target, AvText(rc)));
    }
    // The length counts gaps and skipped frames too: 900 time-line frames at 33.3667 ms give 30.03
    // s.
    written.seconds = clipFrame * head.frameDurationMs() / 1000.0;
    return kOperationDone;
}

} // namespace kv::engine
