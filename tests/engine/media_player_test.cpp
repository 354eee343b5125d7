// The player on a real recording whose pictures print their frame number.

#include "decoder_threads.h"
#include "frame_seek.h"
#include "media_player.h"
#include "picture_converter.h"
#include "tiny_recording.h"
#include "wait_for.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace kv::engine {
namespace {

namespace cm = cardmaker;

// Keeps what the player presented: frame numbers and the number each picture prints.
class RecordingSurface : public VideoSurface, public EngineListener {
public:
    QRect ClientRect() const override { return QRect(0, 0, 320, 192); }
    void SetPictureRect(const QRect&) override {}
    void Present(const QImage& picture, std::int64_t frame) override {
        const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
        const auto stamp = cm::ReadFrameStamp(
            gray.constBits(), static_cast<int>(gray.bytesPerLine()), gray.width(), gray.height());
        std::lock_guard lock(mutex);
        frames.push_back(frame);
        stamps.push_back(stamp ? stamp->frame : -1);
        size = picture.size();
        if (keepImages) {
            images.push_back(picture);
        }
    }
    void OnReady(int) override {
        std::lock_guard lock(mutex);
        ++ready;
    }
    void OnEndOfPresentation(int) override {
        std::lock_guard lock(mutex);
        ++ends;
    }
    // Waits until the last presented frame is frame (or the time is up).
    bool WaitFor(std::int64_t frame) {
        return kv::WaitFor([&] {
            std::lock_guard lock(mutex);
            return !frames.empty() && frames.back() == frame;
        });
    }
    template <typename F> auto With(F&& f) {
        std::lock_guard lock(mutex);
        return f();
    }

    std::mutex mutex;
    std::vector<std::int64_t> frames;
    std::vector<int> stamps;
    std::vector<QImage> images; // when kept
    bool keepImages = false;
    QSize size;
    int ready = 0;
    int ends = 0;
};

// A clock the test moves by hand, so positions are exact whatever the machine's load.
struct FakeTime {
    std::atomic<std::int64_t> nanos{1'000'000'000};
    PresentationClock::Now now() {
        return [this] { return nanos.load(); };
    }
    void Advance(int ms) { nanos += std::int64_t{ms} * 1'000'000; }
};

class MediaPlayerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        path = WriteTinyRecording(dir->path(), "A__S-261205-093000-000101F.AVI");
        frames = 90;
    }
    static void TearDownTestSuite() {
        delete dir;
        dir = nullptr;
    }
    static QTemporaryDir* dir;
    static QString path;
    static int frames;
};

QTemporaryDir* MediaPlayerTest::dir = nullptr;
QString MediaPlayerTest::path;
int MediaPlayerTest::frames = 0;

TEST_F(MediaPlayerTest, OpensShowingFrameZeroAndSeeksExactly) {
    RecordingSurface surface;
    MediaPlayer player(0, &surface, &surface);
    ASSERT_TRUE(player.Open(path));
    ASSERT_TRUE(surface.WaitFor(0));
    // Ready is told just after the first picture was handed over.
    EXPECT_TRUE(kv::WaitFor([&] { return surface.With([&] { return surface.ready; }) > 0; }));
    EXPECT_EQ(surface.With([&] { return surface.ready; }), 1);
    EXPECT_EQ(player.FrameCount(), frames);
    for (std::int64_t n : {std::int64_t{45}, std::int64_t{7}, std::int64_t{frames - 1},
                           std::int64_t{31}, std::int64_t{0}}) {
        player.SeekFrame(n);
        ASSERT_TRUE(surface.WaitFor(n)) << n;
        EXPECT_EQ(surface.With([&] { return surface.stamps.back(); }), n);
        EXPECT_EQ(player.CurrentFrame(), n);
        EXPECT_FALSE(player.clockRunning());
    }
    // At the last frame and past it: the last frame, never a lost seek.
    for (std::int64_t n :
         {std::int64_t{frames}, std::int64_t{frames + 1}, std::int64_t{10 * frames}}) {
        player.SeekFrame(3);
        ASSERT_TRUE(surface.WaitFor(3));
        player.SeekFrame(n);
        ASSERT_TRUE(surface.WaitFor(frames - 1)) << n;
        EXPECT_EQ(surface.With([&] { return surface.stamps.back(); }), frames - 1) << n;
        EXPECT_EQ(player.CurrentFrame(), frames - 1) << n;
    }
    // Repainted at a new size: a picture of that size is presented again.
    const std::size_t shown = surface.With([&] { return surface.frames.size(); });
    player.SetPictureSize(QSize(320, 192));
    player.Repaint();
    EXPECT_TRUE(kv::WaitFor([&] {
        return surface.With([&] { return surface.frames.size() > shown; });
    })) << "nothing presented after the repaint";
    EXPECT_EQ(surface.With([&] { return surface.size; }), QSize(320, 192));
    const QImage still = player.CurrentImage();
    EXPECT_EQ(still.size(), QSize(160, 96)); // saved at the native size
    EXPECT_EQ(surface.With([&] { return surface.ready; }), 1);
}

TEST_F(MediaPlayerTest, PlaysInStepWithTheClockToTheEnd) {
    RecordingSurface surface;
    FakeTime time;
    MediaPlayer player(1, &surface, &surface, time.now());
    ASSERT_TRUE(player.Open(path));
    ASSERT_TRUE(surface.WaitFor(0));
    player.PlayFrom(30, 1.0);
    ASSERT_TRUE(surface.WaitFor(30));
    EXPECT_TRUE(player.clockRunning());
    EXPECT_EQ(player.CurrentFrame(), 30);
    time.Advance(500); // 15 frames at 30 per second
    EXPECT_EQ(player.CurrentFrame(), 45);
    ASSERT_TRUE(surface.WaitFor(45));
    // Every picture shown is the frame it claims to be, in increasing order.
    surface.With([&] {
        for (std::size_t i = 0; i < surface.frames.size(); ++i) {
            EXPECT_EQ(surface.stamps[i], surface.frames[i]);
            if (i > 1) {
                EXPECT_GT(surface.frames[i], surface.frames[i - 1]);
            }
        }
        return 0;
    });
    time.Advance(100000); // far past the end
    ASSERT_TRUE(kv::WaitFor([&] { return surface.With([&] { return surface.ends; }) > 0; }));
    RunEventsFor(300); // the end is reported once, not again while the player stands
    EXPECT_EQ(surface.With([&] { return surface.ends; }), 1);
    EXPECT_FALSE(player.clockRunning());
    EXPECT_EQ(player.CurrentFrame(), frames - 1);
}

TEST_F(MediaPlayerTest, FastPlayKeepsTheClockAndPauseHoldsIt) {
    RecordingSurface surface;
    FakeTime time;
    MediaPlayer player(0, &surface, &surface, time.now());
    ASSERT_TRUE(player.Open(path));
    ASSERT_TRUE(surface.WaitFor(0));
    player.Play(4.0);
    time.Advance(250); // 4 x 30 frames per second
    EXPECT_EQ(player.CurrentFrame(), 30);
    ASSERT_TRUE(surface.WaitFor(30));
    player.Pause();
    time.Advance(150);
    EXPECT_EQ(player.CurrentFrame(), 30);
    player.Play(0.5);
    time.Advance(200); // half speed: 3 frames
    EXPECT_EQ(player.CurrentFrame(), 33);
}

// The clock passes a frame and is paused before the presenter has shown that
// frame's picture: the picture still follows, so the paused picture is the
// frame the clock stopped at (the panel and the slider show that frame).
TEST_F(MediaPlayerTest, APauseShowsThePictureOfTheFrameTheClockStoppedAt) {
    RecordingSurface surface;
    FakeTime time;
    MediaPlayer player(0, &surface, &surface, time.now());
    ASSERT_TRUE(player.Open(path));
    ASSERT_TRUE(surface.WaitFor(0));
    for (int round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        player.Play(1.0);
        time.Advance(34); // just past the next frame's time
        player.Pause();
        const std::int64_t stopped = player.CurrentFrame();
        ASSERT_EQ(stopped, round);
        ASSERT_TRUE(surface.WaitFor(stopped))
            << "the paused picture stays at "
            << surface.With([&] { return surface.frames.back(); });
        EXPECT_EQ(surface.With([&] { return surface.stamps.back(); }), stopped);
    }
}

TEST_F(MediaPlayerTest, ASpeedChangeInPlaceKeepsTheClockRunning) {
    RecordingSurface surface;
    FakeTime time;
    MediaPlayer player(0, &surface, &surface, time.now());
    ASSERT_TRUE(player.Open(path));
    ASSERT_TRUE(surface.WaitFor(0));
    player.Play(1.0);
    time.Advance(1000); // frame 30
    ASSERT_EQ(player.CurrentFrame(), 30);
    // Where the clock is (a frame either way): no seek, no wait for a picture.
    EXPECT_TRUE(player.ChangeSpeedAt(29, 2.0));
    EXPECT_EQ(player.CurrentFrame(), 29);
    time.Advance(100); // 2 x 3 frames
    EXPECT_EQ(player.CurrentFrame(), 35);
    // Elsewhere, or halted: refused, the clock untouched.
    EXPECT_FALSE(player.ChangeSpeedAt(60, 4.0));
    EXPECT_EQ(player.CurrentFrame(), 35);
    player.Pause();
    EXPECT_FALSE(player.ChangeSpeedAt(35, 4.0));
    time.Advance(100);
    EXPECT_EQ(player.CurrentFrame(), 35);
}

// At x4 on a 60 Hz screen every second picture is shown (the others could not
// have met a refresh), evenly spaced; paused on a frame whose picture was left
// out, the player still shows that frame.
TEST_F(MediaPlayerTest, FastPlayShowsEvenlySpacedPicturesAndPausesOnTheClocksFrame) {
    RecordingSurface surface;
    FakeTime time;
    MediaPlayer player(0, &surface, &surface, time.now());
    ASSERT_TRUE(player.Open(path));
    ASSERT_TRUE(surface.WaitFor(0));
    const std::size_t before = surface.With([&] { return surface.frames.size(); });
    player.Play(4.0);
    for (int step = 0; step < 20; ++step) {
        time.Advance(9); // a little over one frame of x4 each time
        RunEventsFor(5);
    }
    // The picture keeps within a frame of the clock (it shows the even frames).
    ASSERT_TRUE(kv::WaitFor([&] {
        return surface.With([&] { return surface.frames.back() >= player.CurrentFrame() - 1; });
    }));
    surface.With([&] {
        for (std::size_t i = before; i < surface.frames.size(); ++i) {
            EXPECT_EQ(surface.frames[i] % 2, 0) << surface.frames[i];
            EXPECT_EQ(surface.stamps[i], surface.frames[i]);
        }
        return 0;
    });
    EXPECT_GT(player.framesPaced(), 0);
    // Pause on an odd frame: its picture comes after all.
    time.Advance(player.CurrentFrame() % 2 == 0 ? 9 : 0);
    player.Pause();
    const std::int64_t stopped = player.CurrentFrame();
    ASSERT_EQ(stopped % 2, 1);
    ASSERT_TRUE(surface.WaitFor(stopped));
    EXPECT_EQ(surface.With([&] { return surface.stamps.back(); }), stopped);
    // At x2 (60 pictures a second) every frame is shown again.
    const std::size_t atTwo = surface.With([&] { return surface.frames.size(); });
    player.Play(2.0);
    for (int step = 0; step < 10; ++step) {
        time.Advance(17);
        ASSERT_TRUE(surface.WaitFor(player.CurrentFrame())) << player.CurrentFrame();
    }
    surface.With([&] {
        for (std::size_t i = atTwo + 1; i < surface.frames.size(); ++i) {
            EXPECT_EQ(surface.frames[i], surface.frames[i - 1] + 1);
        }
        return 0;
    });
}

// The picture of frame n at size, decoded from its key frame.
QImage Reference(const QString& path, std::int64_t n, QSize size) {
    RecordingSource source;
    VideoDecoder decoder;
    DecodedPicture picture;
    if (!source.Open(path) || !decoder.Open(1) || !DecodeExactFrame(source, decoder, n, picture)) {
        return {};
    }
    return PictureConverter().Convert(picture.frame.get(), size);
}

// Paused, the frames before the shown one come from the step cache: stepping
// back through a GOP and over into the one before it shows each frame
// exactly as a seek would, without decoding from a key frame; a still is
// still saved at the recording's size, and playing on from a cached picture
// goes on in order. (The pictures are checked against freshly decoded ones:
// at half size the printed numbers are too small to read.)
TEST_F(MediaPlayerTest, StepsBackAndForthFromPicturesDecodedAlready) {
    const QSize half(80, 48);
    RecordingSurface surface;
    surface.keepImages = true;
    FakeTime time;
    MediaPlayer player(0, &surface, &surface, time.now());
    player.SetPictureSize(half);
    ASSERT_TRUE(player.Open(path));
    ASSERT_TRUE(surface.WaitFor(0));
    const auto shows = [&](std::int64_t n) {
        return surface.With([&] { return surface.images.back() == Reference(path, n, half); });
    };
    player.SeekFrame(40); // GOP 30..59
    ASSERT_TRUE(surface.WaitFor(40));
    // Frame 40 itself may come from the queue the decoder filled ahead of frame 0.
    const std::int64_t decodedBefore = player.stepsFromDecoded();
    for (std::int64_t n = 39; n >= 30; --n) {
        player.SeekFrame(n);
        ASSERT_TRUE(surface.WaitFor(n));
        EXPECT_TRUE(shows(n)) << n;
    }
    EXPECT_EQ(player.stepsFromDecoded() - decodedBefore, 10)
        << "the frames passed on the way to 40 were kept";
    // Near the key frame the GOP before is filled in the background.
    ASSERT_TRUE(kv::WaitFor([&] { return player.stepCached(29) && player.stepCached(20); }));
    for (std::int64_t n = 29; n >= 20; --n) {
        player.SeekFrame(n);
        ASSERT_TRUE(surface.WaitFor(n));
        EXPECT_TRUE(shows(n)) << n;
        EXPECT_EQ(surface.With([&] { return surface.size; }), half);
    }
    EXPECT_EQ(player.stepsFromDecoded() - decodedBefore, 20);
    const QImage still = player.CurrentImage();
    EXPECT_EQ(still.size(), QSize(160, 96));
    const QImage gray = still.convertToFormat(QImage::Format_Grayscale8);
    const auto stamp = cm::ReadFrameStamp(gray.constBits(), static_cast<int>(gray.bytesPerLine()),
                                          gray.width(), gray.height());
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->frame, 20);
    // Forward from a cached picture: each next frame, then playing on in order.
    for (std::int64_t n = 21; n <= 24; ++n) {
        player.SeekFrame(n);
        ASSERT_TRUE(surface.WaitFor(n));
        EXPECT_TRUE(shows(n)) << n;
    }
    const std::size_t before = surface.With([&] { return surface.frames.size(); });
    player.Play(1.0);
    for (int step = 0; step < 11; ++step) {
        time.Advance(34);
        ASSERT_TRUE(surface.WaitFor(player.CurrentFrame())) << player.CurrentFrame();
    }
    const auto [frames, images] = surface.With([&] {
        return std::pair{
            std::vector<std::int64_t>(surface.frames.begin() + before, surface.frames.end()),
            std::vector<QImage>(surface.images.begin() + before, surface.images.end())};
    });
    ASSERT_FALSE(frames.empty());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        EXPECT_GT(frames[i], i == 0 ? 24 : frames[i - 1]);
        EXPECT_EQ(images[i], Reference(path, frames[i], half)) << frames[i];
    }
    // The cache is bounded and forgotten on a new picture size.
    EXPECT_LE(player.stepCacheBytes(), MediaPlayer::kStepCacheBytes);
    EXPECT_GT(player.stepCacheBytes(), 0u);
    player.Pause();
    const QSize other(120, 72);
    player.SetPictureSize(other);
    player.Repaint();
    const std::int64_t at = player.CurrentFrame();
    ASSERT_TRUE(kv::WaitFor([&] { return surface.With([&] { return surface.size == other; }); }));
    player.SeekFrame(at - 1);
    ASSERT_TRUE(surface.WaitFor(at - 1));
    EXPECT_TRUE(
        surface.With([&] { return surface.images.back() == Reference(path, at - 1, other); }));
}

TEST_F(MediaPlayerTest, ReopensAgainAndAgain) {
    RecordingSurface surface;
    MediaPlayer player(0, &surface, &surface);
    const int before = OpenPlayerCount::Get();
    const std::int64_t pixelsBefore = OpenPlayerCount::Pixels();
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(player.Open(path));
        EXPECT_EQ(OpenPlayerCount::Get(), before + 1);
        player.PlayFrom(i % frames, 2.0);
        player.Close();
    }
    EXPECT_FALSE(player.Open(dir->path() + "/missing-000001F.AVI"));
    EXPECT_EQ(OpenPlayerCount::Get(), before) << "a player that failed to open still counts";
    EXPECT_EQ(OpenPlayerCount::Pixels(), pixelsBefore) << "the pictures' area is not given back";
}

// The other camera opened and closed while this one plays: the decoder takes
// its new share of the cores at a key frame, and no picture is lost or shown
// out of order on the way.
TEST_F(MediaPlayerTest, KeepsEveryPictureWhenTheOtherCameraComesAndGoes) {
    // Five seconds: key frames at 0, 30, 60, 90 and 120.
    const QString longer = WriteTinyRecording(dir->path(), "A__S-261205-093100-000102F.AVI", 5.0);
    constexpr std::int64_t kFrames = 150;
    RecordingSurface surface;
    FakeTime time;
    MediaPlayer player(0, &surface, &surface, time.now());
    ASSERT_TRUE(player.Open(longer));
    ASSERT_EQ(player.FrameCount(), kFrames);
    ASSERT_TRUE(surface.WaitFor(0));
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    // The other camera's recording has pictures of the same size.
    const std::int64_t pixels =
        std::int64_t{player.NativeSize().width()} * player.NativeSize().height();
    const int alone =
        DecoderThreadsFor(cores, pixels, OpenPlayerCount::Pixels(), kPlaybackDecoderThreads);
    const int shared = DecoderThreadsFor(cores, pixels, OpenPlayerCount::Pixels() + pixels,
                                         kPlaybackDecoderThreads);
    EXPECT_EQ(player.decoderThreads(), alone);
    player.PlayFrom(0, 1.0);
    ASSERT_TRUE(kv::WaitFor([&] { return player.clockRunning(); }));

    RecordingSurface otherSurface;
    MediaPlayer other(1, &otherSurface, &otherSurface);
    constexpr std::int64_t kFrameNanos = 1'000'000'000 / 30 + 1;
    for (std::int64_t n = 1; n < kFrames; ++n) {
        if (n == 10) {
            ASSERT_TRUE(other.Open(path)); // the share changes at key frame 30
        }
        if (n == 70) {
            EXPECT_EQ(player.decoderThreads(), shared) << "no new share while the other played";
            other.Close(); // and back at key frame 90
        }
        time.nanos += kFrameNanos;
        ASSERT_EQ(player.CurrentFrame(), n);
        ASSERT_TRUE(surface.WaitFor(n)) << "frame " << n << " never shown";
    }
    EXPECT_EQ(player.decoderThreads(), alone);
    surface.With([&] {
        // After frame 0 (shown when opened and again when played from), one
        // picture of each frame in order, each printing its own number.
        std::vector<std::int64_t> after(std::find_if(surface.frames.begin(), surface.frames.end(),
                                                     [](std::int64_t f) { return f != 0; }),
                                        surface.frames.end());
        std::vector<std::int64_t> expected;
        for (std::int64_t n = 1; n < kFrames; ++n) {
            expected.push_back(n);
        }
        EXPECT_EQ(after, expected);
        for (std::size_t i = 0; i < surface.frames.size(); ++i) {
            EXPECT_EQ(surface.stamps[i], surface.frames[i]) << i;
        }
        return 0;
    });
}

} // namespace
} // namespace kv::engine
