// The delete button: the recordings ticked in the selection dialog become
// placeholder files on the recorder's card, or go to the trash elsewhere.
// The list loses their rows and the source is read again.

#include "delete.h"
#include "engine_context.h"
#include "file_commands.h"
#include "message_box.h"
#include "playback_controller.h"
#include "selection_rules.h"

#include <algorithm>

namespace kv::app {

// Refused while a framed command runs, while EndGuard holds, or while a clip export refuses it.
void FileCommands::DeleteCommand() {
    playback::PlaybackController& player = ports_.player;
    if (frame_.running() || player.EndGuard()) {
        return;
    }
    if (RefusedForClipExport()) {
        return;
    }
    // After an open that failed with its message shown, the engines are left as they are;
    // otherwise playback stops and rewinds, the engines close and the prefetch is cleared before
    // the selection dialog opens.
    if (!player.errorShown) {
        StopAndRewind();
        CloseEngines();
        ClearPrefetch();
    }
    CommandBrowser& list = ports_.browser;
    // Both lists are renumbered before the dialog, so the numbers it shows match the rows.
    Renumber(list.shownEntries());
    Renumber(list.allEntries());
    const RecordingList everything =
        browser::CapSelectionSource(list.CollectAllRecordings(), ports_.messages);
    // No selection (-1) becomes row 0, which is the row restored when the user cancels.
    const int selected = std::max(list.selectedRow(), 0);

    const std::optional<RecordingList> ticked =
        ports_.select(browser::SelectMode::Delete, list.shownEntries(), everything);
    // When the user cancels or ticks nothing, the current index is cleared, the earlier row is
    // selected again and the frame ends without a worker.
    if (!ticked || ticked->empty()) {
        list.SetCurrentIndex(-1);
        list.SelectRow(selected, false);
        EndWithoutWorker();
        return;
    }
    // jobs_ is read by DeleteSucceeded; atEnd clears it whenever the result is not done.
    jobs_ = *ticked;

    DeleteHooks hooks;
    // The hooks are called from the worker, and each one passes its window work to the frame's
    // Post instead of touching the player or the list itself.
    hooks.stopPlayback = [this] {
        frame_.PostShowBar();
        frame_.Post([this] { ports_.player.StopPlayback(); });
    };
    const RecordingList& shown = list.shownEntries();
    // The player's row path is recorded only when the remembered row exists; with no rows shown it
    // stays empty.
    if (selected < static_cast<int>(shown.size())) {
        hooks.playerRowPath = RowPathOf(shown[static_cast<std::size_t>(selected)]);
    }
    hooks.releasePlayer = [this] {
        frame_.Post([this] {
            ports_.window.StopTick();
            CloseEngines();
        });
    };
    hooks.releaseWait = ports_.releaseWait;
    // Only a card source sets cardRoot; every other kind leaves it at its default.
    if (list.sourceKind() == kSourceCard) {
        hooks.cardRoot = list.sourcePath();
    }
    hooks.removeRow = [this](const RecordingEntry& entry) {
        // The row path is taken before posting, so the posted call holds a path rather than a
        // reference to the entry.
        frame_.Post([this, path = RowPathOf(entry)] {
            RemoveByRowPath(ports_.browser.shownEntries(), {path});
            ports_.browser.RedrawList();
        });
    };
    // The worker gets its own copy of the jobs.
    frame_.Start([this, jobs = jobs_, hooks, control = frame_.Control()]() -> WorkerEnd {
        WorkerEnd end;
        end.result = DeleteRecordings(jobs, control, hooks);
        if (end.result == kOperationFailed) {
            end.failureMessages = {Text(UiText::DeleteFailed)};
        }
        end.atEnd = [this, done = end.result == kOperationDone] {
            if (!done) {
                jobs_.clear();
            }
        };
        end.succeeded = [this] { DeleteSucceeded(); };
        return end;
    });
}

void FileCommands::DeleteSucceeded() {
    CommandBrowser& list = ports_.browser;
    // The deleted paths are removed from both lists. A card or folder source is then read again
    // and its first row selected; other source kinds are not reopened.
    const QStringList deleted = RowPaths(jobs_);
    RemoveByRowPath(list.shownEntries(), deleted);
    RemoveByRowPath(list.allEntries(), deleted);
    list.RedrawList();
    jobs_.clear();
    Renumber(list.shownEntries());
    Renumber(list.allEntries());
    const int kind = list.sourceKind();
    if (kind == kSourceCard || kind == kSourceFolder) {
        list.OpenSource(list.sourcePath(), kind);
        list.SelectRow(0, false);
        ports_.window.RefreshToolBar();
    }
    frame_.CompleteSuccessfully();
}

} // namespace kv::app
