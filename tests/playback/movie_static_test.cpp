// The video panel: click gestures, pictures presented from engine threads,
// the background of a panel without video, and the engine's notices.

#include "engine_context.h"
#include "fake_engine.h"
#include "movie_static.h"
#include "playback_test_support.h"
#include "qt_printers.h"
#include "ui_fonts.h"
#include "ui_texts.h"
#include "wait_for.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleHints>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace kv::playback {
namespace {

using test::FakeOwner;
using test::IsRed;
using test::SendMouse;

// Press and release at one point, with no double-click event between them, so the panel takes it
// as the start of a possible single click and starts its timers.
void Click(QWidget* w, QPoint p) {
    SendMouse(w, QEvent::MouseButtonPress, p);
    SendMouse(w, QEvent::MouseButtonRelease, p);
}

// Press, release, the second press as a double click, release.
void DoubleClick(QWidget* w, QPoint p) {
    Click(w, p);
    SendMouse(w, QEvent::MouseButtonDblClick, p);
    SendMouse(w, QEvent::MouseButtonRelease, p);
}

// Drives the click timers by hand instead of waiting for them, so the test does not depend on the
// platform's double-click time.
TEST(PanelClickTest, SingleClickCallsVideoClickOnceWithThePressPoint) {
    FakeOwner owner;
    CMovieStatic panel(&owner, 1);
    panel.resize(200, 120);
    SendMouse(&panel, QEvent::MouseButtonPress, {30, 40});
    SendMouse(&panel, QEvent::MouseButtonRelease, {33, 44});
    // A press followed by a release starts both timers, and the press timer's interval is the
    // platform double-click interval.
    EXPECT_TRUE(panel.PressTimer().isActive());
    EXPECT_TRUE(panel.ReleaseTimer().isActive());
    EXPECT_EQ(panel.PressTimer().interval(),
              QGuiApplication::styleHints()->mouseDoubleClickInterval());
    EXPECT_TRUE(owner.clicks.empty()) << "a click is only a click when no second press follows";

    // Firing the press timer by hand turns the pending gesture into one owner click, reported with
    // the press point (30,40) and not the release point (33,44), which the panel keeps apart;
    // clickPending stays set afterwards.
    panel.OnPressTimer();
    ASSERT_EQ(owner.clicks.size(), 1u);
    EXPECT_EQ(owner.clicks[0].first, 1);
    EXPECT_EQ(owner.clicks[0].second, QPoint(30, 40));
    EXPECT_EQ(panel.releasePoint(), QPoint(33, 44));
    EXPECT_TRUE(panel.clickPending());

    // While the click is handled a late press timer does not click again.
    panel.OnPressTimer();
    EXPECT_EQ(owner.clicks.size(), 1u);
    // Only the release timer clears clickPending. After that a new click at (5,6) is reported
    // again as the second entry, and toggles stays zero because no double click took place.
    panel.OnReleaseTimer();
    EXPECT_FALSE(panel.clickPending());

    Click(&panel, {5, 6});
    panel.OnPressTimer();
    ASSERT_EQ(owner.clicks.size(), 2u);
    EXPECT_EQ(owner.clicks[1].second, QPoint(5, 6));
    EXPECT_EQ(owner.toggles, 0);
}

// The same with the timers running on their own, at a short double-click time.
TEST(PanelClickTest, TimersRecogniseAClickAfterTheDoubleClickTime) {
    // The double-click interval belongs to the whole process, so it is saved, set to 20 ms so the
    // real timers fire well within WaitFor, and put back afterwards.
    QStyleHints* hints = QGuiApplication::styleHints();
    const int saved = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(20);
    FakeOwner owner;
    CMovieStatic panel(&owner, 0);
    panel.resize(200, 120);
    Click(&panel, {12, 34});
    EXPECT_TRUE(WaitFor([&] { return !owner.clicks.empty(); }));
    EXPECT_TRUE(WaitFor([&] { return !panel.clickPending(); }));
    // The interval is restored before the ASSERT below, so a failure there cannot leave the 20 ms
    // setting in place for later tests.
    hints->setMouseDoubleClickInterval(saved);
    ASSERT_EQ(owner.clicks.size(), 1u);
    EXPECT_EQ(owner.clicks[0].second, QPoint(12, 34));
}

// One row of the double-click table: the panel's camera, the owner's mainView, whether zoom mode
// is on, and how many full-screen toggles the owner should count.
struct DoubleClickCase {
    const char* name;
    int camera;
    int mainView;
    bool zoom;
    int toggles;
};

// Lets gtest name a case by its name field in test output, instead of dumping the struct's bytes.
void PrintTo(const DoubleClickCase& c, std::ostream* os) {
    *os << c.name;
}

class PanelDoubleClickTest : public testing::TestWithParam<DoubleClickCase> {};

TEST_P(PanelDoubleClickTest, TogglesFullScreenOnlyOnTheMainViewWithoutZoom) {
    const DoubleClickCase& c = GetParam();
    FakeOwner owner;
    owner.mainView = c.mainView;
    CMovieStatic panel(&owner, c.camera);
    panel.resize(200, 120);
    panel.SetZoomMode(c.zoom);
    // The rows expect one toggle only where camera equals mainView and zoom is off (main_front,
    // main_rear); zoom mode or a panel that is not the main view gets none.
    DoubleClick(&panel, {50, 60});
    EXPECT_EQ(owner.toggles, c.toggles);
    // Neither half of a double click is a click.
    EXPECT_FALSE(panel.PressTimer().isActive());
    EXPECT_FALSE(panel.ReleaseTimer().isActive());
    EXPECT_TRUE(owner.clicks.empty());
    // The mark is gone with the last release: the next press counts again.
    SendMouse(&panel, QEvent::MouseButtonPress, {7, 8});
    EXPECT_TRUE(panel.PressTimer().isActive());
    // The new press is stored as the press point and starts the press timer, which shows that the
    // double-click mark no longer swallows presses.
    EXPECT_EQ(panel.pressPoint(), QPoint(7, 8));
}

// The name lambda turns each row's name into the test's suffix, so a failure reads, for example,
// .../main_zoom.
INSTANTIATE_TEST_SUITE_P(Panels, PanelDoubleClickTest,
                         testing::Values(DoubleClickCase{"main_front", 0, 0, false, 1},
                                         DoubleClickCase{"main_rear", 1, 1, false, 1},
                                         DoubleClickCase{"main_zoom", 0, 0, true, 0},
                                         DoubleClickCase{"second_front", 0, 1, false, 0},
                                         DoubleClickCase{"second_rear", 1, 0, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PanelClickTest, RightClickAsksForTheVideoMenu) {
    FakeOwner owner;
    CMovieStatic panel(&owner, 1);
    panel.resize(200, 120);
    // A context menu event with the local point (20,30) and the global point (420,330). The owner
    // must receive the global point and the panel itself as the menu's parent.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 30), QPoint(420, 330));
    QApplication::sendEvent(&panel, &event);
    ASSERT_EQ(owner.menus.size(), 1u);
    EXPECT_EQ(owner.menus[0].first, QPoint(420, 330));
    EXPECT_EQ(owner.menus[0].second, &panel);
    // A right button does not start the click timers.
    SendMouse(&panel, QEvent::MouseButtonPress, {20, 30}, Qt::RightButton);
    EXPECT_FALSE(panel.PressTimer().isActive());
}

TEST(PanelCursorTest, ZoomModeShowsTheMagnifierAtTheScaledSize) {
    FakeOwner owner;
    // The test runs at scale 1.0 and 1.5, so the cursor pixmap's device-independent size must
    // follow Scaled(32, s) and cannot stay at a fixed 32.
    for (const double s : {1.0, 1.5}) {
        CMovieStatic panel(&owner, 0);
        panel.SetScale(UiScale(s, 1.0));
        panel.SetZoomMode(true);
        EXPECT_TRUE(panel.zoomMode());
        // A bitmap shape means a custom pixmap was set. The ASSERT stops the test before pixmap()
        // is read from a cursor that has no pixmap.
        ASSERT_EQ(panel.cursor().shape(), Qt::BitmapCursor);
        EXPECT_EQ(panel.cursor().pixmap().deviceIndependentSize().toSize(),
                  QSize(Scaled(32, s), Scaled(32, s)));
        // Leaving zoom mode puts the plain arrow cursor back.
        panel.SetZoomMode(false);
        EXPECT_EQ(panel.cursor().shape(), Qt::ArrowCursor);
    }
}

// A picture of four flat quarters, to see where each part lands.
QImage Quarters(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    // Integer halves: the right and bottom quarters take the remainder, so for an odd width such
    // as 101 the split is 50 and 51 columns and no pixel is left unfilled.
    const int w = size.width() / 2;
    const int h = size.height() / 2;
    painter.fillRect(0, 0, w, h, Qt::red);
    painter.fillRect(w, 0, size.width() - w, h, Qt::green);
    painter.fillRect(0, h, w, size.height() - h, Qt::blue);
    painter.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

// Calls Present on a separate std::thread and joins it, so the panel receives the picture off the
// window thread. The lambda captures panel and picture by reference, which holds only because join
// returns before this function does.
void PresentFromThread(CMovieStatic& panel, const QImage& picture, std::int64_t frame) {
    std::thread presenter([&] { panel.Present(picture, frame); });
    presenter.join();
}

// pictureRect is where the panel must place the picture, in panel coordinates and possibly past
// its edges; pictureSize is the size of the image actually presented.
struct PlaceCase {
    const char* name;
    QRect pictureRect;
    QSize pictureSize; // as presented; the engine may lag behind a new layout
};

void PrintTo(const PlaceCase& c, std::ostream* os) {
    *os << c.name;
}

class PanelPresentTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PanelPresentTest, PictureLandsAtThePictureRectangleOnBlack) {
    const PlaceCase& c = GetParam();
    FakeOwner owner;
    CMovieStatic panel(&owner, 0);
    // The panel is shown and pending events are processed before the PaintCounter is attached, so
    // the counted paints come from the presented picture and not from the first show.
    panel.resize(200, 120);
    panel.show();
    ASSERT_TRUE(WaitFor([&] { return panel.isVisible(); }));
    QCoreApplication::processEvents();
    test::PaintCounter counter(&panel);

    // The rectangle is also set from a non-window thread, then the picture is presented as frame
    // 42.
    std::thread([&] { panel.SetPictureRect(c.pictureRect); }).join();
    PresentFromThread(panel, Quarters(c.pictureSize), 42);
    EXPECT_TRUE(WaitFor([&] { return counter.paints > 0; }))
        << "a picture from an engine thread repaints the panel";
    // PictureFrame keeps the frame number passed to Present, and PictureRect keeps the rectangle
    // set from the other thread.
    EXPECT_EQ(panel.PictureFrame(), 42);
    EXPECT_EQ(panel.PictureRect(), c.pictureRect);

    const QImage shot = panel.grab().toImage();
    const QRect r = c.pictureRect;
    const int midX = r.x() + r.width() / 2;
    const int midY = r.y() + r.height() / 2;
    // The part of the picture rectangle that lies on screen. For zoomed_past_the_edges,
    // (-50,-30,300,180), this is the whole 200x120 panel, so the corner probes land on picture at
    // the panel's own corners.
    const QRect inside = r.intersected(panel.rect());
    const auto at = [&](int x, int y) { return QColor(shot.pixel(x, y)); };
    // Each quarter, a few pixels in from the centre, where it is on screen.
    const struct {
        int dx, dy;
        QColor colour;
    } quarters[] = {{-3, -3, Qt::red}, {3, -3, Qt::green}, {-3, 3, Qt::blue}, {3, 3, Qt::yellow}};
    // Probes 3 pixels from the rectangle's centre land one in each quarter. For
    // picture_of_the_old_size an 80x50 image fills a 160x100 rectangle, so the colours only match
    // if the picture is stretched to the rectangle. Probes that fall outside the panel are
    // skipped.
    for (const auto& q : quarters) {
        const QPoint p(midX + q.dx, midY + q.dy);
        if (panel.rect().contains(p)) {
            EXPECT_EQ(at(p.x(), p.y()), q.colour) << "at " << testing::PrintToString(p);
        }
    }
    // Inside corners are picture, the panel outside it black.
    EXPECT_NE(at(inside.left(), inside.top()), QColor(Qt::black));
    EXPECT_NE(at(inside.right(), inside.bottom()), QColor(Qt::black));
    // Black beside the rectangle is checked only where there is room on that side. For
    // letterboxed, (40,20,100,60), the probes are at x=39 and at x=140 (right() is 139), both on
    // row 50.
    if (r.left() > 0) {
        EXPECT_EQ(at(r.left() - 1, midY), QColor(Qt::black));
        EXPECT_EQ(at(0, 0), QColor(Qt::black));
    }
    if (r.right() < panel.width() - 1) {
        EXPECT_EQ(at(r.right() + 1, midY), QColor(Qt::black));
        EXPECT_EQ(at(panel.width() - 1, panel.height() - 1), QColor(Qt::black));
    }
}

// Both the letterboxed and the moved_right rectangles leave black on both sides (moved_right ends
// at x=179 of 200). zoomed_past_the_edges leaves none, so for it only the picture probes run.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PanelPresentTest,
    testing::Values(PlaceCase{"letterboxed", {40, 20, 100, 60}, {100, 60}},
                    PlaceCase{"zoomed_past_the_edges", {-50, -30, 300, 180}, {300, 180}},
                    PlaceCase{"moved_right", {120, 10, 60, 100}, {60, 100}},
                    PlaceCase{"picture_of_the_old_size", {20, 10, 160, 100}, {80, 50}}),
    [](const auto& info) { return std::string(info.param.name); });

// The engines as the background rules see them: created, and in a play state.
struct EngineStates {
    bool created;
    int playState;
};

// camera picks which engine is the panel's own. red says whether the notice text must be drawn,
// and repaintAsked whether painting must ask the panel's own engine for Repaint.
struct BackgroundCase {
    const char* name;
    int camera;
    EngineStates front;
    EngineStates rear;
    UiText text; // the notice, when red is expected
    bool red;
    bool repaintAsked;
};

void PrintTo(const BackgroundCase& c, std::ostream* os) {
    *os << c.name;
}

class PanelBackgroundTest : public testing::TestWithParam<BackgroundCase> {};

TEST_P(PanelBackgroundTest, NoticeOnlyWhenTheOtherCameraAloneIsOpen) {
    const BackgroundCase& c = GetParam();
    // contexts[0] is the front engine and contexts[1] the rear one, as the table's front and rear
    // fields fill them.
    engine::EngineContext contexts[2];
    contexts[0].created = c.front.created;
    contexts[0].playState = c.front.playState;
    contexts[1].created = c.rear.created;
    contexts[1].playState = c.rear.playState;
    FakeOwner owner;
    CMovieStatic panel(&owner, c.camera);
    const UiScale scale(1.0, 1.0);
    // A fixed font family, scale and 96 dpi, so the text width measured with QFontMetrics below
    // matches what the panel draws.
    const QFont font = UiFonts(QStringLiteral("Noto Sans CJK JP"), scale, 96.0).pt13();
    panel.SetTextFont(font);
    panel.SetEngines(contexts, &engine::FakeEngine());
    panel.resize(444, 250);

    // Every pixel is scanned. Red pixels widen the notice's bounding box. Any other pixel must
    // have equal green and blue, so nothing but black and red shades may be drawn.
    const QImage shot = panel.grab().toImage();
    int minX = shot.width();
    int maxX = -1;
    int minY = shot.height();
    int maxY = -1;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (IsRed(p)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            } else {
                ASSERT_EQ(qGreen(p), qBlue(p)) << "only black and red: " << x << ", " << y;
            }
        }
    }
    // maxX stays at -1 when no red pixel was seen, so this compares "some red drawn" with the
    // table's red flag.
    EXPECT_EQ(maxX >= 0, c.red);
    if (c.red) {
        // The right notice, on one line, centred both ways.
        const int advance = QFontMetrics(font).horizontalAdvance(Text(c.text));
        EXPECT_NEAR(maxX - minX + 1, advance, 6);
        EXPECT_LT(maxY - minY + 1, 2 * QFontMetrics(font).height());
        EXPECT_NEAR((minX + maxX) / 2.0, shot.width() / 2.0, 3.0);
        EXPECT_NEAR((minY + maxY) / 2.0, shot.height() / 2.0, 4.0);
    }
    EXPECT_EQ(shot.pixel(0, 0), qRgb(0, 0, 0));

    // Events are processed before the fake's call log is read, so a Repaint that the paint may
    // have posted has been delivered.
    QCoreApplication::processEvents();
    const bool asked =
        engine::FakeStateOf(contexts[c.camera]).calls.contains(QStringLiteral("Repaint"));
    EXPECT_EQ(asked, c.repaintAsked);
}

// Short pairs of a created flag and a play state, used for the table rows.
constexpr EngineStates kNotCreated{false, engine::kClosed};
constexpr EngineStates kClosedEngine{true, engine::kClosed};
constexpr EngineStates kStopped{true, engine::kStopped};
constexpr EngineStates kPlaying{true, engine::kPlaying};
constexpr EngineStates kPaused{true, engine::kPaused};
// A stale play state of an engine that no longer exists counts as closed.
constexpr EngineStates kGone{false, engine::kStopped};

// Reading the table: red appears only where the panel's own engine is not open while the other one
// is stopped, playing or paused. kGone counts as not open, so front_gone_rear_panel shows nothing.
// Repaint is asked only where the panel's own engine is stopped or paused, never when it is
// playing.
INSTANTIATE_TEST_SUITE_P(
    States, PanelBackgroundTest,
    testing::Values(BackgroundCase{"front_only_rear_panel", 1, kStopped, kClosedEngine,
                                   UiText::NoRearVideo, true, false},
                    BackgroundCase{"front_only_playing_rear_panel", 1, kPlaying, kNotCreated,
                                   UiText::NoRearVideo, true, false},
                    BackgroundCase{"rear_only_front_panel", 0, kClosedEngine, kPaused,
                                   UiText::NoFrontVideo, true, false},
                    BackgroundCase{"nothing_open_rear_panel", 1, kClosedEngine, kClosedEngine,
                                   UiText::NoRearVideo, false, false},
                    BackgroundCase{"nothing_created_front_panel", 0, kNotCreated, kNotCreated,
                                   UiText::NoFrontVideo, false, false},
                    BackgroundCase{"front_gone_rear_panel", 1, kGone, kClosedEngine,
                                   UiText::NoRearVideo, false, false},
                    BackgroundCase{"both_open_rear_panel_paused", 1, kStopped, kPaused,
                                   UiText::NoRearVideo, false, true},
                    BackgroundCase{"front_playing_front_panel", 0, kPlaying, kClosedEngine,
                                   UiText::NoFrontVideo, false, false},
                    BackgroundCase{"front_stopped_front_panel", 0, kStopped, kClosedEngine,
                                   UiText::NoFrontVideo, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A rear panel shows its engine's picture, never the notice over it; once
// its engine closes in a recording the front camera still plays, the old
// picture goes and the notice shows.
TEST(PanelBackgroundTest, PictureWhileOpenNoticeAfterClose) {
    engine::EngineContext contexts[2];
    // Both engines are created and playing, and the panel is the rear one (camera 1).
    contexts[0].created = contexts[1].created = true;
    contexts[0].playState = engine::kPlaying;
    contexts[1].playState = engine::kPlaying;
    FakeOwner owner;
    CMovieStatic panel(&owner, 1);
    panel.SetEngines(contexts, &engine::FakeEngine());
    panel.resize(444, 250);
    // The picture fills the whole panel, so the probes at (219,122) and (225,128) land in the red
    // and yellow quarters.
    panel.SetPictureRect(QRect(0, 0, 444, 250));
    PresentFromThread(panel, Quarters(QSize(444, 250)), 3);

    QImage shot = panel.grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(222 - 3, 125 - 3)), QColor(Qt::red)); // the picture's quarter
    EXPECT_EQ(QColor(shot.pixel(222 + 3, 125 + 3)), QColor(Qt::yellow));

    // Only the context's play state changes; nothing is called on the panel. The next grab alone
    // must drop the picture, reset PictureFrame to -1 and draw the notice.
    contexts[1].playState = engine::kClosed;
    shot = panel.grab().toImage();
    EXPECT_EQ(shot.pixel(222 + 3, 125 + 3) & 0xFFFFFF, 0u);
    EXPECT_EQ(shot.pixel(5, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(panel.PictureFrame(), -1);
    bool red = false;
    // The notice is looked for along rows 125 and 127, near the vertical centre, and the loop
    // stops at the first red pixel.
    for (int x = 0; x < shot.width() && !red; ++x) {
        red = IsRed(shot.pixel(x, 125)) || IsRed(shot.pixel(x, 127));
    }
    EXPECT_TRUE(red);

    // Open again with the picture of the old recording forgotten: black.
    contexts[1].playState = engine::kStopped;
    shot = panel.grab().toImage();
    EXPECT_EQ(shot.pixel(222 + 3, 125 + 3) & 0xFFFFFF, 0u);
}

TEST(PanelNoticeTest, EngineNoticesReachTheOwnerOnTheWindowThread) {
    FakeOwner owner;
    CMovieStatic panel(&owner, 1);
    // Both notices are called from a joined std::thread. Right after join the owner has seen
    // nothing, and only WaitFor's event processing delivers the posted calls.
    std::thread([&] {
        panel.OnReady(1);
        panel.OnEndOfPresentation(1);
    }).join();
    EXPECT_TRUE(owner.ready.empty()) << "posted, not called on the engine thread";
    ASSERT_TRUE(WaitFor([&] { return !owner.ready.empty() && !owner.ended.empty(); }));
    EXPECT_EQ(owner.ready, std::vector<int>{1});
    EXPECT_EQ(owner.ended, std::vector<int>{1});
    // The owner records the thread each call arrived on; both must be the test's own thread.
    EXPECT_EQ(owner.readyThread, QThread::currentThread());
    EXPECT_EQ(owner.endedThread, QThread::currentThread());
}

TEST(PanelNoticeTest, NoticeForAPanelDestroyedMeanwhileIsDropped) {
    FakeOwner owner;
    auto panel = std::make_unique<CMovieStatic>(&owner, 0);
    // Two notices and a picture are sent from another thread, and the panel is destroyed before
    // any event processing. Two rounds of processing then give anything posted every chance to
    // arrive, yet the owner must have seen nothing.
    std::thread([&] {
        panel->OnReady(0);
        panel->OnEndOfPresentation(0);
        panel->Present(Quarters(QSize(8, 8)), 1);
    }).join();
    panel.reset();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(owner.ready.empty());
    EXPECT_TRUE(owner.ended.empty());
}

// The engine is asked to repaint when the panel is uncovered, but not for
// the paint that shows the picture it just presented (that would never end).
TEST(PanelRepaintTest, PresentedPictureAsksNoRepaint) {
    engine::EngineContext contexts[2];
    contexts[0].created = true;
    contexts[0].playState = engine::kPaused;
    FakeOwner owner;
    CMovieStatic panel(&owner, 0);
    panel.SetEngines(contexts, &engine::FakeEngine());
    panel.resize(160, 90);
    panel.SetPictureRect(QRect(0, 0, 160, 90));
    QCoreApplication::processEvents();
    // The call log is cleared after the first layout events, so only calls caused by the grabs
    // below are counted.
    engine::FakeStateOf(contexts[0]).calls.clear();

    // The first grab paints the picture just presented as frame 5, and no Repaint call may follow
    // it.
    PresentFromThread(panel, Quarters(QSize(160, 90)), 5);
    (void)panel.grab();
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine::FakeStateOf(contexts[0]).calls.contains(QStringLiteral("Repaint")));

    (void)panel.grab();
    QCoreApplication::processEvents();
    EXPECT_EQ(engine::FakeStateOf(contexts[0]).calls.count(QStringLiteral("Repaint")), 1);
}

TEST(PanelSurfaceTest, ClientRectFollowsResizesAndFillBlackForgetsThePicture) {
    FakeOwner owner;
    CMovieStatic panel(&owner, 0);
    // Reads ClientRect on a separate thread and returns the value after join; seen is captured by
    // reference and is only read after the join.
    const auto fromThread = [&panel] {
        QRect seen;
        std::thread([&] { seen = panel.ClientRect(); }).join();
        return seen;
    };
    // Hidden, the panel is told its size only when shown; on the window
    // thread (where the engines are laid out) its own size counts already.
    panel.resize(320, 180);
    // While the panel is hidden, the window thread already sees the size from resize.
    EXPECT_EQ(panel.ClientRect(), QRect(0, 0, 320, 180));
    panel.resize(400, 225);
    panel.show();
    // After show, another thread sees the size the panel had when shown, 400x225, and then the
    // later resize to 320x180.
    EXPECT_EQ(fromThread(), QRect(0, 0, 400, 225));
    panel.resize(320, 180);
    EXPECT_EQ(fromThread(), QRect(0, 0, 320, 180));

    panel.SetPictureRect(QRect(0, 0, 320, 180));
    PresentFromThread(panel, Quarters(QSize(320, 180)), 9);
    EXPECT_EQ(QColor(panel.grab().toImage().pixel(10, 10)), QColor(Qt::red));
    // FillBlack drops the presented picture: PictureFrame goes back to -1, and the pixel at
    // (10,10), red a moment ago, turns black.
    panel.FillBlack();
    EXPECT_EQ(panel.PictureFrame(), -1);
    EXPECT_EQ(panel.grab().toImage().pixel(10, 10) & 0xFFFFFF, 0u);
}

// The start-up measurement and whoever waits for the first picture rely on
// picturePainted: it is reported for a paint that drew a presented picture,
// never for a black panel or a closed engine's forgotten picture.
struct PaintReportCase {
    const char* name;
    bool withEngines;           // the panel knows the engine contexts
    engine::PlayState ownState; // of the panel's own engine (with engines)
    bool present;               // a picture was presented before the paint
    bool fillBlack;             // FillBlack after the picture
    std::int64_t expected;      // the frame reported; -1: nothing reported
};

// gtest uses this stream operator to name a case in failure output.
std::ostream& operator<<(std::ostream& os, const PaintReportCase& c) {
    return os << c.name;
}

class PanelPaintReportTest : public ::testing::TestWithParam<PaintReportCase> {};

TEST_P(PanelPaintReportTest, ReportsOnlyPaintsThatDrewAPicture) {
    const PaintReportCase& c = GetParam();
    engine::EngineContext contexts[2];
    contexts[0].created = true;
    contexts[0].playState = c.ownState;
    FakeOwner owner;
    CMovieStatic panel(&owner, 0);
    if (c.withEngines) {
        panel.SetEngines(contexts, &engine::FakeEngine());
    }
    panel.resize(160, 90);
    panel.SetPictureRect(QRect(0, 0, 160, 90));
    std::vector<std::int64_t> reported;
    // Every picturePainted emission is collected, so a duplicate report would show up as a second
    // entry.
    QObject::connect(&panel, &CMovieStatic::picturePainted,
                     [&reported](std::int64_t frame) { reported.push_back(frame); });
    if (c.present) {
        PresentFromThread(panel, Quarters(QSize(160, 90)), 7);
    }
    if (c.fillBlack) {
        panel.FillBlack();
    }
    (void)panel.grab();
    const std::vector<std::int64_t> expected =
        c.expected < 0 ? std::vector<std::int64_t>{} : std::vector<std::int64_t>{c.expected};
    EXPECT_EQ(reported, expected);
}

// Without engines, any presented picture counts until FillBlack. With engines, it counts only
// while the panel's own engine is open (paused here); ClosedEngineForgetsIt presents frame 7 and
// still reports nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanelPaintReportTest,
    ::testing::Values(
        PaintReportCase{"NoPictureYet", false, engine::kClosed, false, false, -1},
        PaintReportCase{"PresentedWithoutEngines", false, engine::kClosed, true, false, 7},
        PaintReportCase{"FilledBlackAfterwards", false, engine::kClosed, true, true, -1},
        PaintReportCase{"OpenPausedEngine", true, engine::kPaused, true, false, 7},
        PaintReportCase{"OpenEngineWithoutPicture", true, engine::kPaused, false, false, -1},
        PaintReportCase{"ClosedEngineForgetsIt", true, engine::kClosed, true, false, -1}),
    [](const ::testing::TestParamInfo<PaintReportCase>& info) { return info.param.name; });

} // namespace
} // namespace kv::playback
