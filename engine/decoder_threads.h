#pragma once

// How the computer's cores are shared among the decoders of the cameras
// playing. Each camera's decoder uses frame threading, which puts a frame per
// extra thread between a chunk going in and its picture coming out, and the
// threads of one stream wait on each other's rows. The cores are shared by
// picture area, rounded up: on two cores a 1080p front and a 720p rear get two
// threads and one. A 1080p picture at 12 Mbit/s takes about 8 ms to decode on
// one thread, so at x4 (120 frames a second) a front on one thread would need
// a whole core and fall behind the clock; the rear at the same bit rate takes
// about 6 ms and keeps pace on one. Two cameras of one size get one thread
// each, which keeps both cores busy without the frame-threading delay; a
// camera playing alone gets the cores for itself.

#include <atomic>
#include <cstdint>

namespace kv::engine {

// Decoder threads for a camera whose pictures have pixels pixels, while the
// pictures of all cameras open (this one included) have totalPixels on a
// computer with cores cores: its share of the cores by area, rounded up, at
// least one and at most maxThreads. A total of 0 (nothing open yet) counts as
// the camera alone.
int DecoderThreadsFor(int cores, std::int64_t pixels, std::int64_t totalPixels, int maxThreads);

// The players with a recording open in this process, and the area of their pictures.
class OpenPlayerCount {
public:
    static void Add(std::int64_t pixels);
    static void Remove(std::int64_t pixels);
    static int Get();
    static std::int64_t Pixels();

private:
    static std::atomic<int> count_;
    static std::atomic<std::int64_t> pixels_;
};

// The threads a playing decoder of pictures of pixels pixels should have now.
int PlaybackDecoderThreads(std::int64_t pixels);

} // namespace kv::engine
