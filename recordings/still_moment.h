#pragma once

#include "local_time.h"

#include <QString>

#include <cstdint>
#include <optional>

// What a still image records of its moment (written into the JPEG's EXIF
// block): the recorder's clock at the frame and, with a GPS fix, the place.
namespace kv {

struct TelemetryReader;

struct StillMoment {
    std::optional<CalendarTime> time; // the recorder's clock at the frame
    int utcOffsetSeconds = 0;         // east of UTC: the offset the clock is taken at
    bool hasFix = false;              // the position shown with the frame is a fix
    double latitude = 0.0;            // signed degrees
    double longitude = 0.0;
    std::optional<double> speedKmh;
    std::optional<CalendarTime> fixTime; // the recorder's clock at the fix
    QString description;                 // the recording and the frame
};

// The moment of frame from the telemetry of its recording, as the viewer
// shows it: the time stamp of the record shown with the frame, and the
// position and speed shown with it (the GPS record a few records behind,
// with its own time stamp as the fix's time). recordingName names it in the
// description. The clock is taken at utcOffsetSeconds, or at the computer's
// zone's offset at that time as the telemetry exports take it. Without
// telemetry for the frame only the description is set.
StillMoment MomentOfFrame(const TelemetryReader& reader, std::int64_t frame,
                          const QString& recordingName,
                          std::optional<int> utcOffsetSeconds = std::nullopt);

} // namespace kv
