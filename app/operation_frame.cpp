/*
 * Runs one long file operation at a time on a worker thread and carries its results back to the
 * window thread through queued calls on this object. Start switches the controls off and launches
 * the worker. Progress and the worker's WorkerEnd are posted back; Finish runs the handlers, and
 * End restores the window, rewinds after a join and reopens a pending recording. Once Shutdown
 * sets shuttingDown_, every handler posted later returns at once. The worker is joined before a
 * new one starts, on cancel, on end and on destruction.
 */
#include "operation_frame.h"

#include "engine_context.h"
#include "message_box.h"
#include "message_dialog.h"
#include "playback_controller.h"
#include "ui_texts.h"

#include <QMetaObject>

#include <algorithm>
#include <mutex>
#include <utility>

namespace kv::app {

// Example: done 3, total 8 gives 300 / 8 = 37; total 0 gives 100; done 9, total 8 gives 112,
// clamped to 100.
int ProgressPercent(std::int64_t done, std::int64_t total) {
    if (total <= 0) {
        return 100;
    }
    const std::uint64_t percent =
        static_cast<std::uint64_t>(done) * 100u / static_cast<std::uint64_t>(total);
    return static_cast<int>(std::min<std::uint64_t>(percent, 100u));
}

QString CompletionNotice(const QString& detail) {
    return detail.isEmpty() ? Text(UiText::Completed) : Text(UiText::Completed) + u'\n' + detail;
}

OperationFrame::OperationFrame(const FileCommandPorts& ports, QObject* parent)
    : QObject(parent), ports_(ports) {}

OperationFrame::~OperationFrame() {
    Shutdown();
}

OperationControl OperationFrame::Control() {
    OperationControl control;
    control.running = &running_;
    // This runs on the worker thread: the test hook is called first, then the bar update is
    // queued.
    control.progress = [this](std::int64_t done, std::int64_t total) {
        if (onWorkerProgress) {
            onWorkerProgress(done, total);
        }
        Post([this, done, total] { OnProgress(done, total); });
    };
    return control;
}

void OperationFrame::Start(std::function<WorkerEnd()> work) {
    JoinWorker(); // an earlier worker that has ended but was not waited for
    ports_.window.SetProgressPosition(0);
    barShown_ = false;
    // The flag is set before the thread exists, so the worker's first test already sees it true.
    running_ = true;
    ports_.window.DisableControls();
    worker_ = std::thread([this, work = std::move(work)] {
        const WorkerEnd end = work();
        // The end is copied into the queued call, so Finish runs on the window thread after work
        // has returned.
        Post([this, end] { Finish(end); });
    });
    ports_.window.SetMainPanelShown(false);
}

void OperationFrame::Post(std::function<void()> task) {
    // Queued even when called on the window thread, so the task runs later from the event loop.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void OperationFrame::PostShowBar() {
    Post([this] {
        // The bar is shown once per operation; Start and End reset barShown_.
        if (!shuttingDown_ && !barShown_) {
            barShown_ = true;
            ports_.window.ShowProgressBar();
        }
    });
}

void OperationFrame::PostEnd() {
    Post([this] { End(); });
}

void OperationFrame::OnProgress(std::int64_t done, std::int64_t total) {
    if (shuttingDown_) {
        return;
    }
    if (!barShown_) {
        barShown_ = true;
        ports_.window.ShowProgressBar();
    }
    ports_.window.SetProgressPosition(ProgressPercent(done, total));
}

void OperationFrame::Finish(const WorkerEnd& end) {
    if (shuttingDown_) {
        return;
    }
    if (end.atEnd) {
        end.atEnd();
    }
    // On success the handler, or CompleteSuccessfully when there is none, posts End with the
    // completion mark. Any other result skips the notice, clears the flag and posts End directly.
    if (end.result == kOperationDone) {
        if (end.succeeded) {
            end.succeeded();
        } else {
            CompleteSuccessfully();
        }
        return;
    }
    if (end.result == kOperationFailed) {
        for (const QString& message : end.failureMessages) {
            ports_.messages.ShowMessage(message, Text(UiText::ErrorCaption), kMessageOk);
        }
    }
    running_ = false;
    PostEnd();
}

void OperationFrame::CompleteSuccessfully() {
    completionMark_ = true;
    running_ = false;
    PostEnd();
}

void OperationFrame::JoinWorker() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

void OperationFrame::ShowCompletion() {
    if (completionMark_) {
        completionMark_ = false;
        // The detail is taken and cleared, so it appears under one notice only.
        const QString detail = std::exchange(completionDetail_, QString());
        ports_.messages.ShowMessage(CompletionNotice(detail), Text(UiText::FinishedCaption),
                                    kMessageOk);
    }
}

void OperationFrame::End() {
    if (shuttingDown_) {
        return;
    }
    running_ = false;
    // The worker has already posted its end, so this join waits at most for its last steps.
    JoinWorker();
    ShowCompletion();
    ports_.window.EnableControls();
    ports_.window.SetMainPanelShown(true);
    playback::PlaybackController& player = ports_.player;
    // After a join both created engines go back to frame 0 and the player stops at position 0.
    if (restoreMark_) {
        for (engine::EngineContext* engine : {&ports_.front, &ports_.rear}) {
            if (engine->created) {
                ports_.ops.SeekFrame(*engine, 0);
            }
        }
        player.ShowPosition(0);
        player.StopPlayback();
        restoreMark_ = false;
    }
    // A player error that was already shown consumes the flag and skips one toolbar refresh.
    if (player.errorShown) {
        player.errorShown = false;
    } else {
        ports_.window.RefreshToolBar();
    }
    ports_.window.HideProgressBar();
    barShown_ = false;
    if (player.resumePending) {
        const int row = ports_.browser.currentIndex();
        // The browser's row becomes the current recording only if it lies within the shown
        // entries; otherwise the pending resume is dropped.
        if (row >= 0 && row < static_cast<int>(ports_.browser.shownEntries().size())) {
            {
                std::lock_guard list(player.ListLock());
                player.currentRecording = row;
            }
            player.ScheduleOpen();
        } else {
            player.resumePending = false;
        }
    }
    Q_EMIT ended();
}

bool OperationFrame::Cancel() {
    if (!running_) {
        return false;
    }
    // Only the flag is cleared here; the bar stays and the main panel stays hidden until the
    // worker's end posts End.
    running_ = false;
    JoinWorker();
    ShowCompletion();
    ports_.window.EnableControls();
    return true;
}

void OperationFrame::Shutdown() {
    // Set first, so anything the worker posts while it is being joined is ignored.
    shuttingDown_ = true;
    running_ = false;
    JoinWorker();
}

} // namespace kv::app
