/*
 * Builds a clip's extra files from a copy of the request: it finds the recording that holds the
 * moment, decodes that frame from each camera into a JPEG still, optionally encodes the front
 * video again with a caption, and then writes an HTML report page from facts gathered along the
 * way. AddStillsAndReport stores a lambda in request.addFiles, and the export calls it with the
 * hidden folder and a report that already holds the cameras, telemetry, sources and digests.
 * WriteExtras reads that report and extends it. Every file it writes is appended to report.files,
 * and all messages gathered before the page is built are repeated on it.
 */
#include "clip_extras.h"

#include "clip_overlay.h"
#include "clip_page.h"
#include "clip_span.h"
#include "clip_stills.h"
#include "recorder_config.h"
#include "saved_output.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>

#include <cmath>
#include <cstdlib>

namespace kv::engine {

namespace {

const QString kFrontStill = QStringLiteral("front.jpg");
const QString kRearStill = QStringLiteral("rear.jpg");
const QString kPage = QStringLiteral("report.html");
const QString kOverlay = QStringLiteral("front-overlay.mp4");

// The card a recording lies on: the folder above its camera folder
// (CARD/Normal/Front/file), when the recorder's configuration file is there.
std::optional<RecorderConfig> RecorderConfigOf(const QString& recording) {
    // dir() is the camera folder, so two cdUp calls reach the card; a file less than two folders
    // deep yields no configuration.
    QDir card = QFileInfo(recording).dir();
    if (!card.cdUp() || !card.cdUp()) {
        return std::nullopt;
    }
    return ReadRecorderConfigFile(card.path());
}

// The events of the record nearest the moment within a second of it
// ("急加速+速度超過"); empty when none is that close.
QString EventsNear(const std::vector<RecordingTelemetry>& pieces, std::int64_t momentMs) {
    QString events;
    // Starting at 1001 lets only rows at most 1000 ms away count. Rows without events are ignored
    // even when closer, and on a tie the first row found wins because the test is strict.
    std::int64_t best = 1001;
    for (const RecordingTelemetry& piece : pieces) {
        for (const TelemetryRow& row : piece.rows) {
            const std::int64_t distance = std::llabs(row.videoMs - momentMs);
            if (!row.events.isEmpty() && distance < best) {
                best = distance;
                events = row.events;
            }
        }
    }
    return events;
}

// The record shown at the moment: the last at or before it.
const TelemetryRow* RowAt(const std::vector<RecordingTelemetry>& pieces, std::int64_t momentMs) {
    // Keeps the last qualifying row in iteration order, which is the latest one only when pieces
    // and rows are in time order; null when every row lies after the moment.
    const TelemetryRow* found = nullptr;
    for (const RecordingTelemetry& piece : pieces) {
        for (const TelemetryRow& row : piece.rows) {
            if (row.videoMs <= momentMs) {
                found = &row;
            }
        }
    }
    return found;
}

bool WriteExtras(const ClipRequest& request, const ClipExtras& extras, const QString& folder,
                 ClipReport& report, const OperationControl* control, QString& error) {
    // One offset serves both the page's moment text and the stills' moment, so the two agree.
    const int offset = request.utcOffsetSeconds.value_or(LocalUtcOffsetAt(request.moment));
    const std::int64_t momentMs = WallMs(request.moment);
    ClipPageFacts facts;
    facts.title = ClipFolderName(request.moment);
    facts.momentText = QStringLiteral("%1（UTC%2、ドライブレコーダーの時計）")
                           .arg(WallTimeText(request.moment), UtcOffsetText(offset));

    // The recording that holds the moment and its frame there.
    const ClipSpan at = ChooseClipSpan(request.recordings, momentMs, momentMs + 1, momentMs, false);
    const ClipPiece* piece = at.pieces.empty() ? nullptr : &at.pieces.front();
    std::optional<StillMoment> frontMoment;
    // Front first, then rear; cancellation is checked before each camera.
    for (const bool front : {true, false}) {
        if (control && control->Cancelled()) {
            error = QStringLiteral("cancelled");
            return false;
        }
        const QString camera = front ? QStringLiteral("前方カメラ") : QStringLiteral("後方カメラ");
        const QString file = front ? kFrontStill : kRearStill;
        const QString path = !piece  ? QString()
                             : front ? piece->entry.frontPath
                                     : piece->entry.rearPath;
        const QString which = front ? QStringLiteral("front") : QStringLiteral("rear");
        // A missing camera is a note, not a failure: the page still gets an entry for that camera,
        // with no file and a text.
        if (path.isEmpty()) {
            const QString why = !piece
                                    ? QStringLiteral("no recording holds the moment %1")
                                          .arg(WallTimeText(request.moment))
                                    : QStringLiteral("no %1 camera file at the moment").arg(which);
            report.messages << QStringLiteral("%1: no %2").arg(why, file);
            facts.stills.push_back(
                {camera, QString(), camera + QStringLiteral("の録画がありません")});
            continue;
        }
        // The frame index is taken from the moment's distance from the start of the piece.
        const std::int64_t frame = FrameOfMs(*piece, momentMs - piece->startMs, false);
        // The telemetry is the front recording's; a rear still takes the
        // moment of the same frame, as the viewer's stills do.
        const QString telemetryPath =
            piece->entry.frontPath.isEmpty() ? path : piece->entry.frontPath;
        const StillMoment moment =
            MomentOfRecordingFrame(telemetryPath, frame, QFileInfo(path).fileName(), offset);
        // A frame that cannot be decoded leaves the still out and says so;
        // a still that cannot be written fails the clip.
        QString why;
        const QImage image = DecodeRecordingFrame(path, frame, why);
        const QByteArray jpeg = image.isNull() ? QByteArray() : StillJpeg(image, moment);
        if (jpeg.isEmpty()) {
            report.messages << QStringLiteral("no %1: %2")
                                   .arg(file, why.isEmpty()
                                                  ? QStringLiteral("no JPEG could be made")
                                                  : why);
            facts.stills.push_back(
                {camera, QString(), camera + QStringLiteral("の静止画を作れませんでした")});
            continue;
        }
        if (!SaveOutput(
                folder + u'/' + file,
                [&](QIODevice& out) { return out.write(jpeg) == jpeg.size(); }, &error)) {
            return false;
        }
        report.files << file;
        facts.stills.push_back({camera, file, QString()});
        // Only the front still's moment is kept; it supplies the page's position and speed in
        // preference to the telemetry.
        if (front) {
            frontMoment = moment;
        }
    }

    // The overlay is drawn on front.mp4, so without that file it is skipped with a note. A
    // cancelled overlay reports "cancelled"; any other failure passes on the overlay's own error.
    if (extras.overlay && report.front.file.isEmpty()) {
        report.messages << QStringLiteral("no front.mp4: no %1").arg(kOverlay);
    } else if (extras.overlay) {
        OverlayWritten overlay;
        const OperationResult r =
            WriteOverlayVideo(folder + u'/' + report.front.file, report.telemetry,
                              report.front.firstFrame, folder + u'/' + kOverlay, control, overlay);
        if (r != kOperationDone) {
            error = r == kOperationCancelled ? QStringLiteral("cancelled") : overlay.error;
            return false;
        }
        report.files << kOverlay;
    }

    // The moment on the clip's time line (front.mp4's, or rear.mp4's without it).
    const ClipCamera& shown = report.front.file.isEmpty() ? report.rear : report.front;
    // Example: moment 08:10:27.000 and first picture at 08:10:17.400 give clipMs 9600, so the page
    // shows 9.6 s. When neither video was written, this still falls back to the rear camera's
    // default first frame.
    const std::int64_t clipMs = momentMs - WallMs(shown.firstFrame);
    if (!report.telemetry.empty()) {
        facts.momentSeconds = clipMs / 1000.0;
    }
    // clipMs matches the rows' videoMs because both count from the first picture of front.mp4.
    facts.kind = EventsNear(report.telemetry, clipMs);
    for (const RecordingTelemetry& p : report.telemetry) {
        for (const TelemetryRow& row : p.rows) {
            facts.acceleration.push_back(
                {row.videoMs / 1000.0, row.accelX, row.accelY, row.accelZ});
        }
    }
    if (frontMoment) {
        facts.hasFix = frontMoment->hasFix;
        facts.latitude = frontMoment->latitude;
        facts.longitude = frontMoment->longitude;
        facts.speedKmh = frontMoment->speedKmh;
    } else if (const TelemetryRow* row = RowAt(report.telemetry, clipMs)) {
        facts.hasFix = row->fix;
        facts.latitude = row->latitude;
        facts.longitude = row->longitude;
        if (row->hasSpeed) {
            facts.speedKmh = row->speedKmh;
        }
    }
    for (qsizetype i = 0; i < report.sources.size(); ++i) {
        // QList::value yields an empty digest when there are fewer digests than sources.
        facts.sources.push_back({QFileInfo(report.sources[i]).fileName(),
                                 QString::fromLatin1(report.sourceDigests.value(i))});
    }
    if (!report.sources.isEmpty()) {
        // The recorder settings come from the card of the first source only.
        if (const std::optional<RecorderConfig> config = RecorderConfigOf(report.sources.front())) {
            facts.settings = {{QStringLiteral("機種"), config->name},
                              {QStringLiteral("ファームウェア"), config->version},
                              {QStringLiteral("GPS データ番号"),
                               config->number.isEmpty() ? QStringLiteral("なし") : config->number}};
        }
    }
    facts.notes = report.messages;

    const QByteArray page = ClipReportHtml(facts);
    if (!SaveOutput(
            folder + u'/' + kPage, [&](QIODevice& out) { return out.write(page) == page.size(); },
            &error)) {
        return false;
    }
    report.files << kPage;
    return true;
}

} // namespace

// The lambda holds copies of the request and extras taken now, so later changes to the request are
// not seen by it.
void AddStillsAndReport(ClipRequest& request, ClipExtras extras) {
    request.addFiles = [request, extras](const QString& folder, ClipReport& report,
                                         const OperationControl* control, QString& error) {
        return WriteExtras(request, extras, folder, report, control, error);
    };
}

} // namespace kv::engine
