/*
 * Decisions without state for the decode thread: ThinBeforeSend before each chunk is sent,
 * KeepDecodedPicture once its picture decodes, and PresentEvery to space the pictures shown.
 */
#include "thinning.h"

#include <algorithm>
#include <cmath>

namespace kv::engine {

ThinningStep ThinBeforeSend(bool running, double speed, std::int64_t clockFrame, std::int64_t next,
                            std::int64_t keyInterval, std::int64_t nextKey, std::int64_t pipeline) {
    ThinningStep step;
    if (!running || speed < 2.0) {
        return step; // every frame, at full quality
    }
    const std::int64_t lag = clockFrame - next;
    // With the clock at 100, next at 98 and pipeline 1, the sum is 3, so the filter is skipped.
    step.skipLoopFilter = lag + pipeline > 2;
    // Jumps only forward, to a key frame past the chunk about to be sent.
    if (lag >= keyInterval && nextKey > next) {
        step.jumpTo = nextKey;
    }
    return step;
}

bool KeepDecodedPicture(bool running, std::int64_t clockFrame, std::int64_t picture,
                        bool newestDecoded, bool queueEmpty) {
    const bool late = running && picture < clockFrame - 1;
    return !late || (newestDecoded && queueEmpty);
}

std::int64_t PresentEvery(bool running, double speed, double framesPerSecond, double displayRate) {
    if (!running || !(speed > 0) || !(framesPerSecond > 0) || !(displayRate > 0)) {
        return 1;
    }
    // A little slack, so that 60 pictures a second on a 59.94 Hz screen stay whole.
    const double every = std::ceil(framesPerSecond * speed / displayRate - 0.02);
    return std::max<std::int64_t>(1, static_cast<std::int64_t>(every));
}

} // namespace kv::engine
