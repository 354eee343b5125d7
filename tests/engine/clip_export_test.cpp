// The clip of a moment: the MP4 files as ffprobe and a decoder read them
// (length, frame count, which recording each picture came from), the
// telemetry files against the card maker's script, and the failures that must
// leave nothing behind.

#include "../faults/fault_support.h"
#include "cardmaker.h"
#include "catalogue.h"
#include "clip_export.h"
#include "clip_span.h"
#include "outside_tool.h"
#include "wait_for.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kv::engine {
namespace {

namespace cm = cardmaker;

// Maps a script record's index to its place in a recording's video: record j sits at j × 100 ms,
// so record 15 is at 1500 ms. The last subtitle cue also ends this long after its start.
constexpr int kRecordMs = 100; // the card maker writes a record per 100 ms of video

// A small card of one drive (seven recordings of 3 s from 08:10:00, then two
// deleted files and three more), written once for the program.
struct Card {
    // Owns the folder the card is written into. The Card lives in a function-local static, so the
    // card stays on disk until the program ends.
    QTemporaryDir dir;
    cm::CardOptions options;
    std::vector<cm::CardRecording> plan;
    // One entry per planned recording, in plan order, with the rear path and name left empty where
    // the plan has no rear file.
    RecordingList entries;
    QString error;
    // The result of WriteCard. Every SetUp asserts it, so a failed card write stops each test with
    // its error instead of testing against missing files.
    bool ok = false;
    QString root() const { return dir.path() + QStringLiteral("/CARD"); }
};

// Builds the card on the first call inside a function-local static initialiser, which C++ runs
// once even with several threads, so every test shares one card. The plan is recomputed from the
// same options rather than read back from disk, and the entries are built from it even when
// writing failed; ok tells which.
const Card& SharedCard() {
    static const std::unique_ptr<Card> card = [] {
        auto c = std::make_unique<Card>();
        c->options = cm::TinyCardOptions();
        c->options.count = 10;
        c->options.jobs = 2;
        c->ok = cm::WriteCard(c->options, c->root(), &c->error);
        c->plan = cm::PlanCard(c->options);
        for (const cm::CardRecording& r : c->plan) {
            RecordingEntry e;
            e.frontPath = c->root() + u'/' + r.FrontPath();
            e.frontName = r.front.fileName;
            if (r.hasRear) {
                e.rearPath = c->root() + u'/' + r.RearPath();
                e.rearName = r.rear.fileName;
            }
            c->entries.push_back(e);
        }
        return c;
    }();
    return *card;
}

// Every moment is on 2026-12-04, which is why the expected folders are named clip-20261204-….
CalendarTime At(int hour, int minute, int second, int ms = 0) {
    CalendarTime t{};
    t.year = 2026;
    t.month = 12;
    t.day = 4;
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    t.second = static_cast<std::uint16_t>(second);
    t.millisecond = static_cast<std::uint16_t>(ms);
    return t;
}

// The camera letter and frame number stamped on every picture of an MP4
// file, in presentation order.
struct Stamps {
    std::vector<char> cameras;
    std::vector<int> frames;
};

// Decodes every packet of the file's best video stream and reads the stamp from each picture's
// first plane. After each packet all ready pictures are drained, and at end of file a null packet
// flushes the pictures the decoder still holds; without that flush the last pictures would be
// missing. An unreadable stamp is recorded as '?' and -1, so both vectors keep one entry per
// picture and the comparison shows where it went wrong.
Stamps DecodeStamps(const QString& path) {
    Stamps out;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return out;
    }
    // Fills in stream parameters the container header may lack. Its result is not checked because
    // a failure surfaces as a missing stream or decoder below.
    avformat_find_stream_info(fmt, nullptr);
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec =
        index < 0 ? nullptr : avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    // Any failure in this chain frees what was made and returns empty stamps, so the caller's
    // comparison with the expected frames fails as well.
    if (!ctx || avcodec_parameters_to_context(ctx, fmt->streams[index]->codecpar) < 0 ||
        avcodec_open2(ctx, codec, nullptr) < 0) {
        ADD_FAILURE() << "no H.264 decoder for " << path.toStdString();
        avcodec_free_context(&ctx);
        avformat_close_input(&fmt);
        return out;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // Pulls pictures until the decoder needs more input or has finished. Unreferencing each one
    // lets the same AVFrame be reused for the next.
    const auto drain = [&] {
        while (avcodec_receive_frame(ctx, frame) == 0) {
            const std::optional<cm::FrameStamp> stamp =
                cm::ReadFrameStamp(frame->data[0], frame->linesize[0], frame->width, frame->height);
            out.cameras.push_back(stamp ? stamp->camera : '?');
            out.frames.push_back(stamp ? stamp->frame : -1);
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(fmt, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(ctx, packet);
            drain();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(ctx, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    avformat_close_input(&fmt);
    return out;
}

// ffprobe's count of video pictures and the file's length in seconds.
struct Probe {
    int frames = -1;
    double seconds = -1;
    QString audioCodec;
};

// Runs ffprobe twice. The first run counts the packets of the first video stream (nb_read_packets,
// which needs -count_packets) and prints the container duration as key=value lines. The second
// prints only the codec name of the first audio stream. If either run fails, the defaults -1, -1
// and an empty codec come back, so every check on them fails.
Probe FfProbe(const QString& path) {
    Probe p;
    const std::optional<QString> video = RunOutsideTool(
        QStringLiteral("ffprobe"),
        {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
         "stream=nb_read_packets:format=duration", "-of", "default=noprint_wrappers=1", path});
    const std::optional<QString> audio = RunOutsideTool(
        QStringLiteral("ffprobe"), {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                    "stream=codec_name", "-of", "csv=p=0", path});
    if (!video || !audio) {
        return p;
    }
    for (const QString& line : video->split(u'\n')) {
        if (line.startsWith(u"nb_read_packets=")) {
            // Skips the 16 characters of "nb_read_packets=" before parsing the count.
            p.frames = line.mid(16).toInt();
        } else if (line.startsWith(u"duration=")) {
            // Skips the 9 characters of "duration=" before parsing the seconds.
            p.seconds = line.mid(9).toDouble();
        }
    }
    p.audioCodec = *audio;
    return p;
}

// An unreadable file gives an empty string, so the counts checked after splitting it fail rather
// than crash.
QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The date and time as a subtitle line starts, to the second, with no milliseconds.
QString TimeText(const cm::LocalTime& t) {
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                             t.minute, t.second);
}

// SRT cue time HH:MM:SS,mmm. For 5900 ms the parts are 0, 0, 5 and 900, giving 00:00:05,900.
QString SrtTime(std::int64_t ms) {
    return QString::asprintf("%02lld:%02lld:%02lld,%03lld", static_cast<long long>(ms / 3600000),
                             static_cast<long long>(ms / 60000 % 60),
                             static_cast<long long>(ms / 1000 % 60),
                             static_cast<long long>(ms % 1000));
}

// 08:10:04 with 2.5 s before and 3 s after: from 08:10:01.5, frame 45 of the
// drive's first recording (whose key frames are 0, 30, 60), to 08:10:07,
// frame 30 of the third.
class ClipExportTest : public ::testing::Test {
protected:
    // An assertion failing in SetUp ends the test before its body runs.
    void SetUp() override {
        ASSERT_TRUE(SharedCard().ok) << SharedCard().error.toStdString();
        ASSERT_TRUE(out_.isValid());
    }
    // Asks for 2 s before and 3 s after 08:10:04, then moves the start to 08:10:01.5, so 5.5 s are
    // asked in all. The +09:00 offset is what the track's times are taken back by to reach UTC.
    ClipRequest Request() const {
        ClipRequest r = MomentClipRequest(SharedCard().entries, At(8, 10, 4), 2, 3, out_.path());
        r.from = At(8, 10, 1, 500);
        r.utcOffsetSeconds = 9 * 3600;
        return r;
    }
    QTemporaryDir out_;
};

// Frames [from, to) of each recording in turn.
std::vector<int> FrameRuns(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> frames;
    for (const auto& [from, to] : runs) {
        for (int f = from; f < to; ++f) {
            frames.push_back(f);
        }
    }
    return frames;
}

TEST_F(ClipExportTest, BothCamerasCrossTheRecordingBoundariesFromTheKeyFrameBeforeTheStart) {
    struct Case {
        const char* what;
        ClipRequest request;
        const char* folder;
        const char* firstFrame;
        // The span asked for, before the cut moves back to a key frame: 2.5 + 3 = 5.5 s in the
        // first case and 1 + 1 = 2 s in the second.
        double askedSeconds;
        std::vector<int> frames; // the stamps the pictures show, in order
        // Source files read, counting each camera: three recordings with front and rear make 6,
        // and two make 4.
        int sources;
    };
    // 08:10:03 is the start of the drive's second recording. One second either side runs from
    // frame 60 of the first recording, itself a key frame, to frame 30 of the second: 60 pictures
    // in all.
    ClipRequest boundary = MomentClipRequest(SharedCard().entries, At(8, 10, 3), 1, 1, out_.path());
    // In the first case, 1.5 s into the first recording is frame 45. The key frame before it is
    // frame 30, at 08:10:01, so the clip holds 60 + 90 + 30 = 180 pictures.
    const Case cases[] = {
        {"from 08:10:01.5 (key frame 30 of the first) through the second to frame 30 of the third",
         Request(), "clip-20261204-081004", "2026-12-04 08:10:01", 5.5,
         FrameRuns({{30, 90}, {0, 90}, {0, 30}}), 6},
        {"a moment on the start of the second recording", boundary, "clip-20261204-081003",
         "2026-12-04 08:10:02", 2.0, FrameRuns({{60, 90}, {0, 30}}), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipReport report;
        ASSERT_EQ(ExportClip(c.request, nullptr, report), kOperationDone)
            << report.error.toStdString();
        EXPECT_EQ(QFileInfo(report.folder).fileName(), QLatin1String(c.folder));
        EXPECT_EQ(report.sources.size(), c.sources);
        // Each camera's file is checked against its own report entry and the letter its pictures
        // must carry.
        for (const auto& [file, camera, letter] : {std::tuple{"front.mp4", &report.front, 'F'},
                                                   std::tuple{"rear.mp4", &report.rear, 'R'}}) {
            SCOPED_TRACE(file);
            const QString path = report.folder + u'/' + QLatin1String(file);
            const Probe probe = FfProbe(path);
            // ffprobe's packet count and the report's own count must both equal the expected
            // pictures, 180 or 60.
            EXPECT_EQ(probe.frames, static_cast<int>(c.frames.size()));
            EXPECT_EQ(camera->frames, static_cast<std::int64_t>(c.frames.size()));
            // The cut goes back to a key frame: at most one key interval more than asked.
            EXPECT_GE(probe.seconds, c.askedSeconds - 0.05);
            // In the first case the file runs 6 s (180 pictures, the recordings giving 90 per 3
            // s). That fits between 5.45 s and 5.5 s plus the key interval plus 0.05 s.
            EXPECT_LE(probe.seconds, c.askedSeconds + camera->keyInterval + 0.05);
            EXPECT_EQ(probe.audioCodec, QStringLiteral("aac"));
            // The first picture's time is the key frame's, 08:10:01, not the 08:10:01.5 that was
            // asked.
            EXPECT_EQ(WallTimeText(camera->firstFrame), QLatin1String(c.firstFrame));

            const Stamps stamps = DecodeStamps(path);
            EXPECT_EQ(stamps.frames, c.frames);
            // Every picture must carry this camera's letter, so no picture from the other camera
            // and no unreadable stamp ('?') got in. The frames comparison above already rules out
            // an empty file.
            EXPECT_TRUE(std::all_of(stamps.cameras.begin(), stamps.cameras.end(),
                                    [&](char seen) { return seen == letter; }));

            // Fast start: the index comes before the pictures.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Only the first 4096 bytes are searched. The moov box must be there, and any mdat
            // found there must come after it.
            const QByteArray head = f.read(4096);
            ASSERT_GE(head.indexOf("moov"), 0);
            EXPECT_TRUE(head.indexOf("mdat") < 0 || head.indexOf("moov") < head.indexOf("mdat"));
        }
    }
}

TEST_F(ClipExportTest, ARecordingWithoutARearFileLeavesItsTimeEmptyInTheRearVideo) {
    ClipRequest request = Request();
    // Only the second recording loses its rear file; its front file stays.
    request.recordings[1].rearPath.clear();
    request.recordings[1].rearName.clear();
    ClipReport report;
    ASSERT_EQ(ExportClip(request, nullptr, report), kOperationDone) << report.error.toStdString();
    // The six sources less the one missing rear file.
    EXPECT_EQ(report.sources.size(), 5);
    EXPECT_EQ(report.messages.filter(QStringLiteral("has no rear camera file")).size(), 1)
        << report.messages.join(u'\n').toStdString();

    const Probe front = FfProbe(report.folder + QStringLiteral("/front.mp4"));
    const Probe rear = FfProbe(report.folder + QStringLiteral("/rear.mp4"));
    // Front has 60 + 90 + 30 = 180 pictures. Rear has only the first recording's 60 and the
    // third's 30.
    EXPECT_EQ(front.frames, 180);
    EXPECT_EQ(rear.frames, 90);
    // The third recording's rear pictures come where its front pictures come.
    EXPECT_NEAR(rear.seconds, front.seconds, 0.1);
    // The rear stamps are 30 to 89 from the first recording, then 0 to 29 from the third, with
    // nothing from the second.
    std::vector<int> want;
    for (int f = 30; f < 90; ++f) {
        want.push_back(f);
    }
    for (int f = 0; f < 30; ++f) {
        want.push_back(f);
    }
    EXPECT_EQ(DecodeStamps(report.folder + QStringLiteral("/rear.mp4")).frames, want);
}

TEST_F(ClipExportTest, ADriveWithoutARearCameraGivesNoRearVideoAndSaysSo) {
    ClipRequest request = Request();
    // Every rear file is cleared, as for a recorder with a single camera.
    for (RecordingEntry& e : request.recordings) {
        e.rearPath.clear();
        e.rearName.clear();
    }
    ClipReport report;
    ASSERT_EQ(ExportClip(request, nullptr, report), kOperationDone) << report.error.toStdString();
    // With no rear files, report.rear.file stays empty and the front video keeps all 180 pictures.
    EXPECT_TRUE(report.rear.file.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(report.folder + QStringLiteral("/rear.mp4")));
    EXPECT_FALSE(report.files.contains(QStringLiteral("rear.mp4")));
    EXPECT_EQ(report.messages.filter(QStringLiteral("no rear.mp4")).size(), 1)
        << report.messages.join(u'\n').toStdString();
    EXPECT_EQ(FfProbe(report.folder + QStringLiteral("/front.mp4")).frames, 180);
}

TEST_F(ClipExportTest, SubtitlesAndTrackFollowTheTelemetryScriptOnTheClipsTimeLine) {
    ClipReport report;
    ASSERT_EQ(ExportClip(Request(), nullptr, report), kOperationDone) << report.error.toStdString();
    const Card& card = SharedCard();

    // The script's records the clip shows, with their time in the clip:
    // piece [fromMs, toMs) of each recording's video at clipMs.
    struct Piece {
        int recording;
        int fromMs;
        int toMs;
        int clipMs;
    };
    // The first recording runs from 1 s (the key frame the cut starts on) to its end, at clip time
    // 0. All of the second follows at 2 s, and the third's first second at 5 s.
    const Piece pieces[] = {{0, 1000, 3000, 0}, {1, 0, 3000, 2000}, {2, 0, 1000, 5000}};
    struct Want {
        std::int64_t clipMs;
        cm::TelemetryScriptRecord record;
    };
    std::vector<Want> want;
    // For each piece, script records at j × 100 ms inside [fromMs, toMs) are kept and shifted onto
    // the clip's time line. For example, record 15 of the first recording is at 1500 ms of its
    // video and 500 ms of the clip.
    for (const Piece& p : pieces) {
        const std::vector<cm::TelemetryScriptRecord> script =
            cm::TelemetryScript(card.plan[static_cast<std::size_t>(p.recording)].front);
        for (std::size_t j = 0; j < script.size(); ++j) {
            const int videoMs = static_cast<int>(j) * kRecordMs;
            if (videoMs >= p.fromMs && videoMs < p.toMs) {
                want.push_back({videoMs - p.fromMs + p.clipMs, script[j]});
            }
        }
    }
    // 20 + 30 + 10 records at 100 ms each.
    ASSERT_EQ(want.size(), 60u);
    EXPECT_EQ(report.records, 60);

    // Cues are separated by blank lines; skipping empty parts drops whatever follows the last one.
    const QStringList cues = Read(report.folder + QStringLiteral("/telemetry.srt"))
                                 .split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(cues.size(), static_cast<qsizetype>(want.size()));
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const QStringList lines = cues[static_cast<qsizetype>(i)].split(u'\n');
        ASSERT_GE(lines.size(), 3);
        // Cue numbers count from 1.
        EXPECT_EQ(lines[0].toInt(), static_cast<int>(i) + 1);
        // Each cue lasts until the next, across the recordings' boundaries.
        const std::int64_t end =
            i + 1 < want.size() ? want[i + 1].clipMs : want[i].clipMs + kRecordMs;
        EXPECT_EQ(lines[1], SrtTime(want[i].clipMs) + QStringLiteral(" --> ") + SrtTime(end));
        // The cue text starts with the record's own time, to the second.
        EXPECT_TRUE(lines[2].startsWith(TimeText(want[i].record.EffectiveTime())))
            << lines[2].toStdString();
        // A negative speed in the script is not checked against the text.
        if (want[i].record.speedKmh >= 0) {
            EXPECT_TRUE(lines[2].endsWith(QStringLiteral("%1 km/h").arg(want[i].record.speedKmh)))
                << lines[2].toStdString();
        }
    }

    // Every record with a fix is a track point, in order, its time the
    // record's taken at +09:00 and written in UTC.
    QStringList points;
    for (const Want& w : want) {
        // Only records with GPS status 'A' and a position written become track points.
        if (w.record.gpsStatus == 'A' && !w.record.positionBlank) {
            // Local +09:00 time less nine hours gives UTC; 08:10:01 local becomes 23:10:01 of the
            // day before.
            const cm::LocalTime t = cm::AddSeconds(w.record.EffectiveTime(), -9 * 3600);
            points << QString::number(w.record.latitude, 'f', 7) + u',' +
                          QString::number(w.record.longitude, 'f', 7) + u' ' +
                          QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                                            t.hour, t.minute, t.second);
        }
    }
    ASSERT_FALSE(points.isEmpty()) << "the drive's first seconds should have a fix";
    QStringList written;
    // The time is captured up to a dot or '<', so any fraction of a second in the file is left out
    // of the comparison.
    static const QRegularExpression trkpt(
        QStringLiteral("<trkpt lat=\"([^\"]+)\" lon=\"([^\"]+)\"><time>([^.<]+)"));
    for (auto it = trkpt.globalMatch(Read(report.folder + QStringLiteral("/track.gpx")));
         it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        written << m.captured(1) + u',' + m.captured(2) + u' ' + m.captured(3);
    }
    // The same points must appear, in the same order and the same count.
    EXPECT_EQ(written, points);

    // The table: one row per record, its video time the clip's.
    const QStringList rows = Read(report.folder + QStringLiteral("/telemetry.csv"))
                                 .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), static_cast<qsizetype>(want.size()) + 1);
    for (std::size_t i = 0; i < want.size(); ++i) {
        // The third column is the clip time in seconds with three decimals: 2000 ms gives "2.000".
        EXPECT_EQ(rows[static_cast<qsizetype>(i) + 1].section(u',', 2, 2),
                  QString::number(want[i].clipMs / 1000.0, 'f', 3));
    }
}

TEST_F(ClipExportTest, AFolderOfTheSameMomentIsKeptAndTheClipTakesTheNextName) {
    // A folder already exists under the name this moment takes, holding a file of the user's.
    const QString taken = out_.path() + QStringLiteral("/clip-20261204-081004");
    ASSERT_TRUE(QDir().mkpath(taken));
    QFile mine(taken + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();
    // The snapshot is taken after the file is written, so the export must leave both the folder
    // and its file as they are.
    const auto before = faults::Snapshot(taken);

    ClipReport report;
    ASSERT_EQ(ExportClip(Request(), nullptr, report), kOperationDone) << report.error.toStdString();
    // The report's folder is expected in canonical form, so the temporary directory's path is
    // canonicalised too.
    EXPECT_EQ(report.folder, QFileInfo(out_.path()).canonicalFilePath() +
                                 QStringLiteral("/clip-20261204-081004-2"));
    EXPECT_EQ(faults::Snapshot(taken), before);
    // The new folder is complete: its checksum list is there.
    EXPECT_TRUE(QFileInfo::exists(report.folder + QStringLiteral("/SHA256SUMS")));
}

TEST_F(ClipExportTest, AFailedOrCancelledExportLeavesNothingAndSaysWhy) {
    // An empty path means no read-only folder could be made; reason() says why.
    faults::ReadOnlyFolder readOnly([](const QString&) {});
    ASSERT_FALSE(readOnly.path().isEmpty()) << readOnly.reason();
    struct Case {
        const char* what;
        std::function<void(ClipRequest&)> change;
        QString folder; // the output parent; the test's own when empty
        // The file size limit handed to faults::DiskFull while the export runs; 0 means no limit.
        rlim_t fileLimit;
        // When set, the export starts with running already false.
        bool cancel;
        OperationResult result;
        // Text the error must contain. The empty string is contained in every error.
        QString says;
    };
    const Case cases[] = {
        {"a moment outside every recording",
         [](ClipRequest& r) {
             // 09:00:00 lies after the card's recordings, so no recording holds it even with 15 s
             // either side.
             r = MomentClipRequest(r.recordings, At(9, 0, 0), 15, 15, r.outputParent);
         },
         {},
         0,
         false,
         kOperationFailed,
         QStringLiteral("no recording holds 2026-12-04 09:00:00")},
        {"a moment in the gap of two deleted files",
         [](ClipRequest& r) {
             // 08:10:22 falls in the gap where the two deleted files were.
             r = MomentClipRequest(r.recordings, At(8, 10, 22), 1, 1, r.outputParent);
         },
         {},
         0,
         false,
         kOperationFailed,
         QStringLiteral("no recording holds 2026-12-04 08:10:22")},
        {"a read-only folder",
         {},
         readOnly.path(),
         0,
         false,
         kOperationFailed,
         QStringLiteral("cannot write into ") + readOnly.path()},
        {"a recording folder of the card",
         {},
         SharedCard().root() + QStringLiteral("/Normal/Rear"),
         0,
         false,
         kOperationFailed,
         QStringLiteral("recording folders")},
        {"a disk that runs full in the first video",
         {},
         {},
         16 * 1024,
         false,
         kOperationFailed,
         QStringLiteral("front.mp4")},
        {"cancelled", {}, {}, 0, true, kOperationCancelled, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipRequest request = Request();
        if (!c.folder.isEmpty()) {
            request.outputParent = c.folder;
        }
        if (c.change) {
            c.change(request);
        }
        // The parent's listing before the export. Afterwards it must be identical, hidden entries
        // included.
        const auto before = faults::Snapshot(request.outputParent);
        // The export reads running through control; starting it false is the cancelled case.
        std::atomic<bool> running{!c.cancel};
        OperationControl control;
        control.running = &running;
        ClipReport report;
        OperationResult result = kOperationFailed;
        {
            // The limit lives in this block only, so it is lifted as soon as ExportClip returns
            // and before the folder is examined.
            std::optional<faults::DiskFull> full;
            if (c.fileLimit > 0) {
                full.emplace(c.fileLimit);
                ASSERT_TRUE(full->active());
            }
            result = ExportClip(request, &control, report);
        }
        EXPECT_EQ(result, c.result) << report.error.toStdString();
        // No folder is reported on failure or cancellation.
        EXPECT_TRUE(report.folder.isEmpty());
        EXPECT_TRUE(report.error.contains(c.says)) << report.error.toStdString();
        // Even for the full disk, the message names front.mp4 and not any name containing .part.
        EXPECT_FALSE(report.error.contains(QStringLiteral(".part"))) << report.error.toStdString();
        EXPECT_EQ(faults::Snapshot(request.outputParent), before)
            << faults::Names(faults::Snapshot(request.outputParent));
    }
}

// An export killed half-way (in the rear video) has nothing under a visible
// name, and the same export afterwards takes the moment's name and removes
// the hidden folder the killed one left.
TEST_F(ClipExportTest, AKilledExportLeavesNoVisibleFolder) {
    // Once stopped, the child writes one byte into this pipe; the parent waits for it.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const ClipRequest request = Request();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child runs the export. Its progress callback fires once more than half the frames are
    // done (done × 2 > total). It then signals the parent and sleeps in pause() until killed, so
    // the parent sees the folder exactly as the export left it mid-way.
    if (child == 0) {
        ::close(pipeFds[0]);
        OperationControl control;
        control.progress = [&](std::int64_t done, std::int64_t total) {
            if (done * 2 > total) {
                const char stopped = 's';
                (void)!::write(pipeFds[1], &stopped, 1);
                for (;;) {
                    ::pause();
                }
            }
        };
        ClipReport report;
        // If the export ends without the callback firing, _exit ends the child without running
        // exit handlers or static destructors. Those destructors would otherwise delete the shared
        // card's temporary folder from the disk the parent still uses.
        ExportClip(request, &control, report);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent has closed its write end. If the child exits without writing, poll reports the
    // hang-up, read returns 0 and stopped is false; kWaitLimitMs caps the wait.
    pollfd waitFor{pipeFds[0], POLLIN, 0};
    char c = 0;
    const bool stopped = ::poll(&waitFor, 1, kWaitLimitMs) == 1 && ::read(pipeFds[0], &c, 1) == 1;
    // The folder is listed while the child is paused, before it is killed.
    const QStringList visible =
        QDir(out_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    const QStringList hidden =
        QDir(out_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    ::kill(child, SIGKILL);
    // The child is killed and reaped before any assertion can return early, so no process is left
    // running.
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    ASSERT_TRUE(stopped) << "the export ended before half of its frames";
    EXPECT_EQ(visible, QStringList()) << visible.join(u' ').toStdString();
    // There must be exactly one hidden entry: the unfinished folder, named after the moment.
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_TRUE(hidden[0].startsWith(QStringLiteral(".clip-20261204-081004-")))
        << hidden[0].toStdString();

    ClipReport report;
    // The rerun takes the plain name. Afterwards that folder is the only entry, so the killed
    // export's hidden folder was removed.
    ASSERT_EQ(ExportClip(request, nullptr, report), kOperationDone) << report.error.toStdString();
    EXPECT_EQ(QFileInfo(report.folder).fileName(), QStringLiteral("clip-20261204-081004"));
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("clip-20261204-081004")});
}

// The hidden folder of an export still running (its lock held) is left alone
// by another export into the same parent.
TEST_F(ClipExportTest, ARunningExportsHiddenFolderIsKept) {
    // The first export's addFiles hook runs while its files sit in its hidden folder. There it
    // runs the second export to completion, then checks that the first's front.mp4 survived.
    // Returning true lets the first export go on.
    ClipRequest first = Request();
    ClipRequest second = Request();
    QString seenHidden;
    bool keptWhileRunning = false;
    first.addFiles = [&](const QString& folder, ClipReport&, const OperationControl*, QString&) {
        seenHidden = folder;
        ClipReport inner;
        EXPECT_EQ(ExportClip(second, nullptr, inner), kOperationDone) << inner.error.toStdString();
        keptWhileRunning = QFileInfo::exists(folder + QStringLiteral("/front.mp4"));
        return true;
    };
    ClipReport report;
    ASSERT_EQ(ExportClip(first, nullptr, report), kOperationDone) << report.error.toStdString();
    EXPECT_FALSE(seenHidden.isEmpty());
    EXPECT_TRUE(keptWhileRunning);
    // One export takes the moment's plain name and the other the "-2" name.
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"clip-20261204-081004", "clip-20261204-081004-2"}));
}

// ParseWallTime accepts a space or 'T' between date and time and checks the day against the month
// with leap years (2028-02-29 yes, 2026-02-29 no). It rejects month 13, hour 24, a missing seconds
// field and plain words. WallTimeText writes the time back with a space.
TEST(ClipSpanTimes, RecorderTimesParseAndCountWithoutAZone) {
    struct Case {
        const char* text;
        bool ok;
        const char* back;
    };
    const Case cases[] = {
        {"2026-12-04 08:10:27", true, "2026-12-04 08:10:27"},
        {"2026-12-04T23:59:59", true, "2026-12-04 23:59:59"},
        {"2028-02-29 12:00:00", true, "2028-02-29 12:00:00"},
        {"2026-02-29 12:00:00", false, ""},
        {"2026-13-01 00:00:00", false, ""},
        {"2026-12-04 24:00:00", false, ""},
        {"2026-12-04 08:10", false, ""},
        {"yesterday", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CalendarTime t;
        ASSERT_EQ(ParseWallTime(QString::fromLatin1(c.text), t), c.ok);
        if (c.ok) {
            EXPECT_EQ(WallTimeText(t), QString::fromLatin1(c.back));
        }
    }
    // Across a month and a year end.
    CalendarTime t;
    ASSERT_TRUE(ParseWallTime(QStringLiteral("2026-12-31 23:59:50"), t));
    // 23:59:50 plus 15000 ms crosses into the next year at 00:00:05.
    EXPECT_EQ(WallTimeText(WallTime(WallMs(t) + 15000)), QStringLiteral("2027-01-01 00:00:05"));
    ASSERT_TRUE(ParseWallTime(QStringLiteral("2028-03-01 00:00:05"), t));
    // Ten seconds back from 2028-03-01 00:00:05 lands on the leap day.
    EXPECT_EQ(WallTimeText(WallTime(WallMs(t) - 10000)), QStringLiteral("2028-02-29 23:59:55"));
}

} // namespace
} // namespace kv::engine
