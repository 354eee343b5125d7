// The keyboard and the event list on the real viewer: each key's command and
// the state it leaves, the tooltips and the key sheet that name the keys, the
// elapsed / total time, and an event chosen in the list opening its recording
// paused at its frame, in the group on show and in another group of the card.

#include "event_list_dlg.h"
#include "event_search.h"
#include "file_list_ctrl.h"
#include "folder_tree_ctrl.h"
#include "info_dlg.h"
#include "journey.h"
#include "key_commands.h"
#include "key_sheet_dlg.h"
#include "movie_static.h"
#include "playback_controller.h"
#include "playback_rules.h"
#include "skin_button.h"
#include "skin_slider.h"
#include "tool_bar.h"
#include "wait_for.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

#include <iostream>

namespace kv::e2e {
namespace {

class KeysJourney : public Journey {
protected:
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window.get(), static_cast<Qt::Key>(key), modifiers);
        RunEventsFor(50);
    }
    int Position() const { return window->PositionSlider()->position(); }
    bool PausedAt(int frame) {
        return WaitFor([&] {
            return window->Engine(0).playState == engine::kPaused && Frame(0) == frame &&
                   Position() == frame;
        });
    }
    double FramesPerSecond() {
        return 1000.0 / static_cast<double>(window->Info()->state().frameIntervalMs);
    }
};

TEST_F(KeysJourney, EveryKeyDoesItsCommandAndLeavesTheStateItPromises) {
    const QString card = MakeCard(QStringLiteral("CARD"), {"--count", "3", "--seconds", "24"});
    ASSERT_FALSE(card.isEmpty());
    slot.roots = {card};
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    ASSERT_TRUE(OpenAtStart());
    ASSERT_TRUE(WaitFor([&] { return C().Ready(); }));
    const int frames = static_cast<int>(C().FrameCount());
    const int tenSeconds = static_cast<int>(std::lround(10.0 * FramesPerSecond()));
    ASSERT_GT(frames, 2 * tenSeconds);

    // The speeds: five steps, the ends hold, Backspace returns to x1.
    Press(Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return Playing(); }));
    struct SpeedCase {
        int key;
        int code;
    };
    const SpeedCase speeds[] = {
        {Qt::Key_BracketRight, 2}, {Qt::Key_BracketRight, 4},  {Qt::Key_BracketRight, 4},
        {Qt::Key_Backspace, 1},    {Qt::Key_BracketLeft, -2},  {Qt::Key_BracketLeft, -4},
        {Qt::Key_BracketLeft, -4}, {Qt::Key_BracketRight, -2}, {Qt::Key_Backspace, 1},
    };
    for (const SpeedCase& s : speeds) {
        Press(s.key);
        EXPECT_EQ(C().RateCode(), s.code) << "after key " << s.key;
        EXPECT_EQ(window->Info()->state().speedLabel, playback::SpeedLabel(s.code));
        EXPECT_TRUE(Playing());
    }
    Press(Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return window->Engine(0).playState == engine::kPaused; }));
    Press(Qt::Key_Home);
    ASSERT_TRUE(WaitFor([&] { return Frame(0) == 0 && Position() == 0; }));
    EXPECT_EQ(
        window->PositionTime()->text(),
        playback::PositionTimeText(0, frames, 1000.0f / static_cast<float>(FramesPerSecond())));

    // Ten-second jumps: from the start, forward twice, back once; held at 0.
    Press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(PausedAt(tenSeconds)) << Frame(0) << " " << Position();
    Press(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_TRUE(PausedAt(2 * tenSeconds)) << Frame(0);
    EXPECT_TRUE(window->PositionTime()->text().startsWith(QStringLiteral("00:20 / 00:2")))
        << window->PositionTime()->text().toStdString();
    Press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(PausedAt(tenSeconds)) << Frame(0);
    Press(Qt::Key_Left, Qt::ShiftModifier);
    Press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_TRUE(PausedAt(0)) << Frame(0);
    Press(Qt::Key_Right);
    EXPECT_TRUE(PausedAt(1)) << Frame(0);

    // Events: "." and Ctrl+→ go to the next, "," and Ctrl+← to the previous,
    // wrapping at the ends as the graph's clicks do.
    // The first recording of the group with events is opened from the list.
    std::vector<FoundEvent> events;
    int withEvents = -1;
    for (std::size_t i = 0; i < C().Playlist().size() && withEvents < 0; ++i) {
        events.clear();
        if (FindRecordingEvents(C().Playlist()[i].frontPath, events) && !events.empty()) {
            withEvents = static_cast<int>(i);
        }
    }
    ASSERT_GE(withEvents, 0) << "no recording of the group has an event";
    if (withEvents != C().currentRecording) {
        window->Browser()->SelectRow(withEvents);
        ASSERT_TRUE(WaitFor([&] { return C().currentRecording == withEvents && C().Ready(); }));
    }
    std::vector<int> eventFrames;
    for (const FoundEvent& e : events) {
        if (eventFrames.empty() || eventFrames.back() != static_cast<int>(e.frame)) {
            eventFrames.push_back(static_cast<int>(e.frame));
        }
    }
    Press(Qt::Key_Home);
    ASSERT_TRUE(WaitFor([&] { return Frame(0) == 0; }));
    const int first = eventFrames.front() > 0  ? eventFrames.front()
                      : eventFrames.size() > 1 ? eventFrames[1]
                                               : 0;
    Press(Qt::Key_Period);
    EXPECT_TRUE(PausedAt(first)) << Frame(0) << " want " << first;
    Press(Qt::Key_Comma); // nothing before the first: wraps to the last
    EXPECT_TRUE(PausedAt(eventFrames.back())) << Frame(0) << " want " << eventFrames.back();
    Press(Qt::Key_Right, Qt::ControlModifier); // nothing after the last: wraps to the first
    EXPECT_TRUE(PausedAt(eventFrames.front())) << Frame(0);
    Press(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_TRUE(PausedAt(eventFrames.back())) << Frame(0);

    // Tool-button keys: zoom, view switch, next and previous recording.
    Press(Qt::Key_Z);
    EXPECT_TRUE(window->Panel(0)->zoomMode());
    Press(Qt::Key_Z);
    EXPECT_FALSE(window->Panel(0)->zoomMode());
    const int mainBefore = window->mainView();
    Press(Qt::Key_V);
    EXPECT_TRUE(WaitFor([&] { return window->mainView() != mainBefore; }));
    Press(Qt::Key_V);
    EXPECT_TRUE(WaitFor([&] { return window->mainView() == mainBefore && C().Ready(); }));
    const int before = C().currentRecording;
    const bool last = before + 1 >= static_cast<int>(C().Playlist().size());
    Press(last ? Qt::Key_PageUp : Qt::Key_PageDown);
    EXPECT_TRUE(
        WaitFor([&] { return C().currentRecording == before + (last ? -1 : 1) && C().Ready(); }));
    Press(last ? Qt::Key_PageDown : Qt::Key_PageUp);
    EXPECT_TRUE(WaitFor([&] { return C().currentRecording == before && C().Ready(); }));

    // Every tool button with a key names it in its tooltip.
    for (const app::KeyBinding& b : app::KeyBindings()) {
        if (b.toolButton >= 0) {
            EXPECT_TRUE(
                window->ToolButton(b.toolButton)->toolTip().endsWith(u'(' + app::KeyText(b) + u')'))
                << window->ToolButton(b.toolButton)->toolTip().toStdString();
        }
    }
    const QString playTip = window->ToolButton(playback::kPlayButton)->toolTip();
    EXPECT_TRUE(playTip == QStringLiteral("再生 (Space)") ||
                playTip == QStringLiteral("一時停止 (Space)"))
        << playTip.toStdString();

    // F1 shows the key sheet, E the event list.
    Press(Qt::Key_F1);
    ASSERT_TRUE(host->KeySheet());
    EXPECT_TRUE(host->KeySheet()->isVisible());
    EXPECT_EQ(host->KeySheet()->table()->rowCount(), static_cast<int>(app::KeySheetRows().size()));
    Shot(QStringLiteral("key-sheet"));
    EXPECT_TRUE(
        host->KeySheet()->grab().save(ShotFolder() + QStringLiteral("/key-sheet-window.png")));
    host->KeySheet()->close();
    Press(Qt::Key_E);
    ASSERT_TRUE(host->EventList());
    EXPECT_TRUE(host->EventList()->isVisible());
    EXPECT_TRUE(WaitFor([&] { return !host->EventList()->searching(); }));
    host->EventList()->close();
    CloseViewer();
}

class EventListJourney : public Journey {};

TEST_F(EventListJourney, ChoosingAnEventOpensItsRecordingPausedAtItsFrameInAnyGroup) {
    const QString card = MakeCard(QStringLiteral("CARD"), {"--count", "20"});
    ASSERT_FALSE(card.isEmpty());
    slot.roots = {card};
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    ASSERT_TRUE(OpenAtStart());
    ASSERT_TRUE(WaitFor([&] { return C().Ready(); }));

    host->OpenEventList();
    views::CEventListDlg* list = host->EventList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(WaitFor([&] { return !list->searching(); }));
    Shot(QStringLiteral("event-list-group"));
    // The window lists what the search finds for the rows on show.
    const EventSearchResult expected = FindEvents(C().Playlist(), EventFilter{});
    ASSERT_EQ(list->found().size(), expected.events.size());
    for (std::size_t i = 0; i < expected.events.size(); ++i) {
        EXPECT_EQ(list->found()[i].frontPath, expected.events[i].frontPath);
        EXPECT_EQ(list->found()[i].frame, expected.events[i].frame);
        EXPECT_EQ(list->found()[i].code, expected.events[i].code);
    }
    EXPECT_EQ(list->table()->rowCount(), static_cast<int>(list->shown().size()));

    // An event of another recording of the group, chosen with Enter.
    int row = -1;
    for (int i = 0; i < static_cast<int>(list->shown().size()); ++i) {
        const FoundEvent& e = list->shown()[static_cast<std::size_t>(i)];
        if (e.frontPath != C().Playlist()[0].frontPath && e.frame > 0) {
            row = i;
            break;
        }
    }
    ASSERT_GE(row, 0) << "no event beyond the first recording";
    const FoundEvent chosen = list->shown()[static_cast<std::size_t>(row)];
    list->table()->setCurrentCell(row, 0);
    QTest::keyClick(list->table(), Qt::Key_Return);
    const auto pausedOn = [&](const FoundEvent& e) {
        return WaitFor([&] {
            if (!C().Ready() || window->Engine(0).playState != engine::kPaused) {
                return false;
            }
            const RecordingEntry& shown =
                C().Playlist()[static_cast<std::size_t>(C().currentRecording)];
            return shown.frontPath == e.frontPath && Frame(0) == e.frame &&
                   window->PositionSlider()->position() == e.frame;
        });
    };
    EXPECT_TRUE(pausedOn(chosen)) << "frame " << Frame(0) << " want " << chosen.frame;
    // Both cameras of the card run at the same rate: the rear shows the same frame.
    EXPECT_TRUE(WaitFor([&] { return Frame(1) == chosen.frame; })) << Frame(1);
    Shot(QStringLiteral("event-opened"));

    // The third click: the clip of this moment from the video menu's command,
    // its dialog's OK with the folder chosen; its checksums hold for every
    // file and source. A second clip with the overlay box ticked starts in
    // the folder the first went to.
    for (const bool overlay : {false, true}) {
        SCOPED_TRACE(overlay ? "with the overlay video" : "the clip");
        const std::size_t seenBefore = dialogs->messages.size();
        const int dialogsBefore = dialogs->clipDialogs;
        dialogs->clipOverlay = overlay;
        window->Command(playback::kClipExportCommand);
        ASSERT_TRUE(WaitFor([&] {
            return dialogs->messages.size() > seenBefore &&
                   dialogs->messages.back().text.startsWith(QStringLiteral("完了しました。\n"));
        })) << dialogs->Texts().join(u'|').toStdString();
        EXPECT_EQ(dialogs->clipDialogs, dialogsBefore + 1);
        const QString clip =
            QDir::fromNativeSeparators(dialogs->messages.back().text.section(u'\n', 1, 1));
        EXPECT_TRUE(clip.startsWith(out + QStringLiteral("/clip-"))) << clip.toStdString();
        QStringList names = {"front.mp4", "rear.mp4", "telemetry.srt", "track.gpx",
                             "front.jpg", "rear.jpg", "report.html",   "SHA256SUMS"};
        if (overlay) {
            names << QStringLiteral("front-overlay.mp4");
        }
        for (const QString& name : names) {
            EXPECT_TRUE(QFileInfo::exists(clip + u'/' + name)) << name.toStdString();
        }
        EXPECT_EQ(QFileInfo::exists(clip + QStringLiteral("/front-overlay.mp4")), overlay);
        QProcess check;
        check.setWorkingDirectory(clip);
        check.start(QStringLiteral("sha256sum"),
                    {QStringLiteral("-c"), QStringLiteral("SHA256SUMS")});
        ASSERT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();
        if (!overlay) {
            EXPECT_TRUE(dialogs->clipDialogShot.save(ShotFolder() +
                                                     QStringLiteral("/clip-dialog-window.png")));
        }
    }

    // The whole card: an event in a group that is not on show.
    list->SetScope(views::EventScope::Card);
    list->Search();
    ASSERT_TRUE(WaitFor([&] { return !list->searching(); }));
    EXPECT_GT(list->found().size(), expected.events.size());
    Shot(QStringLiteral("event-list-card"));
    EXPECT_TRUE(list->grab().save(ShotFolder() + QStringLiteral("/event-list-window.png")));
    const auto listed = [&](const QString& front) {
        for (const RecordingEntry& e : C().Playlist()) {
            if (e.frontPath == front) {
                return true;
            }
        }
        return false;
    };
    int elsewhere = -1;
    for (int i = 0; i < static_cast<int>(list->shown().size()); ++i) {
        if (!listed(list->shown()[static_cast<std::size_t>(i)].frontPath)) {
            elsewhere = i;
            break;
        }
    }
    ASSERT_GE(elsewhere, 0) << "every event of the card is in the group on show";
    const FoundEvent far = list->shown()[static_cast<std::size_t>(elsewhere)];
    QTreeWidgetItem* folderBefore = window->Browser()->tree()->currentItem();
    // A double click as the system delivers it: press and release, then the
    // second press as a double click.
    const QPoint cell =
        list->table()->visualRect(list->table()->model()->index(elsewhere, 0)).center();
    QTest::mouseClick(list->table()->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(list->table()->viewport(), Qt::LeftButton, {}, cell);
    EXPECT_TRUE(pausedOn(far)) << "frame " << Frame(0) << " want " << far.frame << " of "
                               << far.frontPath.toStdString();
    EXPECT_NE(window->Browser()->tree()->currentItem(), folderBefore);

    // The filter: only the kind of the first event, peaks at least its own.
    EventFilter only;
    only.codes = EventFilter::Only(far.code);
    only.minPeakG = far.peakG;
    list->SetFilter(only);
    for (const FoundEvent& e : list->shown()) {
        EXPECT_EQ(e.code, far.code);
        EXPECT_GE(e.peakG, far.peakG);
    }
    EXPECT_FALSE(list->shown().empty());
    list->close();
    CloseViewer();
}

} // namespace
} // namespace kv::e2e

namespace kv::e2e {
namespace {

// By hand, on a large card (KOLVISTA_E2E_BIG_CARD=/path/to/card, e.g. 5000
// recordings): the whole card's events are listed and the last one opens.
TEST_F(EventListJourney, ALargeCardIsListedAndItsLastEventOpens) {
    const QString card = qEnvironmentVariable("KOLVISTA_E2E_BIG_CARD");
    if (card.isEmpty()) {
        GTEST_SKIP() << "set KOLVISTA_E2E_BIG_CARD to a card to run this by hand";
    }
    slot.roots = {card};
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    ASSERT_TRUE(OpenAtStart());
    ASSERT_TRUE(WaitFor([&] { return C().Ready(); }));
    host->OpenEventList();
    views::CEventListDlg* list = host->EventList();
    ASSERT_TRUE(list);
    list->SetScope(views::EventScope::Card);
    QElapsedTimer clock;
    clock.start();
    list->Search();
    ASSERT_TRUE(WaitFor([&] { return !list->searching(); }));
    std::cout << "events " << list->found().size() << " of " << list->recordingsRead()
              << " recordings in " << clock.elapsed() << " ms\n";
    Shot(QStringLiteral("large-card-events"));
    ASSERT_FALSE(list->shown().empty());
    const int last = static_cast<int>(list->shown().size()) - 1;
    const FoundEvent event = list->shown().back();
    list->table()->setCurrentCell(last, 0);
    QTest::keyClick(list->table(), Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] {
        return C().Ready() && window->Engine(0).playState == engine::kPaused &&
               C().Playlist()[static_cast<std::size_t>(C().currentRecording)].frontPath ==
                   event.frontPath &&
               Frame(0) == event.frame;
    })) << Frame(0);
    Shot(QStringLiteral("large-card-last-event"));
    list->close();
    CloseViewer();
}

} // namespace
} // namespace kv::e2e
