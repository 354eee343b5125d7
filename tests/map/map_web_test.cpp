// The real map page in Qt WebEngine, drawing with the bundled Leaflet: the
// wrapper answers with the track and the events of a recording, and the
// drawn lines and markers are read back from the page. Offline (the network
// blocked) the track, the markers, the position and the scale are drawn on a
// plain background under a banner; with a tile server on 127.0.0.1 the tiles
// appear, and they come from the disk cache once the server is gone.

#include "HostWebViewObject.h"
#include "cardmaker.h"
#include "event_channels.h"
#include "google_map_dlg2.h"
#include "google_map_dlg_wrap.h"
#include "map_profile.h"
#include "map_protocol.h"
#include "screenshot_folder.h"
#include "telemetry_reader.h"
#include "ui_texts.h"
#include "wait_for.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QHostAddress>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace kv::map {
namespace {

// Runs script in the page and returns its result (null when none came in time).
QVariant Eval(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    WaitFor([&] { return done; });
    return result;
}

// How many of a picture's samples (every fourth pixel of every fourth row)
// have colour.
int ColourPixels(const QImage& shot, QRgb colour) {
    int n = 0;
    for (int y = 0; y < shot.height(); y += 4) {
        for (int x = 0; x < shot.width(); x += 4) {
            n += (shot.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? 1 : 0;
        }
    }
    return n;
}

// A quarter of the picture's samples.
int QuarterOfSamples(const QImage& shot) {
    return (shot.width() / 4) * (shot.height() / 4) / 4;
}

// The banner in the top right corner: light pixels there.
bool BannerInPicture(const QImage& shot) {
    int n = 0;
    const QRect inside = QRect(shot.width() - 150, 0, 150, 30) & shot.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            n += qGray(shot.pixel(x, y)) >= 240 ? 1 : 0;
        }
    }
    return n > 500;
}

// One 60 s impact recording driving the whole scripted route (speeding,
// drive support, emergency stop, a G-sensor trigger, the tunnel).
class MapPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        cardmaker::RecordingSpec recipe;
        recipe.fileName = QStringLiteral("AG__-261205-093000-000101F.AVI");
        recipe.width = 160;
        recipe.height = 96;
        recipe.seconds = 60.0;
        recipe.audio = false;
        recipe.sessionPace = 60.0 / 13.0;
        recipe.triggerAxis = 'X';
        frames_ = cardmaker::FrameCount(recipe);
        path_ = new QString(dir_->filePath(recipe.fileName));
        QString error;
        ASSERT_TRUE(cardmaker::WriteRecording(recipe, *path_, &error)) << error.toStdString();
    }
    static void TearDownTestSuite() {
        delete path_;
        delete dir_;
    }

    void SetUp() override {
        ASSERT_TRUE(reader_.Init());
        ASSERT_TRUE(reader_.Open(*path_));
        reader_.frameDurationMs = 1000.0f / 30.0f;
        ASSERT_TRUE(reader_.BuildFrameIndex(frames_));
        for (const views::EventEntry& e :
             views::BuildEventList(reader_.frameIndex, views::kAllChannelsOn)) {
            events_.push_back({e.code, e.sample});
        }

        Open(wrap_, dialog_);
        ASSERT_TRUE(WaitFor([this] { return wrap_.pageReady; })) << "the page did not report ready";
        ASSERT_NE(dialog_.view(), nullptr);
    }

    // The map dialog over the recording, connected unless Configure says
    // otherwise.
    void Open(CGoogleMapDlgWrap& wrap, CGoogleMapDlg2& dialog) {
        wrap.currentTrack = [this] { return std::optional(reader_.gps); };
        wrap.groupTrack = [this] { return reader_.gps; };
        wrap.connection.enabled = 1;
        wrap.connection.connected = 1;
        dialog.SetHost(&wrap, ProviderName(MapProvider::Leaflet));
        Configure(wrap, dialog);
        wrap.SetDialog(&dialog);
        dialog.resize(444, 369);
        dialog.show();
    }
    virtual void Configure(CGoogleMapDlgWrap&, CGoogleMapDlg2&) {}

    QWebEnginePage* Page() const { return dialog_.view()->page(); }

    // The sample the marker stands on for a position: the last one before
    // the first sample at or after it.
    const GpsSample* MarkerSample(int position) const {
        std::vector<const GpsSample*> valid;
        for (const GpsSample& g : reader_.gps) {
            if (g.valid) {
                valid.push_back(&g);
            }
        }
        const auto first = std::find_if(valid.begin(), valid.end(),
                                        [&](const GpsSample* g) { return position <= g->frame; });
        std::size_t index = static_cast<std::size_t>(first - valid.begin());
        if (index > 0) {
            index = std::min(index - 1, valid.size() - 1);
        }
        return valid.empty() ? nullptr : valid[index];
    }

    // The recording shown at position, with its events, as the main window
    // sends it after the page reported ready.
    void Draw(int position) { DrawIn(wrap_, position); }
    void DrawIn(CGoogleMapDlgWrap& wrap, int position) {
        wrap.pageFramePosition = position;
        const EventScripts expected = EventPointScripts(events_, 0);
        eventsSent_ = static_cast<int>(expected.scripts.size());
        ASSERT_GT(eventsSent_, 0);
        ASSERT_TRUE(wrap.SendEventPoints(events_, 0, true));
        wrap.SetPlayState(1);
        QWebEnginePage* page = static_cast<CGoogleMapDlg2*>(wrap.mapDialog)->view()->page();
        ASSERT_TRUE(WaitFor([&] {
            return Eval(page, QStringLiteral("cplist.markers.length")).toInt() == eventsSent_ &&
                   Eval(page, QStringLiteral("orbitgrplist.histline.length + "
                                             "orbitgrplist.schline.length"))
                           .toInt() > 0;
        })) << "the page did not draw";
    }

    // What the page drew: the folder's track, the driven and remaining
    // parts, the markers (events and position), the scale and the banner.
    struct Drawn {
        int trackPieces = 0;
        int trackPaths = 0;
        int partPaths = 0;
        int markers = 0;
        int scales = 0;
        QString banner;
        bool plainBackground = false;
        int tilesLoaded = 0;
    };
    static Drawn Read(QWebEnginePage* page) {
        const QVariantList v =
            Eval(page,
                 QStringLiteral("(function () { var q = s => document.querySelectorAll(s);"
                                " var b = document.querySelector('.map-offline-banner');"
                                " return [orbitgrplist.grpline.length, q('.leaflet-track1-pane "
                                "path').length, q('.leaflet-track2-pane path').length,"
                                " q('.leaflet-marker-pane img').length, q('.leaflet-control-scale')"
                                ".length, b ? b.textContent : '', document.getElementById("
                                "'map_canvas').classList.contains('map-offline'),"
                                " q('.leaflet-tile-loaded').length]; })()"))
                .toList();
        EXPECT_EQ(v.size(), 8);
        if (v.size() != 8) {
            return {};
        }
        return {v[0].toInt(), v[1].toInt(),    v[2].toInt(),  v[3].toInt(),
                v[4].toInt(), v[5].toString(), v[6].toBool(), v[7].toInt()};
    }

    static QTemporaryDir* dir_;
    static QString* path_;
    static int frames_;
    TelemetryReader reader_;
    std::vector<MapEvent> events_;
    int eventsSent_ = 0;
    CGoogleMapDlgWrap wrap_{MapSettings{}};
    CGoogleMapDlg2 dialog_;
};

QTemporaryDir* MapPage::dir_ = nullptr;
QString* MapPage::path_ = nullptr;
int MapPage::frames_ = 0;

TEST_F(MapPage, DrawsTheRecordingWithLeaflet) {
    EXPECT_DOUBLE_EQ(dialog_.view()->zoomFactor(), kMapZoomFactor);
    const int position = frames_ / 2;
    Draw(position);

    // The folder's track: every valid sample lies on one of its pieces.
    const auto validFixes = std::count_if(reader_.gps.begin(), reader_.gps.end(),
                                          [](const GpsSample& g) { return g.valid != 0; });
    EXPECT_EQ(Eval(Page(), QStringLiteral("orbitgrplist.grpline.reduce((n, l) => n + "
                                          "l.getLatLngs().length, 0)"))
                  .toInt(),
              validFixes);
    EXPECT_EQ(Eval(Page(), QStringLiteral("document.querySelectorAll('.leaflet-track1-pane "
                                          "path').length"))
                  .toInt(),
              Eval(Page(), QStringLiteral("orbitgrplist.grpline.length")).toInt());

    // Half-way: a driven (blue) and a remaining (red) part above it.
    const QStringList colours =
        Eval(Page(), QStringLiteral("Array.from(document.querySelectorAll('.leaflet-track2-pane "
                                    "path')).map(p => p.getAttribute('stroke'))"))
            .toStringList();
    EXPECT_TRUE(colours.contains("#0000FF")) << colours.join(' ').toStdString();
    EXPECT_TRUE(colours.contains("#FF0000")) << colours.join(' ').toStdString();

    // One icon per event point plus the position marker, which stands on the
    // sample before the position.
    EXPECT_EQ(Eval(Page(), QStringLiteral("document.querySelectorAll('.leaflet-marker-pane "
                                          "img').length"))
                  .toInt(),
              eventsSent_ + 1);
    EXPECT_EQ(Eval(Page(), QStringLiteral("document.querySelectorAll('.leaflet-shadow-pane "
                                          "img').length"))
                  .toInt(),
              eventsSent_ + 1);
    const GpsSample* at = MarkerSample(position);
    ASSERT_NE(at, nullptr);
    const QVariantList marker =
        Eval(Page(), QStringLiteral("[g_marker.getLatLng().lat, g_marker.getLatLng().lng]"))
            .toList();
    ASSERT_EQ(marker.size(), 2);
    EXPECT_NEAR(marker[0].toDouble(), at->latitude, 1e-9);
    EXPECT_NEAR(marker[1].toDouble(), at->longitude, 1e-9);

    // Each event's icon is its code's.
    const QVariantList icons =
        Eval(Page(), QStringLiteral("cplist.markers.map(cp => [cp.icolor, "
                                    "cp.marker.getElement().getAttribute('src')])"))
            .toList();
    ASSERT_EQ(icons.size(), eventsSent_);
    for (const QVariant& icon : icons) {
        const QVariantList pair = icon.toList();
        const int code = pair[0].toInt();
        const QString want = code <= 4 ? QStringLiteral("icons/gsensor.svg")
                                       : QStringLiteral("icons/event%1.svg").arg(code);
        EXPECT_EQ(pair[1].toString(), want);
    }

    // The map window as the user sees it.
    QImage shot = dialog_.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(ScreenshotFolder() + QStringLiteral("/map_window_leaflet.png")));
}

TEST_F(MapPage, AClickOnAnEventPointAsksForItsFrame) {
    Draw(0);
    QSignalSpy frames(&wrap_, &CGoogleMapDlgWrap::frameRequested);
    const int frame = Eval(Page(), QStringLiteral("cplist.markers[1].ipos")).toInt();
    Eval(Page(), QStringLiteral("cplist.markers[1].marker.fire('click'); 1"));
    ASSERT_TRUE(WaitFor([&] { return !frames.isEmpty(); }));
    EXPECT_EQ(frames.at(0).at(0).toInt(), frame);
    EXPECT_GT(frame, 0);
}

// The connection going no longer takes the map (the bundled Leaflet draws
// the card's track without it): the banner comes and goes with it. Switching
// the map display off drops the map; on again, the page reports anew.
TEST_F(MapPage, OfflineTheMapStaysUnderABannerTheSwitchDropsIt) {
    Draw(frames_ / 2);
    EXPECT_TRUE(Read(Page()).banner.isEmpty());
    wrap_.connection.connected = 0;
    ASSERT_TRUE(WaitFor([&] { return !Read(Page()).banner.isEmpty(); }));
    EXPECT_TRUE(Eval(Page(), QStringLiteral("g_map !== null")).toBool());
    EXPECT_TRUE(wrap_.pageReady);
    EXPECT_GT(Read(Page()).trackPaths, 0);
    wrap_.connection.connected = 1;
    ASSERT_TRUE(WaitFor([&] { return Read(Page()).banner.isEmpty(); }));
    EXPECT_FALSE(Read(Page()).plainBackground);

    wrap_.connection.enabled = 0;
    ASSERT_TRUE(WaitFor([&] {
        return Eval(Page(), QStringLiteral("g_map === null && g_script === null")).toBool();
    }));
    QSignalSpy reported(&wrap_, &CGoogleMapDlgWrap::pageReported);
    wrap_.connection.enabled = 1;
    ASSERT_TRUE(WaitFor([&] { return !reported.isEmpty(); })) << "the page did not report again";
    EXPECT_TRUE(Eval(Page(), QStringLiteral("g_map !== null")).toBool());
}

// Every request outside the page's own resources refused, and the checker
// finding no connection: the map draws the recording all the same.
class OfflineMapPage : public MapPage {
protected:
    void Configure(CGoogleMapDlgWrap& wrap, CGoogleMapDlg2& dialog) override {
        wrap.connection.connected = 0;
        dialog.SetAllowList(PageAllowList{});
        dialog.SetCacheFolder(cache_.path());
    }
    QTemporaryDir cache_;
};

TEST_F(OfflineMapPage, DrawsTrackPositionAndEventsOnAPlainBackground) {
    const int position = frames_ / 2;
    Draw(position);
    ASSERT_TRUE(WaitFor([&] { return !Read(Page()).banner.isEmpty(); }));
    const Drawn drawn = Read(Page());
    EXPECT_GT(drawn.trackPieces, 0);
    EXPECT_EQ(drawn.trackPaths, drawn.trackPieces);
    EXPECT_GE(drawn.partPaths, 2); // driven and still to come
    EXPECT_EQ(drawn.markers, eventsSent_ + 1);
    EXPECT_EQ(drawn.scales, 1);
    EXPECT_EQ(drawn.banner, QStringLiteral("背景の地図の表示にはインターネット接続が必要です"));
    EXPECT_TRUE(drawn.plainBackground);
    EXPECT_EQ(drawn.tilesLoaded, 0);
    const GpsSample* at = MarkerSample(position);
    ASSERT_NE(at, nullptr);
    const QVariantList marker =
        Eval(Page(), QStringLiteral("[g_marker.getLatLng().lat, g_marker.getLatLng().lng]"))
            .toList();
    ASSERT_EQ(marker.size(), 2);
    EXPECT_NEAR(marker[0].toDouble(), at->latitude, 1e-9);
    EXPECT_NEAR(marker[1].toDouble(), at->longitude, 1e-9);

    // The picture: the plain background and the banner.
    QImage shot;
    EXPECT_TRUE(WaitFor([&] {
        shot = dialog_.grab().toImage();
        return ColourPixels(shot, qRgb(0xf2, 0xef, 0xe9)) > QuarterOfSamples(shot) &&
               BannerInPicture(shot);
    }));
    EXPECT_TRUE(shot.save(ScreenshotFolder() + QStringLiteral("/map_window_offline.png")));
}

// The viewer in English: the page's banner is the English text.
class OfflineMapPageInEnglish : public OfflineMapPage {
protected:
    void Configure(CGoogleMapDlgWrap& wrap, CGoogleMapDlg2& dialog) override {
        SelectUiTextColumn(1);
        OfflineMapPage::Configure(wrap, dialog);
    }
    void TearDown() override {
        OfflineMapPage::TearDown();
        SelectUiTextColumn(0);
    }
};

TEST_F(OfflineMapPageInEnglish, TheBannerSpeaksTheViewersLanguage) {
    Draw(frames_ / 2);
    ASSERT_TRUE(WaitFor([&] { return !Read(Page()).banner.isEmpty(); }));
    EXPECT_EQ(Read(Page()).banner,
              QStringLiteral("The background map needs an internet connection"));
}

// A tile server on 127.0.0.1: every tile is one colour, kept for a day.
class TileServer {
public:
    static constexpr QRgb kColour = qRgb(90, 200, 140);

    TileServer() {
        QImage tile(256, 256, QImage::Format_RGB32);
        tile.fill(kColour);
        QBuffer buffer(&png_);
        buffer.open(QIODevice::WriteOnly);
        tile.save(&buffer, "PNG");
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        port_ = server_.serverPort();
        QObject::connect(&server_, &QTcpServer::pendingConnectionAvailable, [this] { Accept(); });
    }
    // Also once stopped: the address it had.
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    void Stop() { server_.close(); }
    int tilesServed() const { return served_; }
    const QByteArray& png() const { return png_; }
    const QByteArrayList& userAgents() const { return agents_; }

private:
    void Accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                if (request->contains("\r\n\r\n")) {
                    Answer(socket, *request);
                    request->clear();
                }
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void Answer(QTcpSocket* socket, const QByteArray& request) {
        for (const QByteArray& line : request.split('\n')) {
            if (line.toLower().startsWith("user-agent:")) {
                agents_.append(line.mid(11).trimmed());
            }
        }
        ++served_;
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nCache-Control: "
                      "max-age=86400\r\nContent-Length: " +
                      QByteArray::number(png_.size()) + "\r\nConnection: close\r\n\r\n" + png_);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    quint16 port_ = 0;
    QByteArray png_;
    int served_ = 0;
    QByteArrayList agents_;
};

// The page with the local server's tiles: the test's copy of the bundled page
// (its content policy also admits images from 127.0.0.1), the server on the
// allow-list, the tiles cached in a folder of the test's own.
class LocalTilesMapPage : public MapPage {
protected:
    void Configure(CGoogleMapDlgWrap&, CGoogleMapDlg2& dialog) override {
        dialog.SetPageUrl(QUrl(QStringLiteral("qrc:///map/map_local_tiles.html")));
        dialog.SetAllowList(PageAllowList{{tiles_.origin()}, {}});
        dialog.SetTileSource(tiles_.origin() + QStringLiteral("/{z}/{x}/{y}.png"));
        dialog.SetCacheFolder(cache_.path());
    }
    // Whether a file under folder holds bytes (the web engine's disk cache
    // keeps a response's body as it came).
    static bool FolderHolds(const QString& folder, const QByteArray& bytes) {
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(bytes)) {
                return true;
            }
        }
        return false;
    }
    TileServer tiles_;
    QTemporaryDir cache_;
};

TEST_F(LocalTilesMapPage, TilesAppearAndComeFromTheCacheOnceTheServerIsGone) {
    Draw(frames_ / 2);
    ASSERT_TRUE(WaitFor([&] { return Read(Page()).tilesLoaded > 0; })) << "no tile was drawn";
    const Drawn online = Read(Page());
    EXPECT_TRUE(online.banner.isEmpty());
    EXPECT_FALSE(online.plainBackground);
    EXPECT_GT(online.trackPaths, 0);
    EXPECT_EQ(online.markers, eventsSent_ + 1);
    ASSERT_GT(tiles_.tilesServed(), 0);
    for (const QByteArray& agent : tiles_.userAgents()) {
        EXPECT_EQ(agent, MapUserAgent().toUtf8());
    }
    // Only the tiles around the view are asked for (a 444 x 369 window at
    // zoom 0.65 with Leaflet's margin of two tiles: far below a prefetch).
    EXPECT_LE(tiles_.tilesServed(), 64);
    // The tiles fade in; the picture follows.
    QImage shot;
    EXPECT_TRUE(WaitFor([&] {
        shot = dialog_.grab().toImage();
        return ColourPixels(shot, TileServer::kColour) > QuarterOfSamples(shot);
    })) << "the tiles' colour covers "
        << ColourPixels(shot, TileServer::kColour) << " of the picture's samples";
    EXPECT_TRUE(shot.save(ScreenshotFolder() + QStringLiteral("/map_window_local_tiles.png")));

    // The server stops and the connection goes; a new map window over the
    // same cache draws the same tiles without asking anyone.
    const int served = tiles_.tilesServed();
    tiles_.Stop();
    dialog_.hide();
    CGoogleMapDlgWrap wrap{MapSettings{}};
    auto dialog = std::make_unique<CGoogleMapDlg2>();
    Open(wrap, *dialog);
    wrap.connection.connected = 0;
    ASSERT_TRUE(WaitFor([&] { return wrap.pageReady; }));
    DrawIn(wrap, frames_ / 2);
    QWebEnginePage* page = dialog->view()->page();
    ASSERT_TRUE(WaitFor([&] {
        const Drawn d = Read(page);
        return d.tilesLoaded > 0 && !d.banner.isEmpty();
    })) << "no tile came from the cache";
    EXPECT_EQ(tiles_.tilesServed(), served);
    EXPECT_TRUE(WaitFor([&] { return FolderHolds(cache_.path(), tiles_.png()); }))
        << "no tile in the cache folder";
    // The picture: the cached tiles' colour, and the banner (light) in the
    // top right corner.
    QImage cached;
    EXPECT_TRUE(WaitFor([&] {
        cached = dialog->grab().toImage();
        return ColourPixels(cached, TileServer::kColour) > QuarterOfSamples(cached) &&
               BannerInPicture(cached);
    })) << "the cached tiles' colour covers "
        << ColourPixels(cached, TileServer::kColour) << " samples";
    EXPECT_TRUE(cached.save(ScreenshotFolder() + QStringLiteral("/map_window_cached_tiles.png")));
    wrap.SetDialog(nullptr);
}

} // namespace
} // namespace kv::map
