// The events of a whole card, found from the recordings' telemetry, against
// what the card maker's telemetry script wrote into each recording.

#include "cardmaker.h"
#include "event_codes.h"
#include "event_search.h"
#include "recording_name.h"
#include "telemetry_reader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>
#include <set>
#include <tuple>

namespace kv {
namespace {

namespace cm = cardmaker;

// What the script says one record yields on each channel, read from the
// written characters (not from the decoder).
std::array<int, kChannelCount> ScriptChannels(const cm::TelemetryScriptRecord& r) {
    // kind takes the first match in this chain. A record with both an emergency stop and a manual
    // mark counts only as an emergency stop, and drive support counts only when none of the three
    // marks is set.
    int kind = -1;
    if (r.emergencyStop == 'D') {
        kind = kEventEmergencyStop;
    } else if (r.manual == 'D') {
        kind = kEventManual;
    } else if (r.parkingEvent == 'D') {
        kind = kEventParking;
    } else if (r.driveSupport == 'H') {
        kind = kEventSupportSteering;
    } else if (r.driveSupport == 'A') {
        kind = kEventSupportAcceleration;
    } else if (r.driveSupport == 'B') {
        kind = kEventSupportBraking;
    }
    // One slot per channel, holding its event code or -1. The three axis slots take a code only
    // for their own axis letter, and the last slot takes kind whenever it is at least
    // kEventSupportSteering.
    return {r.axis == 'X' ? kEventSuddenAcceleration : -1,
            r.axis == 'Y' ? kEventSharpTurn : -1,
            r.axis == 'Z' ? kEventDrop : -1,
            kind == kEventManual ? kind : -1,
            kind == kEventEmergencyStop ? kind : -1,
            kind == kEventParking ? kind : -1,
            r.speeding == 'D' ? kEventSpeeding : -1,
            r.approaching == 'D' ? kEventApproaching : -1,
            kind >= kEventSupportSteering ? kind : -1};
}

// One event the search must report, identified by recording name, record index and code, together
// with the peak, speed, fix, position and time expected for it.
struct Expected {
    QString name;
    int record = 0;
    int code = -1;
    double peakG = 0.0;
    int peakAxis = 0;
    double speed = kNoSpeed;
    bool fix = false;
    double latitude = kNoCoordinate;
    double longitude = kNoCoordinate;
    cm::LocalTime time;
    bool timeFromName = false; // parking recordings: the name's start plus the record's place
};

// The events of one recording by the script: one per run start of a channel,
// the speeding channel besides at most one other, the first in claim order.
std::vector<Expected> ScriptEvents(const cm::RecordingSpec& spec) {
    const auto script = cm::TelemetryScript(spec);
    const bool timeLapse = cm::IsTimeLapseName(spec.fileName);
    const bool parking = spec.fileName.startsWith(u'P');
    // Time-lapse recordings use their own half-width for the peak window.
    const int eachSide = timeLapse ? kPeakRecordsEachSideTimeLapse : kPeakRecordsEachSide;
    std::vector<Expected> out;
    // previous holds the channel values of the last record. Record 0 is handled by the n == 0
    // tests, so every channel set there starts an event.
    std::array<int, kChannelCount> previous;
    previous.fill(-1);
    for (std::size_t n = 0; n < script.size(); ++n) {
        const auto now = ScriptChannels(script[n]);
        std::vector<int> channels;
        // Speeding is checked on its own: it adds an event only when it goes from unset to set.
        if (now[kSpeedingChannel] >= 0 && (n == 0 || previous[kSpeedingChannel] < 0)) {
            channels.push_back(kSpeedingChannel);
        }
        // After that, only the first channel in kClaimOrder that is set can add an event, and only
        // when its code differs from the previous record's. The break stops the loop at that first
        // set channel even when it adds nothing.
        for (int c : kClaimOrder) {
            if (now[static_cast<std::size_t>(c)] >= 0) {
                if (n == 0 ||
                    previous[static_cast<std::size_t>(c)] != now[static_cast<std::size_t>(c)]) {
                    channels.push_back(c);
                }
                break;
            }
        }
        previous = now;
        for (int c : channels) {
            Expected e;
            e.name = spec.fileName;
            e.record = static_cast<int>(n);
            e.code = now[static_cast<std::size_t>(c)];
            // The peak window spans eachSide records on each side, clamped to the script. For
            // example, with eachSide 5 at n=2 it covers records 0 to 7.
            const std::size_t from = n >= static_cast<std::size_t>(eachSide) ? n - eachSide : 0;
            const std::size_t to = std::min(script.size(), n + eachSide + 1);
            for (std::size_t i = from; i < to; ++i) {
                const std::array<int, 3> v = {std::abs(script[i].accelX),
                                              std::abs(script[i].accelY),
                                              std::abs(script[i].accelZ)};
                for (int a = 0; a < 3; ++a) {
                    // Keeps the largest absolute acceleration in the window and its axis, numbered
                    // 1 to 3. peakAxis 0 forces the first value to be taken, and a tie keeps the
                    // earlier one. Values are thousandths of a G, so 1234 gives 1.234.
                    if (v[static_cast<std::size_t>(a)] / 1000.0 > e.peakG || e.peakAxis == 0) {
                        e.peakG = v[static_cast<std::size_t>(a)] / 1000.0;
                        e.peakAxis = a + 1;
                    }
                }
            }
            const cm::TelemetryScriptRecord& r = script[n];
            // Parking recordings take their time from the file name later and keep the defaults:
            // no fix, no speed and no position.
            if (parking) {
                e.timeFromName = true;
            } else {
                e.fix = r.gpsStatus == 'A';
                // A negative scripted speed stands for no speed.
                e.speed = r.speedKmh < 0 ? kNoSpeed : r.speedKmh;
                if (!r.positionBlank) {
                    e.latitude = r.latitude;
                    e.longitude = r.longitude;
                }
                e.time = r.EffectiveTime();
            }
            out.push_back(e);
        }
    }
    return out;
}

// Writes one generated card into a temporary directory once for the whole suite. It then builds
// the RecordingList the searches read, filling the rear fields only where the plan has a rear
// recording.
class EventSearchCard : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = new QTemporaryDir;
        options = cm::TinyCardOptions();
        options.count = 20; // drives, impacts, manual marks, parking and time-lapse
        options.damaged = true;
        options.jobs = 2;
        QString error;
        ASSERT_TRUE(cm::WriteCard(options, dir->path(), &error)) << error.toStdString();
        // The plan comes from the same options as the written card, so it lists the recordings
        // just written.
        plan = cm::PlanCard(options);
        for (const cm::CardRecording& r : plan) {
            RecordingEntry entry;
            entry.frontPath = Path(r.FrontPath());
            entry.frontName = r.front.fileName;
            if (r.hasRear) {
                entry.rearPath = Path(r.RearPath());
                entry.rearName = r.rear.fileName;
            }
            list.push_back(entry);
        }
    }
    static void TearDownTestSuite() {
        // Deleting the QTemporaryDir removes the card from disk.
        delete dir;
        dir = nullptr;
        list.clear();
        plan.clear();
    }
    static QString Path(const QString& relative) { return dir->path() + u'/' + relative; }

    // Only the front specs are scripted here, so rear recordings add no expected events.
    static std::vector<Expected> AllExpected() {
        std::vector<Expected> all;
        for (const cm::CardRecording& r : plan) {
            if (r.variant == cm::CardVariant::PowerLoss ||
                r.variant == cm::CardVariant::CutInsideMovi) {
                continue; // no index: not a recording the player opens as it is
            }
            const auto events = ScriptEvents(r.front);
            all.insert(all.end(), events.begin(), events.end());
        }
        return all;
    }

    static QTemporaryDir* dir;
    static cm::CardOptions options;
    static std::vector<cm::CardRecording> plan;
    static RecordingList list;
};

QTemporaryDir* EventSearchCard::dir = nullptr;
cm::CardOptions EventSearchCard::options;
std::vector<cm::CardRecording> EventSearchCard::plan;
RecordingList EventSearchCard::list;

// A linear search by front file name; it returns nullptr when no planned recording has that name.
const cm::CardRecording* PlanOf(const std::vector<cm::CardRecording>& plan, const QString& name) {
    for (const cm::CardRecording& r : plan) {
        if (r.front.fileName == name) {
            return &r;
        }
    }
    return nullptr;
}

TEST_F(EventSearchCard, EveryScriptedEventIsFoundWithItsKindRecordPeakAndPlace) {
    const EventSearchResult result = FindEvents(list, EventFilter{}, nullptr, {}, 2);
    const std::vector<Expected> expected = AllExpected();
    ASSERT_FALSE(expected.empty());
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.recordingsSkipped, 2); // the power-loss and cut recordings
    std::set<int> kinds;

    using Key = std::tuple<QString, int, int>;
    // Events are indexed by recording name, record and code. emplace fails on a repeated key,
    // which marks a duplicate.
    std::map<Key, const FoundEvent*> found;
    for (const FoundEvent& e : result.events) {
        EXPECT_TRUE(found.emplace(Key{e.recordingName, e.record, e.code}, &e).second)
            << "twice: " << e.recordingName.toStdString() << " record " << e.record;
    }
    // Equal counts, together with every expected key being found below, make the match one to one.
    EXPECT_EQ(result.events.size(), expected.size());
    for (const Expected& x : expected) {
        SCOPED_TRACE(x.name.toStdString() + " record " + std::to_string(x.record) + " code " +
                     std::to_string(x.code));
        const auto it = found.find(Key{x.name, x.record, x.code});
        ASSERT_NE(it, found.end());
        const FoundEvent& e = *it->second;
        kinds.insert(e.code);
        EXPECT_NEAR(e.peakG, x.peakG, 1e-6);
        EXPECT_EQ(e.peakAxis, x.peakAxis);
        EXPECT_EQ(e.fix, x.fix);
        EXPECT_EQ(e.speedKmh, x.speed);
        EXPECT_NEAR(e.latitude, x.latitude, 1e-6);
        EXPECT_NEAR(e.longitude, x.longitude, 1e-6);
        const cm::CardRecording* r = PlanOf(plan, x.name);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(e.frontPath, Path(r->FrontPath()));
        EXPECT_EQ(e.rearPath, r->hasRear ? Path(r->RearPath()) : QString());
        // The first frame that shows the record: the record's time in frames,
        // one frame later (the index moves on the frame after the record starts).
        const double recordMs = e.record * (cm::IsTimeLapseName(x.name) ? 1000.0 / 15.0 : 100.0);
        const double frameMs = 1000.0 * r->front.scale / r->front.rate;
        const double at = e.record == 0 ? 0.0 : recordMs / frameMs + 1.0;
        EXPECT_LE(std::abs(static_cast<double>(e.frame) - at), 1.0) << "frame " << e.frame;
        EXPECT_LT(e.frame, cm::FrameCount(r->front));
        // And exactly there the player's frame index (built from the maker's
        // frame count and rate) first shows the event's record.
        TelemetryReader reader;
        reader.Init();
        ASSERT_TRUE(reader.Open(e.frontPath));
        // The frame duration comes from the maker's scale and rate, by the same formula as
        // frameMs, and is set before the index is built.
        reader.frameDurationMs =
            static_cast<float>(static_cast<double>(r->front.scale) * 1000.0 / r->front.rate);
        ASSERT_TRUE(reader.BuildFrameIndex(cm::FrameCount(r->front)));
        const SensorSample* shown = SampleAtFrame(reader, e.frame);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->index, e.record);
        // The frame before must show another record, so e.frame is the first frame that shows this
        // one.
        if (e.frame > 0) {
            EXPECT_NE(SampleAtFrame(reader, e.frame - 1)->index, e.record);
        }
        reader.Destroy();
        cm::LocalTime t = x.time;
        int ms = 0;
        // Parking times are the name's start plus the record's offset in tenths of a second, ten
        // tenths per record in time-lapse. For example, record 23 of a normal recording adds 2 s
        // and 300 ms.
        if (x.timeFromName) {
            const std::int64_t tenths =
                static_cast<std::int64_t>(x.record) * (cm::IsTimeLapseName(x.name) ? 10 : 1);
            t = cm::AddSeconds(cm::StartTimeFromName(x.name), tenths / 10);
            ms = static_cast<int>(tenths % 10) * 100;
        }
        EXPECT_EQ(std::tuple(e.time.year, e.time.month, e.time.day, e.time.hour, e.time.minute,
                             e.time.second, e.time.millisecond),
                  std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, ms));
    }
    // The card passes G triggers, manual marks, parking events and the drive's events.
    for (int code : {kEventSuddenAcceleration, kEventManual, kEventParking, kEventSpeeding,
                     kEventSupportBraking}) {
        EXPECT_TRUE(kinds.count(code)) << "no event of code " << code << " on the card";
    }
    // Time order.
    for (std::size_t i = 1; i < result.events.size(); ++i) {
        const CalendarTime& a = result.events[i - 1].time;
        const CalendarTime& b = result.events[i].time;
        EXPECT_LE(std::tuple(a.year, a.month, a.day, a.hour, a.minute, a.second, a.millisecond),
                  std::tuple(b.year, b.month, b.day, b.hour, b.minute, b.second, b.millisecond));
    }
}

TEST_F(EventSearchCard, FiltersKeepOnlyTheKindsAndPeaksAsked) {
    const std::vector<Expected> all = AllExpected();
    struct Case {
        const char* what;
        std::uint32_t codes;
        double minPeak;
    };
    // The cases combine masks with |, and both checks below test bit number code, so Only(code)
    // must set the bit for its code.
    const Case cases[] = {
        {"G trigger X only", EventFilter::Only(kEventSuddenAcceleration), 0.0},
        {"speeding and manual", EventFilter::Only(kEventSpeeding) | EventFilter::Only(kEventManual),
         0.0},
        {"0.5 G and more", 0x1FFF, 0.5},
        {"parking at 0.3 G and more", EventFilter::Only(kEventParking), 0.3},
        {"nothing reaches 9 G", 0x1FFF, 9.0},
        {"no kind", 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EventFilter filter;
        filter.codes = c.codes;
        filter.minPeakG = c.minPeak;
        const EventSearchResult result = FindEvents(list, filter, nullptr, {}, 2);
        std::size_t want = 0;
        for (const Expected& x : all) {
            // The expected count applies the same rule to the scripted events: the code's bit is
            // set in the mask and the peak is at or above the floor. The "no kind" row, with mask
            // 0, expects zero.
            want += (c.codes >> x.code & 1u) != 0 && x.peakG >= c.minPeak ? 1 : 0;
        }
        EXPECT_EQ(result.events.size(), want);
        for (const FoundEvent& e : result.events) {
            EXPECT_NE(c.codes >> e.code & 1u, 0u);
            EXPECT_GE(e.peakG, c.minPeak);
        }
    }
}

TEST_F(EventSearchCard, ProgressCountsEveryRecordingAndCancelStopsTheSearch) {
    std::mutex lock;
    std::vector<int> seen;
    int totalSeen = -1;
    // The callback takes a lock while recording every done count and the last total, so reports
    // from concurrent calls cannot interleave.
    const auto progress = [&](int done, int total) {
        const std::lock_guard<std::mutex> hold(lock);
        seen.push_back(done);
        totalSeen = total;
    };
    const EventSearchResult full = FindEvents(list, EventFilter{}, nullptr, progress, 2);
    const int fronts = static_cast<int>(std::count_if(
        list.begin(), list.end(), [](const RecordingEntry& e) { return !e.frontPath.isEmpty(); }));
    EXPECT_EQ(totalSeen, fronts);
    ASSERT_EQ(static_cast<int>(seen.size()), fronts);
    // Once sorted, the done counts must be exactly 1 to fronts, each once, whatever order they
    // arrived in.
    std::sort(seen.begin(), seen.end());
    for (int i = 0; i < fronts; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i + 1);
    }

    // Cancelled after the third recording: the search stops early and says so.
    std::atomic<bool> cancel{false};
    std::atomic<int> calls{0};
    // With the last argument 1, the callback sets cancel once three recordings are done. Exactly
    // three calls are expected, so no further recording is reported after cancel is set.
    const EventSearchResult part = FindEvents(
        list, EventFilter{}, &cancel,
        [&](int done, int) {
            ++calls;
            if (done >= 3) {
                cancel = true;
            }
        },
        1);
    EXPECT_TRUE(part.cancelled);
    EXPECT_EQ(calls.load(), 3);
    EXPECT_LT(part.events.size(), full.events.size());

    // A flag already set before the call gives a cancelled result with no events.
    std::atomic<bool> before{true};
    const EventSearchResult none = FindEvents(list, EventFilter{}, &before, {}, 2);
    EXPECT_TRUE(none.cancelled);
    EXPECT_TRUE(none.events.empty());
}

TEST(EventSearch, FilesThatAreNoRecordingsAreSkippedNotFatal) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 4096 bytes of 'x' under a recording-like name, plus a second entry whose file does not
    // exist. Both count as skipped and none as read, and the search still returns normally.
    const QString junk = dir.filePath(QStringLiteral("A__S-261205-093000-000101F.AVI"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    RecordingList list(2);
    list[0].frontPath = junk;
    list[0].frontName = QStringLiteral("A__S-261205-093000-000101F.AVI");
    list[1].frontPath = dir.filePath(QStringLiteral("A__S-261205-093100-000102F.AVI")); // missing
    list[1].frontName = QStringLiteral("A__S-261205-093100-000102F.AVI");
    const EventSearchResult result = FindEvents(list, EventFilter{}, nullptr, {}, 2);
    EXPECT_TRUE(result.events.empty());
    EXPECT_EQ(result.recordingsRead, 0);
    EXPECT_EQ(result.recordingsSkipped, 2);
}

} // namespace
} // namespace kv
