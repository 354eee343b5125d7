#pragma once

#include "presentation_clock.h"
#include "recording_source.h"
#include "step_cache.h"
#include "video_decoder.h"
#include "video_surface.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// Plays the video of one recording file: a decode thread fills a small queue
// of pictures, each marked with its frame number and the seek serial it
// belongs to; a presenter thread shows each picture when the clock reaches
// its frame and drops pictures of an older serial or whose time has passed.
//
// At speeds of 2 and more the decoder may fall behind the clock; it then
// skips the loop filter once it is more than two frames behind, and jumps to
// the next key frame when it is a whole key-frame interval behind. The clock
// never waits for pictures. When the clock runs through more frames a second
// than the screen shows, only evenly spaced pictures are converted and shown
// (every second one at x4 on a 60 Hz screen).
//
// While the clock is halted every picture decoded goes into a step cache as
// well, scaled to the panel, and the decode thread fills it with the frames
// before the position (the GOP before it too, near a key frame), so that
// stepping back and forth shows the pictures without decoding again.
namespace kv::engine {

class PictureConverter;

class MediaPlayer {
public:
    // now: the time base of the clock (a fake in tests).
    MediaPlayer(int camera, VideoSurface* surface, EngineListener* listener,
                PresentationClock::Now now = PresentationClock::SteadyNow);
    ~MediaPlayer();
    MediaPlayer(const MediaPlayer&) = delete;
    MediaPlayer& operator=(const MediaPlayer&) = delete;

    // Opens the file, starts the threads and shows frame 0; the listener
    // hears OnReady once that picture was presented.
    bool Open(const QString& path, QString* error = nullptr);
    void Close();

    std::int64_t FrameCount() const { return frameCount_; }
    float FrameDurationMs() const { return source_.frameDurationMs(); }
    QSize NativeSize() const { return source_.nativeSize(); }
    const RecordingSource& source() const { return source_; }

    // Starts the clock at speed from the current position, or from frame
    // (shown first, then the clock starts).
    void Play(double speed);
    void PlayFrom(std::int64_t frame, double speed);
    // A new speed at a frame the running clock is at (within a few frames):
    // the clock is set to frame and goes on at speed at once, keeping the
    // pictures decoded ahead, so cameras changing speed together stay in
    // step. False (nothing changed) when the clock is halted or elsewhere.
    bool ChangeSpeedAt(std::int64_t frame, double speed);
    void Pause();
    // Shows frame with the clock halted.
    void SeekFrame(std::int64_t frame);
    std::int64_t CurrentFrame() const;
    bool clockRunning() const { return clock_.running(); }

    // The size pictures are converted to (the native size when empty).
    void SetPictureSize(QSize size);
    // Pictures the screen shows a second (60 unless told otherwise).
    void SetDisplayRate(double perSecond);
    void SetMirror(bool mirrored);
    // Presents the last picture again (after a layout change).
    void Repaint();
    // The picture shown last, at the native size (mirrored when shown so).
    QImage CurrentImage();
    // Called (on any thread, without locks held) when the clock starts to
    // run from frame at speed: the sound starts there.
    void SetClockStartedHandler(std::function<void(std::int64_t frame, double speed)> handler);

    // Frames shown and dropped since Open (diagnostics and benchmarks).
    std::int64_t framesShown() const { return shown_.load(); }
    std::int64_t framesDropped() const { return dropped_.load(); }
    // Pictures left out as the screen could not have shown them (fast speeds).
    std::int64_t framesPaced() const { return paced_.load(); }
    // Bytes the step cache holds, whether it holds frame, and the steps shown
    // from pictures decoded already (the queue or the cache).
    std::size_t stepCacheBytes();
    bool stepCached(std::int64_t frame);
    std::int64_t stepsFromDecoded() const { return stepsFromDecoded_.load(); }
    // Threads of the playing decoder (its share of the cores).
    int decoderThreads() const { return decoderThreads_.load(); }

    // The step cache's bound, per camera.
    static constexpr std::size_t kStepCacheBytes = 24u << 20;

private:
    struct Queued {
        std::uint64_t serial = 0;
        DecodedPicture picture;
        bool immediate = false; // a seek's picture: shown at once
        bool scaled = false;    // from the step cache: already at the panel's size
    };

    void DecodeLoop();
    void PresentLoop();
    void RequestSeek(std::int64_t frame, bool startAfter, double speed);
    // With the lock held:
    void SeekLocked(std::int64_t frame, bool startAfter, double speed);
    void MoveLocked(std::int64_t frame);
    bool StepToDecoded(std::int64_t frame);
    QSize CacheSize() const;
    std::int64_t BackfillFrame() const;
    void CacheScaled(DecodedPicture picture, QSize size);
    // Decodes the pictures before missing into the cache (on the decode thread).
    void Backfill(std::int64_t missing, PictureConverter& scaler,
                  std::unique_lock<std::mutex>& lock);
    void Show(Queued& item);
    void Push(Queued item, std::unique_lock<std::mutex>& lock);

    const int camera_;
    VideoSurface* const surface_;
    EngineListener* const listener_;

    RecordingSource source_;
    std::int64_t frameCount_ = 0;
    std::int64_t keyInterval_ = 30;
    double framesPerSecond_ = 30.0;
    PresentationClock clock_;
    QString path_;

    std::mutex mutex_; // guards everything below and the decoder's commands
    std::condition_variable wake_;
    bool quit_ = false;
    std::uint64_t serial_ = 0;
    std::int64_t seekTarget_ = -1; // pending seek
    // Pending quiet seek: sequential decoding goes on from this frame (after a
    // step showed a cached picture), nothing is shown at once.
    std::int64_t repositionTo_ = -1;
    bool startAfterSeek_ = false; // start the clock once the seek's picture is shown
    double startSpeed_ = 1.0;
    bool decodeEnded_ = false;
    bool cutShort_ = false; // decoding stopped before the last frame: the file was cut or replaced
    bool endReported_ = true;
    bool readyReported_ = false;
    std::deque<Queued> queue_;
    QSize pictureSize_;
    bool mirrored_ = false;
    DecodedPicture lastShown_; // a reference to the picture shown last
    bool lastShownScaled_ = false;
    bool repaintRequested_ = false;
    double displayRate_ = 60.0;
    StepCache cache_{kStepCacheBytes};
    bool cacheable_ = true; // the decoder's pictures can be scaled for the cache
    std::uint64_t backfillSerial_ = 0;
    std::int64_t backfillGaveUp_ = -1; // a frame the cache could not be filled up to

    std::function<void(std::int64_t, double)> clockStarted_; // set before Open
    std::atomic<std::int64_t> shown_{0};
    std::atomic<std::int64_t> dropped_{0};
    std::atomic<std::int64_t> paced_{0};
    std::atomic<std::int64_t> stepsFromDecoded_{0};
    std::atomic<int> decoderThreads_{0};
    bool counted_ = false;    // in OpenPlayerCount while a recording is open
    std::int64_t pixels_ = 0; // the area of the open recording's pictures
    std::thread decodeThread_;
    std::thread presentThread_;
};

} // namespace kv::engine
