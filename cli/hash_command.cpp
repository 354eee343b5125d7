// kolvista-cli hash: a SHA-256 list of every recording file of a source.

#include "commands.h"
#include "counted_words.h"
#include "file_hash.h"
#include "operation_console.h"
#include "output_target.h"
#include "recording_sources.h"

#include <QDir>
#include <QFileInfo>

namespace kv::cli {

namespace {

// Gathers every recording file of SOURCE, refuses a target that is a recording or exists without
// --overwrite, and writes their SHA-256 list relative to the source folder.
int Hash(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString target = args[1];
    RecordingList entries;
    if (!RecordingsOfSource(args[0], entries, err)) {
        return kExitBadInput;
    }
    // Both cameras' files are listed, and the same list serves as inputs for the target check.
    const QStringList files = RecordingFiles(entries);
    if (files.isEmpty()) {
        err << "kolvista-cli: no recordings in " << args[0] << "\n";
        return kExitBadInput;
    }
    if (const TargetCheck check = CheckOutputTarget(target, files, OutputRole::Other);
        check.refusal != TargetRefusal::None) {
        err << "kolvista-cli: " << check.message << "\n";
        return kExitBadInput;
    }
    // Two arguments means no --overwrite, since the registrar admits only --overwrite as a third.
    if (QFileInfo::exists(target) && args.size() == 2) {
        err << "kolvista-cli: " << target << " exists; add --overwrite to replace it\n";
        return kExitBadInput;
    }
    // Names in the list are relative to the source folder (a file's own folder).
    const QFileInfo source(QDir::cleanPath(args[0]));
    // cleanPath drops a trailing slash, so "card/DCIM/" gives base "card/DCIM"; a file
    // "card/DCIM/x.avi" gives its folder "card/DCIM".
    const QString base = source.isDir() ? source.filePath() : source.path();
    HashListReport report;
    OperationResult result = kOperationFailed;
    {
        OperationConsole console(QStringLiteral("hashing"), err);
        result = WriteHashList(files, base, target, &console.control(), &report);
    }
    switch (result) {
    case kOperationDone:
        out << "wrote the SHA-256 of " << Counted(report.files, "file") << " (" << report.bytes
            << " bytes) to " << target << "\n";
        // The list holds names relative to base and is given by absolute path, so the command
        // works from base whatever the current folder.
        out << "verify with: cd " << base << " && sha256sum -c "
            << QFileInfo(target).absoluteFilePath() << "\n";
        return kExitOk;
    case kOperationCancelled:
        err << "kolvista-cli: hashing cancelled; nothing written\n";
        return kExitCancelled;
    default:
        err << "kolvista-cli: " << report.error << "\n";
        return kExitBadInput;
    }
}

const CommandRegistrar hash({"hash", "SOURCE LIST [--overwrite]   (sha256sum format)",
                             [](const QStringList& a) {
                                 return a.size() == 2 || (a.size() == 3 && a[2] == u"--overwrite");
                             },
                             Hash});

} // namespace

} // namespace kv::cli
