// kolvista-cli csv: the recording list of a source as a CSV file.

#include "catalogue.h"
#include "commands.h"
#include "counted_words.h"
#include "csv_export.h"
#include "operation_console.h"
#include "output_target.h"

#include <QDir>
#include <QFileInfo>

namespace kv::cli {

namespace {

int Csv(const QStringList& args, QTextStream& out, QTextStream& err) {
    const QString source = QDir::cleanPath(args[0]);
    const QString folder = QDir::cleanPath(args[1]);
    // The acceptance check allows a third argument only when it is "--overwrite", so three
    // arguments mean overwrite.
    const bool overwrite = args.size() == 3;
    if (!QFileInfo(source).isDir()) {
        err << "kolvista-cli: no such source folder: " << args[0] << "\n";
        return kExitBadInput;
    }
    if (!QFileInfo(folder).isDir()) {
        err << "kolvista-cli: no such output folder: " << args[1] << "\n";
        return kExitBadInput;
    }
    Catalogue catalogue;
    RecordingList entries;
    int files = 0;
    CollectAll(catalogue, source, entries, files, 0);
    // An empty list is refused with exit 2 before anything is written.
    if (entries.empty()) {
        err << "kolvista-cli: no recordings in " << source << " (動画ファイルがありません。)\n";
        return kExitBadInput;
    }
    // The file name comes from the first entry.
    const QString target = folder + u'/' + CsvFileName(entries.front());
    QStringList inputs;
    for (const RecordingEntry& e : entries) {
        inputs << e.frontPath << e.rearPath;
    }
    // Empty paths are dropped so only real input files are compared with the target.
    inputs.removeAll(QString());
    // Any refusal other than None aborts with the check's own message.
    if (const TargetCheck check = CheckOutputTarget(target, inputs, OutputRole::Other);
        check.refusal != TargetRefusal::None) {
        err << "kolvista-cli: " << check.message << "\n";
        return kExitBadInput;
    }
    if (QFileInfo::exists(target) && !overwrite) {
        err << "kolvista-cli: " << target << " exists; add --overwrite to replace it\n";
        return kExitBadInput;
    }
    // The console supplies the cancel control; on success the path ExportCsv reports in written is
    // printed. Any result other than done or cancelled exits with 2 and adds the reason when one
    // is given.
    OperationConsole console(QStringLiteral("csv"), err);
    QString written;
    CsvError why = CsvError::None;
    QString reason;
    switch (ExportCsv(entries, folder, console.control(), &written, &why, &reason)) {
    case kOperationDone:
        out << "wrote " << Counted(static_cast<std::int64_t>(entries.size()), "recording") << " to "
            << written << "\n";
        return kExitOk;
    case kOperationCancelled:
        err << "kolvista-cli: cancelled; nothing written\n";
        return kExitCancelled;
    default:
        err << "kolvista-cli: cannot write " << target;
        if (!reason.isEmpty()) {
            err << ": " << reason;
        }
        err << " (CSVファイルが作成できません。)\n";
        return kExitBadInput;
    }
}

const CommandRegistrar csv({"csv", "SOURCE OUTDIR [--overwrite]",
                            [](const QStringList& a) {
                                return a.size() == 2 || (a.size() == 3 && a[2] == u"--overwrite");
                            },
                            Csv});

} // namespace

} // namespace kv::cli
