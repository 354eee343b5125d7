// kolvista-cli events: the list of the recording library's event search,
// filtered and written as a table or CSV, and clear refusals of bad input.

#include "cli_card.h"
#include "cli_runner.h"
#include "event_codes.h"
#include "event_search.h"
#include "recording_sources.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv::cli {
namespace {

// This computes the expected event list straight from the library for the same source and filter.
// Any error text is discarded. `EXPECT_TRUE` is used because gtest's fatal assertions cannot
// appear in a function that returns a value.
std::vector<FoundEvent> LibraryEvents(const QString& source, const EventFilter& filter) {
    RecordingList entries;
    QString ignored;
    QTextStream err(&ignored);
    EXPECT_TRUE(RecordingsOfSource(source, entries, err));
    return FindEvents(entries, filter, nullptr, {}, 2).events;
}

// Empty parts are dropped, so a trailing newline does not count as a row.
QStringList Lines(const QString& text) {
    return text.split(u'\n', Qt::SkipEmptyParts);
}

TEST(EventsCommand, PrintsTheLibrarysListFilteredAsAsked) {
    const test_card::Card& card = test_card::Shared();
    ASSERT_TRUE(card.ok) << card.error.toStdString();
    struct Case {
        const char* what;
        QStringList options;
        std::uint32_t codes;
        double minPeak;
    };
    // The default filter's code mask serves as "all kinds". Each `Only(...)` sets one kind's bit,
    // and the bits are ORed together.
    const std::uint32_t all = EventFilter{}.codes;
    // Kinds can be given by name, by number (8), by label, or as a comma list, with `--kind`
    // repeatable. `--min-g` and `--kind` work in both the spaced and the `=` form.
    const Case cases[] = {
        {"everything", {}, all, 0.0},
        {"one kind by name", {"--kind", "manual"}, EventFilter::Only(kEventManual), 0.0},
        {"kinds by number and label",
         {"--kind=8", "--kind", QStringLiteral("駐車監視")},
         EventFilter::Only(kEventSpeeding) | EventFilter::Only(kEventParking),
         0.0},
        {"a list of kinds",
         {"--kind", "acceleration,assist-braking"},
         EventFilter::Only(kEventSuddenAcceleration) | EventFilter::Only(kEventSupportBraking),
         0.0},
        {"minimum peak", {"--min-g", "0.5"}, all, 0.5},
        {"both, = form", {"--min-g=0.3", "--kind=parking"}, EventFilter::Only(kEventParking), 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventFilter filter;
        filter.codes = c.codes;
        filter.minPeakG = c.minPeak;
        const std::vector<FoundEvent> want = LibraryEvents(card.root(), filter);

        const Result table = RunCli(QStringList{"events", card.root()} + c.options);
        ASSERT_EQ(table.code, kExitOk) << table.err.toStdString();
        const QStringList rows = Lines(table.out);
        // The table has one row per event, in the library's order. Each row starts with the time
        // text and ends with the recording name and frame.
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(want.size()));
        for (std::size_t i = 0; i < want.size(); ++i) {
            const QString& row = rows[static_cast<qsizetype>(i)];
            EXPECT_TRUE(row.startsWith(EventTimeText(want[i].time))) << row.toStdString();
            EXPECT_TRUE(row.contains(EventKindName(want[i].code))) << row.toStdString();
            EXPECT_TRUE(row.endsWith(want[i].recordingName +
                                     QStringLiteral(" frame %1").arg(want[i].frame)))
                << row.toStdString();
        }
        // The event count goes to the error stream, so the standard output holds only rows.
        EXPECT_TRUE(table.err.contains(QStringLiteral("%1 events").arg(want.size())))
            << table.err.toStdString();

        const Result csv = RunCli(QStringList{"events", card.root(), "--csv"} + c.options);
        ASSERT_EQ(csv.code, kExitOk) << csv.err.toStdString();
        const QStringList lines = Lines(csv.out);
        // The CSV has a header plus one line per event. Splitting on commas expects exactly 14
        // fields per line.
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(want.size()) + 1);
        EXPECT_TRUE(lines[0].startsWith(u"time,code,kind,label,peak_g,axis,"));
        for (std::size_t i = 0; i < want.size(); ++i) {
            const QStringList f = lines[static_cast<qsizetype>(i) + 1].split(u',');
            ASSERT_EQ(f.size(), 14) << lines[static_cast<qsizetype>(i) + 1].toStdString();
            const FoundEvent& e = want[i];
            EXPECT_EQ(f[1].toInt(), e.code);
            EXPECT_EQ(f[3], EventLabel(e.code));
            EXPECT_NEAR(f[4].toDouble(), e.peakG, 0.0005);
            EXPECT_GE(f[4].toDouble() + 0.0005, c.minPeak);
            EXPECT_EQ(f[5], QString(AxisLetter(e.peakAxis)));
            EXPECT_EQ(f[10], e.recordingName);
            EXPECT_EQ(f[11].toLongLong(), e.frame);
            EXPECT_EQ(f[12], e.frontPath);
            // `>>` binds tighter than `&`, so this tests whether the event's code bit is set in
            // the case's mask. In other words, every listed event is of a kind that was asked for.
            EXPECT_NE(c.codes >> e.code & 1u, 0u);
        }
    }
}

// Each refusal must give the expected exit code, name the problem on the error stream, and leave
// standard output empty. `--kind=13` is out of range while 8 is accepted above, and `--csv` takes
// no value.
TEST(EventsCommand, RefusesBadSourcesAndOptionValuesWithAMessage) {
    const test_card::Card& card = test_card::Shared();
    ASSERT_TRUE(card.ok) << card.error.toStdString();
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    struct Case {
        const char* what;
        QStringList args;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"no source", {"events"}, kExitUsage, "wrong arguments for events"},
        {"missing source",
         {"events", card.root() + "/nothing-here"},
         kExitBadInput,
         "nothing-here"},
        {"folder without recordings", {"events", empty.path()}, kExitBadInput, "no recordings"},
        {"peak that is no number",
         {"events", card.root(), "--min-g", "half"},
         kExitUsage,
         "--min-g wants a peak in G"},
        {"negative peak",
         {"events", card.root(), "--min-g=-1"},
         kExitUsage,
         "--min-g wants a peak in G"},
        {"peak without value",
         {"events", card.root(), "--min-g"},
         kExitUsage,
         "--min-g needs a value"},
        {"unknown kind",
         {"events", card.root(), "--kind", "crash"},
         kExitUsage,
         "no event kind \"crash\""},
        {"kind number out of range",
         {"events", card.root(), "--kind=13"},
         kExitUsage,
         "no event kind \"13\""},
        {"unknown option",
         {"events", card.root(), "--fast"},
         kExitUsage,
         "events does not take --fast"},
        {"csv given a value",
         {"events", card.root(), "--csv=yes"},
         kExitUsage,
         "events does not take --csv=yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

} // namespace
} // namespace kv::cli
