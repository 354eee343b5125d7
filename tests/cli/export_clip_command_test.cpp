// kolvista-cli export-clip: the folder it writes checks with sha256sum
// (the clip's files and the recordings used), the span options, and clear
// refusals that write nothing.

#include "cli_card.h"
#include "cli_runner.h"
#include "outside_tool.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv::cli {
namespace {

// Lists every entry in the folder, hidden ones included but not "." and "..", so a refused run
// that left even a hidden working folder behind shows up as a non-empty list.
QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Each case runs export-clip on the shared card into one temporary folder, takes the clip folder
// from the first line of standard output, checks its nine files, then has sha256sum verify
// SHA256SUMS from inside that folder.
TEST(ExportClipCommand, WritesAFolderThatSha256sumChecksWithTheRecordingsUsed) {
    const test_card::Card& card = test_card::Shared();
    ASSERT_TRUE(card.ok) << card.error.toStdString();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    struct Case {
        const char* what;
        QStringList options;
        QString folder;
        // Six-digit numbers matched against sha256sum lines such as "000101F.AVI: OK", which name
        // the front and rear recording files.
        QStringList sources; // the recordings' numbers
    };
    // The folder name follows the moment given with --at or the start given with --from, not the
    // clip's first second. With --at 08:10:04 and --before 2 the clip starts at 08:10:02, yet the
    // folder is clip-20261204-081004, so the three cases write three distinct folders under the
    // same output.
    const Case cases[] = {
        {"a moment with the seconds before and after",
         {"--at", "2026-12-04 08:10:04", "--before", "2", "--after=3"},
         "clip-20261204-081004",
         {"000101", "000102", "000103"}},
        {"a span",
         {"--from", "2026-12-04 08:10:06", "--to", "2026-12-04 08:10:08"},
         "clip-20261204-081006",
         {"000103"}},
        {"the default 15 s either side stops at the drive's ends",
         {"--at=2026-12-04 08:10:10"},
         "clip-20261204-081010",
         {"000101", "000102", "000103", "000104", "000105", "000106", "000107"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The card root comes first, the options next and the output folder last.
        const Result run =
            RunCli(QStringList{"export-clip", card.root()} + c.options + QStringList{out.path()});
        ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
        const QString folder = run.out.section(u'\n', 0, 0);
        EXPECT_EQ(QFileInfo(folder).fileName(), c.folder);
        // Only plain files are listed, in name order, and the recordings are not among them; they
        // appear only through the sums file.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name),
                  (QStringList{"SHA256SUMS", "front.jpg", "front.mp4", "rear.jpg", "rear.mp4",
                               "report.html", "telemetry.csv", "telemetry.srt", "track.gpx"}));

        // SHA256SUMS is given by a relative name, so the check runs with the clip folder as its
        // working directory. --strict also makes sha256sum fail on any line that is not a
        // well-formed sum line.
        const test_card::ProgramRun check =
            test_card::RunProgram(QStandardPaths::findExecutable(QStringLiteral("sha256sum")),
                                  {"-c", "--strict", "SHA256SUMS"}, folder);
        ASSERT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
        // Every checked file gives one "name: OK" line; SkipEmptyParts drops the empty piece after
        // the final line end. For the first case that is 8 + 2 × 3 = 14 lines.
        const QStringList checked = QString::fromUtf8(check.out).split(u'\n', Qt::SkipEmptyParts);
        // The eight files written, and front and rear of each recording used.
        ASSERT_EQ(checked.size(), 8 + 2 * c.sources.size());
        for (const QString& number : c.sources) {
            // A file that failed its sum would print "FAILED" instead of "OK", so it would not
            // match here and its count would be 0.
            for (const char* camera : {"F.AVI: OK", "R.AVI: OK"}) {
                EXPECT_EQ(checked.filter(number + QLatin1String(camera)).size(), 1)
                    << number.toStdString() << camera;
            }
        }
    }
}

// The card's last drive: 20:00:00 a recording without rear file, 20:00:03 a
// short one, 20:00:05 one cut inside its chunks, 20:00:08 one that lost
// power (no index, no frame count).
TEST(ExportClipCommand, KeepsWhatCanBeReadOfADamagedDriveAndNamesTheRest) {
    const test_card::Card& card = test_card::Shared();
    ASSERT_TRUE(card.ok) << card.error.toStdString();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    // The span 20:00:00 to 20:00:09 reaches into all four recordings of the damaged drive. The run
    // must still succeed, with its warnings on standard error.
    const Result run = RunCli({"export-clip", card.root(), "--at", "2026-12-05 20:00:04",
                               "--before", "4", "--after", "5", out.path()});
    ASSERT_EQ(run.code, kExitOk) << run.err.toStdString();
    // Both camera tracks are reported from where each starts. The first recording has no rear
    // file, so the rear begins at the second recording, 20:00:03, with 60 frames (2.0 s); the
    // front's 150 frames cover 5.0 s from 20:00:00.
    for (const char* says :
         {"A__S-261205-200000-000123F.AVI has no rear camera file",
          "A___-261205-200005-000125F.AVI: damaged", "A___-261205-200005-000125R.AVI: damaged",
          "A___-261205-200008-000126F.AVI: no readable frame count",
          "front: 150 frames, 5.0 s from 2026-12-05 20:00:00",
          "rear: 60 frames, 2.0 s from 2026-12-05 20:00:03"}) {
        EXPECT_TRUE(run.err.contains(QLatin1String(says))) << says << "\n" << run.err.toStdString();
    }
    const QString folder = run.out.section(u'\n', 0, 0);
    const test_card::ProgramRun check = test_card::RunProgram(
        QStandardPaths::findExecutable(QStringLiteral("sha256sum")), {"-c", "SHA256SUMS"}, folder);
    EXPECT_EQ(check.code, 0) << check.out.toStdString() << check.err.toStdString();
    // The front of the first two recordings and the rear of the second.
    EXPECT_EQ(QString::fromUtf8(check.out).count(QStringLiteral(".AVI: OK")), 3)
        << check.out.toStdString();
}

TEST(ExportClipCommand, RefusesWhatItCannotDoAndWritesNothing) {
    const test_card::Card& card = test_card::Shared();
    ASSERT_TRUE(card.ok) << card.error.toStdString();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString at = QStringLiteral("2026-12-04 08:10:04");
    struct Case {
        const char* what;
        QStringList args; // after the command name
        int code;
        QString says;
    };
    // Arguments that cannot be parsed are refused as usage errors. Arguments that parse but do not
    // fit the card or the file system are refused as bad input, for example a --to of 08:10:01
    // that lies before a --from of 08:10:04.
    const Case cases[] = {
        {"no moment", {card.root(), out.path()}, kExitUsage, "--at"},
        {"a moment and a span",
         {card.root(), "--at", at, "--from", at, "--to", at, out.path()},
         kExitUsage,
         "--at"},
        {"a span without its end", {card.root(), "--from", at, out.path()}, kExitUsage, "--to"},
        {"no time", {card.root(), "--at", "2026-12-04", out.path()}, kExitUsage, "YYYY-MM-DD"},
        {"no such date",
         {card.root(), "--at", "2026-02-30 10:00:00", out.path()},
         kExitUsage,
         "2026-02-30"},
        {"negative seconds",
         {card.root(), "--at", at, "--before", "-1", out.path()},
         kExitUsage,
         "--before"},
        {"an unknown option",
         {card.root(), "--at", at, "--overwrite", out.path()},
         kExitUsage,
         "--overwrite"},
        {"no output folder", {card.root(), "--at", at}, kExitUsage, "OUTDIR"},
        {"no such source",
         {card.root() + "/nothing", "--at", at, out.path()},
         kExitBadInput,
         "nothing"},
        {"a moment outside every recording",
         {card.root(), "--at", "2026-12-04 07:00:00", out.path()},
         kExitBadInput,
         "no recording holds 2026-12-04 07:00:00"},
        {"a span outside every recording",
         {card.root(), "--from", "2026-12-04 06:00:00", "--to", "2026-12-04 06:01:00", out.path()},
         kExitBadInput,
         "no recording between 2026-12-04 06:00:00 and 2026-12-04 06:01:00"},
        {"a span that ends before it starts",
         {card.root(), "--from", at, "--to", "2026-12-04 08:10:01", out.path()},
         kExitBadInput,
         "not after its start"},
        {"an output folder that does not exist",
         {card.root(), "--at", at, out.path() + "/missing"},
         kExitBadInput,
         "does not exist"},
    };
    // Every case shares one output folder, so each run is checked for leaving nothing there and
    // for printing nothing on standard output, where a successful run names its folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result run = RunCli(QStringList{"export-clip"} + c.args);
        EXPECT_EQ(run.code, c.code) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_EQ(Entries(out.path()), QStringList())
            << Entries(out.path()).join(u' ').toStdString();
    }
}

} // namespace
} // namespace kv::cli
