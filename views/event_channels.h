#pragma once

#include "event_claim.h"
#include "telemetry_types.h"

#include <QColor>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The nine event channels of the acceleration graph and the rules built on
// them: which record yields which event code, which channel claims a frame,
// the event list the main window steps through, and the scale of the curves.
// Everything here works on plain telemetry records, without widgets.
namespace kv::views {

// The channel rules live in the recording library; the graph and the main
// window use them under these names.
using kv::BuildEventList;
using kv::ChannelEvent;
using kv::ChannelFilter;
using kv::ChannelSwitches;
using kv::ClaimedEvent;
using kv::ClaimFrame;
using kv::EventAtFrame;
using kv::EventEntry;
using kv::EventList;
using kv::FrameClaim;
using kv::kAllChannelsOn;
using kv::kChannelCount;
using kv::kClaimOrder;
using kv::kSpeedingChannel;

// Colour of channel 0-2's curve and pen: X green, Y red, Z light blue.
QColor CurveColor(int axis);

// How the graph marks an event code.
struct MarkerLook {
    QString label; // one letter; empty for code 10, which draws its icon
    int row = 0;   // label row under the graph's top
    QColor pen;    // colour of the marker line
    bool valid = false;
};
MarkerLook MarkerLookOf(int code);

// Index into list of the first entry after frame from whose channel is
// switched on for the graph, or -1.
int NextEvent(const EventList& list, std::int64_t from, const ChannelSwitches& graphShown);
// The last such entry before frame from, or -1.
int PreviousEvent(const EventList& list, std::int64_t from, const ChannelSwitches& graphShown);

// The clicks on the graph: the next event after current, else the first
// one; the previous event before current, else the last one. -1 when the list
// has none that is switched on.
int NextEventWrapping(const EventList& list, std::int64_t current,
                      const ChannelSwitches& graphShown);
int PreviousEventWrapping(const EventList& list, std::int64_t current, std::int64_t frameCount,
                          const ChannelSwitches& graphShown);

// Scale level 0-3 of the curves for the recording's peak absolute acceleration.
int ZoomLevelForPeak(double peakG);

// Curve amplitude in pixels per G for graph height H: (H - 6) / (level + 1).
int CurveAmplitude(int graphHeight, int zoomLevel);

} // namespace kv::views
