/*
 * Runs one export at a time on its own std::thread, and brings the worker's progress and its end
 * back to this object's thread as queued calls. Each posted call carries the run number taken in
 * Start, and it is dropped when a later Start, a Stop or Shutdown has happened in between. Finish
 * joins the worker, hides the badge, runs the end's handlers and shows the completion notice or
 * the failure messages. Stop and Shutdown clear the running flag that the worker's control points
 * at, then wait for the worker.
 */
#include "background_run.h"

#include "message_box.h"
#include "message_dialog.h"
#include "ui_texts.h"

#include <QMetaObject>

#include <utility>

namespace kv::app {

BackgroundRun::BackgroundRun(const FileCommandPorts& ports, QObject* parent)
    : QObject(parent), ports_(ports) {}

BackgroundRun::~BackgroundRun() {
    Shutdown();
}

void BackgroundRun::Start(const QString& progressText,
                          std::function<WorkerEnd(const OperationControl& control)> work) {
    // Assigning to a std::thread that is still joinable calls std::terminate, so any earlier
    // worker is joined before worker_ is replaced.
    JoinWorker(); // an earlier worker that has ended but was not waited for
    const std::uint64_t run = ++run_;
    running_ = true;
    progressText_ = progressText;
    completionDetail_.clear();
    shownPercent_ = -1;
    ShowPercent(run, 0);
    OperationControl control;
    control.running = &running_;
    // This runs on the worker thread. It reads only the captured run number and posts the
    // percentage, so the badge is touched only on this object's thread.
    control.progress = [this, run](std::int64_t done, std::int64_t total) {
        if (onWorkerProgress) {
            onWorkerProgress(done, total);
        }
        const int percent = ProgressPercent(done, total);
        Post([this, run, percent] { ShowPercent(run, percent); });
    };
    worker_ = std::thread([this, run, control, work = std::move(work)] {
        const WorkerEnd end = work(control);
        // The end is posted rather than handled here, so the handlers and the message boxes run on
        // this object's thread.
        Post([this, run, end] { Finish(run, end); });
    });
}

void BackgroundRun::Post(std::function<void()> task) {
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

void BackgroundRun::ShowPercent(std::uint64_t run, int percent) {
    // Reports of a stopped run, and those that change nothing, are dropped.
    if (shuttingDown_ || run != run_ || !running_ || percent == shownPercent_) {
        return;
    }
    // For example, reports of 41, 41 and 42 update the badge twice.
    shownPercent_ = percent;
    ports_.window.ShowTaskProgress(progressText_.arg(percent), percent);
}

void BackgroundRun::Finish(std::uint64_t run, const WorkerEnd& end) {
    if (shuttingDown_ || run != run_ || !running_) {
        return; // stopped: Stop has done what there was to do
    }
    // By now the worker has returned from work and has only posted, so this join returns at once.
    JoinWorker();
    running_ = false;
    ports_.window.HideTaskProgress();
    // atEnd runs for every result that reaches this point, before succeeded; the completion detail
    // is taken and emptied by the exchange.
    if (end.atEnd) {
        end.atEnd();
    }
    if (end.result == kOperationDone) {
        if (end.succeeded) {
            end.succeeded();
        }
        ports_.messages.ShowMessage(CompletionNotice(std::exchange(completionDetail_, QString())),
                                    Text(UiText::FinishedCaption), kMessageOk);
    } else if (end.result == kOperationFailed) {
        for (const QString& message : end.failureMessages) {
            ports_.messages.ShowMessage(message, Text(UiText::ErrorCaption), kMessageOk);
        }
    }
    // Any other result shows no message but still ends the run.
    Q_EMIT ended();
}

bool BackgroundRun::Stop() {
    if (!running_) {
        return false;
    }
    // The flag is cleared before the join, so a worker that polls it can stop, and the Finish it
    // then posts fails the running_ check.
    running_ = false;
    JoinWorker();
    ports_.window.HideTaskProgress();
    Q_EMIT ended();
    return true;
}

void BackgroundRun::Shutdown() {
    // This flag is never reset, so ShowPercent and Finish ignore every call posted after this
    // point.
    shuttingDown_ = true;
    running_ = false;
    JoinWorker();
}

void BackgroundRun::JoinWorker() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

} // namespace kv::app
