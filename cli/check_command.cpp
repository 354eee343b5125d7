// kolvista-cli check: recordings whose clock, camera lengths or telemetry
// do not agree.

#include "commands.h"
#include "counted_words.h"
#include "recording_sources.h"
#include "time_check.h"

namespace kv::cli {

namespace {

int Check(const QString& source, QTextStream& out, QTextStream& err) {
    RecordingList entries;
    // RecordingsOfSource writes its own error message to err.
    if (!RecordingsOfSource(source, entries, err)) {
        return kExitBadInput;
    }
    int flagged = 0;
    int unchecked = 0;
    for (const RecordingEntry& e : entries) {
        const TimeCheck c = CheckRecordingTime(e.frontPath, e.rearPath);
        if (!c.checked) {
            out << c.name << "  not checked: " << c.notChecked << "\n";
            ++unchecked;
            continue;
        }
        for (const QString& finding : c.findings) {
            out << c.name << "  " << finding << "\n";
        }
        // A recording counts once however many findings it has.
        flagged += c.findings.isEmpty() ? 0 : 1;
    }
    // unchecked never exceeds the entry count, so the unsigned subtraction cannot wrap; e.g.
    // "checked 4 of 5 recordings: 1 with findings, 1 not checked".
    out << "checked " << entries.size() - static_cast<std::size_t>(unchecked) << " of "
        << Counted(static_cast<std::int64_t>(entries.size()), "recording") << ": " << flagged
        << " with findings";
    if (unchecked > 0) {
        out << ", " << unchecked << " not checked";
    }
    out << "\n";
    // A recording that could not be checked needs a look as much as a finding.
    return flagged > 0 || unchecked > 0 ? kExitFindings : kExitOk;
}

const CommandRegistrar check({"check",
                              "SOURCE   (clock offset over 2 min, front/rear length, "
                              "telemetry coverage)",
                              [](const QStringList& a) { return a.size() == 1; },
                              [](const QStringList& a, QTextStream& out, QTextStream& err) {
                                  return Check(a[0], out, err);
                              }});

} // namespace

} // namespace kv::cli
