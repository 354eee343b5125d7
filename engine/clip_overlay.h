#pragma once

// The overlay video of a clip (front-overlay.mp4): the pictures of front.mp4
// decoded, the recorder's time, speed and position drawn in the lower left
// corner (overlay_caption.h), and encoded again with libx264 at a quality
// that looks like the original (CRF 18); the sound copied as it is. Frame for
// frame the same time line as front.mp4.

#include "file_operation.h"
#include "local_time.h"
#include "track_export.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kv::engine {

struct OverlayWritten {
    std::int64_t frames = 0; // pictures encoded
    QString error;
};

// Writes target from source (front.mp4 of a clip, whose first picture was
// shown at firstFrame) with the captions of telemetry (on the same time
// line). The running flag of control is tested between pictures; progress
// is pictures done of all. Failed or cancelled: target may be left
// half-written (the caller writes into a folder it discards).
OperationResult WriteOverlayVideo(const QString& source,
                                  const std::vector<RecordingTelemetry>& telemetry,
                                  const CalendarTime& firstFrame, const QString& target,
                                  const OperationControl* control, OverlayWritten& written);

} // namespace kv::engine
