/*
 * Keeps decoded pictures in a map ordered by frame number, with bytes_ kept equal to the sum of
 * PictureBytes over the map by Clear, Put and the eviction loop. Put replaces any picture of the
 * same number, then drops pictures from either end of the map until the total fits the budget.
 * SetSize clears the map whenever the size changes, so pictures of two sizes are never held
 * together.
 */
#include "step_cache.h"

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/frame.h>
}

#include <algorithm>
#include <cstdlib>

namespace kv::engine {

// Sums the sizes of every buffer the frame references, so buffers shared with another frame count
// in full here; an empty picture counts zero.
std::size_t PictureBytes(const DecodedPicture& picture) {
    std::size_t bytes = 0;
    if (picture.frame) {
        for (const AVBufferRef* buffer : picture.frame->buf) {
            if (buffer) {
                bytes += buffer->size;
            }
        }
    }
    return bytes;
}

void StepCache::Clear() {
    pictures_.clear();
    bytes_ = 0;
}

void StepCache::SetSize(QSize size) {
    if (size != size_) {
        Clear();
        size_ = size;
    }
}

DecodedPicture StepCache::Find(std::int64_t frame) const {
    const auto it = pictures_.find(frame);
    return it == pictures_.end() ? DecodedPicture{} : SharePicture(it->second);
}

void StepCache::Put(DecodedPicture picture, std::int64_t around) {
    if (!picture.frame || picture.number < 0) {
        return;
    }
    const std::int64_t number = picture.number;
    const auto old = pictures_.find(number);
    // Removing the old entry first keeps a replaced number from being counted twice, and emplace
    // would not overwrite an existing key anyway.
    if (old != pictures_.end()) {
        bytes_ -= PictureBytes(old->second);
        pictures_.erase(old);
    }
    bytes_ += PictureBytes(picture);
    pictures_.emplace(number, std::move(picture));
    // Drop from whichever end lies farther from the position.
    while (bytes_ > budget_ && !pictures_.empty()) {
        const auto first = pictures_.begin();
        const auto last = std::prev(pictures_.end());
        // Ties go to the highest frame: with around at 10 and frames 5 and 15 held, both lie 5
        // away and 15 is dropped.
        const auto far =
            std::llabs(first->first - around) > std::llabs(last->first - around) ? first : last;
        bytes_ -= PictureBytes(far->second);
        pictures_.erase(far);
    }
}

std::int64_t StepCache::HighestMissing(std::int64_t from, std::int64_t to) const {
    // Counting down from to makes the first gap found the highest one; when from exceeds to the
    // loop never runs and -1 comes back.
    for (std::int64_t frame = to; frame >= from; --frame) {
        if (!Has(frame)) {
            return frame;
        }
    }
    return -1;
}

std::int64_t StepCache::CapacityAt(std::size_t budgetBytes, QSize size) {
    if (size.isEmpty()) {
        return 0;
    }
    // Planar 4:2:0 holds a full luma plane and two quarter-size chroma planes, 1.5 bytes a pixel:
    // 640x360 takes 345600 bytes.
    const std::size_t each =
        static_cast<std::size_t>(size.width()) * static_cast<std::size_t>(size.height()) * 3 / 2;
    return each == 0 ? 0 : static_cast<std::int64_t>(budgetBytes / each);
}

} // namespace kv::engine
