/*
 * Turns a SOURCE argument into recording entries by trying it in turn as a file, as a folder and,
 * when neither exists but its parent folder does, as a group path scanned into a MemoryTree. Each
 * call builds its own Catalogue, so nothing carries over between calls. FrontFiles and
 * RecordingFiles then flatten the entries into path lists.
 */
#include "recording_sources.h"

#include "catalogue.h"
#include "memory_tree.h"

#include <QDir>
#include <QFileInfo>

namespace kv::cli {

bool RecordingsOfSource(const QString& source, RecordingList& entries, QTextStream& err) {
    // Cleared first, so results never mix with what the list held before the call.
    entries.clear();
    const QString path = QDir::cleanPath(source);
    const QFileInfo info(path);
    Catalogue catalogue;
    if (info.isFile()) {
        AddFile(catalogue, path, entries);
        if (entries.empty()) {
            // A file under another name: taken as a front-camera recording.
            RecordingEntry e;
            e.frontPath = path;
            e.frontName = info.fileName();
            entries.push_back(e);
        }
        // The file case always succeeds: when AddFile matches nothing, the fallback entry still
        // gives one recording.
        return true;
    }
    if (info.isDir()) {
        int files = 0;
        CollectAll(catalogue, path, entries, files, 0);
        return true;
    }
    // A path that is neither a file nor a folder is read as a group name only when its parent
    // folder exists. It succeeds only when the scan reports ok and finds at least one entry.
    if (QFileInfo(info.path()).isDir()) {
        MemoryTree tree;
        ScanContext context(catalogue, tree, entries);
        if (ScanSource(path, kTreeRoot, 0, context).ok && !entries.empty()) {
            SortEntries(entries);
            return true;
        }
    }
    err << "kolvista-cli: no such file, folder or group: " << source << "\n";
    return false;
}

bool SomeRecordingsOfSource(const QString& source, RecordingList& entries, QTextStream& err) {
    if (!RecordingsOfSource(source, entries, err)) {
        return false;
    }
    // RecordingsOfSource returns true for an empty folder, so the empty case is refused here for
    // commands that need input.
    if (entries.empty()) {
        err << "kolvista-cli: no recordings in " << source << " (動画ファイルがありません。)\n";
        return false;
    }
    return true;
}

QStringList FrontFiles(const RecordingList& entries) {
    QStringList files;
    for (const RecordingEntry& e : entries) {
        if (!e.frontPath.isEmpty()) {
            files << e.frontPath;
        }
    }
    return files;
}

QStringList RecordingFiles(const RecordingList& entries) {
    QStringList files;
    for (const RecordingEntry& e : entries) {
        // For each entry the front path comes before the rear, and empty paths are skipped, so an
        // entry with one camera adds one file.
        for (const QString& f : {e.frontPath, e.rearPath}) {
            if (!f.isEmpty()) {
                files << f;
            }
        }
    }
    return files;
}

} // namespace kv::cli
