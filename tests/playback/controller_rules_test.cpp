/*
 * Pins down the playback rules as table-driven tests: each row pairs the inputs of one free
 * function with the result it must return, and a failure prints those inputs. The rules cover
 * frame counts and times derived from a frame duration, codes chosen from heights, qualities,
 * speeds and file names, and values converted from vehicle words. The tests share no state, so
 * their order does not matter.
 */
#include "playback_rules.h"

#include <gtest/gtest.h>

namespace kv::playback {
namespace {

// One row holds a frame duration in milliseconds, a speed code and the guard length in frames
// expected for them.
struct GuardCase {
    float durationMs;
    int code;
    int frames;
};

TEST(PlaybackRulesTest, EndGuardStartsTheStatedFramesBeforeTheEnd) {
    // The rows pin the rounding. Code 2 gives 40 frames at 34.36426 ms but 41 at 33.3333 ms, and
    // doubling the duration to 66.6667 ms halves code 1 to 10 frames. A zero duration and the
    // negative code -2 both still give 20.
    const GuardCase cases[] = {
        {34.36426f, 1, 20}, {34.36426f, 2, 40}, {34.36426f, 4, 80}, {0.0f, 1, 20},
        {33.3333f, 1, 20},  {33.3333f, 2, 41},  {33.3333f, 4, 82},  {66.6667f, 1, 10},
        {66.6667f, 2, 20},  {66.6667f, 4, 41},  {33.3333f, -2, 20},
    };
    for (const GuardCase& c : cases) {
        EXPECT_EQ(EndGuardFrames(c.durationMs, c.code), c.frames)
            << c.durationMs << " ms at code " << c.code;
    }
}

TEST(PlaybackRulesTest, SizeCodeFromHeightAndQuality) {
    struct Case {
        int height;
        char quality;
        bool fromRear;
        int code;
    } const cases[] = {
        {360, 'H', false, 1},  {720, 'H', false, 3},  {1080, 'H', false, 5},
        {1296, 'H', false, 9}, {1440, 'H', false, 7}, {360, 'L', false, 2},
        {720, 'L', false, 4},  {1080, 'L', false, 6}, {1296, 'L', false, 10},
        {1440, 'L', false, 8}, {720, 0, false, 11},   {1080, 'x', false, 12},
        {1440, 'x', false, 0}, {1080, 'H', true, 12}, {480, 'H', false, 0},
    };
    // The rear flag outweighs the quality letter: 1080 with 'H' from the rear gives 12, the same
    // as an unknown 'x' from the front. Heights such as 480, or 1440 with 'x', have no code and
    // give 0.
    for (const Case& c : cases) {
        EXPECT_EQ(RecordingSizeCode(c.height, c.quality, c.fromRear), c.code)
            << c.height << " " << c.quality << " rear " << c.fromRear;
    }
}

TEST(PlaybackRulesTest, SpeedLabelsAndMargins) {
    EXPECT_EQ(SpeedLabel(1), QStringLiteral("再生速度x1.0"));
    EXPECT_EQ(SpeedLabel(2), QStringLiteral("再生速度x2.0"));
    EXPECT_EQ(SpeedLabel(4), QStringLiteral("再生速度x4.0"));
    EXPECT_EQ(SpeedLabel(-2), QStringLiteral("再生速度x0.5"));
    EXPECT_EQ(SpeedLabel(-4), QStringLiteral("再生速度x0.25"));
    // Codes -1 and 0 are not speeds, so they have no label.
    EXPECT_TRUE(SpeedLabel(-1).isEmpty());
    EXPECT_TRUE(SpeedLabel(0).isEmpty());
    // The tolerance grows with the value: 9000 gives 39, while 999 stays at 30.
    EXPECT_EQ(TickTolerance(9000), 39);
    EXPECT_EQ(TickTolerance(999), 30);
}

TEST(PlaybackRulesTest, SpeedKeysStepThroughTheFiveSpeedsAndHoldAtTheEnds) {
    struct Case {
        int code;
        bool faster;
        int next;
    };
    // The speeds in order are -4, -2, 1, 2 and 4, and both ends hold. The non-speeds -1 and 0 step
    // as if they were 1.
    const Case cases[] = {
        {-4, true, -2}, {-2, true, 1},   {1, true, 2},   {2, true, 4},    {4, true, 4},
        {4, false, 2},  {2, false, 1},   {1, false, -2}, {-2, false, -4}, {-4, false, -4},
        {-1, true, 2},  {-1, false, -2}, {0, true, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NextSpeedCode(c.code, c.faster), c.next)
            << c.code << (c.faster ? " faster" : " slower");
        // Whatever the input, the next code is always one that has a label.
        EXPECT_FALSE(SpeedLabel(NextSpeedCode(c.code, c.faster)).isEmpty());
    }
}

TEST(PlaybackRulesTest, PositionTimeIsElapsedOverTotalInMinutesAndSeconds) {
    struct Case {
        std::int64_t frame;
        std::int64_t count;
        float frameMs;
        const char* text;
    };
    const float ntsc = 1000.0f / 29.97f;
    // A negative frame counts as zero. A zero frame count or a zero frame duration shows only
    // dashes.
    const Case cases[] = {
        {0, 1800, 1000.0f / 30.0f, "00:00 / 01:00"},
        {899, 1800, 1000.0f / 30.0f, "00:29 / 01:00"}, // 29.97 s: seconds are cut, not rounded
        {900, 1800, 1000.0f / 30.0f, "00:30 / 01:00"},
        {1798, 1798, ntsc, "00:59 / 00:59"},            // 59.99 s at 29.97 fps
        {2000, 1800, 1000.0f / 30.0f, "01:00 / 01:00"}, // never beyond the total
        {-5, 1800, 1000.0f / 30.0f, "00:00 / 01:00"},
        {0, 108000, 1000.0f / 15.0f, "00:00 / 120:00"}, // long time-lapse: minutes go on
        {10, 0, 33.3f, "--:-- / --:--"},
        {10, 100, 0.0f, "--:-- / --:--"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PositionTimeText(c.frame, c.count, c.frameMs), QString::fromUtf8(c.text))
            << c.frame << "/" << c.count;
    }
}

TEST(PlaybackRulesTest, RearFrameIsTruncatedProduct) {
    // 33.3333 / 66.6667 is just under 0.5, so 101 times it is about 50.5, which truncates to 50.
    // The inverse ratio doubles 300 to 600.
    EXPECT_EQ(MapFrame(101, 33.3333f / 66.6667f), 50);
    EXPECT_EQ(MapFrame(101, 1.0f), 101);
    EXPECT_EQ(MapFrame(0, 0.5f), 0);
    EXPECT_EQ(MapFrame(300, 66.6667f / 33.3333f), 600);
}

TEST(PlaybackRulesTest, DefaultRateFollowsTimeLapseNames) {
    RecordingEntry entry;
    entry.frontPath = QStringLiteral("/c/AA__-260101-100000-000001F.AVI");
    EXPECT_EQ(DefaultRateCode(entry), 1);
    entry.frontPath = QStringLiteral("/c/TA__-260101-100000-000001F.AVI");
    EXPECT_EQ(DefaultRateCode(entry), -2);
    // With the front path empty, the rear path's name decides the rate.
    entry.frontPath.clear();
    entry.rearPath = QStringLiteral("/c/PAT_-260101-100000-000001R.AVI");
    EXPECT_EQ(DefaultRateCode(entry), -2);
}

TEST(PlaybackRulesTest, VehicleValuesKeepUnchangedWordsAndMarkMissingOnes) {
    VehicleSample sample;
    // With every word at 0x3FFF, each value is left empty.
    sample.words.fill(0x3FFF);
    for (const auto& value : VehicleValues(sample)) {
        EXPECT_FALSE(value.has_value());
    }
    // With every word at 0x2020, values come back as numbers: 90 for the second value and 0 for
    // the rest.
    sample.words.fill(0x2020);
    const auto missing = VehicleValues(sample);
    EXPECT_EQ(missing[0], 0);
    EXPECT_EQ(missing[1], 90);
    EXPECT_EQ(missing[2], 0);
    EXPECT_EQ(missing[3], 0);
    EXPECT_EQ(missing[4], 0);
    sample.words[0] = 130;  // 90 °C
    sample.words[1] = 151;  // w1: 50 → 140
    sample.words[2] = 2550; // /100
    sample.words[7] = 456;  // /10
    sample.words[3] = 77;
    const auto values = VehicleValues(sample);
    EXPECT_EQ(values[0], 90);
    EXPECT_EQ(values[1], 140);
    // 2550 / 100 is 25.5 and 456 / 10 is 45.6; both are cut to whole numbers, giving 25 and 45.
    EXPECT_EQ(values[2], 25);
    EXPECT_EQ(values[3], 45);
    EXPECT_EQ(values[4], 77);
}

} // namespace
} // namespace kv::playback
