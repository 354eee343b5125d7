/*
 * Converts recorder wall-clock times to and from plain millisecond counts, and works out which
 * recordings a clip takes and which of their frames. ChooseClipSpan reads each recording's timing
 * and sorts the recordings by start and file number. It labels them by drive with GroupLabeler and
 * finds an anchor: the piece holding the moment, or, for a loose moment, the first piece
 * overlapping the span. It then keeps the overlapping pieces of the anchor's drive whose rate,
 * scale and time-lapse setting match the anchor. Frame ranges come from FrameOfMs with integer
 * rounding, so MsOfFrame and FrameOfMs must share one time base.
 */
#include "clip_span.h"

#include "avi_verify.h"
#include "catalogue.h"
#include "recording_name.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <cmath>

namespace kv::engine {

// Counts seconds from the day count's origin, then adds milliseconds; WallTime undoes this, so
// both must count days from the same origin.
std::int64_t WallMs(const CalendarTime& t) {
    const std::int64_t seconds =
        DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    return seconds * 1000 + t.millisecond;
}

CalendarTime WallTime(std::int64_t wallMs) {
    // Civil date of a day count (Howard Hinnant's days_from_civil, inverted).
    std::int64_t ms = wallMs % 86400000;
    std::int64_t days = wallMs / 86400000;
    if (ms < 0) {
        ms += 86400000;
        --days;
    }
    // Moves the origin to a 1 March so the leap day ends the counted year; era is a 400-year cycle
    // of 146097 days, floored for negative counts.
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March (0) to February (11), so doy 0 gives 1 March.
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    // January and February belong to the next calendar year, hence the added year.
    const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
    CalendarTime t;
    t.year = static_cast<std::uint16_t>(y);
    t.month = static_cast<std::uint16_t>(m);
    t.day = static_cast<std::uint16_t>(d);
    // days % 7 can be negative before the origin; adding 11 and taking % 7 again keeps 0..6, with
    // day 0 giving 4 and day -1 giving 3.
    t.dayOfWeek = static_cast<std::uint16_t>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    t.hour = static_cast<std::uint16_t>(ms / 3600000);
    t.minute = static_cast<std::uint16_t>(ms / 60000 % 60);
    t.second = static_cast<std::uint16_t>(ms / 1000 % 60);
    t.millisecond = static_cast<std::uint16_t>(ms % 1000);
    return t;
}

bool ParseWallTime(const QString& text, CalendarTime& out) {
    // The trimmed text must be exactly date, space or T, and time: no milliseconds, fraction or
    // zone.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[ T](\\d{2}):(\\d{2}):(\\d{2})$"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch()) {
        return false;
    }
    const int year = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    const int day = m.captured(3).toInt();
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    // The day has only a lower bound here because the round trip below checks the month's length;
    // years before 1970 are refused.
    if (year < 1970 || month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 ||
        second > 59) {
        return false;
    }
    CalendarTime t;
    t.year = static_cast<std::uint16_t>(year);
    t.month = static_cast<std::uint16_t>(month);
    t.day = static_cast<std::uint16_t>(day);
    t.hour = static_cast<std::uint16_t>(hour);
    t.minute = static_cast<std::uint16_t>(minute);
    t.second = static_cast<std::uint16_t>(second);
    // A day past the month's end comes back as another date.
    const CalendarTime back = WallTime(WallMs(t));
    // For example, 2026-02-30 comes back as 2026-03-02, so the day differs and the text is
    // refused.
    if (back.day != t.day || back.month != t.month) {
        return false;
    }
    // out gets the round-tripped value with dayOfWeek filled in and millisecond 0; on failure out
    // is left as it was.
    out = back;
    return true;
}

QString WallTimeText(const CalendarTime& t) {
    // Milliseconds are dropped, so two times within one second print alike.
    return QString::asprintf("%04u-%02u-%02u %02u:%02u:%02u", t.year, t.month, t.day, t.hour,
                             t.minute, t.second);
}

std::int64_t MsOfFrame(const ClipPiece& piece, std::int64_t frame) {
    // A time-lapse frame is one real second whatever the file's rate.
    if (piece.timeLapse) {
        return frame * 1000;
    }
    // Truncated: rate 30000 and scale 1001 put frame 30 at 30*1000*1001/30000 = 1001 ms.
    return frame * 1000 * piece.scale / piece.rate;
}

std::int64_t FrameOfMs(const ClipPiece& piece, std::int64_t ms, bool roundUp) {
    // Whole numbers only: 1000 ms at 30 frames a second is frame 30, not 30.000001.
    const std::int64_t num = piece.timeLapse ? ms : ms * piece.rate;
    const std::int64_t den = piece.timeLapse ? 1000 : std::int64_t{1000} * piece.scale;
    // Integer division truncates toward zero, so rounding up needs a step for positive quotients
    // and rounding down for negative ones. At rate 30 and scale 1, 1001 ms gives 30030/1000: frame
    // 30 rounded down, 31 rounded up. -10 ms rounded down gives -1.
    std::int64_t q = num / den;
    if (num % den != 0) {
        if (roundUp && num > 0) {
            ++q;
        } else if (!roundUp && num < 0) {
            --q;
        }
    }
    return q;
}

ClipSpan ChooseClipSpan(const RecordingList& recordings, std::int64_t fromMs, std::int64_t toMs,
                        std::int64_t momentMs, bool momentIsLoose) {
    ClipSpan span;
    std::vector<ClipPiece> all;
    std::vector<std::pair<std::int64_t, QString>> unread; // start and name of each left out
    for (const RecordingEntry& entry : recordings) {
        // A rear-only entry takes its timing and start time from the rear file.
        const QString& file = entry.frontPath.isEmpty() ? entry.rearPath : entry.frontPath;
        if (file.isEmpty() || !IsRecordingName(file)) {
            continue;
        }
        const std::optional<RecordingTiming> timing = ReadTiming(file);
        // These are kept aside with their start from the name, to be named in notes if they lie
        // near the span.
        if (!timing || timing->totalFrames == 0) {
            unread.emplace_back(WallMs(StartTimeFromName(file)), entry.rowName());
            continue;
        }
        ClipPiece piece;
        piece.entry = entry;
        piece.startMs = WallMs(StartTimeFromName(file));
        piece.rate = timing->rate;
        piece.scale = timing->scale;
        piece.timeLapse = IsTimeLapse(file);
        piece.frames = timing->totalFrames;
        all.push_back(piece);
    }
    // A stable sort on start, then file number, gives a fixed order for equal starts; the labeler
    // below needs the rows in time order.
    std::stable_sort(all.begin(), all.end(), [](const ClipPiece& a, const ClipPiece& b) {
        if (a.startMs != b.startMs) {
            return a.startMs < b.startMs;
        }
        return FileNumber(a.entry.rowName()) < FileNumber(b.entry.rowName());
    });
    // One drive: the files the folder tree puts in one group, without its size limit.
    GroupLabeler labeler(INT_MAX);
    // drive[i] is the group label of all[i]; pieces are tested for being on one drive by their
    // labels alone.
    std::vector<QString> drive(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        drive[i] = labeler.Next(all[i].entry.rowName());
    }
    // A piece covers the half-open interval [startMs, endMs).
    const auto endMs = [](const ClipPiece& p) { return p.startMs + MsOfFrame(p, p.frames); };
    std::size_t anchor = all.size();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // This takes the first piece in time order whose interval holds the moment, so a moment
        // exactly at one piece's end belongs to the next.
        if (all[i].startMs <= momentMs && momentMs < endMs(all[i])) {
            anchor = i;
            break;
        }
    }
    // For a loose moment the fallback is the first piece that overlaps [fromMs, toMs) at all.
    if (anchor == all.size() && momentIsLoose) {
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].startMs < toMs && endMs(all[i]) > fromMs) {
                anchor = i;
                break;
            }
        }
    }
    if (anchor == all.size()) {
        span.error =
            momentIsLoose
                ? QStringLiteral("no recording between %1 and %2")
                      .arg(WallTimeText(WallTime(fromMs)), WallTimeText(WallTime(toMs)))
                : QStringLiteral("no recording holds %1").arg(WallTimeText(WallTime(momentMs)));
        return span;
    }
    // Recordings without a frame count near the span (one recording's length
    // before it at most) are named: the clip may miss their time.
    std::int64_t reach = 0;
    for (const ClipPiece& p : all) {
        // reach is the longest piece. With 60 s pieces and fromMs at 10:00:30, an unread recording
        // starting at 09:59:31 is named.
        reach = std::max(reach, endMs(p) - p.startMs);
    }
    for (const auto& [start, name] : unread) {
        if (start >= fromMs - reach && start < toMs) {
            span.notes << QStringLiteral("%1: no readable frame count or rate, left out").arg(name);
        }
    }
    // The anchor's rate, scale and time-lapse setting decide which other pieces may join it.
    const ClipPiece& model = all[anchor];
    for (std::size_t i = 0; i < all.size(); ++i) {
        // A copy, so clearing damaged paths and setting frame ranges leaves all unchanged.
        ClipPiece p = all[i];
        if (drive[i] != drive[anchor] || p.startMs >= toMs || endMs(p) <= fromMs) {
            continue;
        }
        if (p.rate != model.rate || p.scale != model.scale || p.timeLapse != model.timeLapse) {
            span.notes << QStringLiteral("%1: another frame rate than %2, left out")
                              .arg(p.entry.rowName(), model.entry.rowName());
            continue;
        }
        // A damaged file keeps its place on the time line, empty.
        for (QString* path : {&p.entry.frontPath, &p.entry.rearPath}) {
            // Each camera file is verified on its own; clearing one path leaves the other camera's
            // file in the piece.
            if (!path->isEmpty() && VerifyRecording(*path) != kRecordingSound) {
                span.notes << QStringLiteral("%1: damaged or unreadable, left out (kolvista-cli "
                                             "repair makes a playable copy)")
                                  .arg(FileNameOf(*path).toString());
                path->clear();
            }
        }
        // fromFrame rounds down so the frame showing at fromMs is in, and toFrame rounds up so a
        // last, partly covered frame is in too; both are clamped to the file. At rate 30 and scale
        // 1, fromMs 500 ms and toMs 1000 ms after the start give frames 15 to 30.
        p.fromFrame =
            std::clamp<std::int64_t>(FrameOfMs(p, fromMs - p.startMs, false), 0, p.frames);
        p.toFrame = std::clamp<std::int64_t>(FrameOfMs(p, toMs - p.startMs, true), 0, p.frames);
        // A piece is kept only when at least one frame lies inside the span.
        if (p.toFrame > p.fromFrame) {
            span.pieces.push_back(p);
        }
    }
    // When every kept piece lost both files there is nothing to play. all_of is also true on an
    // empty list, where clearing changes nothing.
    if (std::all_of(span.pieces.begin(), span.pieces.end(), [](const ClipPiece& p) {
            return p.entry.frontPath.isEmpty() && p.entry.rearPath.isEmpty();
        })) {
        span.pieces.clear();
    }
    if (span.pieces.empty()) {
        // Notes gathered above stay in span next to the error.
        span.error = QStringLiteral("no playable recording between %1 and %2")
                         .arg(WallTimeText(WallTime(fromMs)), WallTimeText(WallTime(toMs)));
    }
    return span;
}

} // namespace kv::engine
