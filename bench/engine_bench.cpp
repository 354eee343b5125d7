// The engine's figures on 1080p and 720p recordings, each against ffmpeg on
// the same file in the same run. Run by hand (Release build):
//   build-release/bench/engine_bench [RUNS]
// The recordings are made once into $TMPDIR/kolvista-engine-bench-2 and kept
// for later runs: a 1080p front and a 720p rear of one minute at 12 Mbit/s each
// (noisy pictures, so that decoding costs what it costs on real footage), and a
// pair like the demo card's (1280x720 and 640x360, plain pictures, crf 23).

#include "bench_recordings.h"
#include "cardmaker.h"
#include "engine_context.h"
#include "frame_seek.h"
#include "media_player.h"
#include "picture_converter.h"
#include "recording_source.h"
#include "video_decoder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace kv;
using namespace kv::engine;

namespace {

// Takes the vector by value, so the caller's is not reordered. An even count gives the upper of
// the two middle values ({1,2,3,4} gives 3), and an empty vector gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The CPU time of every thread in the process, so the decoder's and the converter's threads count
// as well.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// A figure of /proc/self/status in kB ("VmHWM:", "VmRSS:"), or -1.
long StatusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The field must start the line (rfind at position 0). stol skips the spaces after it and
        // stops at " kB": "VmHWM:   123456 kB" gives 123456.
        if (line.rfind(field, 0) == 0) {
            return std::stol(line.substr(std::strlen(field)));
        }
    }
    return -1;
}

// VmHWM is the high-water mark of the resident size since the process started.
long PeakRssKb() {
    return StatusKb("VmHWM:");
}

// Seconds ffmpeg takes to decode the whole file with two threads (and to scale it to
// a BGRA picture of the given size, when one is given).
double FfmpegDecodeSeconds(const QString& path, QSize scaled = {}) {
    // -an leaves the audio out and "-f null -" decodes without writing. The timing covers the
    // whole child process, its start-up included, since execute() blocks until it ends.
    QStringList args{"-v", "error", "-threads", "2", "-i", path, "-an"};
    if (scaled.isValid()) {
        args << "-vf"
             << QStringLiteral("scale=%1:%2:flags=fast_bilinear,format=bgra")
                    .arg(scaled.width())
                    .arg(scaled.height());
    }
    args << "-f"
         << "null"
         << "-";
    QElapsedTimer t;
    t.start();
    QProcess::execute("ffmpeg", args);
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// Seconds our pipeline takes to demux, decode and convert every frame to the panel size,
// split as in the player: demux and decode on one thread (with the player's decoder threads),
// conversion on another, a queue of four pictures between them.
double PipelineDecodeSeconds(const QString& path, QSize panel,
                             PictureConverter::Route route = PictureConverter::Route::Fastest) {
    RecordingSource source;
    VideoDecoder decoder;
    // A file that cannot be opened gives 0 seconds.
    if (!source.Open(path) || !decoder.Open(kPlaybackDecoderThreads)) {
        return 0.0;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<DecodedPicture> queue;
    bool done = false;
    std::int64_t converted = 0;
    QElapsedTimer t;
    t.start();
    std::thread presenter([&] {
        PictureConverter converter(route);
        std::unique_lock lock(mutex);
        for (;;) {
            // Wakes on a queued picture or on the end. It returns only when the queue is empty, so
            // pictures still queued when done is set are converted first.
            changed.wait(lock, [&] { return done || !queue.empty(); });
            if (queue.empty()) {
                return;
            }
            DecodedPicture p = std::move(queue.front());
            queue.pop_front();
            // Wakes the producer, which may be waiting for room in the queue.
            changed.notify_all();
            lock.unlock();
            // Without a valid panel, pictures are counted without being converted (the "bare"
            // figure); otherwise only conversions that give a picture count.
            if (!panel.isValid() || !converter.Convert(p.frame.get(), panel).isNull()) {
                ++converted;
            }
            lock.lock();
        }
    });
    auto hand = [&](DecodedPicture& p) {
        std::unique_lock lock(mutex);
        // The producer blocks while four pictures are queued, which bounds the memory they hold.
        changed.wait(lock, [&] { return queue.size() < 4; });
        queue.push_back(std::move(p));
        changed.notify_all();
    };
    QByteArray chunk;
    DecodedPicture p;
    // Each chunk is sent with its frame index and key flag, and the decoder is drained after every
    // send, since it can hold several pictures at once.
    for (std::int64_t f = 0; f < source.frameCount(); ++f) {
        const ChunkRef& ref = source.video()[static_cast<std::size_t>(f)];
        source.Read(ref, chunk);
        decoder.Send(chunk, f, ref.key);
        while (decoder.Receive(p)) {
            hand(p);
        }
    }
    // The end flushes the pictures the threaded decoder still holds.
    decoder.SendEnd();
    while (decoder.Receive(p)) {
        hand(p);
    }
    {
        // done is set under the lock, so the presenter's predicate cannot miss it between its
        // check and its wait.
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
    presenter.join();
    const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    // A shortfall is only reported; the time is returned anyway.
    if (converted != source.frameCount()) {
        std::fprintf(stderr, "pipeline converted %lld of %lld frames\n",
                     static_cast<long long>(converted),
                     static_cast<long long>(source.frameCount()));
    }
    return seconds;
}

// Milliseconds one conversion of a decoded picture to size takes (the median of a
// hundred), on the given route.
double ConvertMs(const AVFrame* frame, QSize size, PictureConverter::Route route) {
    PictureConverter converter(route);
    std::vector<double> times;
    // The first conversion, with any setup it does, is one of the hundred; the median keeps it
    // from moving the figure.
    for (int i = 0; i < 100; ++i) {
        QElapsedTimer t;
        t.start();
        converter.Convert(frame, size);
        times.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    return Median(times);
}

// Serves as both the surface and the listener of a player, with a fixed 960x540 client area.
// presented, last and ready are atomics and are polled by the waiting loops below.
class CountingSurface : public VideoSurface, public EngineListener {
public:
    QRect ClientRect() const override { return QRect(0, 0, 960, 540); }
    void SetPictureRect(const QRect&) override {}
    void Present(const QImage& picture, std::int64_t frame) override {
        ++presented;
        // KV_GRAB=DIR keeps the 90th picture shown, to look at.
        if (!grabAs.isEmpty() && presented == 90) {
            picture.save(grabAs);
        }
        last = frame;
        if (trace) {
            std::fprintf(stderr, "%s %lld\n", trace, static_cast<long long>(frame));
        }
    }
    const char* trace = nullptr;
    QString grabAs;
    void OnReady(int) override { ready = true; }
    void OnEndOfPresentation(int) override {}
    std::atomic<int> presented{0};
    std::atomic<std::int64_t> last{-1};
    std::atomic<bool> ready{false};
};

// Milliseconds from SeekFrame to the picture on screen, for the last frame of a GOP.
double SeekLatencyMs(const QString& path, std::int64_t frame) {
    CountingSurface surface;
    MediaPlayer player(0, &surface, &surface);
    player.Open(path);
    // The timed seek starts only once the opened player has shown frame 0.
    while (surface.last != 0) {
        QThread::usleep(200);
    }
    QElapsedTimer t;
    t.start();
    player.SeekFrame(frame);
    while (surface.last != frame) {
        QThread::usleep(100);
    }
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Milliseconds a plain libavcodec loop needs from the key frame to frame.
double RawSeekMs(const QString& path, std::int64_t frame) {
    RecordingSource source;
    VideoDecoder decoder;
    // The same exact-frame decode the player's seek does, without the player around it; the
    // results of Open are not checked.
    source.Open(path);
    decoder.Open(kPlaybackDecoderThreads);
    QElapsedTimer t;
    t.start();
    DecodedPicture p;
    DecodeExactFrame(source, decoder, frame, p);
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Milliseconds from a step (SeekFrame to the frame before or after) to its
// picture on screen, paused at a 960x540 panel, for every step of a walk back
// from the last frame of the third GOP to the first frame, then forward
// again; gapMs is the time between two steps (a key pressed now and then, or
// held down).
struct StepFigures {
    std::vector<double> back, forward;
    // Both are indexed by frame % interval, so index 0 holds the steps that landed on a key frame.
    std::vector<std::vector<double>> backByPosition, forwardByPosition; // by position in the GOP
    double cacheMb = 0;
};

bool WaitForPicture(CountingSurface& surface, std::int64_t frame) {
    QElapsedTimer t;
    t.start();
    // Polls every 50 µs and gives up after 5 s with a message, so a missing picture ends a walk
    // instead of blocking it.
    while (surface.last != frame) {
        if (t.elapsed() > 5000) {
            std::fprintf(stderr, "no picture of frame %lld\n", static_cast<long long>(frame));
            return false;
        }
        QThread::usleep(50);
    }
    return true;
}

StepFigures StepLatencies(const QString& path, int gapMs) {
    StepFigures f;
    CountingSurface surface;
    if (const QString dir = qEnvironmentVariable("KV_GRAB"); !dir.isEmpty()) {
        surface.grabAs = QStringLiteral("%1/step-%2ms.png").arg(dir).arg(gapMs);
    }
    MediaPlayer player(0, &surface, &surface);
    player.SetPictureSize(QSize(960, 540));
    player.Open(path);
    // The first key frame after 0 is taken as the GOP length: with a key frame every 30 frames it
    // is 30, and the walk starts at frame 89 (3 * 30 - 1).
    const std::int64_t interval = player.source().KeyFrameAtOrAfter(1);
    f.backByPosition.resize(static_cast<std::size_t>(interval));
    f.forwardByPosition.resize(static_cast<std::size_t>(interval));
    std::int64_t at = 3 * interval - 1;
    if (!WaitForPicture(surface, 0)) {
        return f;
    }
    player.SeekFrame(at);
    if (!WaitForPicture(surface, at)) {
        return f;
    }
    // The gap is also kept before the first step, as between all later ones.
    QThread::msleep(static_cast<unsigned long>(gapMs));
    // A step seeks by delta, waits for the picture and files its time under the GOP position it
    // reached. On a timeout it returns false and leaves at unchanged, which ends the walk.
    const auto step = [&](int delta, std::vector<double>& all,
                          std::vector<std::vector<double>>& byPosition) {
        QElapsedTimer t;
        t.start();
        player.SeekFrame(at + delta);
        if (!WaitForPicture(surface, at + delta)) {
            return false;
        }
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        at += delta;
        all.push_back(ms);
        byPosition[static_cast<std::size_t>(at % interval)].push_back(ms);
        QThread::msleep(static_cast<unsigned long>(gapMs));
        return true;
    };
    // Back to frame 0 (3 * interval - 1 steps), then forward again to the last frame of the third
    // GOP.
    while (at > 0 && step(-1, f.back, f.backByPosition)) {
    }
    while (at < 3 * interval - 1 && step(1, f.forward, f.forwardByPosition)) {
    }
    // Bytes to MiB (1 << 20).
    f.cacheMb = static_cast<double>(player.stepCacheBytes()) / (1 << 20);
    return f;
}

void PrintSteps(const char* label, const StepFigures& f) {
    // Each tuple pairs a label with pointers into f, so the same lines print both directions. A
    // GOP position without samples prints 0.0.
    for (const auto& [arrow, all, byPosition] :
         {std::tuple{"back", &f.back, &f.backByPosition},
          std::tuple{"forward", &f.forward, &f.forwardByPosition}}) {
        std::string positions;
        for (const std::vector<double>& times : *byPosition) {
            char text[32];
            std::snprintf(text, sizeof text, " %.1f", Median(times));
            positions += text;
        }
        std::printf("step %s %s: median %.1f ms, largest %.1f ms; by position in the GOP "
                    "(median ms):%s\n",
                    arrow, label, Median(*all),
                    all->empty() ? 0.0 : *std::max_element(all->begin(), all->end()),
                    positions.c_str());
    }
    std::printf("step cache after the walk %s: %.1f MB\n", label, f.cacheMb);
}

long ResidentKb() {
    return StatusKb("VmRSS:");
}

// Both cameras on 960x540 panels through x1, x2 and x4 (three seconds each),
// then paused and stepped 40 frames back and 40 forward; run in a process of
// its own ("memory" as the second argument) so that the peak is this walk's.
void MemoryWalk(const QString& front, const QString& rear) {
    // Sampled before any player exists; opened below is taken once both have shown frame 0.
    const long before = ResidentKb();
    CountingSurface s0, s1;
    MediaPlayer p0(0, &s0, &s0), p1(1, &s1, &s1);
    for (MediaPlayer* p : {&p0, &p1}) {
        p->SetPictureSize(QSize(960, 540));
    }
    p0.Open(front);
    p1.Open(rear);
    WaitForPicture(s0, 0);
    WaitForPicture(s1, 0);
    const long opened = ResidentKb();
    // Each speed plays for 3 s, then both players pause and rest for 300 ms.
    for (const double speed : {1.0, 2.0, 4.0}) {
        p0.Play(speed);
        p1.Play(speed);
        QThread::sleep(3);
        p0.Pause();
        p1.Pause();
        QThread::msleep(300);
    }
    // The rear is sought to the front's frame, so both cameras step from the same frame.
    const std::int64_t at = p0.CurrentFrame();
    p1.SeekFrame(at);
    WaitForPicture(s1, at);
    for (int delta : {-1, 1}) {
        for (int i = 1; i <= 40; ++i) {
            // Back: i = 1..40 gives at-1 down to at-40. Forward: i - 40 gives at-39 up to at. With
            // at = 500 that is 499..460, then 461..500, ending where it began.
            const std::int64_t frame = at + delta * (delta < 0 ? i : i - 40);
            p0.SeekFrame(frame);
            p1.SeekFrame(frame);
            WaitForPicture(s0, frame);
            WaitForPicture(s1, frame);
            QThread::msleep(33);
        }
    }
    // VmHWM covers the whole process, which is why the walk is run in a process of its own.
    std::printf("memory 1080p+720p (x1, x2, x4, 40 steps back and 40 forward, both cameras, "
                "960x540 panels): peak resident %.1f MB; %.1f MB before opening, %.1f MB with "
                "both open; step caches %.1f + %.1f MB\n",
                PeakRssKb() / 1024.0, before / 1024.0, opened / 1024.0,
                static_cast<double>(p0.stepCacheBytes()) / (1 << 20),
                static_cast<double>(p1.stepCacheBytes()) / (1 << 20));
}

struct PlayFigures {
    double cpuPerVideoSecond = 0;
    double picturesPerSecond[2] = {0, 0};
    double lagFrames = 0;    // clock position minus the frame on screen, median of samples
    double maxLagFrames = 0; // and the largest sample
};

PlayFigures PlayBoth(const QString& front, const QString& rear, int code, double seconds) {
    CountingSurface s0, s1;
    if (qEnvironmentVariableIsSet("KV_TRACE")) {
        s0.trace = "front";
        s1.trace = "rear";
    }
    if (const QString dir = qEnvironmentVariable("KV_GRAB"); !dir.isEmpty()) {
        s0.grabAs = QStringLiteral("%1/x%2-%3-front.png")
                        .arg(dir)
                        .arg(code)
                        .arg(QFileInfo(front).baseName());
        s1.grabAs =
            QStringLiteral("%1/x%2-%3-rear.png").arg(dir).arg(code).arg(QFileInfo(rear).baseName());
    }
    // Drives the engine through its ops table rather than MediaPlayer, and waits until both
    // contexts have reported ready.
    EngineContext c0, c1;
    const EngineOps& ops = FfmpegEngine();
    ops.Create(c0, 0, &s0, &s0);
    ops.Create(c1, 1, &s1, &s1);
    ops.Open(c0, front);
    ops.Open(c1, rear);
    while (!s0.ready || !s1.ready) {
        QThread::msleep(1);
    }
    // The rate code is 1, 2 or 4; below it becomes the speed, and any other code counts as 1.
    ops.SetRate(c0, code);
    ops.SetRate(c1, code);
    // Pictures shown while opening are left out of the counts.
    const int before0 = s0.presented, before1 = s1.presented;
    const double cpu0 = CpuSeconds();
    QElapsedTimer t;
    t.start();
    ops.PlayFrom(c0, 0);
    ops.PlayFrom(c1, 0);
    std::vector<double> leads;
    // Every 50 ms the front's clock frame minus its last shown frame is sampled: clock at 120 with
    // 118 on screen gives 2.
    while (t.nsecsElapsed() < static_cast<qint64>(seconds * 1e9)) {
        QThread::msleep(50);
        leads.push_back(static_cast<double>(ops.CurrentFrame(c0) - s0.last));
    }
    if (qEnvironmentVariableIsSet("KV_LEADS")) {
        for (const double lead : leads) {
            std::fprintf(stderr, " %.0f", lead);
        }
        std::fprintf(stderr, "\n");
    }
    PlayFigures f;
    const double wall = static_cast<double>(t.nsecsElapsed()) / 1e9;
    const double speed = code == 4 ? 4.0 : code == 2 ? 2.0 : 1.0;
    // CPU time for both players per second of video: at x2, 3 s of wall time cover 6 s of video.
    f.cpuPerVideoSecond = (CpuSeconds() - cpu0) / (wall * speed);
    f.picturesPerSecond[0] = (s0.presented - before0) / wall;
    f.picturesPerSecond[1] = (s1.presented - before1) / wall;
    f.lagFrames = Median(leads);
    f.maxLagFrames = leads.empty() ? 0.0 : *std::max_element(leads.begin(), leads.end());
    ops.Destroy(c0);
    ops.Destroy(c1);
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Five runs by default and at least one; a non-number gives 0 from atoi and so one run.
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const QString front =
        bench::BenchRecording("A__S-261205-090000-000001F.AVI", 1920, 1080, 12000);
    const QString rear = bench::BenchRecording("A__S-261205-090000-000001R.AVI", 1280, 720, 12000);
    const QString demo = bench::BenchRecording("A__S-261205-091000-000002F.AVI", 1280, 720, 0);
    const QString demoRear = bench::BenchRecording("A__S-261205-091000-000002R.AVI", 640, 360, 0);
    for (const QString& path : {front, rear, demo, demoRear}) {
        // The rate assumes one minute of video: a 90 MB file gives 90e6 * 8 / 60 / 1e6 = 12.0
        // Mbit/s.
        std::printf("%s: %.1f Mbit/s\n", qPrintable(QFileInfo(path).fileName()),
                    static_cast<double>(QFileInfo(path).size()) * 8 / 60 / 1e6);
    }

    RecordingSource probe;
    probe.Open(front);
    const double frames = static_cast<double>(probe.frameCount());
    // With a key frame every 30 frames this is frame 29, the frame that needs the most decoding
    // from its key frame.
    const std::int64_t worst = probe.KeyFrameAtOrAfter(1) - 1; // last frame of the first GOP

    // "play" as the second argument measures playback only (KV_TRACE=1 lists the
    // pictures shown, KV_LEADS=1 the front's lead every 50 ms of each run); a
    // third argument picks one rate code.
    const bool playOnly = argc > 2 && std::string(argv[2]) == "play";
    const bool stepOnly = argc > 2 && std::string(argv[2]) == "step";
    // The memory walk returns before any other measurement, so the peak it prints is its own.
    if (argc > 2 && std::string(argv[2]) == "memory") {
        MemoryWalk(front, rear);
        return 0;
    }
    // 0, when no third argument is given, keeps every rate code.
    const int onlyCode = argc > 3 ? std::atoi(argv[3]) : 0;
    std::vector<double> ours, theirs, theirsScaled, bare, swscaled, seek, raw, open;
    // The play and step modes skip these runs entirely.
    for (int i = 0; i < (playOnly || stepOnly ? 0 : runs); ++i) {
        theirs.push_back(FfmpegDecodeSeconds(front));
        theirsScaled.push_back(FfmpegDecodeSeconds(front, QSize(960, 540)));
        ours.push_back(PipelineDecodeSeconds(front, QSize(960, 540)));
        bare.push_back(PipelineDecodeSeconds(front, QSize()));
        swscaled.push_back(
            PipelineDecodeSeconds(front, QSize(960, 540), PictureConverter::Route::Swscale));
        seek.push_back(SeekLatencyMs(front, worst));
        raw.push_back(RawSeekMs(front, worst));
        CountingSurface s;
        QElapsedTimer t;
        t.start();
        // The opening time runs from before Create until OnReady, so it includes making the
        // context.
        EngineContext c;
        FfmpegEngine().Create(c, 0, &s, &s);
        FfmpegEngine().Open(c, front);
        while (!s.ready) {
            QThread::usleep(100);
        }
        open.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        FfmpegEngine().Destroy(c);
    }
    if (!playOnly && !stepOnly) {
        // fps is frames divided by the median seconds, and the ratio is above 1 when ours is
        // faster: 1800 frames in 6 s is 300 fps, and ffmpeg's 9 s gives a ratio of 1.5.
        std::printf(
            "decode 1080p (demux+decode+convert to 960x540): ours %.1f fps, ffmpeg -threads 2 "
            "%.1f fps, ratio %.2f\n",
            frames / Median(ours), frames / Median(theirs), Median(theirs) / Median(ours));
        std::printf("decode 1080p without conversion: ours %.1f fps, ratio %.2f\n",
                    frames / Median(bare), Median(theirs) / Median(bare));
        std::printf("decode 1080p with the conversion through swscale (fast bilinear) instead of "
                    "libyuv: ours %.1f fps, ratio %.2f\n",
                    frames / Median(swscaled), Median(theirs) / Median(swscaled));
        std::printf("ffmpeg -threads 2 with the same conversion (scale=960:540, bgra): %.1f fps, "
                    "ratio to its plain decoding %.2f; ours against it %.2f\n",
                    frames / Median(theirsScaled), Median(theirs) / Median(theirsScaled),
                    Median(theirsScaled) / Median(ours));
        std::printf(
            "seek to frame %lld (last of its GOP): %.1f ms; plain decode from the key frame "
            "%.1f ms; ratio %.2f\n",
            static_cast<long long>(worst), Median(seek), Median(raw), Median(seek) / Median(raw));
        std::printf("open to ready, 1080p: %.1f ms\n", Median(open));
        VideoDecoder decoder;
        DecodedPicture picture;
        // A single-thread decoder gives frame 0 of the front, which every conversion below reuses.
        decoder.Open(1);
        DecodeExactFrame(probe, decoder, 0, picture);
        for (const QSize size : {QSize(960, 540), QSize(1280, 720), QSize(1920, 1080)}) {
            const double fast =
                ConvertMs(picture.frame.get(), size, PictureConverter::Route::Fastest);
            const double sws =
                ConvertMs(picture.frame.get(), size, PictureConverter::Route::Swscale);
            std::printf("convert a 1080p picture to %dx%d: libyuv %.2f ms, swscale %.2f ms, "
                        "ratio %.1f\n",
                        size.width(), size.height(), fast, sws, sws / fast);
        }
    }

    if (!playOnly) {
        // Steps one at a time (a key pressed every 150 ms) and held (key repeat, 33 ms).
        for (const auto& [label, gap] : {std::pair{"1080p, a key pressed every 150 ms", 150},
                                         std::pair{"1080p, a key held (33 ms repeat)", 33}}) {
            StepFigures all;
            all.backByPosition.resize(64);
            all.forwardByPosition.resize(64);
            // Half the runs, at least one, are made for each gap.
            for (int i = 0; i < std::max(1, runs / 2); ++i) {
                StepFigures f = StepLatencies(front, gap);
                all.back.insert(all.back.end(), f.back.begin(), f.back.end());
                all.forward.insert(all.forward.end(), f.forward.begin(), f.forward.end());
                // Takes the walk's GOP length, so the positions match the file's key frame
                // interval.
                all.backByPosition.resize(f.backByPosition.size());
                all.forwardByPosition.resize(f.forwardByPosition.size());
                for (std::size_t p = 0; p < f.backByPosition.size(); ++p) {
                    all.backByPosition[p].insert(all.backByPosition[p].end(),
                                                 f.backByPosition[p].begin(),
                                                 f.backByPosition[p].end());
                    all.forwardByPosition[p].insert(all.forwardByPosition[p].end(),
                                                    f.forwardByPosition[p].begin(),
                                                    f.forwardByPosition[p].end());
                }
                // The largest step cache of the runs is kept rather than a median.
                all.cacheMb = std::max(all.cacheMb, f.cacheMb);
            }
            PrintSteps(label, all);
        }
    }

    for (int code : {1, 2, 4}) {
        if (stepOnly || (onlyCode != 0 && code != onlyCode)) {
            continue;
        }
        for (const auto& [label, f, r] : {std::tuple{"1080p+720p", front, rear},
                                          std::tuple{"demo 720p+360p", demo, demoRear}}) {
            std::vector<double> cpu, p0, p1, lag, maxLag;
            for (int i = 0; i < std::max(1, runs / 2); ++i) {
                // 4 s of wall time at x1 and 3 s at the faster rates.
                const PlayFigures fig = PlayBoth(f, r, code, code == 1 ? 4.0 : 3.0);
                cpu.push_back(fig.cpuPerVideoSecond);
                p0.push_back(fig.picturesPerSecond[0]);
                p1.push_back(fig.picturesPerSecond[1]);
                lag.push_back(fig.lagFrames);
                maxLag.push_back(fig.maxLagFrames);
                std::fprintf(stderr, "  run %d x%d %s: lead median %.0f, largest %.0f frames\n",
                             i + 1, code, label, fig.lagFrames, fig.maxLagFrames);
            }
            std::printf("x%d %s: CPU %.2f core-seconds per video second; pictures/s front %.1f "
                        "rear %.1f; front clock lead over the picture %.1f frames (largest %.0f)\n",
                        code, label, Median(cpu), Median(p0), Median(p1), Median(lag),
                        Median(maxLag));
        }
    }
    // The peak over everything this process measured.
    std::printf("peak resident memory: %.1f MB\n", PeakRssKb() / 1024.0);
    return 0;
}
