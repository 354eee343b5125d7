// The steps the file commands share: the output folder, the question before
// replacing a file, rewinding and closing the player, and the list edits.

#include "file_commands.h"

#include "delete.h"
#include "engine_context.h"
#include "message_box.h"
#include "message_dialog.h"
#include "playback_controller.h"
#include "playback_rules.h"
#include "repair_prompts.h"
#include "settings_keys.h"

#include <QDir>
#include <QSet>

#include <mutex>

namespace kv::app {

QStringList RowPaths(const RecordingList& jobs) {
    QStringList paths;
    paths.reserve(static_cast<qsizetype>(jobs.size()));
    for (const RecordingEntry& entry : jobs) {
        paths.push_back(RowPathOf(entry));
    }
    return paths;
}

// The set makes each lookup constant time, and duplicate paths in rowPaths do no harm.
// std::erase_if keeps the remaining entries in their order. With rows A, B, C and rowPaths [B, B],
// the result is 1 and A, C remain.
int RemoveByRowPath(RecordingList& list, const QStringList& rowPaths) {
    const QSet<QString> gone(rowPaths.begin(), rowPaths.end());
    const auto removed = std::erase_if(
        list, [&](const RecordingEntry& entry) { return gone.contains(RowPathOf(entry)); });
    return static_cast<int>(removed);
}

// Entries that are not named keep whatever flag they had, since the flag is only ever set here,
// never cleared.
void MarkExported(RecordingList& list, const QStringList& rowPaths) {
    const QSet<QString> joined(rowPaths.begin(), rowPaths.end());
    for (RecordingEntry& entry : list) {
        if (joined.contains(RowPathOf(entry))) {
            entry.exported = 1;
        }
    }
}

// This is needed after removals so that sequences have no gaps: with four rows and one removed,
// the three left get 0, 1, 2.
void Renumber(RecordingList& list) {
    std::int32_t sequence = 0;
    for (RecordingEntry& entry : list) {
        entry.sequence = sequence++;
    }
}

FileCommands::FileCommands(const FileCommandPorts& ports)
    : ports_(ports), frame_(ports), background_(ports) {}

// The clip export is stopped and waited for before the operation frame's worker, the same order
// StopOperation uses.
FileCommands::~FileCommands() {
    background_.Shutdown();
    frame_.Shutdown();
}

bool FileCommands::RefusedForClipExport() {
    if (!background_.running()) {
        return false;
    }
    ports_.messages.ShowMessage(Text(UiText::ClipExportBusy), Text(UiText::ConfirmCaption),
                                kMessageOk);
    return true;
}

QString FileCommands::ChooseOutputFolder(QStringView key, UiText title) {
    return ChooseFolder(ports_.window.DialogOwner(), ports_.store, settings::kFolderPath, key,
                        Text(title), ports_.pickFolder, ports_.messages);
}

// Only kAnswerOk counts as yes; any other answer, such as closing the box, leaves the file alone.
bool FileCommands::ConfirmOverwrite() {
    return ports_.messages.ShowMessage(Text(UiText::OverwriteQuestion),
                                       Text(UiText::ConfirmCaption), kMessageYesNo) == kAnswerOk;
}

bool FileCommands::ConfirmOverwrite(const QStringList& names) {
    return ports_.messages.ShowMessage(Text(UiText::OverwriteQuestion) + u'\n' + names.join(u'\n'),
                                       Text(UiText::ConfirmCaption), kMessageYesNo) == kAnswerOk;
}

void FileCommands::ShowError(const QString& text) {
    ports_.messages.ShowMessage(text, Text(UiText::ErrorCaption), kMessageOk);
}

void FileCommands::RememberFolder(QStringView key, const QString& folder) {
    WriteSetting(ports_.store, settings::kFolderPath, key, folder);
}

// Playback stops and goes back to the start at the recording's own speed,
// with the volume applied again.
void FileCommands::StopAndRewind() {
    // The current entry is copied while the playlist's lock is held, so the rate is worked out
    // after the lock is released.
    playback::PlaybackController& player = ports_.player;
    player.StopPlayback();
    RecordingEntry entry;
    bool valid = false;
    {
        std::lock_guard list(player.ListLock());
        const int index = player.currentRecording;
        valid = index >= 0 && index < static_cast<int>(player.Playlist().size());
        if (valid) {
            entry = player.Playlist()[static_cast<std::size_t>(index)];
        }
    }
    engine::EngineContext* telemetry = player.TelemetryEngine();
    // With no valid current recording, code 1 is used. For example, an index of -1, or an index
    // equal to the playlist's size, gives 1.
    const int code = valid ? playback::DefaultRateCode(entry) : 1;
    // The rate is sent only when no engine carries telemetry or the player's rate differs from the
    // wanted code, so an unchanged rate is not set again.
    if (!telemetry || player.RateCode() != code) {
        for (engine::EngineContext* engine : {&ports_.front, &ports_.rear}) {
            if (engine->created) {
                ports_.ops.SetRate(*engine, code);
            }
        }
    }
    if (telemetry) {
        ports_.ops.SetVolume(*telemetry, player.volume);
        // When the front engine plays the sound, the rear is muted so only one camera's audio is
        // heard.
        if (telemetry == &ports_.front && ports_.rear.created) {
            ports_.ops.SetVolume(ports_.rear, 0);
        }
    }
    ports_.window.SetSpeedLabel(telemetry ? playback::SpeedLabel(player.RateCode()) : QString());
    // Both created engines are moved to frame 0 before the position display is reset, so the two
    // agree.
    for (engine::EngineContext* engine : {&ports_.front, &ports_.rear}) {
        if (engine->created) {
            ports_.ops.SeekFrame(*engine, 0);
        }
    }
    player.ShowPosition(0);
}

// Both engines let go of their files and telemetry.
void FileCommands::CloseEngines() {
    for (engine::EngineContext* engine : {&ports_.front, &ports_.rear}) {
        if (engine->created) {
            // Telemetry is reset before the file closes. Engines never created are skipped in both
            // steps.
            ports_.ops.ResetTelemetry(*engine);
            ports_.ops.Close(*engine);
        }
    }
}

// The telemetry decoded ahead for the next recording is dropped.
void FileCommands::ClearPrefetch() {
    for (engine::EngineContext* engine : {&ports_.front, &ports_.rear}) {
        if (!engine->created) {
            continue;
        }
        engine::EngineLock load(engine->loadLock); // a prefetch in progress finishes first
        // Destroy followed by Init leaves an empty prefetch ready for use. Clearing the path keeps
        // a later load from matching the dropped data.
        engine->prefetch.Destroy();
        engine->prefetch.Init();
        engine->prefetchPath.clear();
    }
}

std::int64_t FileCommands::CurrentPosition() {
    engine::EngineContext* telemetry = ports_.player.TelemetryEngine();
    // This is 0 when no engine carries telemetry.
    return telemetry ? ports_.ops.CurrentFrame(*telemetry) : 0;
}

void FileCommands::EndWithoutWorker(std::optional<UiText> failure) {
    if (failure) {
        ports_.messages.ShowMessage(Text(*failure), Text(UiText::ErrorCaption), kMessageOk);
    }
    // The jobs are dropped before the frame is told the command ended, so nothing that follows
    // sees the abandoned selection.
    jobs_.clear();
    frame_.PostEnd();
}

RepairOffer FileCommands::OfferRepairedFiles() {
    WindowRepairPrompts prompts(ports_.window.DialogOwner(), ports_.store, ports_.messages,
                                ports_.pickFolder);
    const RepairOffer offer = kv::OfferRepairedFiles(prompts);
    // Every copy saved: the completion notice names the folder they went to.
    if (!offer.folder.isEmpty() && offer.move.moved > 0 && offer.move.failed == 0) {
        ports_.messages.ShowMessage(CompletionNotice(QDir::toNativeSeparators(offer.folder)),
                                    Text(UiText::FinishedCaption), kMessageOk);
    }
    return offer;
}

} // namespace kv::app
