#pragma once

// Which recordings a clip of a moment takes, and which of their frames: the
// recordings of one drive (files that follow on without a gap, as the folder
// tree groups them) that overlap the span, each with the frames inside it.

#include "recording_entry.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace kv::engine {

// Milliseconds of a recorder wall-clock time, counted without a time zone
// (the recorder's clock has none): for differences and ordering only.
std::int64_t WallMs(const CalendarTime& t);
CalendarTime WallTime(std::int64_t wallMs);

// "2026-12-04 08:10:27" (or "...T08:10:27"); nothing valid when the text is
// no such time (month 13, 25 o'clock, ...).
bool ParseWallTime(const QString& text, CalendarTime& out);
// "2026-12-04 08:10:27".
QString WallTimeText(const CalendarTime& t);

// One recording of a clip and the frames of it the clip shows.
struct ClipPiece {
    RecordingEntry entry;
    std::int64_t startMs = 0; // wall time of its first frame (from the name)
    std::uint32_t rate = 0;   // video frames per scale seconds
    std::uint32_t scale = 0;
    bool timeLapse = false;     // a frame stands for a second of real time
    std::int64_t frames = 0;    // the recording's frame count
    std::int64_t fromFrame = 0; // first frame inside the span
    std::int64_t toFrame = 0;   // one past the last frame inside the span
};

// Real milliseconds from a piece's first frame to frame.
std::int64_t MsOfFrame(const ClipPiece& piece, std::int64_t frame);
// The frame shown ms real milliseconds after a piece's first frame began
// (rounded down), or the first frame beginning at or after it (roundUp).
std::int64_t FrameOfMs(const ClipPiece& piece, std::int64_t ms, bool roundUp);

struct ClipSpan {
    std::vector<ClipPiece> pieces; // in time order; empty when error is set
    QString error;
    QStringList notes; // recordings left out, and why
};

// The pieces of the drive that holds momentMs (or, when no recording holds
// it, of the first recording inside [fromMs, toMs) when momentIsLoose) that
// overlap [fromMs, toMs). recordings may come in any order; recordings whose
// timing cannot be read are left out and named in notes.
ClipSpan ChooseClipSpan(const RecordingList& recordings, std::int64_t fromMs, std::int64_t toMs,
                        std::int64_t momentMs, bool momentIsLoose);

} // namespace kv::engine
