#pragma once

// A clip of a moment for whoever must see it (an insurer, the police): one
// new folder holding both cameras as MP4 (pictures copied, sound as AAC), the
// telemetry of the clip as subtitles, GPX track and CSV table, and a
// SHA256SUMS list over everything written and the recordings it came from.
// Written into a hidden folder beside the final one, which takes its name
// only when every file is complete and on the disk.
//
// Runs on the caller's thread; a worker of the user interface or the command
// line calls it.

#include "file_operation.h"
#include "recording_entry.h"
#include "track_export.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace kv::engine {

struct ClipReport;

struct ClipRequest {
    // The recordings to take the clip from, in any order (a card, a folder,
    // a group): the clip keeps to the drive of the moment.
    RecordingList recordings;
    CalendarTime moment; // recorder local time; names the folder
    CalendarTime from;   // the span, [from, to)
    CalendarTime to;
    // From --from/--to: the moment is the span's start and need not lie in a
    // recording, as long as some of the span does.
    bool spanGiven = false;
    QString outputParent; // the new folder is made in here
    // The recorder clock's offset from UTC for the GPX times; without it, the
    // computer's zone at the moment.
    std::optional<int> utcOffsetSeconds;
    // More files for the folder (still images, a report page), written after
    // the videos, the telemetry and the recordings' digests and before the
    // checksums: into folder (the hidden one), their names appended to
    // report.files, anything a user should know to report.messages. False,
    // with error set, fails the export. control is the export's own.
    std::function<bool(const QString& folder, ClipReport& report, const OperationControl* control,
                       QString& error)>
        addFiles;
};

// A clip of before seconds before the moment and after seconds after it.
ClipRequest MomentClipRequest(const RecordingList& recordings, const CalendarTime& moment,
                              int beforeSeconds, int afterSeconds, const QString& outputParent);

// One camera's MP4.
struct ClipCamera {
    QString file;             // name in the folder; empty when not written
    std::int64_t frames = 0;  // pictures in it
    double seconds = 0.0;     // its length
    double keyInterval = 0.0; // longest key-frame distance of the sources, seconds
    bool audio = false;
    CalendarTime firstFrame; // recorder time of its first picture
};

struct ClipReport {
    QString folder;      // the folder written (final name), empty on failure
    QStringList files;   // names of the files in it
    QStringList sources; // the recordings used, front and rear
    // SHA-256 of each of sources (hex), taken before addFiles runs.
    QList<QByteArray> sourceDigests;
    ClipCamera front;
    ClipCamera rear;
    int records = 0; // telemetry records in the clip
    // The front camera's telemetry of the clip, each piece on the clip's
    // time line (videoMs from the first picture of front.mp4).
    std::vector<RecordingTelemetry> telemetry;
    QStringList messages; // what a user should know (a camera missing, recordings left out)
    QString error;        // why the export failed
};

// The folder name of a moment: "clip-20261204-081027".
QString ClipFolderName(const CalendarTime& moment);

OperationResult ExportClip(const ClipRequest& request, const OperationControl* control,
                           ClipReport& report);

} // namespace kv::engine
