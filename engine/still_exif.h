#pragma once

#include "still_moment.h"

#include <QByteArray>

// The EXIF block of a still image, made with libexif: the recorder's time of
// the frame (DateTimeOriginal with its offset and milliseconds), the place,
// speed and time of the GPS fix when the frame has one, and a description
// naming the recording and frame.
namespace kv::engine {

// The payload of the JPEG's APP1 segment ("Exif\0\0" and the TIFF
// structure); empty when libexif cannot make one.
QByteArray ExifPayload(const StillMoment& moment);

// The JPEG with the payload as an APP1 segment right after its start marker.
// The JPEG as it is when it is none or the payload does not fit a segment.
QByteArray WithExif(const QByteArray& jpeg, const QByteArray& payload);

} // namespace kv::engine
