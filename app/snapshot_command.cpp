// The still-image button: the frame on screen saved as JPEG files, one per
// camera, named after the recording and the frame number.

#include "delete.h"
#include "engine_context.h"
#include "file_commands.h"
#include "message_box.h"
#include "message_dialog.h"
#include "playback_controller.h"
#include "settings_keys.h"
#include "snapshot_names.h"
#include "still_moment.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace kv::app {

namespace {

enum class SnapshotResult { Saved, Failed, Skipped };

} // namespace

void FileCommands::ExportSnapshotCommand() {
    if (frame_.running() || (ports_.commandsRefused && ports_.commandsRefused())) {
        return;
    }
    playback::PlaybackController& player = ports_.player;
    if (player.PlayState() == engine::kPlaying) {
        player.PausePlayback();
    }
    ports_.window.RepaintPanels();
    ports_.window.DisableControls();

    SnapshotResult result = SnapshotResult::Skipped;
    QStringList written; // the images saved, named under the completion notice
    const QString folder =
        ChooseOutputFolder(settings::kSnapshotFolder, UiText::ChooseBackupFolder);
    if (!folder.isEmpty()) {
        // The row that is selected and focused names the images (row 0 when none is).
        const RecordingList& shown = ports_.browser.shownEntries();
        const int row = std::max(ports_.browser.selectedRow(), 0);
        const RecordingEntry* entry =
            row < static_cast<int>(shown.size()) ? &shown[static_cast<std::size_t>(row)] : nullptr;
        const QString base = entry ? SnapshotBaseName(RowPathOf(*entry)) : QString();
        // Without a frame there is nothing to name: the folder itself would be
        // the target, which is never written.
        const std::optional<SnapshotPathPair> paths =
            SnapshotPaths(folder, base, CurrentPosition());
        if (!paths || QFileInfo(paths->front).isDir()) {
            result = SnapshotResult::Failed;
        } else if (QFileInfo::exists(paths->front) && !ConfirmOverwrite()) {
            result = SnapshotResult::Skipped;
        } else {
            // Each image carries the moment of its frame: the recorder's time
            // and, with a fix, the place (the telemetry camera's records).
            const std::int64_t frame = CurrentPosition();
            StillMoment front;
            StillMoment rear;
            if (engine::EngineContext* telemetry = ports_.player.TelemetryEngine()) {
                engine::EngineLock lock(telemetry->loadLock);
                front =
                    MomentOfFrame(telemetry->display, frame, entry ? entry->frontName : QString());
                rear =
                    MomentOfFrame(telemetry->display, frame, entry ? entry->rearName : QString());
            }
            if (ports_.front.created && ports_.ops.SaveFrame(ports_.front, paths->front, front)) {
                written << QDir::toNativeSeparators(paths->front);
            }
            if (ports_.rear.created && ports_.ops.SaveFrame(ports_.rear, paths->rear, rear)) {
                written << QDir::toNativeSeparators(paths->rear);
            }
            const bool saved = !written.isEmpty();
            if (saved) {
                RememberFolder(settings::kSnapshotFolder, folder);
            }
            result = saved ? SnapshotResult::Saved : SnapshotResult::Failed;
        }
    }

    ports_.window.EnableControls();
    ports_.window.RepaintPanels();
    if (result == SnapshotResult::Failed) {
        ports_.messages.ShowMessage(Text(UiText::SnapshotFailed), Text(UiText::ErrorCaption),
                                    kMessageOk);
    } else if (result == SnapshotResult::Saved) {
        ports_.messages.ShowMessage(CompletionNotice(written.join(u'\n')),
                                    Text(UiText::FinishedCaption), kMessageOk);
    }
}

} // namespace kv::app
