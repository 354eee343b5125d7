// The clip of a moment on a card of 1080p front and 720p rear recordings at
// 12 Mbit/s (sensor-like noise, so that the files are as large as a
// recorder's): 30 s around a moment without the overlay video (median
// seconds of several exports), and the overlay video's pictures encoded per
// second.
//
//   clip_bench card DIR        writes the card into DIR/CARD (once) and prints its root
//   clip_bench [RUNS] [plain]  exports RUNS times (5) from the card in $TMPDIR;
//                              plain: without the overlay runs
//
// The card's first recording runs from 2026-12-04 08:10:00 for 60 s: the
// clip of 08:10:30 with 15 s either side lies inside it.

#include "cardmaker.h"
#include "clip_export.h"
#include "clip_extras.h"
#include "clip_span.h"
#include "file_operation.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace cm = kv::cardmaker;

constexpr int kSeconds = 15;

cm::CardOptions BenchCardOptions() {
    cm::CardOptions o;
    o.frontWidth = 1920;
    o.frontHeight = 1080;
    o.rearWidth = 1280;
    o.rearHeight = 720;
    o.seconds = 60.0;
    o.count = 2;
    o.bitrateKbps = 12000;
    o.grain = 10;
    return o;
}

// The card under folder, written when it is not there yet; its root.
QString BenchCard(const QString& folder) {
    const QString root = folder + QStringLiteral("/CARD");
    const QString done = root + QStringLiteral("/.complete");
    if (QFileInfo::exists(done)) {
        return root;
    }
    QDir(root).removeRecursively();
    std::fprintf(stderr, "making %s ...\n", qPrintable(root));
    QString error;
    if (!cm::WriteCard(BenchCardOptions(), root, &error)) {
        std::fprintf(stderr, "cannot make the card: %s\n", qPrintable(error));
        std::exit(1);
    }
    QFile mark(done);
    mark.open(QIODevice::WriteOnly);
    return root;
}

kv::RecordingList Entries(const QString& root) {
    kv::RecordingList entries;
    for (const cm::CardRecording& r : cm::PlanCard(BenchCardOptions())) {
        kv::RecordingEntry e;
        e.frontPath = root + u'/' + r.FrontPath();
        e.frontName = r.front.fileName;
        if (r.hasRear) {
            e.rearPath = root + u'/' + r.RearPath();
            e.rearName = r.rear.fileName;
        }
        entries.push_back(e);
    }
    return entries;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 2 && std::string(argv[1]) == "card") {
        std::printf("%s\n", qPrintable(BenchCard(QString::fromLocal8Bit(argv[2]))));
        return 0;
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool plainOnly = argc > 2 && std::string(argv[2]) == "plain";
    const QString root = BenchCard(QDir::tempPath() + QStringLiteral("/kolvista-clip-bench"));
    kv::CalendarTime moment{};
    kv::engine::ParseWallTime(QStringLiteral("2026-12-04 08:10:30"), moment);

    std::vector<double> plain;
    std::vector<double> overlayRates;
    for (int run = 0; run < runs; ++run) {
        for (const bool overlay : {false, true}) {
            if (overlay && plainOnly) {
                continue;
            }
            QTemporaryDir out;
            kv::engine::ClipRequest request = kv::engine::MomentClipRequest(
                Entries(root), moment, kSeconds, kSeconds, out.path());
            kv::engine::AddStillsAndReport(request, {.overlay = overlay});
            // The overlay's own time: from its first picture to its last.
            QElapsedTimer overlayClock;
            std::int64_t overlayFrames = 0;
            qint64 overlayStart = -1;
            qint64 overlayLast = -1;
            qint64 overlayEnd = -1;
            kv::OperationControl control;
            control.progress = [&](std::int64_t done, std::int64_t) {
                // The overlay reports from 1 again after the copy's total.
                if (overlay && done == 1 && overlayStart < 0 &&
                    QDirIterator(out.path(), {QStringLiteral("front-overlay.mp4")},
                                 QDir::Files | QDir::Hidden, QDirIterator::Subdirectories)
                        .hasNext()) {
                    overlayStart = overlayClock.nsecsElapsed();
                }
                // Its pictures count one by one; the export's own reports
                // after it (another count) end the overlay's time.
                if (overlayStart >= 0 && overlayEnd < 0) {
                    if (done == overlayFrames + 1) {
                        overlayFrames = done;
                        overlayLast = overlayClock.nsecsElapsed();
                    } else if (done != overlayFrames) {
                        overlayEnd = overlayLast;
                    }
                }
            };
            kv::engine::ClipReport report;
            QElapsedTimer clock;
            clock.start();
            overlayClock.start();
            if (kv::engine::ExportClip(request, &control, report) != kv::kOperationDone) {
                std::fprintf(stderr, "export failed: %s\n", qPrintable(report.error));
                return 1;
            }
            const double seconds = clock.nsecsElapsed() / 1e9;
            if (overlay) {
                const qint64 end = overlayEnd >= 0 ? overlayEnd : overlayLast;
                const double encoding = (end - overlayStart) / 1e9;
                overlayRates.push_back(overlayFrames / encoding);
                std::printf(
                    "run %d overlay: %lld pictures, %.1f pictures/s (whole export %.2f s)\n",
                    run + 1, static_cast<long long>(overlayFrames), overlayRates.back(), seconds);
            } else {
                plain.push_back(seconds);
                std::printf("run %d clip: %.2f s (front %lld + rear %lld pictures)\n", run + 1,
                            seconds, static_cast<long long>(report.front.frames),
                            static_cast<long long>(report.rear.frames));
            }
            std::fflush(stdout);
        }
    }
    std::printf("clip of 30 s, 1080p + 720p, without overlay: median %.2f s of %d\n", Median(plain),
                runs);
    if (!plainOnly) {
        std::printf("overlay video: median %.1f pictures encoded per second\n",
                    Median(overlayRates));
    }
    return 0;
}
