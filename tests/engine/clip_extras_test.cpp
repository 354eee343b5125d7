// The stills and the report page of a clip: which frame each still shows
// (the card maker stamps the frame number into every picture), its EXIF time
// against the telemetry script, both in SHA256SUMS, and a page that escapes
// whatever text it takes from the card.

#include "cardmaker.h"
#include "clip_export.h"
#include "clip_extras.h"
#include "clip_page.h"
#include "outside_tool.h"
#include "overlay_caption.h"
#include "picture_converter.h"
#include "telemetry_reader.h"
#include "video_decoder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace kv::engine {
namespace {

namespace cm = cardmaker;

// Four recordings of 3 s from 08:10:00 on a card whose recorder calls
// itself "<script>" (the model code's eight bytes).
struct Card {
    QTemporaryDir dir;
    cm::CardOptions options;
    std::vector<cm::CardRecording> plan;
    RecordingList entries;
    QString error;
    bool ok = false;
    QString root() const { return dir.path() + QStringLiteral("/CARD"); }
};

// Written once per program like the other card, with four recordings and the model code
// "<script>". Its entries follow the plan, with empty rear fields where there is no rear file.
const Card& HostileCard() {
    static const std::unique_ptr<Card> card = [] {
        auto c = std::make_unique<Card>();
        c->options = cm::TinyCardOptions();
        c->options.count = 4;
        c->options.jobs = 2;
        // The model code is the eight bytes "<script>", so a page that put it into HTML unescaped
        // would carry a script tag.
        c->options.modelCode = "<script>";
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

// The fixed date 2026-12-04, with whole seconds only.
CalendarTime At(int hour, int minute, int second) {
    CalendarTime t{};
    t.year = 2026;
    t.month = 12;
    t.day = 4;
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    t.second = static_cast<std::uint16_t>(second);
    return t;
}

// Picture n (in presentation order) of a recording, decoded with
// libavformat's own AVI reader and converted to RGB.
QImage SourcePicture(const QString& path, int n) {
    // Counts pictures as the decoder puts them out and converts the n-th with PictureConverter,
    // then stops reading packets. The null packet after the loop flushes pictures the decoder held
    // back, which matters when n is among the last. A null image comes back if the file has n or
    // fewer pictures or cannot be decoded.
    QImage image;
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, path.toUtf8().constData(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return image;
    }
    avformat_find_stream_info(fmt, nullptr);
    const int index = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodec* codec =
        index < 0 ? nullptr : avcodec_find_decoder(fmt->streams[index]->codecpar->codec_id);
    AVCodecContext* ctx = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (!ctx || avcodec_parameters_to_context(ctx, fmt->streams[index]->codecpar) < 0 ||
        avcodec_open2(ctx, codec, nullptr) < 0) {
        ADD_FAILURE() << "no decoder for " << path.toStdString();
        avcodec_free_context(&ctx);
        avformat_close_input(&fmt);
        return image;
    }
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    PictureConverter converter;
    int seen = 0;
    const auto drain = [&] {
        // The isNull test stops draining once picture n is converted, so no later picture,
        // including any the final flush brings out, can replace it.
        while (image.isNull() && avcodec_receive_frame(ctx, frame) == 0) {
            if (seen++ == n) {
                image = converter.Convert(frame);
            }
            av_frame_unref(frame);
        }
    };
    while (image.isNull() && av_read_frame(fmt, packet) >= 0) {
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
    return image;
}

// Peak signal-to-noise ratio of two pictures of one size over R, G and B, in dB.
double Psnr(const QImage& a, const QImage& b, QRect area = {}) {
    // A null area means the whole of a.
    if (area.isNull()) {
        area = a.rect();
    }
    const QImage x = a.copy(area).convertToFormat(QImage::Format_RGB32);
    const QImage y = b.copy(area).convertToFormat(QImage::Format_RGB32);
    // Cropping both and converting to RGB32 gives one pixel layout whatever the source format.
    // Differing sizes fail the test and return 0 dB, which fails any lower bound.
    if (x.size() != y.size() || x.isNull()) {
        ADD_FAILURE() << "sizes differ";
        return 0.0;
    }
    double sum = 0.0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            for (const int shift : {16, 8, 0}) {
                const double d = static_cast<int>((p[col] >> shift) & 0xFF) -
                                 static_cast<int>((q[col] >> shift) & 0xFF);
                sum += d * d;
            }
        }
    }
    // The mean squared error per channel sample. An MSE of 65.025 gives 10·log10(65025 / 65.025) =
    // 30 dB, the stills' bar.
    const double mse = sum / (3.0 * x.width() * x.height());
    // Identical pictures would give an infinite ratio, so 99 dB stands in for that case.
    return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
}

// The stamp is read from an 8-bit grey copy, with bytesPerLine as the row stride because rows may
// be padded.
std::optional<cm::FrameStamp> StampOf(const QImage& picture) {
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    return cm::ReadFrameStamp(grey.constBits(), static_cast<int>(grey.bytesPerLine()), grey.width(),
                              grey.height());
}

// ffprobe's count of video pictures and the file's length in seconds.
std::pair<int, double> FramesAndSeconds(const QString& path) {
    // Same ffprobe query as FfProbe's video run. With no output the pair stays -1, -1.
    const std::optional<QString> text = RunOutsideTool(
        QStringLiteral("ffprobe"),
        {"-v", "error", "-count_packets", "-select_streams", "v:0", "-show_entries",
         "stream=nb_read_packets:format=duration", "-of", "default=noprint_wrappers=1", path});
    std::pair<int, double> out{-1, -1.0};
    for (const QString& line : text.value_or(QString()).split(u'\n')) {
        if (line.startsWith(u"nb_read_packets=")) {
            out.first = line.mid(16).toInt();
        } else if (line.startsWith(u"duration=")) {
            out.second = line.mid(9).toDouble();
        }
    }
    return out;
}

QString Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class ClipExtrasTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(HostileCard().ok) << HostileCard().error.toStdString();
        ASSERT_TRUE(out_.isValid());
    }
    // 08:10:04 is 1 s into the second recording: frame 30 of it.
    ClipRequest Request() const {
        ClipRequest r = MomentClipRequest(HostileCard().entries, At(8, 10, 4), 2, 3, out_.path());
        // +09:00 is the offset the EXIF offset tag and the page show.
        r.utcOffsetSeconds = 9 * 3600;
        // Adds the stills and the report page to the request.
        AddStillsAndReport(r);
        return r;
    }
    QTemporaryDir out_;
};

TEST_F(ClipExtrasTest, StillsShowTheMomentsFrameOfEachCameraAndTheSumsHoldThem) {
    ClipReport report;
    ASSERT_EQ(ExportClip(Request(), nullptr, report), kOperationDone) << report.error.toStdString();
    const Card& card = HostileCard();
    for (const char* file : {"front.jpg", "rear.jpg", "report.html"}) {
        EXPECT_TRUE(report.files.contains(QLatin1String(file))) << file;
    }

    // sha256sum run in the folder checks the stills and the page with the rest.
    QProcess check;
    // sha256sum -c --strict checks every line of SHA256SUMS from inside the folder, fails on a
    // malformed line, and prints "name: OK" per file. The wait is capped at 60 s.
    check.setWorkingDirectory(report.folder);
    check.start(QStringLiteral("sha256sum"), {"-c", "--strict", "SHA256SUMS"});
    ASSERT_TRUE(check.waitForFinished(60000));
    const QString checked = QString::fromUtf8(check.readAllStandardOutput());
    EXPECT_EQ(check.exitCode(), 0) << checked.toStdString();
    for (const char* line : {"front.jpg: OK", "rear.jpg: OK", "report.html: OK"}) {
        EXPECT_TRUE(checked.contains(QLatin1String(line))) << line << "\n" << checked.toStdString();
    }

    // The moment, 08:10:04, is 1 s into the second recording, index 1 of the plan.
    const cm::CardRecording& second = card.plan[1];
    for (const auto& [file, letter, source] :
         {std::tuple{"front.jpg", 'F', card.root() + u'/' + second.FrontPath()},
          std::tuple{"rear.jpg", 'R', card.root() + u'/' + second.RearPath()}}) {
        SCOPED_TRACE(file);
        const QImage still(report.folder + u'/' + QLatin1String(file));
        ASSERT_FALSE(still.isNull());
        const std::optional<cm::FrameStamp> stamp = StampOf(still);
        ASSERT_TRUE(stamp.has_value());
        EXPECT_EQ(stamp->camera, letter);
        // 1 s into the recording at 30 pictures a second (90 per 3 s) is frame 30.
        EXPECT_EQ(stamp->frame, 30);
        const QImage source30 = SourcePicture(source, 30);
        ASSERT_EQ(source30.size(), still.size());
        // The still is compressed, so it is compared by PSNR against picture 30 of the source
        // rather than byte for byte.
        EXPECT_GT(Psnr(still, source30), 30.0);
    }

    // The EXIF time is the script's time of the record the viewer shows with
    // frame 30 (its telemetry index at that frame).
    const std::optional<QString> json =
        RunOutsideTool(QStringLiteral("exiftool"), {"-j", "-n", "-G1", report.folder + "/front.jpg",
                                                    report.folder + "/rear.jpg"});
    const QJsonArray read = QJsonDocument::fromJson(json.value_or(QString()).toUtf8()).array();
    ASSERT_EQ(read.size(), 2);
    // The viewer's telemetry reader maps frame 30 of the source to a record. With 1000/30 ms per
    // frame and 90 frames indexed, SampleAtFrame gives the sample whose index picks the script
    // record. That record's time, to the second, is the expected EXIF time.
    TelemetryReader reader;
    ASSERT_TRUE(reader.Init());
    const QString frontPath = card.root() + u'/' + second.FrontPath();
    ASSERT_TRUE(reader.Open(frontPath));
    reader.frameDurationMs = 1000.0f / 30.0f;
    ASSERT_TRUE(reader.BuildFrameIndex(90));
    const SensorSample* sample = SampleAtFrame(reader, 30);
    ASSERT_NE(sample, nullptr);
    const cm::LocalTime t = cm::TelemetryScript(second.front)
                                .at(static_cast<std::size_t>(sample->index))
                                .EffectiveTime();
    // Releases the reader once the sample's index has been used.
    reader.Destroy();
    // EXIF dates separate the date parts with colons too.
    const QString want = QString::asprintf("%04d:%02d:%02d %02d:%02d:%02d", t.year, t.month, t.day,
                                           t.hour, t.minute, t.second);
    for (const QJsonValue& v : read) {
        const QJsonObject o = v.toObject();
        EXPECT_EQ(o.value("ExifIFD:DateTimeOriginal").toString(), want);
        EXPECT_EQ(o.value("ExifIFD:OffsetTimeOriginal").toString(), "+09:00");
        EXPECT_TRUE(o.value("IFD0:ImageDescription").toString().endsWith(", frame 30"));
    }

    // The page: the moment, both stills, the plot's moment line, the sources'
    // digests, and the recorder's name as text.
    const QString page = Read(report.folder + QStringLiteral("/report.html"));
    // The moment with its +09:00 offset; the parenthesis is a full-width one.
    EXPECT_TRUE(page.contains(QStringLiteral("2026-12-04 08:10:04（UTC+09:00")));
    EXPECT_TRUE(page.contains(QStringLiteral("<img src=\"front.jpg\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("<img src=\"rear.jpg\"")));
    EXPECT_TRUE(page.contains(QStringLiteral("class=\"moment\"")));
    EXPECT_EQ(page.count(QStringLiteral("<polyline")), 3);
    // Every source's digest from the report appears on the page.
    for (qsizetype i = 0; i < report.sources.size(); ++i) {
        EXPECT_TRUE(page.contains(QString::fromLatin1(report.sourceDigests[i])));
    }
    // The model code shows as escaped text in a table cell, and "<script" appears nowhere, so the
    // page carries no script tag of its own either.
    EXPECT_TRUE(page.contains(QStringLiteral("<td>&lt;script&gt;</td>")));
    EXPECT_FALSE(page.contains(QStringLiteral("<script")));
}

TEST_F(ClipExtrasTest, ACameraWithoutAFileAtTheMomentHasNoStillAndTheClipSaysSo) {
    ClipRequest request = Request();
    // Only the second recording, which holds the moment, loses its rear file, so there is no rear
    // picture for the rear still.
    request.recordings[1].rearPath.clear();
    request.recordings[1].rearName.clear();
    AddStillsAndReport(request);
    ClipReport report;
    ASSERT_EQ(ExportClip(request, nullptr, report), kOperationDone) << report.error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(report.folder + QStringLiteral("/front.jpg")));
    EXPECT_FALSE(QFileInfo::exists(report.folder + QStringLiteral("/rear.jpg")));
    EXPECT_FALSE(report.files.contains(QStringLiteral("rear.jpg")));
    EXPECT_EQ(report.messages.filter(QStringLiteral("no rear.jpg")).size(), 1)
        << report.messages.join(u'\n').toStdString();
    const QString page = Read(report.folder + QStringLiteral("/report.html"));
    // The page shows its missing-camera note in place of the rear image.
    EXPECT_TRUE(page.contains(QStringLiteral("後方カメラの録画がありません")));
    EXPECT_FALSE(page.contains(QStringLiteral("<img src=\"rear.jpg\"")));
}

TEST_F(ClipExtrasTest, TheOverlayVideoHasFrontsFramesWithACaptionInItsCorner) {
    ClipRequest request = Request();
    // overlay = true adds front-overlay.mp4, listed in SHA256SUMS in sha256sum's format of two
    // spaces before the name.
    AddStillsAndReport(request, {.overlay = true});
    ClipReport report;
    ASSERT_EQ(ExportClip(request, nullptr, report), kOperationDone) << report.error.toStdString();
    const QString overlay = report.folder + QStringLiteral("/front-overlay.mp4");
    const QString front = report.folder + QStringLiteral("/front.mp4");
    ASSERT_TRUE(report.files.contains(QStringLiteral("front-overlay.mp4")));
    EXPECT_TRUE(
        Read(report.folder + QStringLiteral("/SHA256SUMS")).contains("  front-overlay.mp4\n"));

    // The overlay must have the same picture count as front.mp4 and a length within 0.05 s of it.
    const auto [overlayFrames, overlaySeconds] = FramesAndSeconds(overlay);
    const auto [frontFrames, frontSeconds] = FramesAndSeconds(front);
    ASSERT_GT(frontFrames, 0);
    EXPECT_EQ(overlayFrames, frontFrames);
    EXPECT_NEAR(overlaySeconds, frontSeconds, 0.05);

    // The corner holds the caption; the rest is the picture as it was.
    for (const int n : {0, frontFrames / 2, frontFrames - 1}) {
        SCOPED_TRACE(n);
        const QImage mine = SourcePicture(overlay, n);
        const QImage theirs = SourcePicture(front, n);
        ASSERT_EQ(mine.size(), theirs.size());
        // The widest caption: a fix with three-digit longitude.
        TelemetryRow row;
        row.fix = true;
        row.latitude = 35.5;
        row.longitude = 139.5;
        const CaptionBox box =
            CaptionArea(CaptionLines(At(8, 10, 4), &row), theirs.width(), theirs.height());
        ASSERT_GT(box.width, 0);
        const QRect corner(box.x, box.y, box.width, box.height);
        // Inside the box the pictures differ (below 20 dB). Above the box and in the strip beside
        // it they match closely (above 32 dB).
        EXPECT_LT(Psnr(mine, theirs, corner), 20.0);
        EXPECT_GT(Psnr(mine, theirs, QRect(0, 0, theirs.width(), box.y)), 32.0);
        EXPECT_GT(
            Psnr(mine, theirs,
                 QRect(box.width, box.y, theirs.width() - box.width, theirs.height() - box.y)),
            32.0);
        // The same picture of the recording: its stamp is still readable above the caption.
        const std::optional<cm::FrameStamp> a = StampOf(mine);
        const std::optional<cm::FrameStamp> b = StampOf(theirs);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->frame, b->frame);
    }
}

TEST_F(ClipExtrasTest, AnOverlayCancelledMidWayLeavesNoFolder) {
    ClipRequest request = Request();
    AddStillsAndReport(request, {.overlay = true});
    // The progress callback looks in every hidden folder under the output for front-overlay.mp4.
    // It clears running once that file appears, so the cancel lands while the overlay is being
    // written. The export must end cancelled, with the output folder empty, hidden entries
    // included.
    std::atomic<bool> running{true};
    OperationControl control;
    control.running = &running;
    bool sawOverlay = false;
    control.progress = [&](std::int64_t, std::int64_t) {
        // Cancelled once the overlay video is being written in the hidden folder.
        for (const QString& hidden :
             QDir(out_.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (QFileInfo::exists(out_.path() + u'/' + hidden +
                                  QStringLiteral("/front-overlay.mp4"))) {
                sawOverlay = true;
                running = false;
            }
        }
    };
    ClipReport report;
    EXPECT_EQ(ExportClip(request, &control, report), kOperationCancelled)
        << report.error.toStdString();
    EXPECT_TRUE(sawOverlay);
    EXPECT_TRUE(report.folder.isEmpty());
    EXPECT_EQ(QDir(out_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

// Three lines: the time; the speed rounded to whole km/h (44.6 gives 45) or "---" without one; and
// the position with N/S and E/W and six decimals, or "----" without a position.
TEST(OverlayCaption, LinesTellTimeSpeedAndPlaceOfTheRecordShown) {
    TelemetryRow east;
    east.hasStamp = true;
    east.stamp = At(8, 10, 5);
    east.hasSpeed = true;
    east.speedKmh = 44.6;
    east.fix = true;
    east.latitude = 35.681236;
    east.longitude = 139.767125;
    TelemetryRow southWest = east;
    southWest.latitude = -33.8688;
    southWest.longitude = -70.5;
    southWest.hasSpeed = false;
    // Without a stamp, the clock passed in (08:10:04) is shown rather than a record time.
    TelemetryRow noStamp;
    struct Case {
        const char* what;
        const TelemetryRow* row;
        QStringList lines;
    };
    const Case cases[] = {
        {"a fix with speed, the record's own stamp",
         &east,
         {"2026-12-04 08:10:05", "45 km/h", "N35.681236 E139.767125"}},
        {"south and west, no speed",
         &southWest,
         {"2026-12-04 08:10:05", "--- km/h", "S33.868800 W70.500000"}},
        {"a record without stamp or fix: the clock",
         &noStamp,
         {"2026-12-04 08:10:04", "--- km/h", "----"}},
        {"no record", nullptr, {"2026-12-04 08:10:04", "--- km/h", "----"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CaptionLines(At(8, 10, 4), c.row), c.lines);
    }
}

// Each case puts the hostile text into one field of the page facts. The page must hold it only in
// the form toHtmlEscaped gives, with no raw "<script" or "<img src=x".
TEST(ClipPage, EveryTextFromFilesIsEscaped) {
    const QString hostile = QStringLiteral("<script>alert(\"x\")</script>&<img src=x onerror=y>");
    // toHtmlEscaped replaces <, >, & and " with entities.
    const QString escaped = hostile.toHtmlEscaped();
    struct Case {
        const char* what;
        std::function<void(ClipPageFacts&)> set;
    };
    const Case cases[] = {
        {"a setting's value",
         [&](ClipPageFacts& f) {
             f.settings = {{"機種", hostile}};
         }},
        {"a setting's label",
         [&](ClipPageFacts& f) {
             f.settings = {{hostile, "KV"}};
         }},
        {"a source's name",
         [&](ClipPageFacts& f) {
             f.sources = {{hostile, "00ff"}};
         }},
        {"an event label", [&](ClipPageFacts& f) { f.kind = hostile; }},
        {"a note", [&](ClipPageFacts& f) { f.notes = {hostile}; }},
        {"a still's name",
         [&](ClipPageFacts& f) {
             f.stills = {{"前方カメラ", hostile, {}}};
         }},
        {"a missing still's note",
         [&](ClipPageFacts& f) {
             f.stills = {{"前方カメラ", {}, hostile}};
         }},
        {"the title", [&](ClipPageFacts& f) { f.title = hostile; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipPageFacts facts;
        c.set(facts);
        const QString page = QString::fromUtf8(ClipReportHtml(facts));
        EXPECT_FALSE(page.contains(QStringLiteral("<script"))) << page.toStdString();
        EXPECT_FALSE(page.contains(QStringLiteral("<img src=x"))) << page.toStdString();
        EXPECT_TRUE(page.contains(escaped)) << page.toStdString();
    }
}

// PeakAcceleration compares the absolute value of every axis of every sample. As the cases show,
// each sample is {seconds, X, Y, Z}.
TEST(ClipPage, PeakAccelerationIsTheLargestMagnitudeOfAnyAxis) {
    struct Case {
        const char* what;
        std::vector<ClipPageSample> samples;
        double g;
        char axis;
        double seconds;
    };
    // No samples give 0 g, axis 0 and 0 s. In the second case Z's 1.0 beats X's |-0.8| and appears
    // in both samples; the one at 0 s is kept. In a turn, |-1.4| on Y at 2 s beats 1.1 on Z. In a
    // knock, |-2.5| on X at 0 s wins.
    const Case cases[] = {
        {"none", {}, 0.0, 0, 0.0},
        {"braking is negative X", {{0.0, 0.1, 0.0, 1.0}, {1.5, -0.8, 0.2, 1.0}}, 1.0, 'Z', 0.0},
        {"a turn", {{0.0, 0.1, 0.3, 0.9}, {2.0, 0.2, -1.4, 1.1}}, 1.4, 'Y', 2.0},
        {"a knock", {{0.0, -2.5, 0.3, 0.9}, {2.0, 0.2, -1.4, 1.1}}, 2.5, 'X', 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ClipPeak peak = PeakAcceleration(c.samples);
        EXPECT_DOUBLE_EQ(peak.g, c.g);
        EXPECT_EQ(peak.axis, c.axis);
        EXPECT_DOUBLE_EQ(peak.seconds, c.seconds);
    }
}

} // namespace
} // namespace kv::engine
