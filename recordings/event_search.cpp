/*
 * Finds the events of recordings and turns event kinds, axes and times into text. For one front
 * file, FindRecordingEvents counts the playable video frames and their duration from the AVI index
 * and header, and builds the telemetry reader's frame index from them. It then makes one
 * FoundEvent for each entry of BuildEventList, with a peak G taken from the surrounding sensor
 * records and a time and position taken from the GPS record or, failing that, from the file name.
 * FindEvents runs this over a list on several threads that draw recordings from a shared atomic
 * counter, filters each event, merges each thread's finds under one mutex and sorts the whole list
 * by time.
 */
#include "event_search.h"

#include "avi_clip.h"
#include "avi_layout.h"
#include "byte_order.h"
#include "event_codes.h"
#include "recording_name.h"
#include "telemetry_reader.h"

#include <QDateTime>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <cmath>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

namespace kv {

// Codes outside 0-31 are turned away before the shift, since shifting a 32-bit value by 32 or more
// is undefined. For example, codes = Only(5) keeps a code-5 event only if its peakG is at least
// minPeakG.
bool EventFilter::Accepts(const FoundEvent& event) const {
    if (event.code < 0 || event.code >= 32 || (codes & (1u << event.code)) == 0) {
        return false;
    }
    return event.peakG >= minPeakG;
}

namespace {

// The frames the player shows: the video chunks of the index that the file
// holds, and their duration from the video stream header.
struct VideoFrames {
    std::int64_t count = 0;
    float durationMs = 0.0f;
};

// Returns nothing when the clip won't load, its header is too short to hold the rate field, scale
// or rate is zero, or no video chunk lies wholly inside the file.
std::optional<VideoFrames> ReadVideoFrames(const QString& path) {
    const auto clip = LoadClip(path, ClipContents::MediaOnly);
    if (!clip || clip->header.size() < static_cast<qsizetype>(avi::kVideoRate + 4)) {
        return std::nullopt;
    }
    const auto* h = reinterpret_cast<const unsigned char*>(clip->header.constData());
    const std::uint32_t scale = ReadLe32(h + avi::kVideoScale);
    const std::uint32_t rate = ReadLe32(h + avi::kVideoRate);
    if (rate == 0 || scale == 0) {
        return std::nullopt;
    }
    VideoFrames frames;
    // The frame duration is scale/rate seconds: a scale of 1 and a rate of 30 give 33.33 ms.
    frames.durationMs = static_cast<float>(static_cast<double>(scale) * 1000.0 / rate);
    // Index offsets count from the "movi" tag; the payload follows the 8-byte chunk head.
    const std::uint64_t movi = avi::MoviTagOffset(clip->timeLapse);
    // A chunk counts only when its 8-byte head and its payload end within the file, so a cut-off
    // recording counts just the frames that can be read.
    for (const avi::IndexEntry& e : clip->index) {
        if (e.tag == avi::kVideoFourCc && movi + e.offset + 8 + e.size <= clip->fileSize) {
            ++frames.count;
        }
    }
    if (frames.count == 0) {
        return std::nullopt;
    }
    return frames;
}

// The recording's start time from its name, moved on by milliseconds.
CalendarTime NameTimePlus(const QString& path, std::int64_t milliseconds) {
    // A name without a start time (year 0) gives the empty CalendarTime. Building the time in UTC
    // keeps the addition on the plain wall clock with no daylight-saving jumps: 25 records of 100
    // ms add 2.5 seconds.
    const CalendarTime start = StartTimeFromName(path);
    if (start.year == 0) {
        return {};
    }
    QDateTime t(QDate(start.year, start.month, start.day),
                QTime(start.hour, start.minute, start.second), QTimeZone::utc());
    t = t.addMSecs(milliseconds);
    const QDate d = t.date();
    const QTime c = t.time();
    CalendarTime out;
    out.year = static_cast<std::uint16_t>(d.year());
    out.month = static_cast<std::uint16_t>(d.month());
    // Qt numbers Monday 1 to Sunday 7; the remainder makes Sunday 0 and leaves the other days as
    // they are.
    out.dayOfWeek = static_cast<std::uint16_t>(d.dayOfWeek() % 7);
    out.day = static_cast<std::uint16_t>(d.day());
    out.hour = static_cast<std::uint16_t>(c.hour());
    out.minute = static_cast<std::uint16_t>(c.minute());
    out.second = static_cast<std::uint16_t>(c.second());
    out.millisecond = static_cast<std::uint16_t>(c.msec());
    return out;
}

// The window is eachSide records on both sides of record, clipped to the sensor array: record 3
// with eachSide 10 looks at records 0-13. The largest absolute value on any axis wins, and the
// earlier axis is kept on a tie. If the window is empty, peakG and peakAxis stay 0.
void TakePeak(const std::vector<SensorSample>& sensors, std::size_t record, int eachSide,
              FoundEvent& event) {
    const std::size_t from = record >= static_cast<std::size_t>(eachSide) ? record - eachSide : 0;
    const std::size_t to =
        std::min(sensors.size(), record + static_cast<std::size_t>(eachSide) + 1);
    event.peakG = 0.0;
    event.peakAxis = 0;
    for (std::size_t i = from; i < to; ++i) {
        const SensorSample& s = sensors[i];
        const std::array<double, 3> values = {std::fabs(s.accelX), std::fabs(s.accelY),
                                              std::fabs(s.accelZ)};
        for (int axis = 0; axis < 3; ++axis) {
            // The peakAxis test makes the first value taken even when it is 0, so a window of
            // all-zero samples still names X. For example, |X| 0.2, |Y| 0.5 and |Z| 0.1 give 0.5
            // on axis 2.
            if (values[static_cast<std::size_t>(axis)] > event.peakG || event.peakAxis == 0) {
                event.peakG = values[static_cast<std::size_t>(axis)];
                event.peakAxis = axis + 1;
            }
        }
    }
}

// Orders events by time stamp, then by list position, frame and channel, so events in the same
// second from different recordings fall in list order, whichever thread found them.
bool Earlier(const FoundEvent& a, const FoundEvent& b) {
    const auto key = [](const FoundEvent& e) {
        const CalendarTime& t = e.time;
        return std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond,
                               e.entry, e.frame, e.channel);
    };
    return key(a) < key(b);
}

} // namespace

// Every path after Init calls Destroy before returning. Events are appended to out; anything out
// already holds is kept.
bool FindRecordingEvents(const QString& frontPath, std::vector<FoundEvent>& out,
                         const std::atomic<bool>* cancel) {
    // The frame count and duration come from the AVI before the telemetry is opened; without them
    // there is no frame index to place events on.
    const auto frames = ReadVideoFrames(frontPath);
    if (!frames) {
        return false;
    }
    TelemetryReader reader;
    reader.Init();
    if (!reader.Open(frontPath, cancel)) {
        reader.Destroy();
        return false;
    }
    reader.frameDurationMs = frames->durationMs;
    if (!reader.BuildFrameIndex(frames->count)) {
        reader.Destroy();
        return false;
    }
    const int eachSide =
        IsTimeLapse(frontPath) ? kPeakRecordsEachSideTimeLapse : kPeakRecordsEachSide;
    const QString name = FileNameOf(frontPath).toString();
    // The list is built with kAllChannelsOn and left unfiltered here; FindEvents applies
    // EventFilter afterwards.
    for (const EventEntry& e : BuildEventList(reader.frameIndex, kAllChannelsOn)) {
        FoundEvent event;
        event.recordingName = name;
        event.frontPath = frontPath;
        event.frame = e.frame;
        event.record = e.sampleIndex;
        event.code = e.code;
        event.channel = e.channel;
        // sampleIndex serves as the position in both reader.sensors and reader.gps below.
        const auto record = static_cast<std::size_t>(e.sampleIndex);
        TakePeak(reader.sensors, record, eachSide, event);
        // The event's own record: the panels show a position a few records
        // behind, the list the recorder's fix at the moment itself.
        if (record < reader.gps.size() && reader.gps[record].time.year != 0) {
            const GpsSample& g = reader.gps[record];
            event.time = g.time;
            event.speedKmh = g.speedKmh;
            event.latitude = g.latitude;
            event.longitude = g.longitude;
            event.fix = g.valid != 0;
        } else {
            // Parking recordings carry no time or position: the name's start
            // time plus the record's place (a time-lapse record is a second).
            const std::int64_t step = IsTimeLapse(frontPath) ? 1000 : 100;
            // For example, sampleIndex 25 of a normal recording lands 2500 ms after the name's
            // start time. Speed and coordinates keep their no-value defaults, and fix stays false.
            event.time = NameTimePlus(frontPath, step * e.sampleIndex);
        }
        out.push_back(std::move(event));
    }
    reader.Destroy();
    return true;
}

// The calling thread works too, so count threads means count - 1 new ones. The result is read only
// after every worker has joined.
EventSearchResult FindEvents(const RecordingList& list, const EventFilter& filter,
                             const std::atomic<bool>* cancel, const EventSearchProgress& progress,
                             int threads) {
    EventSearchResult result;
    std::vector<std::size_t> todo;
    // Entries without a front file are left out of both the work and the progress total.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].frontPath.isEmpty()) {
            todo.push_back(i);
        }
    }
    const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(); };
    const int total = static_cast<int>(todo.size());
    std::atomic<std::size_t> next{0};
    std::atomic<int> done{0};
    std::mutex resultLock;

    const auto work = [&] {
        std::vector<FoundEvent> found;
        int read = 0;
        int skipped = 0;
        for (;;) {
            // fetch_add hands out positions 0, 1, 2 and so on, so each recording is read by
            // exactly one thread. A thread stops when it draws a position past the end or sees
            // cancel.
            const std::size_t n = next.fetch_add(1);
            if (n >= todo.size() || cancelled()) {
                break;
            }
            const RecordingEntry& entry = list[todo[n]];
            std::vector<FoundEvent> events;
            // The reader is given the same cancel flag, so a read may fail because of it; a
            // failure while cancel is set is not counted as skipped.
            if (FindRecordingEvents(entry.frontPath, events, cancel)) {
                ++read;
                for (FoundEvent& e : events) {
                    if (filter.Accepts(e)) {
                        // entry and recordingName are replaced with the list position and the row
                        // name, and rearPath is added; FindRecordingEvents has only the front path
                        // to go on.
                        e.entry = todo[n];
                        e.recordingName = entry.rowName();
                        e.rearPath = entry.rearPath;
                        found.push_back(std::move(e));
                    }
                }
            } else if (!cancelled()) {
                ++skipped;
            }
            // done counts recordings finished on all threads, so the numbers passed reach total
            // once, though calls from different threads may arrive out of order.
            const int now = done.fetch_add(1) + 1;
            if (progress) {
                progress(now, total);
            }
        }
        // The lock is taken once per thread, after its loop, to merge that thread's counts and
        // events.
        const std::lock_guard<std::mutex> hold(resultLock);
        result.recordingsRead += read;
        result.recordingsSkipped += skipped;
        result.events.insert(result.events.end(), std::make_move_iterator(found.begin()),
                             std::make_move_iterator(found.end()));
    };

    // hardware_concurrency may return 0, which the clamp raises to 1. The clamp also keeps threads
    // from outnumbering recordings: 8 threads asked for with 3 recordings gives 3, and an empty
    // list gives 1.
    int count = threads > 0 ? threads : static_cast<int>(std::thread::hardware_concurrency());
    count = std::clamp(count, 1, std::max(1, total));
    std::vector<std::thread> workers;
    for (int i = 1; i < count; ++i) {
        workers.emplace_back(work);
    }
    work();
    for (std::thread& t : workers) {
        t.join();
    }
    // Reports whether cancel is set at the end, even if every recording had already been read.
    result.cancelled = cancelled();
    // Threads finish in any order, so only this sort fixes the order of result.events.
    std::sort(result.events.begin(), result.events.end(), Earlier);
    return result;
}

} // namespace kv

namespace kv {

// The year gets four digits and the rest two, zero-filled; milliseconds and the day of the week
// are left out.
QString EventTimeText(const CalendarTime& t) {
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(t.year, 4, 10, QLatin1Char('0'))
        .arg(t.month, 2, 10, QLatin1Char('0'))
        .arg(t.day, 2, 10, QLatin1Char('0'))
        .arg(t.hour, 2, 10, QLatin1Char('0'))
        .arg(t.minute, 2, 10, QLatin1Char('0'))
        .arg(t.second, 2, 10, QLatin1Char('0'));
}

QChar AxisLetter(int axis) {
    switch (axis) {
    case 1:
        return u'X';
    case 2:
        return u'Y';
    case 3:
        return u'Z';
    default:
        return u'-';
    }
}

namespace {

// Indexed by event code; these are the names EventKindFromText matches in any case.
constexpr std::array<const char*, kEventCodeCount> kKindNames = {
    "acceleration",        // 0, G-sensor trigger on X
    "braking",             // 1
    "turn",                // 2, G-sensor trigger on Y
    "drop",                // 3, G-sensor trigger on Z
    "rise",                // 4
    "manual",              // 5
    "emergency-stop",      // 6
    "parking",             // 7
    "speeding",            // 8
    "approaching",         // 9
    "assist-steering",     // 10
    "assist-acceleration", // 11
    "assist-braking",      // 12
};

} // namespace

QString EventKindName(int code) {
    if (code < 0 || code >= kEventCodeCount) {
        return {};
    }
    return QString::fromLatin1(kKindNames[static_cast<std::size_t>(code)]);
}

// The text is trimmed first. A number is taken as a code and checked against the range, so " 7 "
// gives 7 and "-1" gives -1. Otherwise a kind name matches in any case, so "Speeding" matches
// "speeding", while a label must match exactly.
int EventKindFromText(const QString& text) {
    const QString t = text.trimmed();
    bool number = false;
    const int code = t.toInt(&number);
    if (number) {
        return code >= 0 && code < kEventCodeCount ? code : -1;
    }
    for (int c = 0; c < kEventCodeCount; ++c) {
        if (t.compare(EventKindName(c), Qt::CaseInsensitive) == 0 || t == EventLabel(c)) {
            return c;
        }
    }
    return -1;
}

} // namespace kv
