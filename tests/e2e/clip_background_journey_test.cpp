// The clip of a moment exported while the driver goes on watching: the video
// keeps playing, the badge in the title band shows the progress, joining and
// deleting wait for the export, its stop leaves nothing behind, and quitting
// over it asks first.

#include "file_commands.h"
#include "journey.h"
#include "movie_static.h"
#include "playback_controller.h"
#include "skin_button.h"
#include "skin_slider.h"
#include "task_badge.h"
#include "tool_bar.h"
#include "ui_texts.h"
#include "wait_for.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QToolButton>

#include <atomic>
#include <chrono>
#include <thread>

namespace kv::e2e {
namespace {

class ClipBesidePlayback : public Journey {
protected:
    app::FileCommands& Commands() { return host->Commands(); }
    CTaskBadge* Badge() { return window->TaskBadge(); }

    // The export's worker waits at its first progress report of at least
    // holdPercent while hold is set, until released or stopped (two minutes
    // at most), so that the journey looks at the window while the export is
    // known to be running. Installed once, before any export starts.
    void InstallHold() {
        app::FileCommands* commands = &Commands();
        commands->background().onWorkerProgress = [this, commands](std::int64_t done,
                                                                   std::int64_t total) {
            if (!hold || reached || done * 100 < holdPercent * total) {
                return;
            }
            reached = true;
            const QDeadlineTimer deadline(std::chrono::minutes(2));
            while (hold && commands->ClipExportRunning() && !deadline.hasExpired()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        };
    }
    void HoldTheWorker(int percent = 0) {
        holdPercent = percent;
        reached = false;
        hold = true;
    }
    void LetTheWorkerRun() { hold = false; }
    // The clip folders (and the export's temporary folders) under out.
    QStringList ClipFolders() const {
        return QDir(out).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    std::atomic<bool> reached{false};
    std::atomic<bool> hold{false};
    std::atomic<int> holdPercent{0};
};

TEST_F(ClipBesidePlayback, PlaybackGoesOnTheOtherCommandsWaitAndStopLeavesNothing) {
    const QString card = MakeCard(QStringLiteral("CARD"), {"--count", "2", "--seconds", "20"});
    ASSERT_FALSE(card.isEmpty());
    slot.roots = {card};
    ASSERT_NO_FATAL_FAILURE(StartViewer());
    ASSERT_TRUE(OpenAtStart());
    ASSERT_TRUE(WaitFor([&] { return C().Ready(); }));
    const QStringList cardFiles = FilesUnder(card);
    InstallHold();

    // The export starts (with the overlay video, the longest kind) and is
    // held at 40 %.
    HoldTheWorker(40);
    dialogs->clipOverlay = true;
    window->Command(playback::kClipExportCommand);
    // The badge shows the report before the one held.
    ASSERT_TRUE(WaitFor([&] { return reached.load() && Badge()->percent() >= 30; }))
        << Badge()->percent();

    // Nothing of the window is switched off or hidden; the badge shows the
    // export and the video menu offers its stop instead of a second clip.
    EXPECT_TRUE(window->Panel(window->mainView())->isVisible());
    EXPECT_TRUE(window->ToolButton(playback::kPlayButton)->isEnabled());
    EXPECT_TRUE(window->BrowserPane()->isEnabled());
    EXPECT_TRUE(window->PositionSlider()->isEnabled());
    EXPECT_TRUE(Badge()->text().startsWith(QStringLiteral("場面を書き出し中")))
        << Badge()->text().toStdString();
    ASSERT_TRUE(window->clipExportRunning);
    EXPECT_TRUE(window->clipExportRunning());

    // Playback runs while the export does.
    Click(playback::kPlayButton);
    ASSERT_TRUE(WaitFor([&] { return Playing(); }));
    const std::int64_t from = Frame(0);
    EXPECT_TRUE(WaitFor([&] { return Frame(0) > from + 10; })) << Frame(0);
    Shot(QStringLiteral("clip-beside-playback"));
    EXPECT_TRUE(window->grab().save(ShotFolder() + QStringLiteral("/clip-running-window.png")));

    // Deleting, joining and a second clip wait for it, saying why; the card
    // is as it was and no selection dialog opened.
    const QString busy = Text(UiText::ClipExportBusy);
    for (const int command :
         {playback::kDeleteButton + app::kToolBarFirstCommand,
          playback::kJoinButton + app::kToolBarFirstCommand, playback::kClipExportCommand}) {
        SCOPED_TRACE(command);
        const std::size_t seen = dialogs->messages.size();
        const int clipDialogs = dialogs->clipDialogs;
        window->Command(command);
        ASSERT_TRUE(WaitFor([&] { return dialogs->messages.size() > seen; }));
        EXPECT_EQ(dialogs->messages.back().text, busy);
        EXPECT_EQ(dialogs->clipDialogs, clipDialogs);
    }
    EXPECT_EQ(dialogs->selectionDialogs, 0);
    EXPECT_EQ(FilesUnder(card), cardFiles);
    EXPECT_TRUE(Playing());

    // The badge's button stops it: the badge goes, no folder is left, no
    // notice comes, and playback goes on.
    const std::size_t seenBeforeStop = dialogs->messages.size();
    QTest::mouseClick(Badge()->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(Commands().ClipExportRunning());
    EXPECT_FALSE(Badge()->isVisible());
    EXPECT_FALSE(window->clipExportRunning());
    RunEventsFor(300);
    EXPECT_EQ(dialogs->messages.size(), seenBeforeStop)
        << dialogs->Texts().join(u'|').toStdString();
    EXPECT_EQ(ClipFolders(), QStringList()) << ClipFolders().join(u' ').toStdString();
    EXPECT_TRUE(Playing());

    // A clip run to its end while playing: the completion notice names its
    // folder, the badge went, playback never stopped.
    LetTheWorkerRun();
    dialogs->clipOverlay = false;
    const std::size_t seenBeforeClip = dialogs->messages.size();
    window->Command(playback::kClipExportCommand);
    ASSERT_TRUE(WaitFor([&] {
        return dialogs->messages.size() > seenBeforeClip &&
               dialogs->messages.back().text.startsWith(QStringLiteral("完了しました。\n"));
    })) << dialogs->Texts().join(u'|').toStdString();
    EXPECT_FALSE(Badge()->isVisible());
    const QStringList folders = ClipFolders();
    ASSERT_EQ(folders.size(), 1) << folders.join(u' ').toStdString();
    EXPECT_TRUE(folders.front().startsWith(QStringLiteral("clip-")));
    EXPECT_EQ(FilesUnder(card), cardFiles);

    // The folder the clip goes to vanishes while it is written (a card or a
    // stick pulled out): the error names the clip as not written, the badge
    // goes, nothing is left, and the next clip works again.
    HoldTheWorker();
    const std::size_t seenBeforeLoss = dialogs->messages.size();
    window->Command(playback::kClipExportCommand);
    ASSERT_TRUE(WaitFor([&] { return reached.load() && Badge()->isVisible(); }));
    ASSERT_TRUE(QDir(out).removeRecursively());
    LetTheWorkerRun();
    ASSERT_TRUE(WaitFor([&] { return !Commands().ClipExportRunning(); }));
    ASSERT_TRUE(WaitFor([&] { return dialogs->messages.size() > seenBeforeLoss; }));
    EXPECT_TRUE(dialogs->messages.back().text.startsWith(Text(UiText::ClipNotWritten)))
        << dialogs->messages.back().text.toStdString();
    EXPECT_EQ(dialogs->messages.back().caption, Text(UiText::ErrorCaption));
    EXPECT_FALSE(Badge()->isVisible());
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_EQ(FilesUnder(card), cardFiles);
    ASSERT_TRUE(QDir().mkpath(out));

    // Quitting over a running export asks; "いいえ" keeps the window and the
    // export, "はい" stops it and quits without leaving its folder.
    HoldTheWorker();
    window->Command(playback::kClipExportCommand);
    ASSERT_TRUE(WaitFor([&] { return reached.load() && Badge()->isVisible(); }));
    const QString question = Text(UiText::ClipExportQuitQuestion);
    dialogs->answers = {2};
    CloseViewer();
    ASSERT_TRUE(WaitFor([&] { return dialogs->Saw(question); }));
    RunEventsFor(200);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(Commands().ClipExportRunning());
    dialogs->answers = {1};
    CloseViewer();
    ASSERT_TRUE(WaitFor([&] { return !window->isVisible(); }));
    EXPECT_EQ(ClipFolders(), QStringList());
    EXPECT_EQ(FilesUnder(card), cardFiles);
}

} // namespace
} // namespace kv::e2e
