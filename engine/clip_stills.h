#pragma once

// The still of a clip's moment from one camera: the recording's frame
// decoded on its own (no player), as a JPEG with the EXIF block the viewer's
// stills carry.

#include "still_moment.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>

namespace kv::engine {

// Frame of the recording at path as an RGB picture of its own size; a null
// image, with error set, when the file or frame cannot be decoded.
QImage DecodeRecordingFrame(const QString& path, std::int64_t frame, QString& error);

// The picture as a JPEG (quality 90, as the viewer's stills) with moment's
// EXIF block; empty when no JPEG can be made.
QByteArray StillJpeg(const QImage& image, const StillMoment& moment);

// The moment of a frame of a front recording from its own telemetry, as the
// viewer shows it with that frame (see MomentOfFrame); only the description
// when the recording has none.
StillMoment MomentOfRecordingFrame(const QString& frontPath, std::int64_t frame,
                                   const QString& describedName, int utcOffsetSeconds);

} // namespace kv::engine
