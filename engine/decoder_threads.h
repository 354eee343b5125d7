#pragma once

// How the computer's cores are shared among the decoders of the cameras
// playing. Each camera's decoder uses frame threading, which puts a frame per
// extra thread between a chunk going in and its picture coming out, and the
// threads of one stream wait on each other's rows. With both cameras playing
// on two cores, one thread each keeps both cores busy without that delay
// (at x4 the picture then stays within a frame of the clock); a camera
// playing alone gets the cores for itself.

#include <atomic>

namespace kv::engine {

// Decoder threads for each of players cameras open on a computer with cores
// cores: the cores shared evenly, at least one and at most maxThreads.
int DecoderThreadsFor(int cores, int players, int maxThreads);

// How many players have a recording open in this process.
class OpenPlayerCount {
public:
    static void Add();
    static void Remove();
    static int Get();

private:
    static std::atomic<int> count_;
};

// The threads a playing decoder should have now.
int PlaybackDecoderThreads();

} // namespace kv::engine
