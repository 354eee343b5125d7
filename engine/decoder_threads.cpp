/*
 * Shares cores among open decoders by picture area. Players add their area to and remove it from
 * OpenPlayerCount's process-wide atomic totals. PlaybackDecoderThreads passes the current pixel
 * total to DecoderThreadsFor.
 */
#include "decoder_threads.h"

#include "video_decoder.h"

#include <algorithm>
#include <thread>

namespace kv::engine {

std::atomic<int> OpenPlayerCount::count_{0};
std::atomic<std::int64_t> OpenPlayerCount::pixels_{0};

int DecoderThreadsFor(int cores, std::int64_t pixels, std::int64_t totalPixels, int maxThreads) {
    const std::int64_t c = std::max(1, cores);
    const std::int64_t own = std::max<std::int64_t>(1, pixels);
    const std::int64_t total = std::max(own, totalPixels);
    // Ceiling of cores*own/total, where total is at least own, so a zero total gives the camera
    // every core. For example, 4 cores and two 1080p cameras give 2 threads each.
    const std::int64_t share = (c * own + total - 1) / total;
    return static_cast<int>(std::clamp<std::int64_t>(share, 1, std::max(1, maxThreads)));
}

void OpenPlayerCount::Add(std::int64_t pixels) {
    // Add and Remove must be paired with the same pixels. The two counters are updated separately,
    // so a reader may see one changed before the other.
    count_.fetch_add(1);
    pixels_.fetch_add(pixels);
}

void OpenPlayerCount::Remove(std::int64_t pixels) {
    count_.fetch_sub(1);
    pixels_.fetch_sub(pixels);
}

int OpenPlayerCount::Get() {
    return count_.load();
}

std::int64_t OpenPlayerCount::Pixels() {
    return pixels_.load();
}

int PlaybackDecoderThreads(std::int64_t pixels) {
    // The core count is read once. A result of 0 from hardware_concurrency is lifted to one core
    // by DecoderThreadsFor.
    static const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return DecoderThreadsFor(cores, pixels, OpenPlayerCount::Pixels(), kPlaybackDecoderThreads);
}

} // namespace kv::engine
