#include "decoder_threads.h"

#include "video_decoder.h"

#include <algorithm>
#include <thread>

namespace kv::engine {

std::atomic<int> OpenPlayerCount::count_{0};

int DecoderThreadsFor(int cores, int players, int maxThreads) {
    const int share = std::max(1, cores) / std::max(1, players);
    return std::clamp(share, 1, std::max(1, maxThreads));
}

void OpenPlayerCount::Add() {
    count_.fetch_add(1);
}

void OpenPlayerCount::Remove() {
    count_.fetch_sub(1);
}

int OpenPlayerCount::Get() {
    return count_.load();
}

int PlaybackDecoderThreads() {
    static const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return DecoderThreadsFor(cores, OpenPlayerCount::Get(), kPlaybackDecoderThreads);
}

} // namespace kv::engine
