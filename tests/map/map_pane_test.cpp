// The map pane's rules: when the map window shows the map, when the logo
// (and which picture), and what the page is told when it reports ready.

#include "engine_context.h"
#include "google_map_dlg_wrap.h"
#include "logo_dialog.h"
#include "map_pane_control.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace kv::app {
namespace {

class FakeDialog : public map::IMapDialog {
public:
    void RunScript(const QString& script) override { scripts.append(script); }
    bool PostUpdate(const QString&) override { return true; }
    QStringList scripts;
};

GpsSample Fix(double lat, double lng, int valid = 1) {
    GpsSample g;
    g.latitude = lat;
    g.longitude = lng;
    g.valid = valid;
    return g;
}

// A recording with GPS samples is open and the map display is switched on
// with a connection, unless a test changes it.
class MapPaneRules : public ::testing::Test {
public:
    // The world callbacks read the fixture's fields through this, so a test changes what the pane
    // sees simply by assigning a field. The logo is a child of window and is destroyed with it.
    MapPaneRules() : wrap(map::MapSettings{}) {
        wrap.SetDialog(&dialog);
        wrap.SetMapWindow(&window);
        logo = new playback::CLogoDlg(&window);
        MapPaneWorld world;
        world.fullScreen = [this] { return fullScreen; };
        world.mapSwitchOn = [this] { return switchOn; };
        world.recordingCurrent = [this] { return recordingCurrent; };
        world.parking = [this] { return parking; };
        world.hasGpsSamples = [this] { return hasGps; };
        world.currentFix = [this] { return &fix; };
        world.playState = [this] { return playState; };
        world.events = [this] { return events; };
        // The recording row 6 is what shows up as CreateGridLine(6) once the page reports ready.
        world.recordingRow = [] { return 6; };
        world.focusMap = [this] { ++focusCalls; };
        world.repaintWindow = [] {};
        // pane is declared after wrap and window, so it is destroyed before the objects it was
        // built from.
        pane = std::make_unique<MapPaneControl>(wrap, *logo, std::move(world));
        SetConnection(true, true);
        pane->SetMapAllowed(true);
        pane->OnDeferredStart();
    }

    // The switch drives both the pane's mapSwitchOn and the wrapper's enabled flag, while
    // connected reaches only the wrapper.
    void SetConnection(bool on, bool connected) {
        switchOn = on;
        wrap.connection.enabled = on ? 1 : 0;
        wrap.connection.connected = connected ? 1 : 0;
    }
    // The map counts as on screen only when the map window is visible and the logo over it is not.
    bool MapOnScreen() const { return window.isVisible() && !logo->isVisible(); }

    QWidget window;
    playback::CLogoDlg* logo = nullptr;
    FakeDialog dialog;
    map::CGoogleMapDlgWrap wrap;
    std::unique_ptr<MapPaneControl> pane;
    bool fullScreen = false;
    bool switchOn = false;
    bool recordingCurrent = true;
    bool parking = false;
    bool hasGps = true;
    GpsSample fix = Fix(35.6, 139.7);
    int playState = engine::kPlaying;
    std::vector<map::MapEvent> events;
    int focusCalls = 0;
};

TEST_F(MapPaneRules, AValidPositionWithAConnectionReplacesTheLogoWithTheMap) {
    // The position reaches the dialog as mapLat and mapLng.
    pane->FollowPosition(Fix(35.6, 139.7), false);
    EXPECT_TRUE(pane->shown);
    EXPECT_TRUE(MapOnScreen());
    EXPECT_FALSE(pane->logoShown);
    EXPECT_EQ(focusCalls, 1);
    EXPECT_DOUBLE_EQ(dialog.mapLat, 35.6);
    EXPECT_DOUBLE_EQ(dialog.mapLng, 139.7);
    // Shown already: the focus is not taken again.
    pane->FollowPosition(Fix(35.7, 139.8), false);
    // focusMap is called only when the map first appears, so a later position does not take the
    // focus again.
    EXPECT_EQ(focusCalls, 1);
}

TEST_F(MapPaneRules, WhatKeepsTheMapAway) {
    struct Case {
        const char* name;
        std::function<void(MapPaneRules&)> change;
        GpsSample position;
        bool offlinePicture;
    };
    const std::vector<Case> cases = {
        {"map display switched off", [](MapPaneRules& t) { t.SetConnection(false, true); },
         Fix(35.6, 139.7), false},
        {"latitude over 360", [](MapPaneRules&) {}, Fix(400.0, 139.7), false},
        {"longitude over 360, also without a connection",
         [](MapPaneRules& t) { t.SetConnection(true, false); }, Fix(35.0, 720.0), false},
        {"no GPS samples", [](MapPaneRules& t) { t.hasGps = false; }, Fix(35.6, 139.7), false},
        {"GPS display flag off", [](MapPaneRules& t) { t.pane->SetMapAllowed(false); },
         Fix(35.6, 139.7), false},
        {"no fix", [](MapPaneRules&) {}, Fix(35.6, 139.7, 0), false},
        {"web engine missing", [](MapPaneRules& t) { t.pane->runtimePresent = false; },
         Fix(35.6, 139.7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapPaneRules& t = *this;
        // Every case starts from the fixture's defaults with nothing shown, so only its own change
        // keeps the map away.
        SetConnection(true, true);
        pane->SetMapAllowed(true);
        pane->runtimePresent = true;
        hasGps = true;
        pane->ClearShown();
        window.hide();
        wrap.mapVisible = false;
        logo->SetPicture(false);
        c.change(t);
        pane->FollowPosition(c.position, false);
        EXPECT_FALSE(MapOnScreen());
        EXPECT_TRUE(pane->logoShown);
        EXPECT_TRUE(logo->shownMark());
        EXPECT_EQ(logo->offline(), c.offlinePicture);
        // In every case here the plain logo is expected: picture 365, not the no-connection
        // picture 366.
        EXPECT_EQ(logo->bitmapId(), c.offlinePicture ? 366 : 365);
    }
}

// Without a connection the bundled map still draws the card's track (on a
// plain background): the logo, with its no-connection picture, stands in
// only when there is no GPS data to draw. (This used to show the logo
// whenever the connection was missing.)
TEST_F(MapPaneRules, OfflineTheMapDrawsTheTrackAndTheLogoOnlyStandsInWithoutGps) {
    struct Case {
        const char* name;
        std::function<void(MapPaneRules&)> change;
        GpsSample position;
        bool mapOnScreen;
    };
    const std::vector<Case> cases = {
        {"a valid fix", [](MapPaneRules&) {}, Fix(35.6, 139.7), true},
        {"no GPS samples", [](MapPaneRules& t) { t.hasGps = false; }, Fix(35.6, 139.7), false},
        {"no fix", [](MapPaneRules&) {}, Fix(35.6, 139.7, 0), false},
        {"GPS display flag off", [](MapPaneRules& t) { t.pane->SetMapAllowed(false); },
         Fix(35.6, 139.7), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MapPaneRules& t = *this;
        // Every case runs without a connection, so the map appears only when there is a valid fix
        // to draw.
        SetConnection(true, false);
        pane->SetMapAllowed(true);
        hasGps = true;
        pane->ClearShown();
        window.hide();
        wrap.mapVisible = false;
        logo->SetPicture(false);
        c.change(t);
        pane->FollowPosition(c.position, false);
        EXPECT_EQ(MapOnScreen(), c.mapOnScreen);
        EXPECT_EQ(pane->logoShown, !c.mapOnScreen);
        EXPECT_EQ(logo->shownMark(), !c.mapOnScreen);
        if (!c.mapOnScreen) {
            EXPECT_TRUE(logo->offline());
            EXPECT_EQ(logo->bitmapId(), 366);
        }
    }
    // Offline with a fix; then the connection comes back: the map stays, the
    // page is told (tiles online).
    pane->SetMapAllowed(true);
    pane->FollowPosition(Fix(35.6, 139.7), false);
    ASSERT_TRUE(MapOnScreen());
    SetConnection(true, true);
    pane->UpdateMapPane();
    EXPECT_TRUE(MapOnScreen());
    // When the connection comes back, the map stays on screen and the wrapper reports its tiles as
    // online.
    EXPECT_EQ(wrap.TilesOnline(), 1);
}

TEST_F(MapPaneRules, AnInvalidPositionHidesTheMapUntilAValidOne) {
    pane->FollowPosition(Fix(35.6, 139.7), false);
    ASSERT_TRUE(MapOnScreen());
    // 720,720 is out of range, so the map is hidden and positionInvalid stays set until the next
    // valid position clears it.
    pane->FollowPosition(Fix(720.0, 720.0), false);
    EXPECT_TRUE(pane->positionInvalid);
    EXPECT_FALSE(MapOnScreen());
    pane->FollowPosition(Fix(35.61, 139.71), false);
    EXPECT_FALSE(pane->positionInvalid);
    EXPECT_TRUE(MapOnScreen());
}

TEST_F(MapPaneRules, ParkingRecordingsShowTheLogoWhateverTheirGps) {
    pane->FollowPosition(Fix(35.6, 139.7), false);
    ASSERT_TRUE(MapOnScreen());
    struct Case {
        bool connected;
        bool offlinePicture;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.connected);
        SetConnection(true, c.connected);
        parking = true;
        // The second argument marks a parking recording. The logo replaces the map even with a
        // valid fix, and it shows the no-connection picture when there is no connection.
        pane->FollowPosition(Fix(35.6, 139.7), true);
        EXPECT_FALSE(MapOnScreen());
        EXPECT_FALSE(wrap.mapVisible);
        EXPECT_TRUE(logo->shownMark());
        EXPECT_EQ(logo->offline(), c.offlinePicture);
    }
    // In full screen nothing is shown.
    fullScreen = true;
    // In full screen even the logo of a parking recording stays hidden.
    pane->FollowPosition(Fix(35.6, 139.7), true);
    EXPECT_FALSE(logo->shownMark());
}

TEST_F(MapPaneRules, FullScreenShowsNeitherMapNorLogo) {
    pane->FollowPosition(Fix(35.6, 139.7), false);
    ASSERT_TRUE(MapOnScreen());
    fullScreen = true;
    // In full screen the map window is hidden too, not only the logo.
    pane->UpdateMapPane();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(logo->shownMark());
    // Also when the map cannot be shown.
    SetConnection(true, false);
    pane->UpdateMapPane();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(logo->shownMark());
    // Back from full screen with the connection: the map again.
    fullScreen = false;
    SetConnection(true, true);
    pane->UpdateMapPane();
    EXPECT_TRUE(MapOnScreen());
}

TEST_F(MapPaneRules, AMapWindowOpenedByTheSwitchStaysOpen) {
    window.show();
    SetConnection(true, false);
    // The pane leaves open a map window that it did not open itself. The logo shows over it with
    // the no-connection picture as long as the switch is on.
    pane->UpdateMapPane();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(logo->shownMark());
    EXPECT_TRUE(logo->offline());
    // The switch off: the plain logo.
    SetConnection(false, false);
    pane->UpdateMapPane();
    EXPECT_FALSE(logo->offline());
}

TEST_F(MapPaneRules, ThePictureNeedsTheStartedMark) {
    pane->started = false;
    SetConnection(true, false);
    // The no-connection picture is chosen only once started is set. Before that the logo keeps the
    // plain picture.
    pane->ChooseLogoPicture();
    EXPECT_FALSE(logo->offline());
    pane->started = true;
    pane->ChooseLogoPicture();
    EXPECT_TRUE(logo->offline());
}

TEST_F(MapPaneRules, APageReportedReadyGetsTheEventPointsAndTheStatusOnce) {
    struct Case {
        int playState;
        QString status;
        bool moveMarker;
    };
    const std::vector<Case> cases = {
        {engine::kPaused, "pause", false},
        {engine::kStopped, "stop", true},
        {engine::kClosed, "stop", true},
        {engine::kPlaying, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.playState);
        dialog.scripts.clear();
        dialog.mapStatus.clear();
        playState = c.playState;
        wrap.pageReady = true;
        // OnMapReady sends the event points, sets started and passes on the status for the play
        // state. Stopped and closed both give "stop" and move the marker, and playing gives an
        // empty status.
        pane->OnMapReady();
        EXPECT_TRUE(pane->eventPointsSent);
        EXPECT_TRUE(pane->started);
        EXPECT_EQ(dialog.mapStatus, c.status);
        ASSERT_GE(dialog.scripts.size(), 4);
        EXPECT_EQ(dialog.scripts[2], "orbitgrplist.CreateLine()");
        EXPECT_EQ(dialog.scripts[3], "orbitgrplist.CreateGridLine(6)");
        EXPECT_EQ(dialog.scripts.endsWith("orbitgrplist.MoveMarker()"), c.moveMarker);
        // The next ticks send nothing more.
        const qsizetype sent = dialog.scripts.size();
        // eventPointsSent is now set, so later status updates send no more scripts.
        pane->UpdateMapStatus();
        EXPECT_EQ(dialog.scripts.size(), sent);
    }
}

TEST_F(MapPaneRules, EventPointsAreSentAgainUntilNoneIsMissing) {
    SensorSample withoutGps;
    // The only event has no GPS sample, so the walk is incomplete and neither the points nor the
    // status count as sent.
    events = {{5, &withoutGps}};
    wrap.pageReady = true;
    playState = engine::kPaused;
    pane->OnMapReady();
    EXPECT_FALSE(pane->eventPointsSent);
    EXPECT_TRUE(dialog.mapStatus.isEmpty());
    GpsSample g = Fix(35.0, 139.0);
    withoutGps.gps = &g;
    // Once the event has a position, the next UpdateMapStatus retries, completes the points and
    // sends the status.
    pane->UpdateMapStatus();
    EXPECT_TRUE(pane->eventPointsSent);
    EXPECT_EQ(dialog.mapStatus, "pause");
    // A page that is not ready gets nothing.
    pane->eventPointsSent = false;
    wrap.pageReady = false;
    dialog.scripts.clear();
    // With the page not ready, nothing is sent even though eventPointsSent was cleared.
    pane->UpdateMapStatus();
    EXPECT_TRUE(dialog.scripts.isEmpty());
}

TEST_F(MapPaneRules, AvailabilityFromTheCurrentFixAndTheGpsDisplayFlag) {
    struct Case {
        const char* name;
        bool hasGps;
        int valid;
        bool allowed;
        bool want;
    };
    const std::vector<Case> cases = {
        {"all there", true, 1, true, true},
        {"no samples", false, 1, true, false},
        {"no fix", true, 0, true, false},
        {"display flag off", true, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hasGps = c.hasGps;
        fix.valid = c.valid;
        pane->SetMapAllowed(c.allowed);
        // The map is available only with samples, a valid current fix and the display flag on, and
        // the result is also stored in the wrapper's trackAvailable.
        EXPECT_EQ(pane->UpdateMapAvailability(), c.want);
        EXPECT_EQ(wrap.trackAvailable, c.want);
    }
}

TEST_F(MapPaneRules, WhileHeldTheAvailabilityIsNotTakenFromTheRecording) {
    pane->SetHold(true);
    // While held, the value set here stays: FollowPosition does not recompute it from the
    // recording and the map stays away.
    pane->SetTrackAvailable(false);
    pane->FollowPosition(Fix(35.6, 139.7), false);
    EXPECT_FALSE(wrap.trackAvailable);
    EXPECT_FALSE(MapOnScreen());
    pane->SetHold(false);
    // After release, the availability comes from the recording again, so the valid fix brings the
    // map back.
    pane->FollowPosition(Fix(35.6, 139.7), false);
    EXPECT_TRUE(wrap.trackAvailable);
    EXPECT_TRUE(MapOnScreen());
}

TEST_F(MapPaneRules, PlayStatusAndPositionReachTheBridge) {
    pane->SetPlayStatus(QStringLiteral("pause"));
    EXPECT_EQ(dialog.mapStatus, "pause");
    pane->SetPlayStatus(QString());
    EXPECT_EQ(dialog.mapStatus, "");
    pane->SetPlayStatus(QStringLiteral("stop"));
    EXPECT_EQ(dialog.mapStatus, "stop");
    // Only "stop" also moves the marker, so this is the only script sent.
    EXPECT_EQ(dialog.scripts, QStringList{"orbitgrplist.MoveMarker()"});
    pane->SetCurrentFrame(321);
    // The current frame becomes the number the wrapper gives the page.
    EXPECT_EQ(wrap.GetRelJpgNum(), "321");
}

} // namespace
} // namespace kv::app
