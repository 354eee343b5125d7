// kolvista-cli delete: recordings to the trash, or to placeholders on a card.

#include "catalogue.h"
#include "commands.h"
#include "counted_words.h"
#include "delete.h"
#include "operation_console.h"
#include "recording_name.h"

#include <QFileInfo>

namespace kv::cli {

namespace {

// A counterpart name that names no existing file leaves that side of the entry empty instead of
// holding a path to nothing.
QString ExistingOrEmpty(const QString& path) {
    return QFileInfo::exists(path) ? path : QString();
}

// The recording of a file: the pair when the name is a recording name,
// otherwise the file alone.
RecordingEntry EntryOf(const QString& file) {
    RecordingEntry entry;
    if (IsFrontName(file)) {
        entry.frontPath = file;
        entry.rearPath = ExistingOrEmpty(RearCounterpart(file));
    } else if (IsRearName(file)) {
        entry.frontPath = ExistingOrEmpty(FrontCounterpart(file));
        entry.rearPath = file;
    } else {
        entry.frontPath = file;
    }
    // The names are taken only after both paths are settled, so they always follow the paths
    // chosen above.
    entry.frontName = FileNameOf(entry.frontPath).toString();
    entry.rearName = FileNameOf(entry.rearPath).toString();
    return entry;
}

// Any kind other than CardPlaceholders reads as the trash; None never reaches here because
// reportOutcome returns before printing it.
QString HowDeleted(DeleteKind kind) {
    return kind == DeleteKind::CardPlaceholders
               ? QStringLiteral("marked deleted on the card (placeholders written)")
               : QStringLiteral("moved to the trash");
}

// Every argument is checked before anything is deleted, so one missing file ends the command with
// kExitBadInput and nothing touched. Jobs are kept in argument order with duplicates dropped, so
// the removed count lines up with the worker's progress below.
int Delete(const QStringList& files, QTextStream& out, QTextStream& err) {
    RecordingList jobs;
    for (const QString& file : files) {
        if (!QFileInfo(file).isFile()) {
            err << "kolvista-cli: no such file: " << file << "\n";
            return kExitBadInput;
        }
        RecordingEntry entry = EntryOf(file);
        bool listed = false;
        for (const RecordingEntry& job : jobs) {
            // Giving both the front and the rear file of one pair builds the same entry twice, and
            // the matching RowPathOf keeps the second one out of the jobs.
            listed = listed || RowPathOf(job) == RowPathOf(entry);
        }
        if (!listed) {
            jobs.push_back(std::move(entry));
        }
    }

    // removed counts only outcomes that did delete something; failure keeps the error text of a
    // None outcome for the message further down.
    std::size_t removed = 0;
    QString failure;
    DeleteHooks hooks;
    hooks.reportOutcome = [&](const RecordingEntry& entry, const DeleteOutcome& outcome) {
        if (outcome.kind == DeleteKind::None) {
            failure = outcome.error;
            return;
        }
        ++removed;
        out << RowPathOf(entry) << ": " << HowDeleted(outcome.kind) << "\n";
    };
    // The inner block destroys the console before any summary line is written to err.
    OperationResult result = kOperationFailed;
    {
        OperationConsole console(QStringLiteral("delete"), err);
        result = DeleteRecordings(jobs, console.control(), hooks);
    }
    switch (result) {
    case kOperationDone:
        return kExitOk;
    case kOperationCancelled:
        // Jobs not yet reported as removed are the ones left; with 5 jobs and 2 removed, 3 are
        // named.
        err << "kolvista-cli: delete cancelled; "
            << Counted(static_cast<std::int64_t>(jobs.size() - removed), "recording")
            << " left as they were\n";
        return kExitCancelled;
    default: {
        // The worker goes from the last recording to the first.
        const RecordingEntry& failed = jobs[jobs.size() - 1 - removed];
        const auto before = static_cast<std::int64_t>(jobs.size() - removed - 1);
        err << "kolvista-cli: cannot delete " << RowPathOf(failed) << ": " << failure << "; the "
            << Counted(before, "recording") << " before it " << (before == 1 ? "was" : "were")
            << " left as they were\n";
        return kExitBadInput;
    }
    }
}

// The argument check only asks for at least one file; missing files are reported by Delete itself.
const CommandRegistrar deleteCommand(
    {"delete", "FILE...", [](const QStringList& a) { return !a.empty(); },
     [](const QStringList& a, QTextStream& out, QTextStream& err) { return Delete(a, out, err); }});

} // namespace

} // namespace kv::cli
