// The step cache on pictures of known sizes: its budget, what it drops first
// and what it reports missing.

#include "step_cache.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

#include <gtest/gtest.h>

namespace kv::engine {
namespace {

DecodedPicture Picture(std::int64_t number, int width = 64, int height = 32) {
    DecodedPicture picture;
    picture.frame.reset(av_frame_alloc());
    picture.frame->format = AV_PIX_FMT_YUV420P;
    picture.frame->width = width;
    picture.frame->height = height;
    EXPECT_GE(av_frame_get_buffer(picture.frame.get(), 0), 0);
    picture.number = number;
    return picture;
}

TEST(StepCache, KeepsTheFramesNearestThePositionWithinItsBudget) {
    const std::size_t each = PictureBytes(Picture(0));
    ASSERT_GE(each, 64u * 32u * 3u / 2u);
    StepCache cache(5 * each);
    cache.SetSize(QSize(64, 32));
    for (std::int64_t n = 10; n < 20; ++n) {
        cache.Put(Picture(n), n); // walking forward: the oldest go
    }
    EXPECT_EQ(cache.bytes(), 5 * each);
    for (std::int64_t n = 10; n < 20; ++n) {
        EXPECT_EQ(cache.Has(n), n >= 15) << n;
    }
    // Filling in backwards around 15: the far end (19) goes, then 18.
    cache.Put(Picture(14), 15);
    cache.Put(Picture(13), 15);
    EXPECT_TRUE(cache.Has(13) && cache.Has(14) && cache.Has(15) && cache.Has(16) && cache.Has(17));
    EXPECT_FALSE(cache.Has(18) || cache.Has(19));
    // A picture farther than all the others is not kept at all.
    cache.Put(Picture(40), 16);
    EXPECT_FALSE(cache.Has(40));
    EXPECT_EQ(cache.bytes(), 5 * each);
    // The same frame again replaces the picture, the bytes stay counted once.
    cache.Put(Picture(15), 16);
    EXPECT_EQ(cache.bytes(), 5 * each);
    EXPECT_EQ(cache.Find(15).number, 15);
    EXPECT_EQ(cache.Find(99).frame, nullptr);

    EXPECT_EQ(cache.HighestMissing(13, 17), -1);
    EXPECT_EQ(cache.HighestMissing(10, 17), 12);
    EXPECT_EQ(cache.HighestMissing(13, 20), 20);
    EXPECT_EQ(cache.Capacity(), static_cast<std::int64_t>(5 * each / (64 * 32 * 3 / 2)));

    cache.SetSize(QSize(64, 32)); // the same size keeps everything
    EXPECT_TRUE(cache.Has(15));
    cache.SetSize(QSize(32, 16)); // another forgets it
    EXPECT_FALSE(cache.Has(15));
    EXPECT_EQ(cache.bytes(), 0u);
    cache.Put(DecodedPicture{}, 0); // nothing to keep
    EXPECT_EQ(cache.bytes(), 0u);
}

} // namespace
} // namespace kv::engine
