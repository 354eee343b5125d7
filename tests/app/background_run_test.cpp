// The run of an export beside playback: its badge follows the worker's
// progress, its end shows one notice or the worker's errors, a stop waits for
// the worker and drops what it had posted, and nothing of the window is
// switched off or hidden at any point.

#include "file_command_fixture.h"

#include "message_dialog.h"

#include <QElapsedTimer>
#include <QThread>

#include <atomic>

namespace kv::app::test {
namespace {

using Message = ScriptedMessageSink::Message;

class BackgroundRunTest : public FileCommandsTest {
protected:
    BackgroundRun& Run() { return commands_->background(); }

    void SetUp() override {
        FileCommandsTest::SetUp();
        QObject::connect(&Run(), &BackgroundRun::ended, [this] { ++runEnded_; });
    }

    // Handles what the worker posts until the run has ended `count` times.
    bool RunUntilRunEnded(int count) {
        const bool ended = WaitFor([&] { return runEnded_ >= count; });
        QCoreApplication::processEvents();
        return ended;
    }

    // The window was never switched off, nor its main panel hidden.
    void ExpectWindowUntouched() {
        EXPECT_TRUE(window_.controlsEnabled);
        EXPECT_TRUE(window_.mainPanelShown);
        EXPECT_FALSE(window_.log.contains(QStringLiteral("DisableControls")));
        EXPECT_FALSE(window_.log.contains(QStringLiteral("HideMainPanel")));
        EXPECT_FALSE(window_.barShown);
    }

    int runEnded_ = 0;
};

TEST_F(BackgroundRunTest, EachEndShowsWhatItShouldOnceAndTheBadgeGoes) {
    struct Case {
        const char* what;
        OperationResult result;
        QStringList failures;
        std::vector<Message> shown;
    };
    const QString done = Text(UiText::Completed);
    const Case cases[] = {
        {"done: the notice with the detail the success handler set",
         kOperationDone,
         {},
         {{done + QStringLiteral("\n/out/clip-1"), Text(UiText::FinishedCaption), kMessageOk}}},
        {"failed: each error in turn",
         kOperationFailed,
         {QStringLiteral("first"), QStringLiteral("second")},
         {{QStringLiteral("first"), Text(UiText::ErrorCaption), kMessageOk},
          {QStringLiteral("second"), Text(UiText::ErrorCaption), kMessageOk}}},
        {"cancelled by the work itself: nothing", kOperationCancelled, {}, {}},
    };
    int ends = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.messages.clear();
        window_.taskPercents.clear();
        bool succeeded = false;
        Run().Start(QStringLiteral("exporting %1%"),
                    [&, c](const OperationControl& control) -> WorkerEnd {
                        for (int i = 1; i <= 4; ++i) {
                            control.Progress(i, 4);
                        }
                        WorkerEnd end;
                        end.result = c.result;
                        end.failureMessages = c.failures;
                        end.succeeded = [&] {
                            succeeded = true;
                            Run().SetCompletionDetail(QStringLiteral("/out/clip-1"));
                        };
                        return end;
                    });
        EXPECT_TRUE(Run().running());
        ASSERT_TRUE(RunUntilRunEnded(++ends));
        EXPECT_FALSE(Run().running());
        EXPECT_EQ(messages.messages, c.shown);
        EXPECT_EQ(succeeded, c.result == kOperationDone);
        EXPECT_FALSE(window_.taskShown);
        // The badge went from 0 up to the last report, never back.
        ASSERT_FALSE(window_.taskPercents.empty());
        EXPECT_EQ(window_.taskPercents.front(), 0);
        EXPECT_EQ(window_.taskPercents.back(), 100);
        EXPECT_TRUE(std::is_sorted(window_.taskPercents.begin(), window_.taskPercents.end()));
        EXPECT_EQ(window_.taskText, QStringLiteral("exporting 100%"));
        ExpectWindowUntouched();
    }
}

TEST_F(BackgroundRunTest, AStopWaitsForTheWorkerDropsItsReportsAndTheNextRunWorks) {
    // A worker that reports until it is told to stop (ten seconds at most).
    std::atomic<bool> sawStop{false};
    Run().Start(QStringLiteral("%1"), [&](const OperationControl& control) -> WorkerEnd {
        QElapsedTimer clock;
        clock.start();
        std::int64_t done = 0;
        while (!control.Cancelled() && clock.elapsed() < 10000) {
            control.Progress(++done % 100, 100);
            QThread::msleep(1);
        }
        sawStop = control.Cancelled();
        WorkerEnd end;
        end.result = kOperationCancelled;
        return end;
    });
    ASSERT_TRUE(WaitFor([&] { return window_.taskShown && window_.taskPercents.size() > 3; }));
    EXPECT_TRUE(Run().Stop());
    // The worker has ended by the time Stop returns.
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(Run().running());
    EXPECT_FALSE(window_.taskShown);
    EXPECT_EQ(runEnded_, 1);
    const std::size_t reportsShown = window_.taskPercents.size();
    // What it posted before it saw the stop changes nothing now.
    RunEventsFor(100);
    EXPECT_FALSE(window_.taskShown);
    EXPECT_EQ(window_.taskPercents.size(), reportsShown);
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(runEnded_, 1);
    EXPECT_FALSE(Run().Stop());

    // The next run shows its own progress and end.
    Run().Start(QStringLiteral("%1"), [](const OperationControl& control) -> WorkerEnd {
        control.Progress(1, 2);
        WorkerEnd end;
        end.result = kOperationDone;
        return end;
    });
    ASSERT_TRUE(RunUntilRunEnded(2));
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, Text(UiText::Completed));
    EXPECT_FALSE(window_.taskShown);
    ExpectWindowUntouched();
}

TEST_F(BackgroundRunTest, JoinAndDeleteAreRefusedWhileARunGoesOnAndTheRecordingsStay) {
    ShowRecording(1, 10);
    std::atomic<bool> release{false};
    Run().Start(QStringLiteral("%1"), [&](const OperationControl& control) -> WorkerEnd {
        QElapsedTimer clock;
        clock.start();
        while (!release && !control.Cancelled() && clock.elapsed() < 10000) {
            QThread::msleep(1);
        }
        WorkerEnd end;
        end.result = kOperationDone;
        return end;
    });
    const QStringList before = Files(source_ + QStringLiteral("/Normal/Front"));
    const int closed = LastCall(0, QStringLiteral("Close"));
    ticked_ = list_.shown;
    ChooseFolder(out_);
    commands_->JoinCommand();
    commands_->DeleteCommand();
    ASSERT_EQ(messages.messages.size(), 2u);
    for (const Message& m : messages.messages) {
        EXPECT_EQ(m.text, Text(UiText::ClipExportBusy));
    }
    // No dialog opened, playback was not stopped, nothing was written or removed.
    EXPECT_TRUE(selections_.empty());
    EXPECT_TRUE(pickTitles_.isEmpty());
    EXPECT_EQ(LastCall(0, QStringLiteral("Close")), closed);
    EXPECT_FALSE(commands_->frame().running());
    EXPECT_EQ(Files(source_ + QStringLiteral("/Normal/Front")), before);
    EXPECT_TRUE(Files(out_).isEmpty());
    release = true;
    ASSERT_TRUE(RunUntilRunEnded(1));
}

} // namespace
} // namespace kv::app::test
