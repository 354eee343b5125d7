/*
 * Supplies what the acceleration graph draws and steps through: a colour per axis, a marker look
 * per event code, the index of the nearest event on a switched-on channel, and the curve scale.
 * The stepping functions scan by index and take the first match in list order, so they give the
 * nearest event only when the list is ordered by frame.
 */
#include "event_channels.h"

#include "event_codes.h"
#include "ui_texts.h"

namespace kv::views {

QColor CurveColor(int axis) {
    switch (axis) {
    case 0:
        return {0, 255, 0};
    case 1:
        return {255, 0, 0};
    default:
        return {128, 128, 255};
    }
}

// Codes without a case get a default MarkerLook whose valid is false, so callers must test valid
// before drawing. The three G codes share one label and tell themselves apart by row and axis
// colour.
MarkerLook MarkerLookOf(int code) {
    const QColor white(255, 255, 255);
    switch (code) {
    case kEventSuddenAcceleration:
        return {Text(UiText::MarkerG), 1, CurveColor(0), true};
    case kEventSharpTurn:
        return {Text(UiText::MarkerG), 0, CurveColor(1), true};
    case kEventDrop:
        return {Text(UiText::MarkerG), 2, CurveColor(2), true};
    case kEventManual:
        return {Text(UiText::MarkerManual), 3, white, true};
    case kEventEmergencyStop:
        return {Text(UiText::MarkerEmergencyStop), 3, white, true};
    case kEventParking:
        return {Text(UiText::MarkerParking), 3, white, true};
    case kEventSpeeding:
        return {Text(UiText::MarkerSpeeding), 3, white, true};
    case kEventApproaching:
        return {Text(UiText::MarkerApproaching), 3, white, true};
    case kEventSupportSteering:
        return {QString(), 4, QColor(255, 255, 0), true};
    case kEventSupportAcceleration:
        return {Text(UiText::MarkerAssistAcceleration), 5, QColor(255, 0, 255), true};
    case kEventSupportBraking:
        return {Text(UiText::MarkerAssistBraking), 6, QColor(0, 255, 255), true};
    default:
        return {};
    }
}

namespace {

// The range check comes before indexing, so an entry whose channel is negative or at least
// kChannelCount is never shown.
bool Shown(const EventEntry& entry, const ChannelSwitches& graphShown) {
    return entry.channel >= 0 && entry.channel < kChannelCount &&
           graphShown[static_cast<std::size_t>(entry.channel)];
}

} // namespace

int NextEvent(const EventList& list, std::int64_t from, const ChannelSwitches& graphShown) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].frame > from && Shown(list[i], graphShown)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int PreviousEvent(const EventList& list, std::int64_t from, const ChannelSwitches& graphShown) {
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i].frame < from && Shown(list[i], graphShown)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int NextEventWrapping(const EventList& list, std::int64_t current,
                      const ChannelSwitches& graphShown) {
    const int next = NextEvent(list, current, graphShown);
    // Retrying from -1 accepts every frame from 0 upward, so the wrap lands on the first
    // switched-on entry.
    return next >= 0 ? next : NextEvent(list, -1, graphShown);
}

int PreviousEventWrapping(const EventList& list, std::int64_t current, std::int64_t frameCount,
                          const ChannelSwitches& graphShown) {
    const int previous = PreviousEvent(list, current, graphShown);
    // Retrying from frameCount + 1 accepts every frame up to frameCount, so the wrap lands on the
    // last switched-on entry.
    return previous >= 0 ? previous : PreviousEvent(list, frameCount + 1, graphShown);
}

// Thresholds are inclusive: a peak of 1.0 gives level 2, and 1.49 also gives 2.
int ZoomLevelForPeak(double peakG) {
    if (peakG >= 1.5) {
        return 3;
    }
    if (peakG >= 1.0) {
        return 2;
    }
    if (peakG >= 0.5) {
        return 1;
    }
    return 0;
}

// A level outside 0-3 counts as 0. For a height of 126 at level 2 the amplitude is (126 - 6) / 3 =
// 40 pixels per G.
int CurveAmplitude(int graphHeight, int zoomLevel) {
    if (zoomLevel < 0 || zoomLevel > 3) {
        zoomLevel = 0;
    }
    return (graphHeight - 6) / (zoomLevel + 1);
}

} // namespace kv::views
