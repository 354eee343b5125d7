// kolvista-cli export-clip: a clip of a moment, both cameras with telemetry,
// stills of the moment, a report page and checksums, in a new folder of
// OUTDIR; with --overlay also the front video with the recorder's time, speed
// and position drawn in.

#include "clip_export.h"
#include "clip_extras.h"
#include "clip_span.h"
#include "commands.h"
#include "operation_console.h"
#include "recording_sources.h"
#include "track_export.h"

#include <optional>

namespace kv::cli {

namespace {

const QString kAt = QStringLiteral("--at");
const QString kBefore = QStringLiteral("--before");
const QString kAfter = QStringLiteral("--after");
const QString kFrom = QStringLiteral("--from");
const QString kTo = QStringLiteral("--to");
const QString kUtcOffset = QStringLiteral("--utc-offset");
const QString kOverlay = QStringLiteral("--overlay");

// Seconds taken before and after the --at moment when --before or --after is left out.
constexpr int kDefaultSeconds = 15;
// Upper bound, in seconds, that Seconds accepts for --before and --after.
constexpr int kMostSeconds = 3600;

// Optional members tell "not given" from "given", which Time and Seconds use to refuse an option
// given twice and the final check uses to tell --at from --from/--to.
struct ClipArguments {
    QString source;
    QString outdir;
    std::optional<CalendarTime> at;
    std::optional<CalendarTime> from;
    std::optional<CalendarTime> to;
    std::optional<int> before;
    std::optional<int> after;
    std::optional<int> utcOffset;
    bool overlay = false;
};

bool Time(const QString& option, const QString& value, std::optional<CalendarTime>& out,
          QTextStream& err) {
    CalendarTime t;
    // The duplicate test comes first, so a second --at is reported as given twice even when its
    // value is also malformed.
    if (out || !engine::ParseWallTime(value, t)) {
        err << "kolvista-cli: " << option
            << (out ? QStringLiteral(" is given twice")
                    : QStringLiteral(" wants a recorder time \"YYYY-MM-DD HH:MM:SS\", not \"") +
                          value + u'"')
            << "\n";
        return false;
    }
    out = t;
    return true;
}

// A second --before or --after gets the same message as a malformed or out-of-range value; the
// range is 0 to kMostSeconds inclusive.
bool Seconds(const QString& option, const QString& value, std::optional<int>& out,
             QTextStream& err) {
    bool ok = false;
    const int s = value.toInt(&ok);
    if (out || !ok || s < 0 || s > kMostSeconds) {
        err << "kolvista-cli: " << option << " wants whole seconds from 0 to " << kMostSeconds
            << ", not \"" << value << "\"\n";
        return false;
    }
    out = s;
    return true;
}

// SOURCE and OUTDIR in that order, the options anywhere; each option but
// --overlay takes its value as the next argument or after '='.
std::optional<ClipArguments> ParseClipArguments(const QStringList& a, QTextStream& err) {
    ClipArguments parsed;
    QStringList positional;
    for (qsizetype i = 0; i < a.size(); ++i) {
        QString option = a[i];
        // Anything not starting with "--" is positional; their count and order are checked after
        // the loop.
        if (!option.startsWith(u"--")) {
            positional << option;
            continue;
        }
        // Only the bare --overlay is accepted; "--overlay=x" splits below into --overlay and ends
        // as an option export-clip does not take.
        if (option == kOverlay) {
            parsed.overlay = true;
            continue;
        }
        QString value;
        const qsizetype equals = option.indexOf(u'=');
        if (equals > 0) {
            value = option.mid(equals + 1);
            option = option.left(equals);
        } else if (i + 1 < a.size()) {
            value = a[++i];
        } else {
            err << "kolvista-cli: " << option << " needs a value\n";
            return std::nullopt;
        }
        bool ok = true;
        if (option == kAt) {
            ok = Time(option, value, parsed.at, err);
        } else if (option == kFrom) {
            ok = Time(option, value, parsed.from, err);
        } else if (option == kTo) {
            ok = Time(option, value, parsed.to, err);
        } else if (option == kBefore) {
            ok = Seconds(option, value, parsed.before, err);
        } else if (option == kAfter) {
            ok = Seconds(option, value, parsed.after, err);
        } else if (option == kUtcOffset) {
            // Unlike the time and seconds options, a later --utc-offset replaces an earlier one.
            parsed.utcOffset = ParseUtcOffset(value);
            if (!parsed.utcOffset) {
                err << "kolvista-cli: --utc-offset wants an offset such as +09:00, not \"" << value
                    << "\"\n";
                ok = false;
            }
        } else {
            err << "kolvista-cli: export-clip does not take " << option << "\n";
            ok = false;
        }
        if (!ok) {
            return std::nullopt;
        }
    }
    if (positional.size() != 2) {
        err << "kolvista-cli: export-clip wants SOURCE and OUTDIR\n";
        return std::nullopt;
    }
    parsed.source = positional[0];
    parsed.outdir = positional[1];
    const bool moment = parsed.at.has_value();
    const bool span = parsed.from || parsed.to;
    // Exactly one of --at and the span must be used, and a span needs both ends and no --before or
    // --after. For example, --at with --from sets both flags and is refused, --from alone fails
    // the both-ends test, and neither option makes the two flags equal and is refused.
    if (moment == span || (span && !(parsed.from && parsed.to)) ||
        (span && (parsed.before || parsed.after))) {
        err << "kolvista-cli: export-clip wants --at (with --before and --after) or both --from "
               "and --to\n";
        return std::nullopt;
    }
    return parsed;
}

// Builds an engine::ClipRequest from the parsed arguments, adds the stills and report, runs the
// export under the console, and prints the folder and files to out with the per-camera details to
// err.
int ExportClipCommand(const QStringList& args, QTextStream& out, QTextStream& err) {
    const std::optional<ClipArguments> parsed = ParseClipArguments(args, err);
    if (!parsed) {
        return kExitUsage;
    }
    RecordingList entries;
    if (!SomeRecordingsOfSource(parsed->source, entries, err)) {
        return kExitBadInput;
    }
    engine::ClipRequest request;
    if (parsed->at) {
        // Unset --before and --after each fall back to kDefaultSeconds, so a plain --at gives a
        // 30-second clip centred on the moment.
        request = engine::MomentClipRequest(
            entries, *parsed->at, parsed->before.value_or(kDefaultSeconds),
            parsed->after.value_or(kDefaultSeconds), parsed->outdir);
    } else {
        request.recordings = entries;
        // For a span the moment is its start.
        request.moment = *parsed->from;
        request.from = *parsed->from;
        request.to = *parsed->to;
        request.spanGiven = true;
        request.outputParent = parsed->outdir;
    }
    // Left unset when --utc-offset was not given.
    request.utcOffsetSeconds = parsed->utcOffset;
    // Stills and report are added to the request before ExportClip runs, so they belong to the
    // same export and folder.
    engine::AddStillsAndReport(request, {.overlay = parsed->overlay});

    OperationConsole console(QStringLiteral("export-clip"), err);
    engine::ClipReport report;
    const OperationResult result = engine::ExportClip(request, &console.control(), report);
    // Messages from the report are printed whatever the result, before the cancel or failure line.
    for (const QString& message : report.messages) {
        err << "kolvista-cli: " << message << "\n";
    }
    // An interrupt seen by the console counts as a cancel even when ExportClip returned another
    // result.
    if (result == kOperationCancelled || console.interrupted()) {
        err << "kolvista-cli: cancelled; nothing was written\n";
        return kExitCancelled;
    }
    if (result != kOperationDone) {
        err << "kolvista-cli: the clip was not written: " << report.error << "\n";
        return kExitBadInput;
    }
    // out carries only the folder and its files, one per line; the counts and camera details go to
    // err.
    out << report.folder << "\n";
    for (const QString& file : report.files) {
        out << "  " << file << "\n";
    }
    const auto camera = [&](const char* which, const engine::ClipCamera& c) {
        // A camera with no file in the report was not written and gets no line.
        if (!c.file.isEmpty()) {
            err << which << ": " << c.frames << " frames, " << QString::number(c.seconds, 'f', 1)
                << " s from " << engine::WallTimeText(c.firstFrame)
                << (c.audio ? ", with sound" : ", no sound") << "\n";
        }
    };
    camera("front", report.front);
    camera("rear", report.rear);
    err << report.records << " telemetry records; " << report.sources.size()
        << " recordings used\n";
    return kExitOk;
}

// The registrar only asks for two arguments; which options go together is checked in
// ParseClipArguments.
const CommandRegistrar exportClip(
    {"export-clip",
     "SOURCE (--at \"YYYY-MM-DD HH:MM:SS\" [--before S] [--after S] | --from \"...\" --to "
     "\"...\") OUTDIR [--utc-offset +HH:MM] [--overlay]",
     [](const QStringList& a) { return a.size() >= 2; }, ExportClipCommand});

} // namespace

} // namespace kv::cli
