/*
 * Builds a still image's moment from a telemetry reader. The sample at the frame supplies the
 * clock of its own GPS record and the position and speed of the GPS record it points to. The UTC
 * offset is taken at whichever clock time is known.
 */
#include "still_moment.h"

#include "telemetry_reader.h"
#include "track_export.h"

namespace kv {

StillMoment MomentOfFrame(const TelemetryReader& reader, std::int64_t frame,
                          const QString& recordingName, std::optional<int> utcOffsetSeconds) {
    StillMoment moment;
    moment.description = QStringLiteral("%1, frame %2").arg(recordingName).arg(frame);
    const SensorSample* sample = SampleAtFrame(reader, frame);
    const GpsSample* gps = sample ? sample->gps : nullptr;
    if (!gps) {
        return moment;
    }
    // A blank or unconvertible stamp decodes to a time before 2000.
    const auto own = static_cast<std::size_t>(sample->index);
    // The own record's stamp and the fix's stamp are kept apart; either may be missing.
    if (own < reader.gps.size() && reader.gps[own].time.year >= 2000) {
        moment.time = reader.gps[own].time;
    }
    if (gps->time.year >= 2000) {
        moment.fixTime = gps->time;
    }
    // With neither time known, utcOffsetSeconds stays 0.
    if (const std::optional<CalendarTime> clock = moment.time ? moment.time : moment.fixTime) {
        moment.utcOffsetSeconds = utcOffsetSeconds.value_or(LocalUtcOffsetAt(*clock));
    }
    moment.hasFix = HasFix(*gps);
    // Position is set only with a fix, and speed only with a fix and a value HasSpeed accepts.
    if (moment.hasFix) {
        moment.latitude = gps->latitude;
        moment.longitude = gps->longitude;
        if (HasSpeed(*gps)) {
            moment.speedKmh = gps->speedKmh;
        }
    }
    return moment;
}

} // namespace kv
