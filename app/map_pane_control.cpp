/*
 * Chooses what the map window shows (the live map, or the logo and which picture it uses) from
 * marks kept on this object, the bridge's state and the world callbacks, which are asked each
 * time. Position updates go through FollowPosition into UpdateMapPane. Page readiness leads
 * OnMapReady to send the event points and the play state once per page. The marks shown, hold,
 * positionInvalid and started are shared by these paths, so the order in which they run decides
 * which picture appears.
 */
#include "map_pane_control.h"

#include "engine_context.h"
#include "google_map_dlg_wrap.h"
#include "logo_dialog.h"

namespace kv::app {

MapPaneControl::MapPaneControl(map::CGoogleMapDlgWrap& bridge, playback::CLogoDlg& logo,
                               MapPaneWorld world)
    : bridge_(bridge), logo_(logo), world_(std::move(world)) {}

bool MapPaneControl::ConnectionTest() {
    return bridge_.ConnectTest() != 0;
}

void MapPaneControl::SetLogo(bool show) {
    logoShown = show;
    logo_.SetShownMark(show);
    if (show) {
        logo_.raise();
    }
}

void MapPaneControl::ChooseLogoPicture() {
    // The no-connection picture tells about the network, also where the map
    // itself could be drawn offline (the logo then only stands in for a
    // recording without GPS data).
    const bool offline =
        world_.mapSwitchOn() && bridge_.TilesOnline() == 0 && started && !positionInvalid;
    // Until OnDeferredStart or OnMapReady sets started, and while the position is invalid, the
    // ordinary logo picture is chosen.
    logo_.SetPicture(offline);
}

void MapPaneControl::UpdateMapPane() {
    const bool full = world_.fullScreen();
    // Every condition must hold. A missing runtime or an out-of-range position is enough on its
    // own to keep the logo.
    const bool possible = bridge_.trackAvailable && ConnectionTest() && world_.hasGpsSamples() &&
                          world_.recordingCurrent() && !world_.parking() && !positionInvalid &&
                          runtimePresent;
    // There are three outcomes. When the map is possible and shown, the map goes up and the logo
    // is hidden. When it is possible but not shown, what is on screen is kept unless that is the
    // logo. When it is not possible, outside full screen the map is hidden and the logo shown; in
    // full screen only the logo is taken away.
    if (possible && shown) {
        const bool newlyShown = bridge_.ShowMap(!full);
        if (!full && newlyShown && world_.focusMap) {
            world_.focusMap();
        }
        SetLogo(false);
        return;
    }
    if (possible) {
        // The map stays when it is on screen already.
        QWidget* window = bridge_.mapWindow();
        const bool mapOnScreen = window && window->isVisible() && !logo_.shownMark();
        if (!mapOnScreen) {
            SetLogo(true);
            ChooseLogoPicture();
        }
        return;
    }
    if (!shown) {
        bridge_.ShowMap(false);
    }
    if (full) {
        SetLogo(false);
    } else {
        SetLogo(true);
        bridge_.ShowMap(false);
        ChooseLogoPicture();
    }
}

void MapPaneControl::ParkingRule() {
    if (world_.fullScreen()) {
        SetLogo(false);
        return;
    }
    bridge_.ShowMap(false);
    SetLogo(true);
    ChooseLogoPicture();
}

void MapPaneControl::FollowPosition(const GpsSample& gps, bool parking) {
    if (parking) {
        ParkingRule();
        return;
    }
    // A coordinate above 360 marks the position as unusable. This is tested before the valid flag,
    // so a bad position keeps the logo even for a sample marked valid.
    positionInvalid = gps.latitude > 360.0 || gps.longitude > 360.0;
    // While held, the track availability is left as it is and this extra update is skipped.
    if (!hold) {
        bridge_.trackAvailable = gpsDisplay_;
        UpdateMapPane();
    }
    if (gps.valid != 0) {
        if (bridge_.mapDialog) {
            bridge_.mapDialog->mapLat = gps.latitude;
            bridge_.mapDialog->mapLng = gps.longitude;
        }
        // The shown mark is set on the first valid sample that arrives with a working connection.
        // In this file only ClearShown clears it.
        if (!shown && ConnectionTest()) {
            shown = true;
        }
        UpdateMapPane();
    } else if (!shown) {
        bridge_.trackAvailable = false;
        UpdateMapPane();
    }
}

bool MapPaneControl::SendPoints(bool withGroupTrack) {
    const std::vector<map::MapEvent> events =
        world_.events ? world_.events() : std::vector<map::MapEvent>();
    return bridge_.SendEventPoints(events, world_.recordingRow ? world_.recordingRow() : 0,
                                   withGroupTrack);
}

void MapPaneControl::SendEventPoints(bool withGroupTrack) {
    SendPoints(withGroupTrack);
}

void MapPaneControl::UpdateMapStatus() {
    if (eventPointsSent || !bridge_.pageReady) {
        return;
    }
    // Without a current recording, no points are sent but the mark is still set.
    if (world_.recordingCurrent() && !SendPoints(true)) {
        return; // an event without its GPS sample: the next tick tries again
    }
    eventPointsSent = true;
    const int state = world_.playState();
    if (state == engine::kPlaying) {
        return;
    }
    // Paused maps to 1 and any other state that is not playing maps to 2, the same codes
    // SetPlayStatus sends for "pause" and for other non-empty text.
    bridge_.SetPlayState(state == engine::kPaused ? 1 : 2);
}

void MapPaneControl::OnMapReady() {
    // Cleared first so that a reloaded page receives the event points again.
    eventPointsSent = false;
    UpdateMapStatus();
    started = true;
    ChooseLogoPicture();
    if (world_.repaintWindow) {
        world_.repaintWindow();
    }
}

bool MapPaneControl::UpdateMapAvailability() {
    const GpsSample* fix = world_.hasGpsSamples() ? world_.currentFix() : nullptr;
    const bool available = fix != nullptr && fix->valid != 0 && gpsDisplay_;
    bridge_.trackAvailable = available;
    return available;
}

void MapPaneControl::OnDeferredStart() {
    started = true;
    ChooseLogoPicture();
}

void MapPaneControl::OnMapSwitch(bool on) {
    bridge_.connection.SetEnabled(on);
    bridge_.connection.CheckConnection();
    UpdateMapAvailability();
    UpdateMapPane();
}

void MapPaneControl::SetTrackAvailable(bool available) {
    bridge_.trackAvailable = available;
}

void MapPaneControl::IdleTick() {
    // Re-evaluated only while the logo is up or the connection fails, so a steady map is not
    // rebuilt on every tick.
    if (logoShown || !ConnectionTest()) {
        UpdateMapPane();
    }
}

void MapPaneControl::SetPlayStatus(const QString& status) {
    if (status.isEmpty()) {
        bridge_.SetPlayState(0);
    } else if (status == u"pause") {
        bridge_.SetPlayState(1);
    } else {
        bridge_.SetPlayState(2);
    }
}

void MapPaneControl::MoveMarker() {
    bridge_.RunScript(QStringLiteral("orbitgrplist.MoveMarker()"));
}

void MapPaneControl::SetCurrentFrame(int frame) {
    bridge_.pageFramePosition = frame;
}

} // namespace kv::app
