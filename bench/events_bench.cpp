// The event list of a 5000-recording card: FindEvents over 5000 one-minute
// front files with full-length telemetry blocks (one recording made by the
// card maker, linked under 5000 names, so the card costs no disk space; the
// files are read from the page cache after the first pass). The figure to
// watch is the time per card, on one and on two threads.

#include "bench_recordings.h"
#include "event_search.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <unistd.h>

namespace {

using namespace kv;

constexpr int kRecordings = 5000;

struct Card {
    QTemporaryDir dir;
    RecordingList list;
    Card() {
        const QString source =
            bench::BenchRecording(QStringLiteral("A___-261205-093000-000101F.AVI"), 640, 360, 0);
        for (int n = 1; n <= kRecordings; ++n) {
            const QString name = QStringLiteral("A___-2612%1-%2%300-%4F.AVI")
                                     .arg(1 + n / 1000, 2, 10, QChar(u'0'))
                                     .arg(n / 60 % 24, 2, 10, QChar(u'0'))
                                     .arg(n % 60, 2, 10, QChar(u'0'))
                                     .arg(n, 6, 10, QChar(u'0'));
            const QString path = dir.path() + u'/' + name;
            if (::link(QFile::encodeName(source).constData(),
                       QFile::encodeName(path).constData()) != 0) {
                std::fprintf(stderr, "cannot link %s\n", qPrintable(path));
                std::exit(1);
            }
            RecordingEntry entry;
            entry.frontPath = path;
            entry.frontName = name;
            list.push_back(entry);
        }
    }
};

Card& TheCard() {
    static Card card;
    return card;
}

void BM_FindEvents(benchmark::State& state) {
    const Card& card = TheCard();
    std::size_t events = 0;
    int read = 0;
    for (auto _ : state) {
        const EventSearchResult result =
            FindEvents(card.list, EventFilter{}, nullptr, {}, static_cast<int>(state.range(0)));
        events = result.events.size();
        read = result.recordingsRead;
    }
    state.counters["recordings"] = read;
    state.counters["events"] = static_cast<double>(events);
}
BENCHMARK(BM_FindEvents)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
