// Still images carry their moment in EXIF: read back with exiftool, on a
// card maker's recording and on moments made by hand.

#include "engine_context.h"
#include "outside_tool.h"
#include "still_exif.h"
#include "tiny_recording.h"
#include "wait_for.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <map>

namespace kv::engine {
namespace {

namespace cm = cardmaker;

// exiftool's numeric reading of each file (keyed by file name).
std::map<QString, QJsonObject> ReadExif(const QStringList& files) {
    std::map<QString, QJsonObject> out;
    // Runs exiftool with -j for JSON output, -n for numbers instead of formatted text, and -G1 so
    // each tag carries its group prefix, as in "ExifIFD:DateTimeOriginal". If the tool gives no
    // output, the empty string parses to an empty array, the map stays empty, and the callers'
    // size and count checks fail.
    const std::optional<QString> json =
        RunOutsideTool(QStringLiteral("exiftool"), QStringList{"-j", "-n", "-G1"} + files);
    for (const QJsonValue& v : QJsonDocument::fromJson(json.value_or(QString()).toUtf8()).array()) {
        const QJsonObject o = v.toObject();
        // Keyed by the bare file name, not the path, so two files with the same name in different
        // folders would overwrite each other.
        out[o.value("System:FileName").toString()] = o;
    }
    return out;
}

// Builds the JPEG bytes that WithExif is given. A small single-colour picture is enough, because
// only the inserted block is checked.
QByteArray SmallJpeg() {
    QImage image(32, 16, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "jpg");
    return buffer.data();
}

// Serves as both the engine's surface and its listener. The client rect matches the recording's
// 160x96 size. last is atomic so the wait loop can poll it while frames are being presented.
class SilentSurface : public VideoSurface, public EngineListener {
public:
    QRect ClientRect() const override { return QRect(0, 0, 160, 96); }
    void SetPictureRect(const QRect&) override {}
    void Present(const QImage&, std::int64_t frame) override { last = frame; }
    void OnReady(int) override {}
    void OnEndOfPresentation(int) override {}
    std::atomic<std::int64_t> last{-1};
};

// A still saved by the engine from a recording in the middle of a drive
// carries the recorder's time of the frame, the fix's place and speed, and
// names the recording and frame; they equal the card maker's script.
TEST(StillExif, AStillCarriesTheMomentOfItsFrame) {
    QTemporaryDir dir;
    cm::RecordingSpec recipe;
    recipe.fileName = "A__S-261205-093000-000101F.AVI";
    recipe.width = 160;
    recipe.height = 96;
    recipe.seconds = 3.0;
    recipe.telemetry = cm::TelemetryForm::ExactCount;
    recipe.sessionSeconds = 120.0; // past the receiver's cold start
    const QString path = dir.path() + "/" + recipe.fileName;
    QString error;
    ASSERT_TRUE(cm::WriteRecording(recipe, path, &error)) << error.toStdString();
    // Holds the records the card maker wrote. Telemetry samples point back into this vector by
    // index.
    const std::vector<cm::TelemetryScriptRecord> script = cm::TelemetryScript(recipe);

    SilentSurface surface;
    EngineContext context;
    const EngineOps& ops = FfmpegEngine();
    ops.Create(context, 0, &surface, &surface);
    ASSERT_EQ(ops.Open(context, path), kOpened);
    ASSERT_TRUE(ops.LoadTelemetry(context, path));
    // The samples are read from context.display below, so the telemetry loaded into the working
    // context is moved there first.
    MoveFrom(context.display, context.working);

    QStringList stills;
    struct Expected {
        std::int64_t frame;
        const cm::TelemetryScriptRecord* shown; // the record shown with the frame
        const cm::TelemetryScriptRecord* fix;   // the position shown with it
    };
    std::map<QString, Expected> expected;
    for (const std::int64_t frame : {std::int64_t{10}, std::int64_t{47}, std::int64_t{89}}) {
        const SensorSample* sample = SampleAtFrame(context.display, frame);
        ASSERT_NE(sample, nullptr) << frame;
        ASSERT_NE(sample->gps, nullptr) << frame;
        // The record shown with a frame and the record that carries its GPS fix can differ, so
        // both are looked up by their own index.
        const auto& record = script.at(static_cast<std::size_t>(sample->index));
        const auto& fix = script.at(static_cast<std::size_t>(sample->gps->index));
        ASSERT_EQ(fix.gpsStatus, 'A') << "the script has a fix at frame " << frame;
        ops.SeekFrame(context, frame);
        // Waiting until this frame has been presented makes SaveFrame write this frame rather than
        // the one before the seek.
        ASSERT_TRUE(WaitFor([&] { return surface.last == frame; })) << frame;
        // 9 * 3600 is a UTC+9 offset in seconds, which exiftool reads back as "+09:00".
        const StillMoment moment = MomentOfFrame(context.display, frame, recipe.fileName, 9 * 3600);
        const QString still = dir.path() + QStringLiteral("/still-%1.jpg").arg(frame);
        ASSERT_TRUE(ops.SaveFrame(context, still, moment));
        stills << still;
        expected[QStringLiteral("still-%1.jpg").arg(frame)] = {frame, &record, &fix};
    }
    // The engine is destroyed before exiftool reads the stills.
    ops.Destroy(context);

    const auto read = ReadExif(stills);
    // Equal sizes mean exiftool returned an entry for every still.
    ASSERT_EQ(read.size(), expected.size());
    for (const auto& [name, want] : expected) {
        SCOPED_TRACE(name.toStdString());
        const QJsonObject& got = read.at(name);
        const cm::TelemetryScriptRecord& r = *want.fix;
        // The capture time comes from the shown record, while place, speed and GPS time come from
        // the fix.
        const cm::LocalTime t = want.shown->EffectiveTime();
        EXPECT_EQ(got.value("ExifIFD:DateTimeOriginal").toString(),
                  QStringLiteral("%1:%2:%3 %4:%5:%6")
                      .arg(t.year)
                      .arg(t.month, 2, 10, QLatin1Char('0'))
                      .arg(t.day, 2, 10, QLatin1Char('0'))
                      .arg(t.hour, 2, 10, QLatin1Char('0'))
                      .arg(t.minute, 2, 10, QLatin1Char('0'))
                      .arg(t.second, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(got.value("ExifIFD:OffsetTimeOriginal").toString(), "+09:00");
        EXPECT_NEAR(got.value("Composite:GPSLatitude").toDouble(), r.latitude, 1e-6);
        EXPECT_NEAR(got.value("Composite:GPSLongitude").toDouble(), r.longitude, 1e-6);
        EXPECT_NEAR(got.value("GPS:GPSSpeed").toDouble(), r.speedKmh, 0.01);
        EXPECT_EQ(got.value("GPS:GPSSpeedRef").toString(), "K");
        EXPECT_EQ(got.value("IFD0:ImageDescription").toString(),
                  QStringLiteral("%1, frame %2").arg(recipe.fileName).arg(want.frame));
        // The fix's time is its record's clock less nine hours.
        const cm::LocalTime f = r.EffectiveTime();
        // Converts the fix's local clock at +09:00 to UTC. For example, 09:30:10 becomes 00:30:10,
        // and a time before 09:00 moves the date back one day.
        const QDateTime utc = QDateTime(QDate(f.year, f.month, f.day),
                                        QTime(f.hour, f.minute, f.second), QTimeZone(9 * 3600))
                                  .toUTC();
        EXPECT_EQ(got.value("GPS:GPSDateStamp").toString(),
                  utc.date().toString(QStringLiteral("yyyy:MM:dd")));
        // With -n the timestamp may carry fractional seconds, so only the first eight characters
        // (HH:mm:ss) are compared.
        EXPECT_EQ(got.value("GPS:GPSTimeStamp").toVariant().toString().left(8),
                  utc.time().toString(QStringLiteral("HH:mm:ss")));
        // After the EXIF block is inserted, the still must still load as an image.
        EXPECT_FALSE(QImage(dir.path() + "/" + name).isNull()) << "still a JPEG";
    }
}

// Moments made by hand: both hemispheres, a western offset, no speed, no
// fix, no time at all; and a JPEG is the only thing the block goes into.
TEST(StillExif, TheBlockSaysWhatTheMomentHoldsAndNoMore) {
    struct Case {
        const char* name;
        StillMoment moment;
        const char* date;   // DateTimeOriginal, or null when absent
        const char* offset; // OffsetTimeOriginal
        double latitude, longitude;
        bool place;
        double speed; // negative: absent
        const char* gpsTime;
    };
    const CalendarTime winter{2026, 12, 0, 5, 23, 59, 58, 250};
    const CalendarTime summer{2027, 7, 0, 1, 0, 15, 0, 0};
    // The expected GPS times follow from the offsets. Tokyo's 23:59:58 at +09:00 becomes 14:59:58
    // UTC, and Lima's 00:15:00 at -05:00 becomes 05:15:00 UTC. The "no fix" moment has a speed of
    // 60.0, yet speed is expected to be absent because it is only written with a place.
    const Case cases[] = {
        {"tokyo.jpg",
         {winter, 9 * 3600, true, 35.681236, 139.767125, 42.5, winter, "Tokyo"},
         "2026:12:05 23:59:58",
         "+09:00",
         35.681236,
         139.767125,
         true,
         42.5,
         "14:59:58"},
        {"lima.jpg",
         {summer, -5 * 3600, true, -12.046374, -77.042793, std::nullopt, summer, "Lima"},
         "2027:07:01 00:15:00",
         "-05:00",
         -12.046374,
         -77.042793,
         true,
         -1.0,
         "05:15:00"},
        {"india.jpg",
         {summer, 5 * 3600 + 1800, false, 0, 0, 60.0, summer, "no fix"},
         "2027:07:01 00:15:00",
         "+05:30",
         0,
         0,
         false,
         -1.0,
         nullptr},
        {"clockless.jpg",
         {std::nullopt, 0, false, 0, 0, std::nullopt, std::nullopt, "nothing"},
         nullptr,
         nullptr,
         0,
         0,
         false,
         -1.0,
         nullptr},
    };
    QTemporaryDir dir;
    QStringList files;
    const QByteArray jpeg = SmallJpeg();
    // Each case's moment is written into its own JPEG file, so one exiftool run reads them all.
    for (const Case& c : cases) {
        const QString path = dir.path() + "/" + c.name;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(WithExif(jpeg, ExifPayload(c.moment)));
        file.close();
        files << path;
    }
    const auto read = ReadExif(files);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(read.count(c.name));
        const QJsonObject& got = read.at(c.name);
        EXPECT_EQ(got.value("IFD0:ImageDescription").toString(), c.moment.description);
        // exiftool leaves absent tags out of its output, and toString on a missing value gives an
        // empty string, so a null expectation is compared with "".
        EXPECT_EQ(got.value("ExifIFD:DateTimeOriginal").toString(), c.date ? c.date : "");
        EXPECT_EQ(got.value("ExifIFD:OffsetTimeOriginal").toString(), c.offset ? c.offset : "");
        // Latitude is present exactly when the moment has a fix.
        EXPECT_EQ(got.contains("Composite:GPSLatitude"), c.place);
        if (c.place) {
            EXPECT_NEAR(got.value("Composite:GPSLatitude").toDouble(), c.latitude, 1e-6);
            EXPECT_NEAR(got.value("Composite:GPSLongitude").toDouble(), c.longitude, 1e-6);
        }
        // A negative expected speed means the tag must be missing altogether.
        EXPECT_EQ(got.contains("GPS:GPSSpeed"), c.speed >= 0);
        if (c.speed >= 0) {
            EXPECT_NEAR(got.value("GPS:GPSSpeed").toDouble(), c.speed, 0.01);
        }
        // The clockless and no-fix cases expect no GPS time at all.
        EXPECT_EQ(got.value("GPS:GPSTimeStamp").toVariant().toString().left(8),
                  c.gpsTime ? c.gpsTime : "");
        // The file type is still JPEG, so the inserted block has not broken the file's structure.
        EXPECT_EQ(got.value("File:FileType").toString(), "JPEG");
    }
    // Not a JPEG, or a block too long for a segment: the bytes stay as they are.
    const QByteArray text("not a picture");
    // Input that is not a JPEG comes back unchanged.
    EXPECT_EQ(WithExif(text, ExifPayload(cases[0].moment)), text);
    // A JPEG segment's length field is 16 bits, so a 70000-byte block cannot fit in one segment
    // and the JPEG is left as it was.
    EXPECT_EQ(WithExif(jpeg, QByteArray(70000, 'x')), jpeg);
    // An empty block adds nothing, so the bytes also come back unchanged.
    EXPECT_EQ(WithExif(jpeg, QByteArray()), jpeg);
}

} // namespace
} // namespace kv::engine
