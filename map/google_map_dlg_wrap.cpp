/*
 * Answers the page's host-object calls and runs the main window's map scripts. pageReady is set by
 * OnInitHtml and cleared when ConnectTest answers 0; until it is set, RebuildMap and
 * SendEventPoints send nothing. Page clicks and the page-ready report reach the main window as
 * queued signals, so they are handled after the page's call has returned. The play status is
 * stored on the dialog and goes to the page, together with its position, when the page calls
 * SetSend.
 */
#include "google_map_dlg_wrap.h"

#include <QMetaObject>

namespace kv::map {

// The connection checker targets the service root of the configured provider.
CGoogleMapDlgWrap::CGoogleMapDlgWrap(MapSettings settings, QObject* parent)
    : QObject(parent), connection(MapServiceRoot(settings.provider)),
      settings_(std::move(settings)) {}

CGoogleMapDlgWrap::~CGoogleMapDlgWrap() = default;

void CGoogleMapDlgWrap::RunScript(const QString& script) {
    if (mapDialog) {
        mapDialog->RunScript(script);
    }
}

void CGoogleMapDlgWrap::RebuildMap(int recording, bool withGroupTrack) {
    if (!pageReady) {
        return;
    }
    for (const QString& script : RebuildScripts(recording, withGroupTrack)) {
        RunScript(script);
    }
}

bool CGoogleMapDlgWrap::SendEventPoints(std::span<const MapEvent> events, int recording,
                                        bool withGroupTrack) {
    if (!pageReady) {
        return true;
    }
    RebuildMap(recording, withGroupTrack);
    const EventScripts points = EventPointScripts(events, recording);
    for (const QString& script : points.scripts) {
        RunScript(script);
    }
    return points.complete;
}

void CGoogleMapDlgWrap::SetPlayState(int state) {
    if (!mapDialog) {
        return;
    }
    // Any state other than 0, 1 or 2 leaves the status as it was; only "stop" also runs the marker
    // script.
    switch (state) {
    case 0:
        mapDialog->mapStatus.clear();
        break;
    case 1:
        mapDialog->mapStatus = QStringLiteral("pause");
        break;
    case 2:
        mapDialog->mapStatus = QStringLiteral("stop");
        RunScript(QStringLiteral("orbitgrplist.MoveMarker()"));
        break;
    default:
        break;
    }
}

bool CGoogleMapDlgWrap::ShowMap(bool show) {
    if (!mapWindow_) {
        return false;
    }
    // For example, if the window was already shown elsewhere, show(true) returns false and
    // mapVisible stays false, so a later show(false) leaves that window alone.
    if (show && !mapVisible && !mapWindow_->isVisible()) {
        mapWindow_->show();
        mapVisible = true;
        return true;
    }
    if (!show && mapVisible && mapWindow_->isVisible()) {
        mapWindow_->hide();
        mapVisible = false;
        return true;
    }
    return false;
}

int CGoogleMapDlgWrap::ConnectTest() {
    // A disabled display answers 0 without clearing pageReady. Enabled but not connected gives 1
    // for Leaflet, while other providers get 0 and pageReady is cleared.
    if (connection.enabled.load() == 0) {
        return 0;
    }
    const bool drawsOffline = settings_.provider == MapProvider::Leaflet;
    const int answer = drawsOffline || connection.connected.load() != 0 ? 1 : 0;
    if (answer == 0) {
        pageReady = false;
    }
    return answer;
}

int CGoogleMapDlgWrap::TilesOnline() {
    return connection.enabled.load() != 0 && connection.connected.load() != 0 ? 1 : 0;
}

QString CGoogleMapDlgWrap::GetMapUrl() {
    return MapScriptUrl(settings_);
}

QVariant CGoogleMapDlgWrap::GetGpsData() {
    // Without a callback, the page gets an empty track array.
    if (!groupTrack) {
        return TrackArray({});
    }
    const std::vector<GpsSample> track = groupTrack();
    return TrackArray(track);
}

QVariant CGoogleMapDlgWrap::GetGridData() {
    if (!currentTrack) {
        return {};
    }
    const std::optional<std::vector<GpsSample>> track = currentTrack();
    if (!track) {
        return {};
    }
    return TrackArray(*track);
}

QString CGoogleMapDlgWrap::GetRelJpgNum() {
    // For example, a pageFramePosition of 1234 is sent as "1234".
    return QString::asprintf("%d", pageFramePosition);
}

void CGoogleMapDlgWrap::OnClickCrashPoint(int, int, int ipos, int, double, double, double, double) {
    // Only ipos is used; the signal is queued so the page's call returns before playback moves.
    QMetaObject::invokeMethod(
        this, [this, ipos] { Q_EMIT frameRequested(ipos); }, Qt::QueuedConnection);
}

void CGoogleMapDlgWrap::OnInitHtml() {
    // pageReady is set at once, so calls later in the same turn already draw; only the signal
    // waits for the event loop.
    pageReady = true;
    QMetaObject::invokeMethod(
        this, [this] { Q_EMIT pageReported(); }, Qt::QueuedConnection);
}

void CGoogleMapDlgWrap::SetSend() {
    if (!mapDialog) {
        return;
    }
    // The message carries the dialog's current lat, lng and play status.
    mapDialog->PostUpdate(
        UpdateMessage(mapDialog->mapLat, mapDialog->mapLng, mapDialog->mapStatus));
}

} // namespace kv::map
