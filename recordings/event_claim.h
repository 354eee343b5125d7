#pragma once

#include "telemetry_types.h"

#include <array>
#include <cstdint>
#include <vector>

// Which telemetry record yields which event: the nine event channels, the
// claim that picks at most one event per frame besides speeding, and the
// event list of one recording's frame index. The acceleration graph, the map
// and the event list across a card all follow these rules.
namespace kv {

inline constexpr int kChannelCount = 9;

// The channel that carries speeding events; it is examined first and never
// ends the search for the frame's event.
inline constexpr int kSpeedingChannel = 6;

// Channels in the order the event claim examines them after the speeding channel.
inline constexpr std::array<int, 8> kClaimOrder = {0, 1, 2, 3, 4, 5, 7, 8};

// One flag per channel: graphShown or mapShown.
using ChannelSwitches = std::array<bool, kChannelCount>;

inline constexpr ChannelSwitches kAllChannelsOn = {true, true, true, true, true,
                                                   true, true, true, true};

// The event code channel yields for a record, or -1 (also for a null record
// and for channels outside 0-8).
int ChannelFilter(int channel, const SensorSample* sample);

// The result of one channel's filter at a frame.
struct ChannelEvent {
    int code = -1;
    bool runStart = false; // frame 0, or the previous frame's record gave another value
};

// The channel's event at frame of the index (code -1 outside the index).
ChannelEvent EventAtFrame(const FrameIndex& index, std::int64_t frame, int channel);

// One event the claim found at a frame.
struct ClaimedEvent {
    int channel = -1;
    int code = -1;
};

// The events recorded for frame: the speeding channel's run start (when
// switched on) and at most one more, from the first switched-on channel of
// kClaimOrder whose filter yields a code, recorded only when the frame starts
// its run. speedingHere tells whether the speeding channel (switched on)
// yields its code at the frame at all, run start or not.
struct FrameClaim {
    std::array<ClaimedEvent, 2> events{};
    int count = 0;
    bool speedingHere = false;
    bool speedingRunStart = false;
};
FrameClaim ClaimFrame(const FrameIndex& index, std::int64_t frame, const ChannelSwitches& on);

// One entry of a recording's event list.
struct EventEntry {
    // First frame of the run: the frame at which the index first gives the
    // event's record. Jumps go here; the record's own frame number can lie
    // one frame earlier, where the index still shows the record before it.
    std::int64_t frame = 0;
    std::int32_t sampleIndex = 0;
    int code = -1;
    int channel = -1;
    const SensorSample* sample = nullptr;
};
using EventList = std::vector<EventEntry>;

// Runs the claim over every frame of the index with the given switches.
EventList BuildEventList(const FrameIndex& index, const ChannelSwitches& on);

} // namespace kv
