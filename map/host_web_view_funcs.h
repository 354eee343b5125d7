#pragma once

#include <QString>
#include <QVariant>

namespace kv::map {

// What the host object asks of the map side when the page calls it.
class IHostWebViewFuncs {
public:
    virtual ~IHostWebViewFuncs() = default;

    // 1 when the page can draw the map (the map display is on, and the map
    // library is bundled or its service can be reached), else 0.
    virtual int ConnectTest() = 0;
    // 1 when the background map's tiles can be loaded from the network (the
    // map display is on and the service answers), else 0: the page then draws
    // on the tiles it has cached and says that the background needs a
    // connection.
    virtual int TilesOnline() = 0;
    // The script the page loads the map library from.
    virtual QString GetMapUrl() = 0;
    // The track of the folder's recordings ([0] when there is none).
    virtual QVariant GetGpsData() = 0;
    // The track of the current recording; null without telemetry.
    virtual QVariant GetGridData() = 0;
    // The playback position in frames, as decimal text.
    virtual QString GetRelJpgNum() = 0;
    // An event point was clicked: playback goes to frame ipos.
    virtual void OnClickCrashPoint(int ifile, int igrid, int ipos, int valid, double lat,
                                   double lng, double speed, double direction) = 0;
    // The page has loaded the map library.
    virtual void OnInitHtml() = 0;
    // The page wants the update message.
    virtual void SetSend() = 0;
};

} // namespace kv::map
