/*
 * Turns a per-frame index of sensor records into events: ChannelFilter maps one record to a
 * channel's code, and EventAtFrame adds whether the frame begins a run by comparing it with the
 * previous frame. ClaimFrame picks the speeding run start plus at most one other event, and
 * BuildEventList runs ClaimFrame over each frame that has a record.
 */
#include "event_claim.h"

#include "event_codes.h"

namespace kv {

int ChannelFilter(int channel, const SensorSample* sample) {
    if (sample == nullptr) {
        return -1;
    }
    switch (channel) {
    case 0:
        // Channels 0-2 test the axis, 3-5 the kind, 6 and 7 their own fields, and 8 passes through
        // any kind within the support range.
        return sample->axis == 1 ? kEventSuddenAcceleration : -1;
    case 1:
        return sample->axis == 2 ? kEventSharpTurn : -1;
    case 2:
        return sample->axis == 3 ? kEventDrop : -1;
    case 3:
        return sample->kind == kEventManual ? kEventManual : -1;
    case 4:
        return sample->kind == kEventEmergencyStop ? kEventEmergencyStop : -1;
    case 5:
        return sample->kind == kEventParking ? kEventParking : -1;
    case 6:
        return sample->speeding == kEventSpeeding ? kEventSpeeding : -1;
    case 7:
        return sample->approaching == kEventApproaching ? kEventApproaching : -1;
    case 8:
        return sample->kind >= kEventSupportSteering && sample->kind <= kEventSupportBraking
                   ? sample->kind
                   : -1;
    default:
        return -1;
    }
}

namespace {

const SensorSample* At(const FrameIndex& index, std::int64_t frame) {
    // Frames outside the index give null, as do null entries, so the filter yields -1 for them.
    if (frame < 0 || frame >= static_cast<std::int64_t>(index.size())) {
        return nullptr;
    }
    return index[static_cast<std::size_t>(frame)];
}

} // namespace

ChannelEvent EventAtFrame(const FrameIndex& index, std::int64_t frame, int channel) {
    ChannelEvent result;
    const SensorSample* sample = At(index, frame);
    if (sample == nullptr) {
        return result;
    }
    result.code = ChannelFilter(channel, sample);
    // A missing previous record counts as -1, so any code at the first recorded frame starts a
    // run; runStart is also true when a run has just ended with code -1, so callers check code
    // first.
    result.runStart = frame == 0 || ChannelFilter(channel, At(index, frame - 1)) != result.code;
    return result;
}

FrameClaim ClaimFrame(const FrameIndex& index, std::int64_t frame, const ChannelSwitches& on) {
    FrameClaim claim;
    if (on[kSpeedingChannel]) {
        const ChannelEvent speeding = EventAtFrame(index, frame, kSpeedingChannel);
        if (speeding.code >= 0) {
            claim.speedingHere = true;
            claim.speedingRunStart = speeding.runStart;
            if (speeding.runStart) {
                claim.events[claim.count++] = {kSpeedingChannel, speeding.code};
            }
        }
    }
    for (int channel : kClaimOrder) {
        if (!on[static_cast<std::size_t>(channel)]) {
            continue;
        }
        const ChannelEvent event = EventAtFrame(index, frame, channel);
        if (event.code < 0) {
            continue;
        }
        if (event.runStart) {
            claim.events[claim.count++] = {channel, event.code};
        }
        // The first switched-on channel with a code ends the search even when it is mid-run, so a
        // later channel's run start at this frame is not recorded.
        break;
    }
    return claim;
}

EventList BuildEventList(const FrameIndex& index, const ChannelSwitches& mapShown) {
    EventList list;
    for (std::size_t f = 0; f < index.size(); ++f) {
        const SensorSample* sample = index[f];
        if (sample == nullptr) {
            continue;
        }
        const FrameClaim claim = ClaimFrame(index, static_cast<std::int64_t>(f), mapShown);
        for (int i = 0; i < claim.count; ++i) {
            list.push_back({static_cast<std::int64_t>(f), sample->index, claim.events[i].code,
                            claim.events[i].channel, sample});
        }
    }
    return list;
}

} // namespace kv
