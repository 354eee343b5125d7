/*
 * Builds the map side of the viewer window: a web-backed map dialog placed in the map window, a
 * bridge that carries calls between the page and the viewer, and a pane control that reads window
 * and playback state through callbacks. The constructor places the dialog, keeps the logo cover
 * over it, and drops the dialog pointer when the map window is destroyed. Track points for a whole
 * recording list are read on a background thread and handed over under trackLock_, which the
 * bridge's groupTrack callback also takes. A web-engine failure and the deferred start share
 * runtimeNoticeShown_, so the missing-runtime notice is shown at most once per MapSide.
 */
#include "map_side.h"

#include "HostWebViewObject.h"
#include "engine_context.h"
#include "google_map_dlg2.h"
#include "google_map_dlg_wrap.h"
#include "gsensor_dlg.h"
#include "logo_dialog.h"
#include "main_window.h"
#include "map_settings.h"
#include "movie_dialog.h"
#include "playback_controller.h"
#include "startup_trace.h"
#include "telemetry_reader.h"
#include "update_dialog.h"
#include "web_runtime.h"

#include <QEvent>
#include <QMetaObject>

namespace kv::app {

namespace {

// Keeps the logo over the map dialog, at its place.
class CoverFollower : public QObject {
public:
    // The follower's parent is the watched widget, so the follower is deleted with it; the cover
    // is not owned.
    CoverFollower(QWidget* cover, QWidget* under) : QObject(under), cover_(cover) {}

protected:
    // Returning false lets every event, including the resize or move, still reach the watched
    // widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Move) {
            // The filter is only installed on the map dialog, so the watched object is a widget.
            auto* under = static_cast<QWidget*>(watched);
            cover_->setGeometry(under->geometry());
            // Raising after every move or resize keeps the cover above the dialog, which would
            // otherwise be drawn over it.
            cover_->raise();
        }
        return false;
    }

private:
    QWidget* cover_;
};

} // namespace

MapSide::MapSide(CQuillonDlg& window, playback::PlaybackController& controller,
                 MessageSink& messages)
    : window_(window), controller_(controller), messages_(messages) {
    // Settings are read once; the provider chosen here names the dialog's host for the whole run.
    const map::MapSettings settings = map::ReadMapSettings(window.Store());
    bridge_ = std::make_unique<map::CGoogleMapDlgWrap>(settings);
    playback::CMovieDialog* mapWindow = window.MapWindow();
    playback::CLogoDlg* logo = window.Logo();

    // The map dialog fills the map window; the logo covers it while there is
    // no map to show.
    dialog_ = new map::CGoogleMapDlg2(mapWindow);
    dialog_->SetHost(bridge_.get(), map::ProviderName(settings.provider));
    mapWindow->SetContent(dialog_);
    dialog_->installEventFilter(new CoverFollower(logo, dialog_));
    // The filter only reacts to later moves and resizes, so the cover is placed and raised once by
    // hand here.
    logo->setGeometry(dialog_->geometry());
    logo->raise();
    bridge_->SetDialog(dialog_);
    bridge_->SetMapWindow(mapWindow);
    // The map window (with the dialog and the logo) goes before the playback
    // host at shutdown: nothing reaches them after that.
    connect(mapWindow, &QObject::destroyed, this, [this] {
        // From here on dialog_ is null and the bridge holds no dialog; windowGone_ records that
        // the window went.
        windowGone_ = true;
        bridge_->SetDialog(nullptr);
        dialog_ = nullptr;
    });

    bridge_->groupTrack = [this] {
        // The track is returned by value, so the caller gets a copy taken while the loader thread
        // cannot replace it.
        std::lock_guard lock(trackLock_);
        return track_;
    };
    bridge_->currentTrack = [this]() -> std::optional<std::vector<GpsSample>> {
        engine::EngineContext* t = controller_.TelemetryEngine();
        // Nothing is returned while there is no telemetry engine or the controller is not ready.
        if (!t || !controller_.Ready()) {
            return std::nullopt;
        }
        // Both engines' main locks, front (0) then rear (1), are held while display.gps is copied
        // into the result.
        engine::EngineLock front(window_.Engine(0).mainLock);
        engine::EngineLock rear(window_.Engine(1).mainLock);
        return t->display.gps;
    };

    MapPaneWorld world;
    world.fullScreen = [this] { return window_.isFullScreenOn(); };
    world.mapSwitchOn = [this] { return window_.mapShown(); };
    world.recordingCurrent = [this] {
        return controller_.Ready() && controller_.currentRecording >= 0;
    };
    world.parking = [this] {
        const int row = controller_.currentRecording;
        const RecordingList& list = controller_.Playlist();
        // A row of -1, or one past the list's end, counts as not parking.
        return row >= 0 && row < static_cast<int>(list.size()) &&
               list[static_cast<std::size_t>(row)].parkingGroup != 0;
    };
    world.hasGpsSamples = [this] {
        engine::EngineContext* t = controller_.TelemetryEngine();
        return t && !t->display.gps.empty();
    };
    world.currentFix = [this]() -> const GpsSample* {
        engine::EngineContext* t = controller_.TelemetryEngine();
        if (!t) {
            return nullptr;
        }
        // The sample at the telemetry engine's current frame; without one there is no fix.
        const SensorSample* s = SampleAtFrame(t->display, window_.Ops().CurrentFrame(*t));
        return s ? s->gps : nullptr;
    };
    world.playState = [this] { return controller_.PlayState(); };
    world.events = [this] {
        std::vector<map::MapEvent> events;
        if (window_.Graph()->dataPresent()) {
            for (const views::EventEntry& e : window_.Graph()->BuildEventList()) {
                events.push_back({e.code, e.sample});
            }
        }
        return events;
    };
    // No current recording (-1) reports row 0.
    world.recordingRow = [this] { return std::max(0, controller_.currentRecording); };
    world.focusMap = [this] { dialog_->setFocus(Qt::OtherFocusReason); };
    world.repaintWindow = [this] { window_.update(); };
    pane_ = std::make_unique<MapPaneControl>(*bridge_, *logo, std::move(world));
    // The check result is kept so a later notice can describe it.
    runtimeCheck_ = map::CheckWebEngine();
    pane_->runtimePresent = runtimeCheck_.available();

    connect(bridge_.get(), &map::CGoogleMapDlgWrap::pageReported, this, [this] {
        if (MapPaneControl* pane = LivePane()) {
            pane->OnMapReady();
        }
    });
    connect(bridge_.get(), &map::CGoogleMapDlgWrap::frameRequested, this,
            [this](int frame) { controller_.SeekTo(frame); });
    // Only the engine itself failing turns the map off for the run; a page
    // that does not load is the dialog's log line.
    connect(dialog_, &map::CGoogleMapDlg2::webEngineFailed, this, [this] {
        // The stored result is replaced, so the notice describes the process failure rather than
        // the start-up check.
        runtimeCheck_ = map::ProcessFailure();
        MapPaneControl* pane = LivePane();
        if (!pane) {
            return;
        }
        pane->runtimePresent = false;
        pane->UpdateMapPane();
        if (!runtimeNoticeShown_) {
            runtimeNoticeShown_ = true;
            map::ShowRuntimeMissingNotice(runtimeCheck_, RuntimeNotice(), &messages_);
        }
    });
    // The logo's picture follows the checker's results while it is shown; a
    // result that arrives after the map window (and its logo) went is dropped.
    connect(
        &bridge_->connection, &map::CInetConnectionAsync::checked, this,
        [this] {
            MapPaneControl* pane = LivePane();
            if (pane && pane->logoShown) {
                pane->ChooseLogoPicture();
            }
        },
        Qt::QueuedConnection);
    // The checker starts only after its signal is connected, so no result is missed.
    bridge_->connection.Start();
}

MapSide::~MapSide() {
    // The loader thread writes track_ under trackLock_, both members of this object, so it must
    // end first.
    WaitForLoader();
}

void MapSide::WaitForLoader() {
    if (loader_.joinable()) {
        loader_.join();
    }
}

void MapSide::LoadTrack(const RecordingList& recordings) {
    // Waits for an earlier load first, so at most one loader thread exists; the caller blocks
    // until it ends.
    WaitForLoader();
    std::vector<QString> paths;
    for (const RecordingEntry& e : recordings) {
        // The front file's path, or the rear file's when there is no front file.
        paths.push_back(e.frontPath.isEmpty() ? e.rearPath : e.frontPath);
    }
    // The track is built in a local vector and moved in under the lock, so groupTrack sees either
    // the old track or the whole new one.
    loader_ = std::thread([this, paths = std::move(paths)] {
        std::vector<GpsSample> track;
        LoadTrackPoints(paths, track);
        StartupMark("group-track-loaded");
        std::lock_guard lock(trackLock_);
        track_ = std::move(track);
    });
}

map::CompactNotice MapSide::RuntimeNotice() {
    // The update dialog in its compact layout, until it is closed.
    return [this](const QString& caption, const QString& text) {
        // The returned callback captures this and builds the dialog each time it runs, so it must
        // not outlive this MapSide.
        settings::CUpdateDialog dialog(window_.Scale(), window_.Fonts());
        dialog.SetNotice(text, true);
        dialog.setWindowTitle(caption);
        dialog.exec();
    };
}

void MapSide::OnMapSwitch(bool on) {
    if (MapPaneControl* pane = LivePane()) {
        pane->OnMapSwitch(on);
    }
}

void MapSide::OnDeferredStart() {
    // Posted at start: a window shut down before it ran has nothing to start.
    if (!LivePane()) {
        return;
    }
    StartupMark("map-deferred-start");
    // Shown here only when no runtime was found and the failure handler has not already shown it.
    if (!pane_->runtimePresent && !runtimeNoticeShown_) {
        runtimeNoticeShown_ = true;
        map::ShowRuntimeMissingNotice(runtimeCheck_, RuntimeNotice(), &messages_);
    }
    pane_->OnDeferredStart();
    StartupMark("map-deferred-done");
}

} // namespace kv::app
