// kolvista-cli info and telemetry: one recording file.

#include "avi_clip.h"
#include "avi_layout.h"
#include "avi_verify.h"
#include "byte_order.h"
#include "commands.h"
#include "counted_words.h"
#include "telemetry_reader.h"
#include "time_check.h"
#include "track_export.h"

#include <QFileInfo>

namespace kv::cli {

namespace {

// Maps a VerifyRecording verdict to a numbered word. kRecordingSound gives "0 sound" and
// kRecordingDamaged gives "1 damaged". Any other value, kRecordingUnreadable included, falls to "2
// unreadable".
QString VerifyText(int result) {
    switch (result) {
    case kRecordingSound:
        return QStringLiteral("0 sound");
    case kRecordingDamaged:
        return QStringLiteral("1 damaged");
    default:
        return QStringLiteral("2 unreadable");
    }
}

// Each threshold prints with three decimals, so 0.5 becomes "0.500". A mark byte outside printable
// ASCII (below 0x20, or 0x7F and up) prints as '-', so no control byte reaches the terminal.
QString Thresholds(const TelemetryHeader& h) {
    return QStringLiteral("%1 %2 %3 %4 G (mark %5)")
        .arg(h.thresholdX, 0, 'f', 3)
        .arg(h.thresholdY, 0, 'f', 3)
        .arg(h.thresholdZ, 0, 'f', 3)
        .arg(h.threshold4, 0, 'f', 3)
        .arg(h.thresholdMark >= 0x20 && h.thresholdMark < 0x7F ? QChar(h.thresholdMark)
                                                               : QChar(u'-'));
}

// Prints the report in a fixed order and stops at the first stage that cannot go on. A missing
// file, an unreadable file, or a sound file whose structure will not load returns kExitBadInput. A
// damaged file that still loads is reported in full with kExitOk.
int Info(const QString& path, QTextStream& out, QTextStream& err) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        err << "kolvista-cli: no such file: " << path << "\n";
        return kExitBadInput;
    }
    // Stays -1 unless VerifyRecording fills it, and it is printed only for a sound verdict.
    std::int64_t expected = -1;
    const int verdict = VerifyRecording(path, &expected);
    out << "file:            " << path << "\n";
    out << "size:            " << info.size() << " bytes\n";
    out << "verification:    " << VerifyText(verdict) << "\n";
    if (verdict == kRecordingUnreadable) {
        err << "kolvista-cli: cannot open or map " << path << "\n";
        return kExitBadInput;
    }
    if (verdict == kRecordingSound) {
        // The expected length is compared with the size on disk, so a sound recording with
        // trailing or missing bytes shows "(differs)".
        out << "expected length: " << expected << " bytes"
            << (expected == info.size() ? " (matches)" : " (differs)") << "\n";
    }
    if (const auto timing = ReadTiming(path)) {
        out << "timing:          " << timing->totalFrames << " frames, "
            << QString::number(timing->frameDurationMs, 'f', 4) << " ms per frame (" << timing->rate
            << "/" << timing->scale << "), " << QString::number(timing->durationSeconds, 'f', 3)
            << " s\n";
    } else {
        out << "timing:          unreadable (short header or frame rate 0)\n";
    }
    // Loaded after the timing line, so the timing is reported even for a file whose sizes do not
    // fit.
    const auto clip = LoadClip(path);
    if (!clip) {
        out << "structure:       cannot be loaded (sizes do not fit the file)\n";
        // A sound verdict means verification passed yet the structure failed, so that is an error.
        // For a damaged file the failure is expected and the command still succeeds.
        return verdict == kRecordingSound ? kExitBadInput : kExitOk;
    }
    // The header is read as unsigned bytes for ReadLe32. Width and height are cast to signed
    // 32-bit, so a stored value above 0x7FFFFFFF prints as negative.
    const auto* h = reinterpret_cast<const unsigned char*>(clip->header.constData());
    out << "layout:          "
        << (clip->timeLapse ? "time-lapse (280-byte header, no audio)" : "normal (384-byte header)")
        << (clip->parkingGroup ? ", parking group" : "") << "\n";
    out << "picture:         " << static_cast<std::int32_t>(ReadLe32(h + avi::kVideoWidth)) << " x "
        << static_cast<std::int32_t>(ReadLe32(h + avi::kVideoHeight)) << "\n";
    // Entries are counted by tag. For example, 100 entries with 60 video (5 carrying the key flag)
    // and 38 audio leave 2 entries of other tags, which appear only in the total.
    std::size_t video = 0, audio = 0, keys = 0;
    for (const auto& e : clip->index) {
        if (e.tag == avi::kVideoFourCc) {
            ++video;
            keys += (e.flags & avi::kKeyFrameFlag) ? 1 : 0;
        } else if (e.tag == avi::kAudioFourCc) {
            ++audio;
        }
    }
    out << "movi size:       " << clip->moviSize() << " bytes\n";
    out << "index:           "
        << Counted(static_cast<std::int64_t>(clip->index.size()), "entry", "entries") << ": "
        << video << " video (" << keys << " key), " << audio << " audio\n";
    if (clip->hasTelemetry) {
        // recordCount and trailerCount are printed side by side, so a mismatch between them is
        // visible.
        out << "telemetry block: " << Counted(clip->recordCount, "record") << " (trailer count "
            << clip->trailerCount << ")\n";
    }
    TelemetryHeader header;
    // ReadHeaderOnly reads the file again. When it fails, the threshold, quality and vehicle lines
    // are skipped without changing the exit code.
    if (ReadHeaderOnly(path, header)) {
        out << "thresholds:      " << Thresholds(header) << "\n";
        // Any quality byte other than 'H' is shown as low.
        out << "quality:         " << (header.quality == 'H' ? "high" : "low") << "\n";
        out << "vehicle data:    "
            << (header.vehicleDataKind >= 0x20 ? QString(QChar(header.vehicleDataKind))
                                               : QStringLiteral("-"))
            << ", speed display " << (header.speedDisplay ? "on" : "off") << ", GPS "
            << (header.gpsDisplay ? "on" : "off") << "\n";
    }
    if (clip->hasTelemetry) {
        // Telemetry time minus the file name's time for the same moment.
        if (const auto offset = ClockOffsetSeconds(path)) {
            // Positive offsets get an explicit '+', negative ones carry their own sign, and zero
            // has neither.
            out << "clock offset:    " << (*offset > 0 ? "+" : "") << *offset
                << " s (GPS time minus the recorder's clock in the file name)\n";
        } else {
            out << "clock offset:    unknown (no record with a GPS fix and a time stamp)\n";
        }
    }
    return kExitOk;
}

// Each field is zero-padded: a four-digit year, then two digits for the rest, so hour 7 prints as
// "07".
QString TimeText(const CalendarTime& t) {
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour,
                             t.minute, t.second);
}

QString Coordinate(double v) {
    // kNoCoordinate is compared exactly, so only that value prints as "-".
    return v == kNoCoordinate ? QStringLiteral("-") : QString::number(v, 'f', 6);
}

// Writes one header row and then one row per sensor sample. CSV mode uses commas, otherwise tabs.
// Only a missing file or a failed Open is an error.
int Telemetry(const QString& path, bool csv, QTextStream& out, QTextStream& err) {
    if (!QFileInfo(path).isFile()) {
        err << "kolvista-cli: no such file: " << path << "\n";
        return kExitBadInput;
    }
    TelemetryReader reader;
    reader.Init();
    // Set before Open so that mapping errors raised while opening reach err with their caption.
    reader.onMapError = [&err](const QString& caption, const QString& text) {
        err << caption << ": " << text << "\n";
    };
    if (!reader.Open(path)) {
        err << "kolvista-cli: cannot read the telemetry of " << path << "\n";
        return kExitBadInput;
    }
    const QString sep = csv ? QStringLiteral(",") : QStringLiteral("\t");
    out << QStringList{"index", "time", "lat", "lon", "speed", "ax", "ay", "az", "event", "voltage"}
               .join(sep)
        << "\n";
    // Reads reader.gps at the same index as reader.sensors, so each sensor sample is paired with
    // the GPS sample at its position.
    for (std::size_t i = 0; i < reader.sensors.size(); ++i) {
        const SensorSample& s = reader.sensors[i];
        const GpsSample& g = reader.gps[i];
        // Speed prints with no decimals, so 42.6 becomes "43". Voltage is stored in tenths, so 124
        // prints as "12.4".
        const QString speed =
            g.speedKmh == kNoSpeed ? QStringLiteral("-") : QString::number(g.speedKmh, 'f', 0);
        const QString voltage = s.voltageTenths == kNoVoltage
                                    ? QStringLiteral("-")
                                    : QString::number(s.voltageTenths / 10.0, 'f', 1);
        out << QStringList{QString::number(s.index),
                           g.time.year ? TimeText(g.time) : QStringLiteral("-"),
                           Coordinate(g.latitude),
                           Coordinate(g.longitude),
                           speed,
                           QString::number(s.accelX, 'f', 3),
                           QString::number(s.accelY, 'f', 3),
                           QString::number(s.accelZ, 'f', 3),
                           EventsText(s),
                           voltage}
                   .join(sep)
            << "\n";
    }
    return kExitOk;
}

// info accepts exactly one argument, the recording path.
const CommandRegistrar info({"info", "FILE", [](const QStringList& a) { return a.size() == 1; },
                             [](const QStringList& a, QTextStream& out, QTextStream& err) {
                                 return Info(a[0], out, err);
                             }});

const CommandRegistrar telemetry({"telemetry", "FILE [--csv]",
                                  [](const QStringList& a) {
                                      // The second argument may only be "--csv", which is why a
                                      // size of 2 alone selects CSV output.
                                      return a.size() == 1 || (a.size() == 2 && a[1] == u"--csv");
                                  },
                                  [](const QStringList& a, QTextStream& out, QTextStream& err) {
                                      return Telemetry(a[0], a.size() == 2, out, err);
                                  }});

} // namespace

} // namespace kv::cli
