// Start-up of the viewer, measured from just before the process is started:
//   first-paint    the main window painted once (`kolvista --first-paint-exit`)
//   first-picture  the main view painted the first picture of the first
//                  recording (`kolvista CARD --first-picture-exit`)
// on the demo card (the card maker's default card) and on a card of 5000
// recordings, cold (the first run after the kernel dropped its page cache,
// when it lets this program: running as root) and warm (the median of RUNS
// runs after one run that fills the cache). The viewer prints a monotonic time
// stamp and closes. After each first-picture figure its breakdown: the
// (median) time of each start-up stage the viewer writes with
// KOLVISTA_STARTUP_TRACE set. Run by hand (Release build):
//   build-release/bench/startup_bench [RUNS] [PATH-TO-kolvista]
// Without a display it runs offscreen; under xvfb-run it uses the X server.
// The cards are made once into $TMPDIR/kolvista-startup-bench-1 and kept.

#include "cardmaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace kv;

long long MonotonicNanos() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

[[noreturn]] void Fail(const QString& message) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::exit(1);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// -- The cards.

constexpr int kBigCardRecordings = 5000;
constexpr int kDriveLength = 60; // recordings per drive; each drive starts with an 'S'

QString BenchBase() {
    return QDir::tempPath() + "/kolvista-startup-bench-1";
}

// Marks a finished card; a card without the mark is made again.
void MarkDone(const QString& done) {
    QFile mark(done);
    if (!mark.open(QIODevice::WriteOnly)) {
        Fail("cannot write " + done);
    }
}

QString DemoCard() {
    const QString card = BenchBase() + "/demo";
    const QString done = BenchBase() + "/demo-complete";
    if (QFileInfo::exists(done)) {
        return card;
    }
    std::fprintf(stderr, "making the demo card in %s ...\n", qPrintable(card));
    QDir(card).removeRecursively();
    QString error;
    if (!cardmaker::WriteCard(cardmaker::CardOptions{}, card, &error)) {
        Fail("cannot make the demo card: " + error);
    }
    MarkDone(done);
    return card;
}

// A drive of one-minute recordings after another, numbered from 1.
QString NameOf(int index, char camera) {
    const bool driveStart = index % kDriveLength == 0;
    // A pause of ten minutes between drives keeps the times increasing.
    const int minutes = index + (index / kDriveLength) * 10;
    const cardmaker::LocalTime start =
        cardmaker::AddSeconds(cardmaker::LocalTime{2022, 8, 20, 9, 0, 0}, minutes * 60LL);
    return cardmaker::MakeRecordingName(
        driveStart ? QStringLiteral("A__S") : QStringLiteral("A___"), start, index + 1, camera);
}

QString WriteTemplate(const QString& dir, const QString& name, bool front) {
    const cardmaker::CardOptions demo;
    cardmaker::RecordingSpec recipe;
    recipe.fileName = name;
    recipe.width = front ? demo.frontWidth : demo.rearWidth;
    recipe.height = front ? demo.frontHeight : demo.rearHeight;
    recipe.seconds = demo.seconds;
    recipe.telemetry =
        front ? cardmaker::TelemetryForm::ExactCount : cardmaker::TelemetryForm::None;
    const QString path = dir + "/" + name;
    QString error;
    if (!cardmaker::WriteRecording(recipe, path, &error)) {
        Fail("cannot make " + path + ": " + error);
    }
    return path;
}

void LinkOrCopy(const QString& from, const QString& to) {
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        return;
    }
    if (!QFile::copy(from, to)) {
        Fail("cannot write " + to);
    }
}

// 5000 front + rear pairs of the demo card's sizes and length: one recording
// per camera, hard-linked (or copied) to every name.
QString BigCard() {
    const QString base = BenchBase() + "/big";
    const QString card = base + "/CARD";
    const QString done = BenchBase() + "/big-complete";
    if (QFileInfo::exists(done)) {
        return card;
    }
    std::fprintf(stderr, "making %s (%d recordings) ...\n", qPrintable(card), kBigCardRecordings);
    QDir(base).removeRecursively();
    const QString front = card + "/Normal/Front";
    const QString rear = card + "/Normal/Rear";
    QDir().mkpath(front);
    QDir().mkpath(rear);
    QDir().mkpath(card + "/Parking/Front");
    QDir().mkpath(card + "/Parking/Rear");
    QDir().mkpath(base + "/templates");
    const QString frontTemplate = WriteTemplate(base + "/templates", NameOf(0, 'F'), true);
    const QString rearTemplate = WriteTemplate(base + "/templates", NameOf(0, 'R'), false);
    for (int i = 0; i < kBigCardRecordings; ++i) {
        LinkOrCopy(frontTemplate, front + "/" + NameOf(i, 'F'));
        LinkOrCopy(rearTemplate, rear + "/" + NameOf(i, 'R'));
    }
    MarkDone(done);
    return card;
}

// -- Runs of the viewer.

struct Run {
    double ms = 0.0;                     // start to the reported moment
    std::map<std::string, double> marks; // stage -> ms after the start
};

class Viewer {
public:
    Viewer(QString program, QProcessEnvironment env) : program_(std::move(program)), env_(env) {}

    // One run to `what` ("first-paint" or "first-picture"), with the stages traced.
    Run Once(const QString& card, const QByteArray& what) const {
        QProcess p;
        QProcessEnvironment env = env_;
        env.insert(QStringLiteral("KOLVISTA_STARTUP_TRACE"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home_.path());
        QStringList arguments{QStringLiteral("--") + QString::fromLatin1(what) +
                              QStringLiteral("-exit")};
        if (!card.isEmpty()) {
            arguments.prepend(card);
        }
        const long long start = MonotonicNanos();
        p.start(program_, arguments);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished(5000);
            Fail("the viewer did not finish: " + program_ + " " + arguments.join(' '));
        }
        const QByteArray out = p.readAllStandardOutput();
        const QByteArray err = p.readAllStandardError();
        const qsizetype at = out.indexOf(what + ' ');
        if (at < 0) {
            Fail("no " + QString::fromLatin1(what) + " reported: " + QString::fromLocal8Bit(err));
        }
        const long long reported =
            out.mid(at + what.size() + 1).trimmed().split('\n').front().toLongLong();
        Run run;
        run.ms = static_cast<double>(reported - start) / 1e6;
        for (const QByteArray& line : err.split('\n')) {
            const QList<QByteArray> words = line.trimmed().split(' ');
            if (words.size() == 3 && words[0] == "startup") {
                run.marks[words[1].toStdString()] =
                    static_cast<double>(words[2].toLongLong() - start) / 1e6;
            }
        }
        return run;
    }

    const QProcessEnvironment& env() const { return env_; }

private:
    QString program_;
    QProcessEnvironment env_;
    QTemporaryDir home_; // the working folder
};

// Whether the kernel dropped its clean page cache (needs root).
bool DropCaches() {
    ::sync();
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (!control.open(QIODevice::WriteOnly)) {
        return false;
    }
    return control.write("3\n") == 2;
}

void PrintFigure(const char* figure, const char* card, const char* state,
                 const std::vector<Run>& runs, const char* where) {
    std::vector<double> ms;
    for (const Run& r : runs) {
        ms.push_back(r.ms);
    }
    std::printf("%s %s %s: median %.1f ms (fastest %.1f, slowest %.1f, %zu runs, %s)\n", figure,
                card, state, Median(ms), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()), ms.size(), where);
    std::fflush(stdout);
}

// Each stage's median time after the start, in the order they come.
void PrintBreakdown(const char* card, const char* state, const std::vector<Run>& runs) {
    std::map<std::string, std::vector<double>> stages;
    for (const Run& r : runs) {
        for (const auto& [stage, ms] : r.marks) {
            stages[stage].push_back(ms);
        }
    }
    std::vector<std::pair<double, std::string>> order;
    for (const auto& [stage, values] : stages) {
        order.emplace_back(Median(values), stage);
    }
    std::sort(order.begin(), order.end());
    std::printf("breakdown %s %s first-picture (median ms after the start; step from the "
                "stage before):\n",
                card, state);
    double before = 0.0;
    for (const auto& [ms, stage] : order) {
        std::printf("    %-24s %8.1f  (+%.1f)\n", stage.c_str(), ms, ms - before);
        before = ms;
    }
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    const QString program = argc > 2 ? QString::fromLocal8Bit(argv[2])
                                     : QDir(QCoreApplication::applicationDirPath())
                                           .filePath(QStringLiteral("../app/kolvista"));
    QTemporaryDir home; // a settings folder of its own
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("DISPLAY")) &&
        !env.contains(QStringLiteral("WAYLAND_DISPLAY"))) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    const char* where = env.contains(QStringLiteral("QT_QPA_PLATFORM")) ? "offscreen" : "display";
    const Viewer viewer(program, env);

    struct Card {
        const char* name;
        QString path;
    };
    const std::vector<Card> cards = {{"demo", DemoCard()}, {"5000", BigCard()}};
    const bool canDrop = DropCaches();
    if (!canDrop) {
        std::printf("cold runs left out: the page cache cannot be dropped (not root?)\n");
    }
    for (const Card& card : cards) {
        for (const QByteArray& what : {QByteArray("first-paint"), QByteArray("first-picture")}) {
            if (canDrop) {
                DropCaches();
                const std::vector<Run> cold = {viewer.Once(card.path, what)};
                PrintFigure(what.constData(), card.name, "cold", cold, where);
                if (what == "first-picture") {
                    PrintBreakdown(card.name, "cold", cold);
                }
            }
            viewer.Once(card.path, what); // fills the cache
            std::vector<Run> warm;
            for (int i = 0; i < runs; ++i) {
                warm.push_back(viewer.Once(card.path, what));
            }
            PrintFigure(what.constData(), card.name, "warm", warm, where);
            if (what == "first-picture") {
                PrintBreakdown(card.name, "warm", warm);
            }
        }
    }
    return 0;
}
