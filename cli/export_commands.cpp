// kolvista-cli export-gpx, export-kml, export-csv and export-srt: the
// telemetry of one recording, a group or a whole card for other programs.

#include "commands.h"
#include "counted_words.h"
#include "operation_console.h"
#include "output_target.h"
#include "recording_sources.h"
#include "run_outputs.h"
#include "track_export.h"

#include <QDir>
#include <QFileInfo>

namespace kv::cli {

namespace {

const QString kOverwrite = QStringLiteral("--overwrite");
const QString kUtcOffset = QStringLiteral("--utc-offset");

// Exactly SOURCE OUT, or those two followed by --overwrite; export-csv and export-srt use it, so
// neither accepts --utc-offset.
bool TwoPathsAndOverwrite(const QStringList& a) {
    return a.size() == 2 || (a.size() == 3 && a[2] == kOverwrite);
}

// SOURCE OUT, then --overwrite and --utc-offset OFFSET in either order.
struct TrackArguments {
    QString source;
    QString target;
    bool overwrite = false;
    QString utcOffset; // as given; empty without the option
};

// nullopt for fewer than two arguments, an unknown argument, a repeated option or a --utc-offset
// with nothing after it: "a b --utc-offset" reaches i = 2 with i + 1 == 3 and is refused. An empty
// "--utc-offset=" leaves the field empty, as if the option were absent.
std::optional<TrackArguments> ParseTrackArguments(const QStringList& a) {
    if (a.size() < 2) {
        return std::nullopt;
    }
    TrackArguments t{a[0], a[1], false, {}};
    for (qsizetype i = 2; i < a.size(); ++i) {
        if (a[i] == kOverwrite && !t.overwrite) {
            t.overwrite = true;
        } else if (a[i] == kUtcOffset && i + 1 < a.size() && t.utcOffset.isEmpty()) {
            t.utcOffset = a[++i];
        } else if (a[i].startsWith(kUtcOffset + u'=') && t.utcOffset.isEmpty()) {
            t.utcOffset = a[i].mid(kUtcOffset.size() + 1);
        } else {
            return std::nullopt;
        }
    }
    return t;
}

// A target that is one of the recordings read, or any recording, is refused
// whatever --overwrite says; another existing file only without it.
bool RefuseExisting(const QString& target, const QStringList& inputs, bool overwrite,
                    QTextStream& err) {
    // CheckOutputTarget compares the target with the given inputs; any refusal it reports wins
    // over --overwrite.
    const TargetCheck check = CheckOutputTarget(target, inputs, OutputRole::Other);
    if (check.refusal != TargetRefusal::None) {
        err << "kolvista-cli: " << check.message << "\n";
        return true;
    }
    // A folder is refused by the writer, with its own words.
    if (QFileInfo::exists(target) && !QFileInfo(target).isDir() && !overwrite) {
        err << "kolvista-cli: " << target << " exists; add " << kOverwrite << " to replace it\n";
        return true;
    }
    return false;
}

void PrintSkipped(const ExportReport& report, QTextStream& err) {
    for (const QString& line : report.skipped) {
        err << "skipped: " << line << "\n";
    }
}

// Parses SOURCE OUT and options, resolves the offset, gathers the recordings, refuses a bad
// target, runs ExportTelemetry under the console and reports counts for the chosen format.
int Export(ExportFormat format, const QStringList& args, QTextStream& out, QTextStream& err) {
    const std::optional<TrackArguments> parsed = ParseTrackArguments(args);
    if (!parsed) {
        return kExitUsage; // the registrar's check lets only usable lists through
    }
    const QString target = parsed->target;
    std::optional<int> offset;
    if (!parsed->utcOffset.isEmpty()) {
        // An offset that does not parse is a usage error, raised before any recording is read.
        offset = ParseUtcOffset(parsed->utcOffset);
        if (!offset) {
            err << "kolvista-cli: " << kUtcOffset << " takes an offset from UTC such as +09:00 "
                << "or -05:30 (at most 14 hours), not " << parsed->utcOffset << "\n";
            return kExitUsage;
        }
    }
    RecordingList entries;
    if (!RecordingsOfSource(parsed->source, entries, err)) {
        return kExitBadInput;
    }
    // Only the front-camera files are handed to the exporter.
    const QStringList files = FrontFiles(entries);
    if (files.isEmpty()) {
        err << "kolvista-cli: no front-camera recordings in " << parsed->source << "\n";
        return kExitBadInput;
    }
    // All recording files, rear ones included, are passed as inputs so no recording of either
    // camera can become the target.
    if (RefuseExisting(target, RecordingFiles(entries), parsed->overwrite, err)) {
        return kExitBadInput;
    }
    ExportReport report;
    OperationResult result = kOperationFailed;
    {
        // The block destroys the console before the summary lines are written.
        OperationConsole console(QStringLiteral("export"), err);
        result = ExportTelemetry(files, format, target, &console.control(), &report, offset);
    }
    // Printed only after a successful GPX or KML export; CSV output gets no time-zone line.
    if (format != ExportFormat::Csv && result == kOperationDone) {
        // The recorder's clock has no zone: say which one the UTC times assume.
        out << "times: the recorder's clock taken as UTC" << UtcOffsetText(report.utcOffsetSeconds)
            << (offset ? "" : " (this computer's time zone; --utc-offset sets another)") << "\n";
    }
    // Skipped recordings are listed whatever the result.
    PrintSkipped(report, err);
    switch (result) {
    case kOperationDone:
        out << "wrote " << Counted(report.recordings, "recording") << " to " << target << ": ";
        if (format == ExportFormat::Csv) {
            out << Counted(report.records, "record") << "\n";
        } else {
            out << Counted(report.points, "track point") << " in "
                << Counted(report.segments, "segment") << "\n";
        }
        return kExitOk;
    case kOperationCancelled:
        err << "kolvista-cli: export cancelled; nothing written\n";
        return kExitCancelled;
    default:
        err << "kolvista-cli: " << report.error << "\n";
        return kExitBadInput;
    }
}

// One subtitle file per recording: into the given file for one recording,
// else beside each other in the given folder, named after their videos.
int ExportSrt(const QStringList& args, QTextStream& out, QTextStream& err) {
    // args[0] and args[1] exist because TwoPathsAndOverwrite admits only two or three arguments.
    RecordingList entries;
    if (!RecordingsOfSource(args[0], entries, err)) {
        return kExitBadInput;
    }
    const QStringList files = FrontFiles(entries);
    if (files.isEmpty()) {
        err << "kolvista-cli: no front-camera recordings in " << args[0] << "\n";
        return kExitBadInput;
    }
    // A third argument can only be --overwrite, since TwoPathsAndOverwrite admits nothing else.
    const bool overwrite = args.size() == 3;
    // Several recordings, or an existing folder as OUT, means one file per recording inside it;
    // one recording with a file path as OUT writes straight to that path.
    const bool intoFolder = files.size() > 1 || QFileInfo(args[1]).isDir();
    if (intoFolder && !QFileInfo(args[1]).isDir()) {
        err << "kolvista-cli: no such output folder: " << args[1]
            << " (several recordings need a folder)\n";
        return kExitBadInput;
    }
    QStringList targets;
    for (const QString& file : files) {
        // Two recordings of one name: the second's subtitles keep its sub-folder's name.
        QString why;
        // The targets chosen so far are passed along so a name already taken is not given out
        // again; an empty result comes with its reason in why.
        const QString target = intoFolder ? RunOutputPath(args[0], args[1], file,
                                                          SubtitleFileName(file), targets, &why)
                                          : args[1];
        if (target.isEmpty()) {
            err << "kolvista-cli: " << why << "\n";
            return kExitBadInput;
        }
        // Every target is checked before the first write, so a refusal leaves nothing written.
        if (RefuseExisting(target, RecordingFiles(entries), overwrite, err)) {
            return kExitBadInput;
        }
        targets << target;
    }
    int written = 0;
    for (qsizetype i = 0; i < files.size(); ++i) {
        ExportReport report;
        if (intoFolder) {
            QDir().mkpath(QFileInfo(targets[i]).path()); // a sub-folder's name (above)
        }
        // A recording that cannot be exported is reported and skipped; the rest still go ahead.
        if (ExportSubtitles(files[i], targets[i], &report)) {
            out << targets[i] << ": " << Counted(report.records, "cue") << "\n";
            ++written;
        } else {
            err << "skipped: " << report.error << "\n";
        }
    }
    out << "wrote " << written << " of " << Counted(files.size(), "subtitle file") << "\n";
    // Any file written counts as success; only writing none is an error.
    return written == 0 ? kExitBadInput : kExitOk;
}

// The argument check for export-gpx and export-kml, so a list ParseTrackArguments refuses never
// reaches Export.
bool TrackArgumentsUsable(const QStringList& a) {
    return ParseTrackArguments(a).has_value();
}

const CommandRegistrar gpx({"export-gpx", "SOURCE OUT.gpx [--overwrite] [--utc-offset +HH:MM]",
                            TrackArgumentsUsable,
                            [](const QStringList& a, QTextStream& out, QTextStream& err) {
                                return Export(ExportFormat::Gpx, a, out, err);
                            }});

const CommandRegistrar kml({"export-kml", "SOURCE OUT.kml [--overwrite] [--utc-offset +HH:MM]",
                            TrackArgumentsUsable,
                            [](const QStringList& a, QTextStream& out, QTextStream& err) {
                                return Export(ExportFormat::Kml, a, out, err);
                            }});

const CommandRegistrar csv({"export-csv", "SOURCE OUT.csv [--overwrite]", TwoPathsAndOverwrite,
                            [](const QStringList& a, QTextStream& out, QTextStream& err) {
                                return Export(ExportFormat::Csv, a, out, err);
                            }});

const CommandRegistrar srt({"export-srt",
                            "SOURCE OUT.srt|OUTDIR [--overwrite]   (SOURCE: a recording, a "
                            "folder, a card or a group path)",
                            TwoPathsAndOverwrite, ExportSrt});

} // namespace

} // namespace kv::cli
