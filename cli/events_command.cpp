// kolvista-cli events: every event of one recording, a group or a whole
// card, in time order, as the viewer's event list shows them.

#include "commands.h"
#include "counted_words.h"
#include "event_codes.h"
#include "event_search.h"
#include "operation_console.h"
#include "recording_sources.h"

#include <mutex>

namespace kv::cli {

namespace {

const QString kMinG = QStringLiteral("--min-g");
const QString kKind = QStringLiteral("--kind");
const QString kCsv = QStringLiteral("--csv");

// filter keeps the EventFilter defaults for anything the options leave out; csv selects PrintCsv
// over PrintTable.
struct EventsArguments {
    QString source;
    EventFilter filter;
    bool csv = false;
};

// SOURCE, then the options in any order; --kind may be given more than once
// and takes a comma-separated list. A value that is no number or no kind is
// named on err.
std::optional<EventsArguments> ParseEventsArguments(const QStringList& a, QTextStream& err) {
    EventsArguments parsed;
    // value(0) yields an empty string for an empty list instead of failing; the registrar already
    // asks for at least one argument.
    parsed.source = a.value(0);
    // kinds collects one bit per --kind name across every --kind given; it stays 0 when none is
    // given, and the filter's own codes are then kept.
    std::uint32_t kinds = 0;
    // A second --min-g fails the check below and ends in the "does not take" message.
    bool minGiven = false;
    for (qsizetype i = 1; i < a.size(); ++i) {
        QString option = a[i];
        QString value;
        const qsizetype equals = option.indexOf(u'=');
        // The "--option=value" form splits at the first '='; equals > 0 leaves an argument that
        // starts with '=' in the branches below.
        if (option.startsWith(u"--") && equals > 0) {
            value = option.mid(equals + 1);
            option = option.left(equals);
        } else if ((option == kMinG || option == kKind) && i + 1 < a.size()) {
            value = a[++i];
        } else if (option == kMinG || option == kKind) {
            err << "kolvista-cli: " << option << " needs a value\n";
            return std::nullopt;
        }
        // "--csv=x" and a second --csv both fall through to the "does not take" message.
        if (option == kCsv && equals < 0 && !parsed.csv) {
            parsed.csv = true;
        } else if (option == kMinG && !minGiven) {
            bool ok = false;
            const double g = value.toDouble(&ok);
            // The negated comparison also turns away NaN, which fails every comparison; the
            // accepted range is 0 to 100 inclusive.
            if (!ok || !(g >= 0.0) || g > 100.0) {
                err << "kolvista-cli: --min-g wants a peak in G from 0 to 100, such as 0.5, "
                       "not \""
                    << value << "\"\n";
                return std::nullopt;
            }
            parsed.filter.minPeakG = g;
            minGiven = true;
        } else if (option == kKind) {
            const QStringList names = value.split(u',');
            for (const QString& name : names) {
                // A negative code means the name is not a kind; the message then lists all
                // kEventCodeCount names.
                const int code = EventKindFromText(name);
                if (code < 0) {
                    err << "kolvista-cli: no event kind \"" << name << "\"; kinds are";
                    for (int c = 0; c < kEventCodeCount; ++c) {
                        err << (c == 0 ? " " : ", ") << EventKindName(c);
                    }
                    err << " (or their numbers 0-12)\n";
                    return std::nullopt;
                }
                // OR-ing the bits makes a repeated kind harmless: "--kind a,a" sets the same bit
                // twice.
                kinds |= EventFilter::Only(code);
            }
        } else {
            // Any other argument, a second SOURCE included, is refused by name.
            err << "kolvista-cli: events does not take " << a[i] << "\n";
            return std::nullopt;
        }
    }
    if (kinds != 0) {
        parsed.filter.codes = kinds;
    }
    return parsed;
}

QString Number(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString SpeedText(const FoundEvent& e) {
    // The kNoSpeed and kNoCoordinate markers become empty fields, so CSV cells stay empty and the
    // table can print "-".
    return e.speedKmh == kNoSpeed ? QString() : Number(e.speedKmh, 0);
}

QString Coordinate(double value) {
    return value == kNoCoordinate ? QString() : Number(value, 6);
}

// Follows the common CSV rule: a field with a comma, quote or newline is wrapped in quotes and
// each inner quote doubled, so a"b becomes "a""b".
QString CsvField(const QString& text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')) {
        return text;
    }
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void PrintCsv(const std::vector<FoundEvent>& events, QTextStream& out) {
    // The header names must stay in the same order as the fields list built below.
    out << "time,code,kind,label,peak_g,axis,speed_kmh,fix,latitude,longitude,recording,frame,"
           "front,rear\n";
    for (const FoundEvent& e : events) {
        const QStringList fields = {EventTimeText(e.time),
                                    QString::number(e.code),
                                    EventKindName(e.code),
                                    EventLabel(e.code),
                                    Number(e.peakG, 3),
                                    QString(AxisLetter(e.peakAxis)),
                                    SpeedText(e),
                                    e.fix ? QStringLiteral("1") : QStringLiteral("0"),
                                    Coordinate(e.latitude),
                                    Coordinate(e.longitude),
                                    e.recordingName,
                                    QString::number(e.frame),
                                    e.frontPath,
                                    e.rearPath};
        for (qsizetype i = 0; i < fields.size(); ++i) {
            out << (i ? "," : "") << CsvField(fields[i]);
        }
        out << "\n";
    }
}

void PrintTable(const std::vector<FoundEvent>& events, QTextStream& out) {
    for (const FoundEvent& e : events) {
        const QString speed = SpeedText(e);
        // Whether a place is shown is decided by the latitude alone.
        const QString place = e.latitude == kNoCoordinate
                                  ? QStringLiteral("-")
                                  : Coordinate(e.latitude) + u',' + Coordinate(e.longitude);
        // A width of -19 left-aligns the kind name in 19 columns; the speed is right-aligned in 9.
        out << EventTimeText(e.time) << "  " << QStringLiteral("%1").arg(EventKindName(e.code), -19)
            << "  " << Number(e.peakG, 2) << " G " << AxisLetter(e.peakAxis) << "  "
            << QStringLiteral("%1").arg(speed.isEmpty() ? QStringLiteral("-") : speed + " km/h", 9)
            << "  " << place << "  " << e.recordingName << " frame " << e.frame << "\n";
    }
}

// Parses the arguments, gathers the recordings of SOURCE, searches them with the filter while the
// console shows progress, then prints CSV or a table to out and a summary to err.
int Events(const QStringList& args, QTextStream& out, QTextStream& err) {
    const std::optional<EventsArguments> parsed = ParseEventsArguments(args, err);
    if (!parsed) {
        return kExitUsage;
    }
    RecordingList entries;
    if (!SomeRecordingsOfSource(parsed->source, entries, err)) {
        return kExitBadInput;
    }
    OperationConsole console(QStringLiteral("events"), err);
    // FindEvents reads this flag through the pointer; the progress callback raises it once the
    // console reports an interrupt.
    std::atomic<bool> cancel{false};
    // The lock keeps one callback at a time in the cancel and Progress updates, so two calls never
    // interleave their console output.
    std::mutex progressLock;
    const auto progress = [&](int done, int total) {
        const std::lock_guard<std::mutex> hold(progressLock);
        if (console.interrupted()) {
            cancel = true;
        }
        console.control().Progress(done, total);
    };
    const EventSearchResult result = FindEvents(entries, parsed->filter, &cancel, progress);
    // The interrupt is checked again here because it can come after the last progress call.
    if (result.cancelled || console.interrupted()) {
        err << "kolvista-cli: cancelled\n";
        return kExitCancelled;
    }
    if (parsed->csv) {
        PrintCsv(result.events, out);
    } else {
        PrintTable(result.events, out);
    }
    // out is flushed first so the table or CSV appears before the count written to err on a shared
    // terminal.
    out.flush();
    err << Counted(static_cast<std::int64_t>(result.events.size()), "event") << " in "
        << Counted(result.recordingsRead, "recording");
    if (result.recordingsSkipped > 0) {
        err << "; " << Counted(result.recordingsSkipped, "recording")
            << " skipped (no readable video index or telemetry)";
    }
    err << "\n";
    return kExitOk;
}

// Only SOURCE is required here; every option is checked by ParseEventsArguments.
const CommandRegistrar events({"events", "SOURCE [--min-g X] [--kind K[,K...]] [--csv]",
                               [](const QStringList& a) { return !a.isEmpty(); }, Events});

} // namespace

} // namespace kv::cli
