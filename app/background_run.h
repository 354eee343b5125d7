#pragma once

#include "file_command_ports.h"
#include "file_operation.h"
#include "operation_frame.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

// A long export that runs beside playback (the clip of a moment): its own
// worker thread and running flag, its progress in the window's title band,
// nothing of the window switched off or hidden. The user stops it from the
// video menu or the badge; the window asks before it closes over one.
namespace kv::app {

class BackgroundRun final : public QObject {
    Q_OBJECT

public:
    explicit BackgroundRun(const FileCommandPorts& ports, QObject* parent = nullptr);
    // Stops a running worker and waits for it.
    ~BackgroundRun() override;
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    // From Start until the worker's end has been handled or it was stopped.
    bool running() const { return running_.load(); }

    // Window thread: the badge at 0 %, the work started on the worker thread
    // with a control whose running flag Stop clears. progressText is the
    // badge's text with %1 for the percentage. What work returns comes back
    // to the window thread: failure messages, or the success handler and
    // then the completion notice (CompletionNotice of the detail it set).
    void Start(const QString& progressText,
               std::function<WorkerEnd(const OperationControl& control)> work);

    // Window thread: the user stopped it. The worker is told, waited for
    // (it removes what it had written) and the badge goes; nothing is shown.
    // False when nothing runs.
    bool Stop();
    // The window closes: the worker is told to stop and waited for; nothing
    // it posted is handled afterwards.
    void Shutdown();

    // A success handler's line under the completion notice.
    void SetCompletionDetail(const QString& detail) { completionDetail_ = detail; }

    // Called on the worker thread with every progress report before it is
    // posted (tests hold the worker at a known point with it).
    std::function<void(std::int64_t done, std::int64_t total)> onWorkerProgress;

Q_SIGNALS:
    // The worker's end was handled (after its messages were closed), or it
    // was stopped.
    void ended();

private:
    void Post(std::function<void()> task);
    void Finish(std::uint64_t run, const WorkerEnd& end);
    void ShowPercent(std::uint64_t run, int percent);
    void JoinWorker();

    FileCommandPorts ports_;
    std::atomic<bool> running_{false};
    // Each Start's number: what a stopped worker posted is recognised by it.
    std::uint64_t run_ = 0;
    int shownPercent_ = -1;
    QString progressText_;
    QString completionDetail_;
    bool shuttingDown_ = false;
    std::thread worker_;
};

} // namespace kv::app
