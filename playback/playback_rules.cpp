/*
 * Pure helpers for playback that keep no state: rate codes become labels and neighbouring speeds,
 * the position becomes a time text, and plain numbers become end margins, tolerances, the other
 * camera's frame, and the size and graph-scale codes.
 */
#include "playback_rules.h"

#include "recording_name.h"
#include "ui_texts.h"
#include "vehicle_record.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kv::playback {

QString SpeedLabel(int rateCode) {
    switch (rateCode) {
    case 1:
        return Text(UiText::SpeedX1);
    case 2:
        return Text(UiText::SpeedX2);
    case 4:
        return Text(UiText::SpeedX4);
    case -2:
        return Text(UiText::SpeedHalf);
    case -4:
        return Text(UiText::SpeedQuarter);
    default:
        return {};
    }
}

int NextSpeedCode(int rateCode, bool faster) {
    static constexpr std::array<int, 5> kSpeeds = {-4, -2, 1, 2, 4};
    const auto at = std::find(kSpeeds.begin(), kSpeeds.end(), rateCode);
    // A code outside the table, such as -1, starts from index 2 (x1), so faster gives 2 and slower
    // gives -2.
    const std::ptrdiff_t index = at == kSpeeds.end() ? 2 : at - kSpeeds.begin();
    // Clamped so the ends hold: 4 stepped faster stays 4, and -4 stepped slower stays -4.
    const std::ptrdiff_t next = std::clamp<std::ptrdiff_t>(index + (faster ? 1 : -1), 0, 4);
    return kSpeeds[static_cast<std::size_t>(next)];
}

namespace {

QString MinutesSeconds(std::int64_t ms) {
    // Negative times show as 00:00; the minutes field pads to two digits but is not capped, so
    // 6000 seconds gives 100:00.
    const std::int64_t seconds = std::max<std::int64_t>(0, ms) / 1000;
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QChar(u'0'))
        .arg(seconds % 60, 2, 10, QChar(u'0'));
}

} // namespace

QString PositionTimeText(std::int64_t frame, std::int64_t frameCount, float frameDurationMs) {
    if (!(frameDurationMs > 0.0f) || frameCount <= 0) {
        return QStringLiteral("--:-- / --:--");
    }
    const double ms = static_cast<double>(frameDurationMs);
    // A frame past the end shows as the total, and a negative frame as zero.
    const std::int64_t shown = std::clamp<std::int64_t>(frame, 0, frameCount);
    // To the nearest millisecond first: 1800 frames of 33.333332 ms are a minute.
    return MinutesSeconds(std::llround(static_cast<double>(shown) * ms)) + QStringLiteral(" / ") +
           MinutesSeconds(std::llround(static_cast<double>(frameCount) * ms));
}

int DefaultRateCode(const RecordingEntry& entry) {
    const bool timeLapse = (!entry.frontPath.isEmpty() && IsTimeLapse(entry.frontPath)) ||
                           (!entry.rearPath.isEmpty() && IsTimeLapse(entry.rearPath));
    return timeLapse ? -2 : 1;
}

int SeekMargin(int rateCode) {
    return rateCode == 2 ? 40 : rateCode == 4 ? 80 : 20;
}

int EndGuardFrames(float frameDurationMs, int rateCode) {
    // A zero duration falls back to a fixed default, so the division below stays finite.
    const float d = frameDurationMs == 0.0f ? 34.36426f : frameDurationMs;
    const float o = static_cast<float>(SeekMargin(rateCode));
    // Example: 33.333 ms at code 1 gives 20*1000/29.1/33.333 ≈ 20.6; the cast truncates toward
    // zero, so 20 frames, and 82 at code 4.
    const float k = o * -1000.0f / 29.1f / d;
    return -static_cast<int>(k);
}

int TickTolerance(std::int64_t frameCount) {
    return static_cast<int>(frameCount / 1000 + 30);
}

std::int64_t MapFrame(std::int64_t frame, float ratio) {
    // Truncates: frame 101 at ratio 0.5 gives 50.
    return static_cast<std::int64_t>(static_cast<float>(frame) * ratio);
}

int RecordingSizeCode(int pictureHeight, char quality, bool fromRear) {
    // Rear heights always use the third row; example: 1080 from the front with quality 'L' is row
    // 1, column 2, code 6. Heights not in the table give 0.
    const int row = fromRear ? 2 : quality == 'H' ? 0 : quality == 'L' ? 1 : 2;
    static constexpr int kHeights[5] = {360, 720, 1080, 1296, 1440};
    static constexpr int kCodes[3][5] = {{1, 3, 5, 9, 7}, {2, 4, 6, 10, 8}, {0, 11, 12, 0, 0}};
    for (int column = 0; column < 5; ++column) {
        if (kHeights[column] == pictureHeight) {
            return kCodes[row][column];
        }
    }
    return 0;
}

int ScaleLevel(double peak) {
    return peak >= 1.5 ? 3 : peak >= 1.0 ? 2 : peak >= 0.5 ? 1 : 0;
}

std::array<std::optional<int>, 5> VehicleValues(const VehicleSample& sample) {
    return ReadVehicleRecord(sample);
}

} // namespace kv::playback
