#pragma once

#include "event_claim.h"
#include "local_time.h"
#include "recording_entry.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

// The events of many recordings at once: every event the acceleration graph
// would mark, for each recording of a group or a whole card, in time order,
// with what a driver wants to see of it before opening the recording.
namespace kv {

// One event of one recording.
struct FoundEvent {
    std::size_t entry = 0;      // position of the recording in the list searched
    QString recordingName;      // the list row's name (front name, else rear)
    QString frontPath;          // empty without a front file
    QString rearPath;           // empty without a rear file
    std::int64_t frame = 0;     // first video frame that shows the event's record
    std::int32_t record = 0;    // record number within the telemetry block
    int code = -1;              // event code 0-12 (EventLabel gives its name)
    int channel = -1;           // the claiming channel (event_claim.h)
    CalendarTime time;          // the record's local time stamp
    double peakG = 0.0;         // largest absolute acceleration around the event
    int peakAxis = 0;           // 1 X, 2 Y, 3 Z: the axis of peakG
    double speedKmh = kNoSpeed; // at the event's record; kNoSpeed when none
    double latitude = kNoCoordinate;
    double longitude = kNoCoordinate;
    bool fix = false; // the receiver had a fix at the event's record
};

// Records on each side of the event's record that its peak is taken over:
// one second of the recorder's time (a time-lapse record stands for a second).
constexpr int kPeakRecordsEachSide = 10;
constexpr int kPeakRecordsEachSideTimeLapse = 1;

struct EventFilter {
    std::uint32_t codes = 0x1FFF; // bit per event code 0-12
    double minPeakG = 0.0;        // events whose peak is below are left out

    bool Accepts(const FoundEvent& event) const;
    static std::uint32_t Only(int code) { return code >= 0 && code < 32 ? 1u << code : 0u; }
};

struct EventSearchResult {
    std::vector<FoundEvent> events; // in time order (then list order, then frame)
    int recordingsRead = 0;         // recordings whose telemetry was read
    int recordingsSkipped = 0;      // front files that could not be read as a recording
    bool cancelled = false;
};

// Called from the searching threads, at most once per recording, with the
// number of recordings done so far and the total; must be thread-safe.
using EventSearchProgress = std::function<void(int done, int total)>;

// The events of one front file, unfiltered, in frame order; false when the
// file cannot be read as a recording (no video index, no frame rate).
bool FindRecordingEvents(const QString& frontPath, std::vector<FoundEvent>& out,
                         const std::atomic<bool>* cancel = nullptr);

// The events of every recording of list that has a front file, filtered and
// in time order. Recordings are read on up to threads threads (0: one per
// hardware thread); cancel is looked at between recordings and inside each.
EventSearchResult FindEvents(const RecordingList& list, const EventFilter& filter,
                             const std::atomic<bool>* cancel = nullptr,
                             const EventSearchProgress& progress = {}, int threads = 0);

} // namespace kv

namespace kv {

// How the event list and the command line write an event's values.
// "2026/12/05 09:30:15"
QString EventTimeText(const CalendarTime& time);
// 'X', 'Y', 'Z', or '-' for no axis.
QChar AxisLetter(int axis);

// The name of an event kind on the command line ("manual", "speeding", ...),
// and the code of such a name, of a code number 0-12 or of a kind's label;
// -1 for anything else.
QString EventKindName(int code);
int EventKindFromText(const QString& text);

} // namespace kv
