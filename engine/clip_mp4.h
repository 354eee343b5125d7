#pragma once

// One camera of a clip as an MP4 file: the recorder's H.264 pictures copied
// as they are (no new encoding) from the key frame at or before the start,
// through the recordings of the clip on one time line, the sound encoded as
// AAC, and the index in front of the pictures (fast start) so that a player
// can begin before the whole file is there.

#include "file_operation.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kv::engine {

// Frames [fromFrame, toFrame) of one recording file.
struct Mp4Piece {
    QString path;
    std::int64_t fromFrame = 0;
    std::int64_t toFrame = 0;
    // Frames of the clip's time line left empty before this piece: recordings
    // of the span this camera has no file of (not before the first piece).
    std::int64_t gapBefore = 0;
};

struct Mp4Written {
    std::int64_t frames = 0;   // pictures in the file
    double seconds = 0.0;      // their length
    double keyInterval = 0.0;  // longest distance of two key frames of the sources, in seconds
    bool audio = false;        // an AAC track was written
    float frameDurationMs = 0; // of the sources
    // Per piece, the frames actually copied: the first piece starts at the
    // key frame at or before its fromFrame; clipFrame is where a piece's
    // first frame lies in the file.
    std::vector<Mp4Piece> copied;
    std::vector<std::int64_t> clipFrame;
    QString error;
};

// Writes the pieces (of one camera, in time order) to target. The running
// flag of control is tested between pictures; progress goes by frames, from
// progressBase of progressTotal. Failed or cancelled: target may be left
// half-written (the caller writes into a folder it discards).
OperationResult WriteMp4Clip(const std::vector<Mp4Piece>& pieces, const QString& target,
                             const OperationControl* control, std::int64_t progressBase,
                             std::int64_t progressTotal, Mp4Written& written);

} // namespace kv::engine
