/*
 * Table-driven tests of the engine's rules as plain functions, with no engine or recording
 * involved: frame and time conversion, rate resolution and stepping, placing a picture in a 400 x
 * 300 panel, thinning when decoding falls behind, dropping late pictures, how often pictures are
 * presented, and how decoder threads are shared out. Each test fills an array of cases, calls the
 * function once per case and tags any failure with the case's fields or description.
 */
#include "decoder_threads.h"
#include "frame_time.h"
#include "picture_layout.h"
#include "rate_rules.h"
#include "thinning.h"

#include <gtest/gtest.h>

namespace kv::engine {
namespace {

TEST(FrameTime, SinglePrecisionBothWays) {
    const float d = 1000.0f / 30.0f;           // 33.333332 ms
    // 300 frames of 33.333332 ms are 10 s, and time is counted in 100-ns units, so the result is
    // 100000000.
    EXPECT_EQ(FrameToTime(d, 300), 100000000); // 10 s in 100-ns units
    // 99999000 is about 299.997 frames, and the conversion rounds down to 299.
    EXPECT_EQ(TimeToFrame(d, 99999000), 299);
    EXPECT_EQ(TimeToFrame(d, 100000000), 300);
    // A float holds 99999999 as 100000000: single precision cannot tell them
    // apart, which is why the engine keeps positions as frame numbers and
    // never round-trips them through times.
    EXPECT_EQ(TimeToFrame(d, 99999999), 300);
    EXPECT_EQ(FrameToTime(d, 0), 0);
    // A zero frame duration gives frame 0.
    EXPECT_EQ(TimeToFrame(0.0f, 100000000), 0);
}

// Each case maps a stored code, a requested code and the backwards flag to the code and rate that
// result. Codes -2 and -4 give 0.5 and 0.25 forward, and -2.0 and -4.0 when backwards. A request
// of -1 steps one slower: from 1 to -2, from -2 to 1, and from 4 to -1 at rate 1.0. An unknown
// code such as 7 is kept, but it plays at 1.0.
TEST(RateRules, ResolveTable) {
    struct Case {
        int stored, requested;
        bool backwards;
        int code;
        float rate;
    };
    const Case cases[] = {
        {1, 2, false, 2, 2.0f},    {1, 4, false, 4, 4.0f},   {1, -2, false, -2, 0.5f},
        {1, -4, false, -4, 0.25f}, {1, -2, true, -2, -2.0f}, {1, -4, true, -4, -4.0f},
        {1, -1, false, -2, 0.5f},  {-2, -1, false, 1, 1.0f}, {4, -1, false, -1, 1.0f},
        {1, -1, true, -1, -1.0f},  {2, 1, false, 1, 1.0f},   {1, 7, false, 7, 1.0f},
    };
    for (const auto& c : cases) {
        const RateChoice r = ResolveRate(c.stored, c.requested, c.backwards);
        EXPECT_EQ(r.code, c.code) << c.stored << " " << c.requested << " " << c.backwards;
        EXPECT_EQ(r.rate, c.rate) << c.stored << " " << c.requested << " " << c.backwards;
    }
    // Two "one step slower" requests in a row: half speed, then normal again.
    const RateChoice first = ResolveRate(1, -1, false);
    EXPECT_EQ(ResolveRate(first.code, -1, false).code, 1);
    // Of the codes checked, only code 1 plays sound.
    EXPECT_TRUE(SoundAtCode(1));
    EXPECT_FALSE(SoundAtCode(2));
    EXPECT_FALSE(SoundAtCode(-2));
}

TEST(RateRules, StepTable) {
    struct Case {
        int code;
        int fasterForward, fasterBackward, slowerSession, slowerFallback;
    };
    const Case cases[] = {
        {1, 2, 2, -1, -1},   {2, 2, 4, 1, 1},     {4, 4, 4, 2, 2}, {-1, 1, 1, -2, -2},
        {-2, 1, -1, -2, -4}, {-4, -2, -2, 1, -4}, {9, 1, 1, 1, 1},
    };
    // The five arguments are the same for all four calls in this loop except for the second,
    // third, fourth and fifth. The column names give each case: faster forward, faster backward,
    // slower in a session and slower without one. An unknown code, 9, steps to 1 in every column.
    for (const auto& c : cases) {
        EXPECT_EQ(RateStep(true, c.code, true, false, true), c.fasterForward) << c.code;
        EXPECT_EQ(RateStep(true, c.code, true, true, true), c.fasterBackward) << c.code;
        EXPECT_EQ(RateStep(true, c.code, false, false, true), c.slowerSession) << c.code;
        EXPECT_EQ(RateStep(true, c.code, false, false, false), c.slowerFallback) << c.code;
    }
    // With the first argument false, code 4 still steps to 1.
    EXPECT_EQ(RateStep(false, 4, true, false, true), 1);
}

// Right and bottom are left plus width and top plus height, one past the last pixel.
// QRect::right() would give one less.
struct Edges {
    int left, top, right, bottom;
    friend bool operator==(const Edges&, const Edges&) = default;
};

Edges EdgesOf(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// This lets gtest print Edges in failure messages instead of raw bytes.
void PrintTo(const Edges& e, std::ostream* os) {
    *os << "(" << e.left << ", " << e.top << ", " << e.right << ", " << e.bottom << ")";
}

TEST(PictureLayout, ZoomOffsetAndAspect) {
    const QRect panel(0, 0, 400, 300);
    struct Case {
        const char* what;
        QSize native;
        bool keepAspect;
        ViewZoom zoom;
        Edges expected;
    };
    // Zoom 2 about (100, 50) turns 400 x 300 into 800 x 600 at (-100, -50), and the move adds (10,
    // -20). Fitting 1920 x 1080 gives a height of 225, so a top of 37 puts the bottom at 263, one
    // row more. The 300 x 600 picture gets width 150 at left 125, with the bottom at 301.
    const Case cases[] = {
        {"factor 2 about (100, 50)",
         {400, 300},
         false,
         {2.0f, 100, 50, 0, 0},
         {-100, -50, 700, 550}},
        {"then moved", {400, 300}, false, {2.0f, 100, 50, 10, -20}, {-90, -70, 710, 530}},
        {"1080p fitted into 400 x 300", {1920, 1080}, true, {}, {0, 37, 400, 263}},
        {"stretched", {1920, 1080}, false, {}, {0, 0, 400, 300}},
        {"a tall picture keeps the height", {300, 600}, true, {}, {125, 0, 275, 301}},
    };
    for (const auto& c : cases) {
        const auto placed = PlacePicture(panel, c.native, c.keepAspect, c.zoom);
        ASSERT_TRUE(placed) << c.what;
        EXPECT_EQ(EdgesOf(*placed), c.expected) << c.what;
    }
    // A zoom factor of zero or below places nothing.
    EXPECT_FALSE(PlacePicture(panel, {400, 300}, true, {0.0f, 0, 0, 0, 0}));
    EXPECT_FALSE(PlacePicture(panel, {400, 300}, true, {-1.0f, 0, 0, 0, 0}));
}

// At x1, or with the clock halted, nothing is thinned. At x4, three frames behind drops the loop
// filter. A full key interval (30) behind jumps to the next key frame, but only if one exists
// (nextKey -1 means none). The pipeline adds to how far behind a chunk counts: a chunk at the
// clock with pipeline 3 is treated as three behind.
TEST(Thinning, WhatIsLeftOutWhenDecodingFallsBehind) {
    struct Case {
        const char* what;
        bool running;
        double speed;
        std::int64_t clock, next, nextKey;
        bool skipLoopFilter;
        std::int64_t jumpTo;
        std::int64_t pipeline = 0;
    };
    // Key frames every 30 frames.
    const Case cases[] = {
        {"x1 far behind: every frame, full quality", true, 1.0, 200, 100, 210, false, -1},
        {"halted", false, 4.0, 200, 100, 210, false, -1},
        {"x2 in step", true, 2.0, 101, 100, 120, false, -1},
        {"x2 two frames behind", true, 2.0, 102, 100, 120, false, -1},
        {"x4 three frames behind: no loop filter", true, 4.0, 103, 100, 120, true, -1},
        {"x4 a key interval behind: jump", true, 4.0, 130, 100, 150, true, 150},
        {"x4 behind, no key frame ahead", true, 4.0, 130, 100, -1, true, -1},
        // Three frames from chunk to screen: a chunk at the clock is a picture three behind.
        {"x4 chunk at the clock, picture behind", true, 4.0, 100, 100, 120, true, -1, 3},
        {"x4 chunk a frame ahead, picture two behind", true, 4.0, 100, 101, 120, false, -1, 3},
        {"x4 only the picture a key interval behind: no jump", true, 4.0, 130, 103, 150, true, -1,
         3},
    };
    for (const auto& c : cases) {
        const ThinningStep step =
            ThinBeforeSend(c.running, c.speed, c.clock, c.next, 30, c.nextKey, c.pipeline);
        EXPECT_EQ(step.skipLoopFilter, c.skipLoopFilter) << c.what;
        EXPECT_EQ(step.jumpTo, c.jumpTo) << c.what;
    }
}

// Threads follow each camera's share of the total picture area, with most as the cap. The larger
// camera gets 2 threads on two cores and the smaller or equal one gets 1. If the core count or the
// picture size is unknown, the result is 1. Eight cores still give at most 2.
TEST(DecoderThreads, TheCoresAreSharedByPictureArea) {
    constexpr std::int64_t k1080 = 1920 * 1080;
    constexpr std::int64_t k720 = 1280 * 720;
    constexpr std::int64_t k360 = 640 * 360;
    struct Case {
        const char* what;
        int cores;
        std::int64_t pixels, total;
        int most;
        int threads;
    };
    const Case cases[] = {
        {"two cores, 1080p front beside a 720p rear", 2, k1080, k1080 + k720, 2, 2},
        {"two cores, 720p rear beside a 1080p front", 2, k720, k1080 + k720, 2, 1},
        {"two cores, two cameras of one size", 2, k720, 2 * k720, 2, 1},
        {"two cores, 720p front beside a 360p rear", 2, k720, k720 + k360, 2, 2},
        {"two cores, 360p rear beside a 720p front", 2, k360, k720 + k360, 2, 1},
        {"two cores, one camera", 2, k1080, k1080, 2, 2},
        {"two cores, nothing counted yet", 2, k1080, 0, 2, 2},
        {"eight cores, both cameras: at most two", 8, k720, k1080 + k720, 2, 2},
        {"one core, both cameras", 1, k1080, k1080 + k720, 2, 1},
        {"three cores, two cameras of one size", 3, k720, 2 * k720, 2, 2},
        {"core count unknown", 0, k1080, k1080 + k720, 2, 1},
        {"picture size unknown", 2, 0, k1080, 2, 1},
        {"five cameras of one size on two cores", 2, k720, 5 * k720, 2, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecoderThreadsFor(c.cores, c.pixels, c.total, c.most), c.threads) << c.what;
    }
}

TEST(Thinning, LatePicturesAreDroppedButTheScreenFollows) {
    struct Case {
        const char* what;
        bool running;
        std::int64_t clock, picture;
        bool newest, queueEmpty;
        bool kept;
    };
    // A picture one frame late is still kept. A later picture is dropped unless it is the newest
    // and nothing waits in the queue. With the clock halted, nothing is ever late.
    const Case cases[] = {
        {"due", true, 50, 50, false, false, true},
        {"one frame late is still shown", true, 51, 50, false, false, true},
        {"late with a newer picture decoded", true, 55, 50, false, true, false},
        {"late and newest, nothing waiting", true, 55, 50, true, true, true},
        {"late and newest, but a picture waits", true, 55, 50, true, false, false},
        {"halted clock: never late", false, 55, 50, false, false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KeepDecodedPicture(c.running, c.clock, c.picture, c.newest, c.queueEmpty), c.kept)
            << c.what;
    }
}

TEST(Thinning, PicturesShownAreThoseTheScreenCanShow) {
    struct Case {
        const char* what;
        bool running;
        double speed, fps, display;
        std::int64_t every;
    };
    // Pictures due per second are speed times fps, compared with the screen rate. x4 at 30 fps is
    // 120 a second, so a 60 Hz screen shows every second picture, 144 Hz shows all and 30 Hz shows
    // every fourth. x2 at 30 fps on 59.94 Hz still shows all. A halted clock or a zero rate gives
    // 1.
    const Case cases[] = {
        {"x1 at 30 fps", true, 1.0, 30.0, 60.0, 1},
        {"x2 at 30 fps: 60 a second, all", true, 2.0, 30.0, 60.0, 1},
        {"x2 at 30 fps on a 59.94 Hz screen", true, 2.0, 30.0, 59.94, 1},
        {"x4 at 30 fps: every second", true, 4.0, 30.0, 60.0, 2},
        {"x4 at 29.97 fps", true, 4.0, 29.97, 60.0, 2},
        {"x4 at 30 fps on a 144 Hz screen", true, 4.0, 30.0, 144.0, 1},
        {"x4 at 60 fps", true, 4.0, 60.0, 60.0, 4},
        {"x4 at 30 fps on a 30 Hz screen", true, 4.0, 30.0, 30.0, 4},
        {"halted", false, 4.0, 30.0, 60.0, 1},
        {"no frame rate", true, 4.0, 0.0, 60.0, 1},
        {"no screen rate", true, 4.0, 30.0, 0.0, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PresentEvery(c.running, c.speed, c.fps, c.display), c.every) << c.what;
    }
}

} // namespace
} // namespace kv::engine
