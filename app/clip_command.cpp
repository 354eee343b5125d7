// The video menu's clip of the moment shown: the recorder's time of the frame
// on show is the moment; a dialog chooses the seconds before and after it
// (15 each unless changed), the folder (the last one used) and whether the
// front video is also written with the recorder's time, speed and position
// drawn in; the clip takes the recordings of the same drive anywhere on the
// source. The export runs beside playback, with its badge in the title band.

#include "clip_export.h"
#include "clip_extras.h"
#include "engine_context.h"
#include "file_commands.h"
#include "folder_choice.h"
#include "playback_controller.h"
#include "settings_keys.h"
#include "still_moment.h"

#include <QDir>
#include <QFileInfo>

namespace kv::app {

void FileCommands::ExportClipCommand() {
    if (frame_.running() || (ports_.commandsRefused && ports_.commandsRefused())) {
        return;
    }
    // One clip at a time; the menu offers to stop the one that runs.
    if (RefusedForClipExport()) {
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
    ClipExportChoice start;
    const QString remembered =
        ReadSetting(ports_.store, settings::kFolderPath, settings::kClipFolder);
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) {
        start.folder = remembered;
    }
    // The folder dialog opens where the folder choosers of the other outputs do.
    const QString initial =
        InitialFolder(ports_.store, settings::kFolderPath, settings::kClipFolder);
    const FolderPicker pick = [this, initial](QWidget* owner, const QString& title,
                                              const QString& shown) {
        return ports_.pickFolder(owner, title, shown.isEmpty() ? initial : shown);
    };
    const std::optional<ClipExportChoice> choice =
        ports_.chooseClipExport(ports_.window.DialogOwner(), start, pick);
    if (!choice) {
        return;
    }
    const QString folder = choice->folder;
    engine::ClipRequest request =
        engine::MomentClipRequest(ports_.browser.CollectAllRecordings(), *moment,
                                  choice->secondsBefore, choice->secondsAfter, folder);
    engine::AddStillsAndReport(request, {.overlay = choice->overlay});
    // The export runs beside playback: nothing of the window is switched off.
    background_.Start(
        Text(UiText::ClipExportProgress),
        [this, request = std::move(request), folder](const OperationControl& control) -> WorkerEnd {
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
                background_.SetCompletionDetail(detail.join(u'\n'));
            };
            return end;
        });
}

} // namespace kv::app
