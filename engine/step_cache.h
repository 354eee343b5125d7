#pragma once

#include "video_decoder.h"

#include <QSize>

#include <cstddef>
#include <cstdint>
#include <map>

// Pictures of the frames around a paused position, already scaled to the
// panel, so that stepping back and forth shows them without decoding from the
// key frame. The pictures are YUV (a third of the bytes of the RGB picture
// on screen) and their bytes are bounded: when a new picture would exceed the
// budget, the pictures farthest from the position go first.
namespace kv::engine {

class StepCache {
public:
    explicit StepCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

    void Clear();
    // The size the pictures are scaled to; a new size forgets every picture.
    void SetSize(QSize size);
    QSize size() const { return size_; }

    bool Has(std::int64_t frame) const { return pictures_.count(frame) != 0; }
    // A second reference to the picture of frame (empty when not held).
    DecodedPicture Find(std::int64_t frame) const;
    // Keeps picture (scaled to size()) while the position is at around. When
    // over budget the pictures farthest from around are dropped, the new one
    // too when it is the farthest.
    void Put(DecodedPicture picture, std::int64_t around);

    // The highest frame of [from, to] not held, or -1 when all are.
    std::int64_t HighestMissing(std::int64_t from, std::int64_t to) const;
    // How many pictures of size() fit in the budget.
    std::int64_t Capacity() const { return CapacityAt(budget_, size_); }
    // How many planar 4:2:0 pictures of size fit in budgetBytes.
    static std::int64_t CapacityAt(std::size_t budgetBytes, QSize size);

    std::size_t bytes() const { return bytes_; }
    std::size_t budget() const { return budget_; }

private:
    std::map<std::int64_t, DecodedPicture> pictures_;
    std::size_t bytes_ = 0;
    std::size_t budget_;
    QSize size_;
};

// The bytes a decoded picture's buffers hold.
std::size_t PictureBytes(const DecodedPicture& picture);

} // namespace kv::engine
