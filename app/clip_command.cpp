// The video menu's clip of the moment shown: the recorder's time of the frame
// on show is the moment; the clip takes 15 seconds before and after it from
// the recordings of the same drive anywhere on the source.

#include "clip_export.h"
#include "engine_context.h"
#include "file_commands.h"
#include "playback_controller.h"
#include "settings_keys.h"
#include "still_moment.h"

#include <QDir>

namespace kv::app {

namespace {

constexpr int kSecondsBefore = 15;
constexpr int kSecondsAfter = 15;

} // namespace

void FileCommands::ExportClipCommand() {
    if (frame_.running() || (ports_.commandsRefused && ports_.commandsRefused())) {
        return;
    }
    engine::EngineContext* telemetry = ports_.player.TelemetryEngine();
    std::optional<CalendarTime> moment;
    if (telemetry) {
        engine::EngineLock lock(telemetry->loadLock);
        moment = MomentOfFrame(telemetry->display, CurrentPosition(), QString()).time;
    }
    if (!moment) {
        ShowError(Text(UiText::ClipNoMoment));
        return;
    }
    const QString folder = ChooseOutputFolder(settings::kClipFolder, UiText::ChooseOutputFolder);
    if (folder.isEmpty()) {
        return;
    }
    engine::ClipRequest request = engine::MomentClipRequest(
        ports_.browser.CollectAllRecordings(), *moment, kSecondsBefore, kSecondsAfter, folder);
    frame_.Start(
        [this, request = std::move(request), folder, control = frame_.Control()]() -> WorkerEnd {
            engine::ClipReport report;
            WorkerEnd end;
            end.result = engine::ExportClip(request, &control, report);
            if (end.result == kOperationFailed) {
                end.failureMessages = {Text(UiText::ClipNotWritten) +
                                       (report.error.isEmpty() ? QString() : u'\n' + report.error)};
            }
            QStringList detail = {QDir::toNativeSeparators(report.folder)};
            detail << report.messages;
            end.succeeded = [this, folder, detail] {
                RememberFolder(settings::kClipFolder, folder);
                frame_.SetCompletionDetail(detail.join(u'\n'));
                frame_.CompleteSuccessfully();
            };
            return end;
        });
}

} // namespace kv::app
