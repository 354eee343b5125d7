// The kolvista-mkcard command: arguments, errors and exit codes.

#include "avi_inspect.h"
#include "cardmaker.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace kv::cardmaker {
namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the kolvista-mkcard binary whose path is compiled in as KV_MKCARD and waits up to 300000
// ms, which is five minutes. If the process times out or crashes, it returns the default Outcome
// with exit code -1 and empty output, so any exit-code expectation then fails. Output is read only
// after the process has finished.
Outcome RunMkcard(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral(KV_MKCARD), args);
    Outcome o;
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit) {
        return o;
    }
    o.exitCode = p.exitCode();
    o.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    o.err = QString::fromLocal8Bit(p.readAllStandardError());
    return o;
}

TEST(Mkcard, BadArgumentsAreRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("card"));
    // Each list either lacks an argument for --out or passes one malformed or refused value, so
    // every case must end with exit code 2 before anything is written.
    const QStringList cases[] = {
        {},
        {QStringLiteral("--out")},
        {QStringLiteral("--out"), out, QStringLiteral("--front"), QStringLiteral("1280")},
        {QStringLiteral("--out"), out, QStringLiteral("--front"), QStringLiteral("161x96")},
        {QStringLiteral("--out"), out, QStringLiteral("--rear"), QStringLiteral("8x8")},
        {QStringLiteral("--out"), out, QStringLiteral("--fps"), QStringLiteral("0")},
        {QStringLiteral("--out"), out, QStringLiteral("--fps"), QStringLiteral("fast")},
        {QStringLiteral("--out"), out, QStringLiteral("--fps"), QStringLiteral("30/0")},
        {QStringLiteral("--out"), out, QStringLiteral("--seconds"), QStringLiteral("ten")},
        {QStringLiteral("--out"), out, QStringLiteral("--seconds"), QStringLiteral("1")},
        {QStringLiteral("--out"), out, QStringLiteral("--count"), QStringLiteral("-1")},
        {QStringLiteral("--out"), out, QStringLiteral("--bogus")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome o = RunMkcard(args);
        EXPECT_EQ(o.exitCode, 2);
        EXPECT_TRUE(o.err.startsWith(QStringLiteral("kolvista-mkcard: "))) << o.err.toStdString();
        // The same out path serves every case, so a case that wrongly creates the folder would
        // also fail every case after it.
        EXPECT_FALSE(QDir(out).exists()) << "nothing is written on bad arguments";
    }
}

TEST(Mkcard, HelpAndWriteFailure) {
    const Outcome help = RunMkcard({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    // Help goes to standard output with exit code 0, unlike the argument errors, which go to
    // standard error.
    EXPECT_TRUE(help.out.contains(QStringLiteral("--out DIR")));

    // The card folder would have to live below a regular file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A regular file stands where a directory is needed, so blocker + "/card" cannot be created.
    // That is a failure while writing, reported with exit code 1, not the 2 used for bad
    // arguments.
    const QString blocker = dir.filePath(QStringLiteral("file"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const Outcome o =
        RunMkcard({QStringLiteral("--tiny"), QStringLiteral("--count"), QStringLiteral("1"),
                   QStringLiteral("--out"), blocker + QStringLiteral("/card")});
    EXPECT_EQ(o.exitCode, 1);
    EXPECT_TRUE(o.err.contains(QStringLiteral("cannot create"))) << o.err.toStdString();
}

// Without --tiny the card is the demo card, with its drive that ends badly
// (unless --no-damaged); --tiny cards hold it only with --damaged. Small
// pictures and one regular recording keep the writing short.
TEST(Mkcard, TheDemoCardHoldsTheDamagedDriveAndTinyCardsOnlyWhenAsked) {
    struct Case {
        const char* what;
        QStringList args;
        bool damaged;
    };
    const QStringList small = {QStringLiteral("--front"),   QStringLiteral("160x96"),
                               QStringLiteral("--rear"),    QStringLiteral("160x96"),
                               QStringLiteral("--seconds"), QStringLiteral("3"),
                               QStringLiteral("--count"),   QStringLiteral("1")};
    // damaged says whether the four extra recordings of the damaged drive, and the summary for
    // five recordings, are expected.
    const std::vector<Case> cases = {
        {"the demo card", small, true},
        {"the demo card without the damaged drive", small + QStringList{"--no-damaged"}, false},
        {"a tiny card", {"--tiny", "--count", "1"}, false},
        {"a tiny card with the damaged drive", {"--tiny", "--count", "1", "--damaged"}, true},
    };
    // The plan is built in-process with the same sizes, length and count as small, so its file
    // paths match those the command writes for the demo card.
    CardOptions demo = DemoCardOptions();
    demo.frontWidth = demo.rearWidth = 160;
    demo.frontHeight = demo.rearHeight = 96;
    demo.seconds = 3;
    demo.count = 1;
    const auto plan = PlanCard(demo);
    // Five recordings: the first is the regular one and the other four belong to the damaged
    // drive. The summary then counts 9 files instead of 2.
    ASSERT_EQ(plan.size(), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString out = dir.filePath(QStringLiteral("card"));
        const Outcome o = RunMkcard(c.args + QStringList{QStringLiteral("--out"), out});
        ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();
        EXPECT_TRUE(o.out.contains(c.damaged ? QStringLiteral("wrote 5 recordings (9 files)")
                                             : QStringLiteral("wrote 1 recording (2 files)")))
            << o.out.toStdString();
        // The regular recording is written in every case.
        EXPECT_TRUE(QFile::exists(QDir(out).filePath(plan.front().FrontPath())));
        // From index 1 on, a file exists exactly when the case expects the damaged drive.
        for (std::size_t i = 1; i < plan.size(); ++i) {
            EXPECT_EQ(QFile::exists(QDir(out).filePath(plan[i].FrontPath())), c.damaged)
                << plan[i].front.fileName.toStdString();
        }
    }
}

TEST(Mkcard, WritesATinyCardAtTheRequestedRate) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("card"));
    const Outcome o =
        RunMkcard({QStringLiteral("--tiny"), QStringLiteral("--count"), QStringLiteral("2"),
                   QStringLiteral("--fps"), QStringLiteral("29.1"), QStringLiteral("--rear"),
                   QStringLiteral("96x64"), QStringLiteral("--out"), out});
    ASSERT_EQ(o.exitCode, 0) << o.err.toStdString();

    // The expected options repeat the command line. A rate of 29.1 fps is stored as rate/scale
    // 1000000/34364, since 1000000 / 34364 ≈ 29.1003, and the plan gives the file paths the
    // command used.
    CardOptions expected = TinyCardOptions();
    expected.count = 2;
    expected.rate = 1000000;
    expected.scale = 34364;
    expected.rearWidth = 96;
    expected.rearHeight = 64;
    const auto plan = PlanCard(expected);
    ASSERT_EQ(plan.size(), 2u);
    for (const CardRecording& r : plan) {
        const QByteArray front = testing::ReadWholeFile(QDir(out).filePath(r.FrontPath()));
        // The AVI header is read at fixed offsets: 128 and 132 hold the first stream's scale and
        // rate, and 176 and 180 hold the frame width and height.
        EXPECT_EQ(testing::U32(front, 128), 34364u);
        EXPECT_EQ(testing::U32(front, 132), 1000000u);
        // The front keeps the tiny card's width of 160; only the rear was resized by --rear.
        EXPECT_EQ(testing::U32(front, 176), 160u);
        const QByteArray rear = testing::ReadWholeFile(QDir(out).filePath(r.RearPath()));
        EXPECT_EQ(testing::U32(rear, 176), 96u);
        EXPECT_EQ(testing::U32(rear, 180), 64u);
    }
    // The card's format file sits at the root of the folder, next to the recordings.
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("DRFormatConfig.dfc"))));
}

} // namespace
} // namespace kv::cardmaker
