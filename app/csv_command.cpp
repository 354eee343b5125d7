// The CSV button: every recording of the source as one list file in a folder
// the user chooses. The engines are closed while the list is written, and the
// recording that was shown is opened again at its position afterwards.

#include "csv_export.h"
#include "engine_context.h"
#include "file_commands.h"
#include "message_box.h"
#include "message_dialog.h"
#include "playback_controller.h"
#include "settings_keys.h"

#include <QDir>
#include <QFileInfo>

namespace kv::app {

// Does nothing while another framed command runs. Otherwise it stops playback, asks for the
// folder, collects the recordings and checks for an overwrite, then asks the player to resume at
// the old position, closes the engines and starts the worker. If the user cancels the folder or
// the overwrite, playback stays stopped.
void FileCommands::ExportCsvCommand() {
    if (frame_.running()) {
        return;
    }
    playback::PlaybackController& player = ports_.player;
    // The position is read before playback is stopped and is passed to RequestResume further down.
    const std::int64_t position = CurrentPosition();
    const int state = player.PlayState();
    if (state == engine::kPlaying || state == engine::kPaused) {
        // When EndGuard holds, the command is abandoned before anything has changed.
        if (player.EndGuard()) {
            return;
        }
        player.StopPlayback();
    }
    const QString folder = ChooseOutputFolder(settings::kCsvFolder, UiText::ChooseOutputFolder);
    if (folder.isEmpty()) {
        return;
    }
    RecordingList recordings = ports_.browser.CollectAllRecordings();
    if (recordings.empty()) {
        // Both texts are shown, in this order, as two separate error boxes.
        for (UiText text : {UiText::NoRecordings, UiText::CsvNotCreated}) {
            ports_.messages.ShowMessage(Text(text), Text(UiText::ErrorCaption), kMessageOk);
        }
        return;
    }
    // The file name comes from the first recording, and only that one path is checked for an
    // overwrite.
    const QString target = folder + u'/' + CsvFileName(recordings.front());
    if (QFileInfo::exists(target) && !ConfirmOverwrite()) {
        return;
    }

    // The resume is requested before the engines close; the position is narrowed to int.
    player.RequestResume(static_cast<int>(position));
    CloseEngines();
    frame_.Start([this, recordings = std::move(recordings), folder,
                  control = frame_.Control()]() -> WorkerEnd {
        CsvError error = CsvError::None;
        QString written;
        WorkerEnd end;
        end.result = ExportCsv(recordings, folder, control, &written, &error);
        if (end.result == kOperationFailed) {
            // When the error is NoRecordings the boxes say NoRecordings and then CsvNotCreated;
            // for any other error, CsvNotCreated appears twice.
            end.failureMessages = {Text(error == CsvError::NoRecordings ? UiText::NoRecordings
                                                                        : UiText::CsvNotCreated),
                                   Text(UiText::CsvNotCreated)};
        }
        end.succeeded = [this, folder, written] { CsvSucceeded(folder, written); };
        return end;
    });
}

void FileCommands::CsvSucceeded(const QString& folder, const QString& written) {
    // The folder is remembered only on success, so a failed export leaves the previous default in
    // place.
    RememberFolder(settings::kCsvFolder, folder);
    frame_.SetCompletionDetail(QDir::toNativeSeparators(written));
    frame_.CompleteSuccessfully();
}

} // namespace kv::app
