// kolvista-cli scan and list: the catalogue of a card or folder.

#include "catalogue.h"
#include "commands.h"
#include "counted_words.h"
#include "entry_printing.h"
#include "memory_tree.h"

#include <QDir>
#include <QFileInfo>

namespace kv::cli {

namespace {

int Scan(const QString& argument, QTextStream& out, QTextStream& err) {
    // cleanPath normalises separators and dot segments before the existence tests and the
    // "/Normal/Front" suffixes are appended. A path is accepted when it is a folder or when its
    // parent is one, as a group path is.
    const QString path = QDir::cleanPath(argument);
    const QFileInfo info(path);
    if (!info.isDir() && !QFileInfo(info.path()).isDir()) {
        err << "kolvista-cli: no such folder: " << argument << "\n";
        return kExitBadInput;
    }
    Catalogue catalogue;
    MemoryTree tree;
    RecordingList entries;
    RecordingList folders;
    int pairs = 0;
    ScanContext context(catalogue, tree, entries);
    context.folderEntries = &folders;
    // Set when either Normal/Front or Parking/Front exists directly below the path.
    context.cardLayout = QFileInfo::exists(path + QStringLiteral("/Normal/Front")) ||
                         QFileInfo::exists(path + QStringLiteral("/Parking/Front"));
    context.counter = &pairs;
    // ScanSource fills the tree, the entries, the folder list and the pair counter through the
    // context pointers.
    const ScanResult result = ScanSource(path, kTreeRoot, 0, context);
    if (!result.ok) {
        err << "kolvista-cli: the scan of " << argument << " failed\n";
        return kExitBadInput;
    }
    SortEntries(entries);
    out << "folder: " << result.outputFolder << "\n";
    out << "tree (" << Counted(tree.ItemCount(), "item") << ", kind masks in hex):\n";
    for (const QString& line : tree.Dump(kTreeRoot, 1)) {
        out << line << "\n";
    }
    // Shows listed entries against all counted pairs, e.g. "entries (3 of 5 recordings):".
    out << "entries (" << entries.size() << " of " << Counted(pairs, "recording") << "):\n";
    PrintEntries(entries, out);
    return kExitOk;
}

int List(const QString& folder, QTextStream& out, QTextStream& err) {
    if (!QFileInfo(folder).isDir()) {
        err << "kolvista-cli: no such folder: " << folder << "\n";
        return kExitBadInput;
    }
    Catalogue catalogue;
    RecordingList entries;
    int files = 0;
    // The folder must exist; CollectAll fills the entries and the file count. The summary reads
    // e.g. "1 recording in 2 files", and entries print in collection order, unsorted.
    CollectAll(catalogue, QDir::cleanPath(folder), entries, files, 0);
    out << Counted(static_cast<std::int64_t>(entries.size()), "recording") << " in "
        << Counted(files, "file") << "\n";
    PrintEntries(entries, out);
    return kExitOk;
}

// Registered at static initialisation; exactly one argument is accepted.
const CommandRegistrar scan({"scan", "PATH      (a card, a folder or a group path)",
                             [](const QStringList& a) { return a.size() == 1; },
                             [](const QStringList& a, QTextStream& out, QTextStream& err) {
                                 return Scan(a[0], out, err);
                             }});

const CommandRegistrar list({"list", "FOLDER", [](const QStringList& a) { return a.size() == 1; },
                             [](const QStringList& a, QTextStream& out, QTextStream& err) {
                                 return List(a[0], out, err);
                             }});

} // namespace

} // namespace kv::cli
