#include "media_player.h"

#include "decoder_threads.h"
#include "frame_seek.h"
#include "picture_converter.h"
#include "thinning.h"

extern "C" {
#include <libavutil/frame.h>
}

#include <algorithm>
#include <chrono>
#include <utility>

namespace kv::engine {

namespace {

constexpr std::size_t kQueueCapacity = 4; // pictures decoded ahead
constexpr auto kPoll = std::chrono::milliseconds(20);
constexpr auto kEndDelay = std::chrono::milliseconds(200);

} // namespace

MediaPlayer::MediaPlayer(int camera, VideoSurface* surface, EngineListener* listener,
                         PresentationClock::Now now)
    : camera_(camera), surface_(surface), listener_(listener), clock_(std::move(now)) {}

MediaPlayer::~MediaPlayer() {
    Close();
}

bool MediaPlayer::Open(const QString& path, QString* error) {
    Close();
    if (!source_.Open(path, error)) {
        return false;
    }
    frameCount_ = source_.frameCount();
    keyInterval_ = std::max<std::int64_t>(1, source_.LongestKeyInterval());
    framesPerSecond_ =
        source_.scale() == 0 ? 30.0 : static_cast<double>(source_.rate()) / source_.scale();
    path_ = path;
    const QSize size = source_.nativeSize();
    pixels_ = std::int64_t{std::max(0, size.width())} * std::max(0, size.height());
    OpenPlayerCount::Add(pixels_);
    counted_ = true;
    clock_.SetFrameRate(source_.rate(), source_.scale());
    {
        std::lock_guard lock(mutex_);
        quit_ = false;
        readyReported_ = false;
        endReported_ = true;
        decodeEnded_ = false;
        cutShort_ = false;
        queue_.clear();
        lastShown_ = {};
        lastShownScaled_ = false;
        repositionTo_ = -1;
        cache_.Clear();
        cacheable_ = true;
        backfillGaveUp_ = -1;
    }
    shown_ = 0;
    dropped_ = 0;
    paced_ = 0;
    stepsFromDecoded_ = 0;
    decodeThread_ = std::thread([this] { DecodeLoop(); });
    presentThread_ = std::thread([this] { PresentLoop(); });
    SeekFrame(0);
    return true;
}

void MediaPlayer::Close() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    if (decodeThread_.joinable()) {
        decodeThread_.join();
    }
    if (presentThread_.joinable()) {
        presentThread_.join();
    }
    if (std::exchange(counted_, false)) {
        OpenPlayerCount::Remove(pixels_);
    }
    std::lock_guard lock(mutex_);
    queue_.clear();
    lastShown_ = {};
    cache_.Clear();
    source_.Close();
    frameCount_ = 0;
    clock_.Halt();
    clock_.SeekTo(0);
}

void MediaPlayer::RequestSeek(std::int64_t frame, bool startAfter, double speed) {
    {
        std::lock_guard lock(mutex_);
        const std::int64_t target = std::clamp<std::int64_t>(frame, 0, frameCount_ - 1);
        const bool paused = !startAfter && !startAfterSeek_ && !clock_.running();
        if (paused && StepToDecoded(target)) {
            ++stepsFromDecoded_;
        } else {
            SeekLocked(target, startAfter, speed);
        }
    }
    wake_.notify_all();
}

void MediaPlayer::SeekLocked(std::int64_t target, bool startAfter, double speed) {
    MoveLocked(target);
    seekTarget_ = target;
    startAfterSeek_ = startAfter;
    startSpeed_ = speed;
}

// A new position: what was decoded for the old one is given up, the clock
// halts at target.
void MediaPlayer::MoveLocked(std::int64_t target) {
    ++serial_;
    seekTarget_ = -1;
    repositionTo_ = -1;
    startAfterSeek_ = false;
    endReported_ = false;
    decodeEnded_ = false;
    cutShort_ = false;
    queue_.clear();
    clock_.Halt();
    clock_.SeekTo(target);
}

// A step while paused to a picture decoded already: the next one waiting in
// the queue (the decoder goes on behind it), or one the step cache holds (the
// decoder then quietly starts again after it).
bool MediaPlayer::StepToDecoded(std::int64_t target) {
    const auto waiting = std::find_if(queue_.begin(), queue_.end(), [&](const Queued& item) {
        return item.serial == serial_ && !item.immediate && item.picture.number == target;
    });
    if (seekTarget_ < 0 && repositionTo_ < 0 && waiting != queue_.end()) {
        queue_.erase(queue_.begin(), waiting);
        queue_.front().immediate = true;
        clock_.SeekTo(target);
        endReported_ = false;
        return true;
    }
    if (cache_.size() != CacheSize()) {
        return false;
    }
    DecodedPicture cached = cache_.Find(target);
    if (!cached.frame) {
        return false;
    }
    MoveLocked(target);
    repositionTo_ = target + 1;
    queue_.push_back({serial_, std::move(cached), true, true});
    return true;
}

// The size of the step cache's pictures: the panel's, unless that is larger
// than the recording's own pictures.
QSize MediaPlayer::CacheSize() const {
    const QSize native = source_.nativeSize();
    const QSize panel = pictureSize_;
    if (panel.isEmpty() || panel.width() > native.width() || panel.height() > native.height()) {
        return native;
    }
    return panel;
}

void MediaPlayer::CacheScaled(DecodedPicture picture, QSize size) {
    if (picture.frame && cache_.size() == size) {
        cache_.Put(std::move(picture), clock_.CurrentFrame());
    }
}

// The frame before the halted position the cache should fill up to, or -1.
// It keeps the frames up to half a key-frame interval back (at most half
// of what the cache holds), so stepping back shows them at once; filling
// one decodes from its key frame and keeps everything on the way.
std::int64_t MediaPlayer::BackfillFrame() const {
    // The pictures after the position come first (→ shows them), unless the
    // decoder has to find its place again anyway.
    if (!cacheable_ || clock_.running() || startAfterSeek_ || seekTarget_ >= 0 ||
        !lastShown_.frame ||
        (repositionTo_ < 0 && !decodeEnded_ && queue_.size() < kQueueCapacity)) {
        return -1;
    }
    const QSize size = CacheSize();
    const std::int64_t reach =
        std::min<std::int64_t>(std::max<std::int64_t>(keyInterval_ / 2, 5),
                               StepCache::CapacityAt(cache_.budget(), size) / 2);
    const std::int64_t at = clock_.CurrentFrame();
    if (reach <= 0 || at <= 0) {
        return -1;
    }
    const std::int64_t from = std::max<std::int64_t>(0, at - reach);
    const std::int64_t missing =
        cache_.size() == size ? cache_.HighestMissing(from, at - 1) : at - 1;
    if (missing < 0 || (missing == backfillGaveUp_ && serial_ == backfillSerial_)) {
        return -1;
    }
    return missing;
}

void MediaPlayer::Backfill(std::int64_t missing, PictureConverter& scaler,
                           std::unique_lock<std::mutex>& lock) {
    const std::uint64_t serial = serial_;
    const QSize size = CacheSize();
    cache_.SetSize(size);
    bool interrupted = false;
    lock.unlock();
    // A decoder of its own, so that the playing decoder keeps its place.
    VideoDecoder decoder;
    const auto keep = [&](DecodedPicture& picture) {
        FramePtr scaled = scaler.ScaledCopy(picture.frame.get(), size);
        std::lock_guard guard(mutex_);
        // Steps to cached pictures go on meanwhile; a seek elsewhere or
        // playing stops the filling.
        if (quit_ || seekTarget_ >= 0 || startAfterSeek_ || clock_.running()) {
            interrupted = true;
            return false;
        }
        if (!scaled) {
            cacheable_ = false;
            return false;
        }
        CacheScaled({std::move(scaled), picture.number}, size);
        return true;
    };
    DecodedPicture last;
    const bool filled = decoder.Open(1) &&
                        DecodeExactFrame(source_, decoder, missing, last, nullptr, keep) &&
                        keep(last);
    lock.lock();
    if (!filled && !interrupted) {
        backfillGaveUp_ = missing;
        backfillSerial_ = serial;
    }
}

std::size_t MediaPlayer::stepCacheBytes() {
    std::lock_guard lock(mutex_);
    return cache_.bytes();
}

bool MediaPlayer::stepCached(std::int64_t frame) {
    std::lock_guard lock(mutex_);
    return cache_.Has(frame);
}

void MediaPlayer::SetClockStartedHandler(std::function<void(std::int64_t, double)> handler) {
    clockStarted_ = std::move(handler);
}

void MediaPlayer::Play(double speed) {
    std::int64_t from = 0;
    {
        std::lock_guard lock(mutex_);
        endReported_ = false;
        clock_.Start(speed);
        from = clock_.CurrentFrame();
    }
    wake_.notify_all();
    if (clockStarted_) {
        clockStarted_(from, speed);
    }
}

void MediaPlayer::PlayFrom(std::int64_t frame, double speed) {
    RequestSeek(frame, true, speed);
}

bool MediaPlayer::ChangeSpeedAt(std::int64_t frame, double speed) {
    constexpr std::int64_t kInPlace = 3;
    {
        std::lock_guard lock(mutex_);
        const std::int64_t at = clock_.CurrentFrame();
        if (!clock_.running() || seekTarget_ >= 0 || startAfterSeek_ || frame < 0 ||
            frame >= frameCount_ || frame < at - kInPlace || frame > at + kInPlace) {
            return false;
        }
        clock_.SeekTo(frame);
        clock_.Start(speed);
        startSpeed_ = speed;
        endReported_ = false;
    }
    wake_.notify_all();
    if (clockStarted_) {
        clockStarted_(frame, speed);
    }
    return true;
}

void MediaPlayer::Pause() {
    {
        std::lock_guard lock(mutex_);
        const std::int64_t every =
            PresentEvery(clock_.running(), clock_.speed(), framesPerSecond_, displayRate_);
        clock_.Halt();
        // A play whose first picture is still being decoded stays paused:
        // the picture is shown, the clock (and the sound) do not start.
        startAfterSeek_ = false;
        // At a speed that shows only every few pictures the clock may stop on
        // a frame whose picture was left out: that one is decoded again.
        const std::int64_t at = CurrentFrame();
        const bool coming = at % every == 0 || at == frameCount_ - 1 ||
                            std::any_of(queue_.begin(), queue_.end(), [&](const Queued& item) {
                                return item.serial == serial_ && item.picture.number == at;
                            });
        if (every > 1 && !coming && lastShown_.number != at && seekTarget_ < 0 &&
            repositionTo_ < 0) {
            SeekLocked(at, false, 1.0);
        }
    }
    wake_.notify_all();
}

void MediaPlayer::SeekFrame(std::int64_t frame) {
    RequestSeek(frame, false, 1.0);
}

std::int64_t MediaPlayer::CurrentFrame() const {
    if (frameCount_ <= 0) {
        return 0;
    }
    return std::clamp<std::int64_t>(clock_.CurrentFrame(), 0, frameCount_ - 1);
}

void MediaPlayer::SetPictureSize(QSize size) {
    std::lock_guard lock(mutex_);
    pictureSize_ = size;
}

void MediaPlayer::SetDisplayRate(double perSecond) {
    std::lock_guard lock(mutex_);
    if (perSecond > 0) {
        displayRate_ = perSecond;
    }
}

void MediaPlayer::SetMirror(bool mirrored) {
    std::lock_guard lock(mutex_);
    mirrored_ = mirrored;
}

void MediaPlayer::Repaint() {
    {
        std::lock_guard lock(mutex_);
        repaintRequested_ = true;
    }
    wake_.notify_all();
}

QImage MediaPlayer::CurrentImage() {
    DecodedPicture picture;
    bool mirrored = false;
    bool scaled = false;
    {
        std::lock_guard lock(mutex_);
        picture = SharePicture(lastShown_);
        mirrored = mirrored_;
        scaled = lastShownScaled_;
    }
    if (!picture.frame) {
        return {};
    }
    if (scaled) {
        // The step cache's picture is the panel's size: decode the frame
        // again at the recording's own (on this thread, with a reader and a
        // decoder of its own).
        RecordingSource source;
        VideoDecoder decoder;
        DecodedPicture native;
        if (!source.Open(path_) || !decoder.Open(1) ||
            !DecodeExactFrame(source, decoder, picture.number, native)) {
            return {};
        }
        picture = std::move(native);
    }
    PictureConverter converter;
    const QImage image = converter.Convert(picture.frame.get());
    return mirrored ? image.mirrored(true, false) : image;
}

void MediaPlayer::Push(Queued item, std::unique_lock<std::mutex>& lock) {
    (void)lock; // held by the caller
    queue_.push_back(std::move(item));
    wake_.notify_all();
}

void MediaPlayer::DecodeLoop() {
    VideoDecoder decoder;
    // The cores are shared with the other camera: the decoder takes its
    // share again at each seek, and at a key frame while playing on.
    int threads = PlaybackDecoderThreads(pixels_);
    decoderThreads_ = threads;
    if (!decoder.Open(threads)) {
        std::lock_guard lock(mutex_);
        decodeEnded_ = true;
        return;
    }
    PictureConverter scaler; // pictures for the step cache
    QByteArray chunk;
    std::int64_t next = 0;
    std::uint64_t serial = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] {
            return quit_ || seekTarget_ >= 0 || repositionTo_ >= 0 ||
                   (!decodeEnded_ && queue_.size() < kQueueCapacity) || BackfillFrame() >= 0;
        });
        if (quit_) {
            return;
        }
        if (const std::int64_t missing = BackfillFrame(); missing >= 0) {
            Backfill(missing, scaler, lock);
            continue;
        }
        if (seekTarget_ >= 0 || repositionTo_ >= 0) {
            // A seek shows its frame at once; a quiet one (after a step to a
            // cached picture) only puts the decoder after it.
            const bool quiet = seekTarget_ < 0;
            const std::int64_t target =
                quiet ? std::exchange(repositionTo_, -1) : std::exchange(seekTarget_, -1);
            serial = serial_;
            if (target >= frameCount_) {
                next = frameCount_;
                decodeEnded_ = true;
                continue;
            }
            // Paused, the pictures on the way go into the step cache.
            const bool paused = !startAfterSeek_;
            const QSize size = CacheSize();
            if (paused) {
                cache_.SetSize(size);
            }
            lock.unlock();
            if (const int wanted = PlaybackDecoderThreads(pixels_); wanted != threads) {
                threads = wanted;
                decoderThreads_ = threads;
                decoder.Open(threads);
            }
            const auto passed = [&](DecodedPicture& picture) {
                FramePtr scaled =
                    paused && cacheable_ ? scaler.ScaledCopy(picture.frame.get(), size) : nullptr;
                std::lock_guard guard(mutex_);
                if (serial != serial_ || quit_) {
                    return false; // given up for another position
                }
                CacheScaled({std::move(scaled), picture.number}, size);
                return true;
            };
            DecodedPicture picture;
            std::int64_t continued = target + 1;
            const bool ok = DecodeExactFrame(source_, decoder, target, picture, &continued, passed);
            FramePtr scaled =
                ok && paused && cacheable_ ? scaler.ScaledCopy(picture.frame.get(), size) : nullptr;
            lock.lock();
            if (serial != serial_) {
                continue; // another seek came meanwhile
            }
            next = continued;
            if (ok) {
                CacheScaled({std::move(scaled), picture.number}, size);
                Push({serial, std::move(picture), !quiet}, lock);
            } else if (!quiet && startAfterSeek_) {
                // No picture for the frame: start the clock all the same.
                startAfterSeek_ = false;
                clock_.Start(startSpeed_);
            }
            continue;
        }

        // Sequential decoding, thinned when the clock runs fast and the decoder is behind.
        const bool running = clock_.running();
        const double speed = clock_.speed();
        const std::int64_t clockFrame = clock_.CurrentFrame();
        const QSize size = CacheSize();
        lock.unlock();
        // Decoding is behind when the pictures on screen are: with frame
        // threading a picture comes out a frame per thread after its chunk
        // goes in, and reaches the screen about a frame later.
        const ThinningStep step =
            ThinBeforeSend(running, speed, clockFrame, next, keyInterval_,
                           source_.KeyFrameAtOrAfter(clockFrame + 1), threads + 1);
        decoder.SetSkipLoopFilter(step.skipLoopFilter);
        if (step.jumpTo >= 0) {
            decoder.Flush();
            next = step.jumpTo;
        }
        bool ended = false;
        bool cut = false;
        std::vector<DecodedPicture> pictures;
        std::vector<FramePtr> scaled; // for the step cache, while paused
        const auto receive = [&] {
            DecodedPicture picture;
            while (decoder.Receive(picture)) {
                if (!running && cacheable_) {
                    scaled.push_back(scaler.ScaledCopy(picture.frame.get(), size));
                }
                pictures.push_back(std::move(picture));
            }
        };
        if (next < frameCount_) {
            const ChunkRef& ref = source_.video()[static_cast<std::size_t>(next)];
            if (const int wanted = PlaybackDecoderThreads(pixels_); ref.key && wanted != threads) {
                // A key frame needs nothing decoded before it: the pictures
                // still in the decoder come out, and a decoder with the new
                // share of threads goes on.
                decoder.SendEnd();
                receive();
                threads = wanted;
                decoderThreads_ = threads;
                decoder.Open(threads);
                decoder.SetSkipLoopFilter(step.skipLoopFilter);
            }
            if (!source_.Read(ref, chunk) || !decoder.Send(chunk, next, ref.key)) {
                ended = true; // the file was cut or replaced, or the decoder gave up
                cut = true;
            }
            ++next;
        } else {
            decoder.SendEnd();
            ended = true;
        }
        receive();
        lock.lock();
        if (serial != serial_) {
            continue; // the pictures belong to a position given up since
        }
        const std::int64_t now = clock_.CurrentFrame();
        const std::int64_t every =
            PresentEvery(clock_.running(), clock_.speed(), framesPerSecond_, displayRate_);
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            if (i < scaled.size() && !clock_.running()) {
                cache_.SetSize(size);
                CacheScaled({std::move(scaled[i]), pictures[i].number}, size);
            }
            const std::int64_t number = pictures[i].number;
            if (every > 1 && number % every != 0 && number != frameCount_ - 1) {
                ++paced_; // the screen could not have shown it: never converted
                continue;
            }
            if (!KeepDecodedPicture(clock_.running(), now, number, i + 1 == pictures.size(),
                                    queue_.empty())) {
                ++dropped_; // late: never converted
                continue;
            }
            Push({serial, std::move(pictures[i]), false}, lock);
        }
        if (ended && pictures.empty()) {
            decodeEnded_ = true;
            cutShort_ = cut;
            wake_.notify_all();
        }
    }
}

void MediaPlayer::Show(Queued& item) {
    // Called without the lock.
    QSize size;
    bool mirrored = false;
    {
        std::lock_guard lock(mutex_);
        size = pictureSize_;
        mirrored = mirrored_;
    }
    thread_local PictureConverter converter;
    QImage image = converter.Convert(item.picture.frame.get(), size);
    if (mirrored) {
        image = image.mirrored(true, false);
    }
    if (surface_) {
        surface_->Present(image, item.picture.number);
    }
    ++shown_;
}

void MediaPlayer::PresentLoop() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (repaintRequested_) {
            repaintRequested_ = false;
            if (lastShownScaled_ && lastShown_.frame && seekTarget_ < 0 &&
                QSize(lastShown_.frame->width, lastShown_.frame->height) != CacheSize()) {
                // A cached picture of another size: decode the frame afresh.
                SeekLocked(lastShown_.number, false, 1.0);
                wake_.notify_all();
                continue;
            }
            Queued again{serial_, SharePicture(lastShown_), true, lastShownScaled_};
            if (again.picture.frame) {
                lock.unlock();
                Show(again);
                lock.lock();
            }
            continue;
        }
        if (queue_.empty()) {
            // A recording cut short (its file cut or replaced while it
            // plays) ends with its last picture, not when the clock would
            // have reached its nominal length.
            if (decodeEnded_ && !endReported_ && clock_.running() &&
                (cutShort_ || clock_.Position() >= static_cast<double>(frameCount_))) {
                endReported_ = true;
                clock_.Halt();
                if (!cutShort_) {
                    clock_.SeekTo(frameCount_ - 1);
                }
                const std::uint64_t serial = serial_;
                wake_.wait_for(lock, kEndDelay, [&] { return quit_ || serial != serial_; });
                if (!quit_ && serial == serial_ && listener_) {
                    lock.unlock();
                    listener_->OnEndOfPresentation(camera_);
                    lock.lock();
                }
                continue;
            }
            wake_.wait_for(lock, kPoll);
            continue;
        }
        Queued& head = queue_.front();
        if (head.serial != serial_) {
            queue_.pop_front();
            wake_.notify_all();
            continue;
        }
        if (!head.immediate) {
            // A halted clock has stopped at a frame: the picture of that frame
            // is still shown when its time came just before the clock stopped,
            // so that a paused picture is always the frame the clock is at.
            // Pictures after it wait for the clock to run again.
            const std::int64_t wait = clock_.NanosUntil(head.picture.number);
            if (wait > 0) {
                wake_.wait_for(lock, std::min<std::chrono::nanoseconds>(
                                         std::chrono::nanoseconds(wait), kPoll));
                continue;
            }
            // Pictures decoded before the clock ran fast (queued while
            // paused or at a lower speed) are spaced as the decoder spaces them.
            const std::int64_t every =
                PresentEvery(clock_.running(), clock_.speed(), framesPerSecond_, displayRate_);
            if (every > 1 && head.picture.number % every != 0 &&
                head.picture.number != frameCount_ - 1) {
                queue_.pop_front();
                ++paced_;
                wake_.notify_all();
                continue;
            }
            // Late: when the next picture is due as well, this one is skipped.
            if (queue_.size() > 1 && queue_[1].serial == serial_ && !queue_[1].immediate &&
                clock_.NanosUntil(queue_[1].picture.number) <= 0) {
                queue_.pop_front();
                ++dropped_;
                wake_.notify_all();
                continue;
            }
        }
        Queued item = std::move(head);
        queue_.pop_front();
        wake_.notify_all();
        bool started = false;
        if (item.immediate && startAfterSeek_) {
            startAfterSeek_ = false;
            clock_.SeekTo(item.picture.number);
            clock_.Start(startSpeed_);
            started = true;
        }
        const double speed = startSpeed_;
        lastShown_ = SharePicture(item.picture);
        lastShownScaled_ = item.scaled;
        const bool first = !readyReported_;
        readyReported_ = true;
        lock.unlock();
        if (started && clockStarted_) {
            clockStarted_(item.picture.number, speed);
        }
        Show(item);
        if (first && listener_) {
            listener_->OnReady(camera_);
        }
        lock.lock();
    }
}

} // namespace kv::engine
