#include "clip_export.h"

#include "clip_mp4.h"
#include "clip_span.h"
#include "durable_file.h"
#include "file_hash.h"
#include "output_target.h"
#include "saved_output.h"
#include "track_export.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <atomic>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::engine {

namespace {

const QString kFront = QStringLiteral("front.mp4");
const QString kRear = QStringLiteral("rear.mp4");
const QString kSubtitles = QStringLiteral("telemetry.srt");
const QString kTrack = QStringLiteral("track.gpx");
const QString kTable = QStringLiteral("telemetry.csv");
const QString kSums = QStringLiteral("SHA256SUMS");

// Flushes a file written by the muxer to the disk.
bool FlushWritten(const QString& path, QString& error) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = QStringLiteral("cannot open %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    QString why;
    const bool ok = FlushFileData(fd, &why);
    ::close(fd);
    if (!ok) {
        error = QStringLiteral("cannot write %1: %2").arg(path, why);
    }
    return ok;
}

// Writes a text file through SaveOutput, built in memory first so that a
// failure can be told apart: a disk without room for it is named as full.
bool SaveText(const QString& path, const std::function<void(QIODevice&)>& write, QString& error) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    write(buffer);
    const QByteArray& bytes = buffer.data();
    if (SaveOutput(
            path, [&](QIODevice& out) { return out.write(bytes) == bytes.size(); }, &error)) {
        return true;
    }
    QStorageInfo volume(QFileInfo(path).path());
    volume.refresh();
    if (volume.isValid() && volume.bytesAvailable() < bytes.size()) {
        error = QStringLiteral("cannot write %1: the disk is full (%2 bytes free, %3 needed)")
                    .arg(path)
                    .arg(volume.bytesAvailable())
                    .arg(bytes.size());
    }
    return false;
}

// Renames the finished folder to name, or name-2, name-3, ... when taken;
// never replaces a folder. The final path, or empty with error set.
QString RenameIntoPlace(const QString& from, const QString& parent, const QString& name,
                        QString& error) {
    for (int n = 1; n < 1000; ++n) {
        const QString target =
            parent + u'/' + (n == 1 ? name : name + QStringLiteral("-%1").arg(n));
        const QByteArray to = QFile::encodeName(target);
        if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD, to.constData(),
                        RENAME_NOREPLACE) == 0) {
            return target;
        }
        if (errno != EEXIST && errno != ENOTEMPTY) {
            error = QStringLiteral("cannot name the clip folder %1: %2")
                        .arg(target, QString::fromLocal8Bit(std::strerror(errno)));
            return QString();
        }
    }
    error = QStringLiteral("every name from %1 to %1-999 is taken in %2").arg(name, parent);
    return QString();
}

// The path sha256sum finds a source by when run in the clip's folder:
// relative to it (the clip folder and the card can move together), absolute
// when they share no root.
QString SumName(const QString& source, const QString& clipFolder) {
    const QString canonical = QFileInfo(source).canonicalFilePath();
    const QString relative = QDir(clipFolder).relativeFilePath(canonical);
    return relative.isEmpty() ? canonical : relative;
}

// The hidden folder the clip is written into, beside its final place (so
// that the rename stays on one file system); removed with everything in it
// unless kept. Made with the usual mode (the umask applies), as the final
// folder is to be. The export holds a lock on it while it lives, so that the
// hidden folder of an export that was killed (nobody holds its lock) can be
// told from one being written by another export into the same parent.
class WorkFolder {
public:
    WorkFolder(const QString& parent, const QString& name) {
        for (int attempt = 0; attempt < 100 && path_.isEmpty(); ++attempt) {
            const QString candidate =
                parent + QStringLiteral("/.%1-%2.part")
                             .arg(name)
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
            if (::mkdir(QFile::encodeName(candidate).constData(), 0777) == 0) {
                path_ = candidate;
            } else if (errno != EEXIST) {
                error_ = QString::fromLocal8Bit(std::strerror(errno));
                return;
            }
        }
        if (path_.isEmpty()) {
            error_ = QStringLiteral("no free name for a temporary folder");
            return;
        }
        lock_ = ::open(QFile::encodeName(path_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock_ >= 0) {
            ::flock(lock_, LOCK_EX);
        }
    }
    ~WorkFolder() {
        if (!path_.isEmpty() && !kept_) {
            QDir(path_).removeRecursively();
        }
        if (lock_ >= 0) {
            ::close(lock_);
        }
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    bool made() const { return !path_.isEmpty(); }
    const QString& path() const { return path_; }
    const QString& error() const { return error_; }
    void Keep() { kept_ = true; }

private:
    QString path_;
    QString error_;
    bool kept_ = false;
    int lock_ = -1;
};

// Removes the hidden folders of clips in parent whose export is gone (killed
// half-way): those whose lock can be taken.
void RemoveAbandonedWork(const QString& parent) {
    const QStringList hidden =
        QDir(parent).entryList({QStringLiteral(".clip-*.part")},
                               QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : hidden) {
        const QString path = parent + u'/' + name;
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            QDir(path).removeRecursively();
        }
        ::close(fd);
    }
}

// The recordings' digests, worked out on a thread of their own while the
// videos are written (reading the recordings twice costs the page cache, not
// the disk): hashing them after the copy took a third of the export's time.
class SourceDigests {
public:
    SourceDigests(const QStringList& sources, const OperationControl* outer)
        : outer_(outer),
          result_(std::async(std::launch::async, [this, sources] { return Hash(sources); })) {}
    // Stops the hashing at its next piece when the export leaves early.
    ~SourceDigests() {
        hashing_ = false;
        if (result_.valid()) {
            result_.wait();
        }
    }
    SourceDigests(const SourceDigests&) = delete;
    SourceDigests& operator=(const SourceDigests&) = delete;

    struct Result {
        QList<QByteArray> digests; // one per source, in order; empty on failure
        QString error;
    };
    Result Take() { return result_.get(); }

private:
    Result Hash(const QStringList& sources) {
        OperationControl own;
        own.running = &hashing_;
        Result r;
        for (const QString& source : sources) {
            QString why;
            const QByteArray digest = FileSha256(source, &why, &own);
            if (digest.isEmpty() || (outer_ && outer_->Cancelled())) {
                r.digests.clear();
                r.error = why;
                return r;
            }
            r.digests << digest;
        }
        return r;
    }

    const OperationControl* outer_;
    std::atomic<bool> hashing_{true};
    std::future<Result> result_;
};

} // namespace

ClipRequest MomentClipRequest(const RecordingList& recordings, const CalendarTime& moment,
                              int beforeSeconds, int afterSeconds, const QString& outputParent) {
    ClipRequest r;
    r.recordings = recordings;
    r.moment = moment;
    r.from = WallTime(WallMs(moment) - std::int64_t{beforeSeconds} * 1000);
    r.to = WallTime(WallMs(moment) + std::int64_t{afterSeconds} * 1000);
    r.outputParent = outputParent;
    return r;
}

QString ClipFolderName(const CalendarTime& moment) {
    return QString::asprintf("clip-%04u%02u%02u-%02u%02u%02u", moment.year, moment.month,
                             moment.day, moment.hour, moment.minute, moment.second);
}

OperationResult ExportClip(const ClipRequest& request, const OperationControl* control,
                           ClipReport& report) {
    report = ClipReport{};
    const std::int64_t fromMs = WallMs(request.from);
    const std::int64_t toMs = WallMs(request.to);
    if (toMs <= fromMs) {
        report.error = QStringLiteral("the clip's end (%1) is not after its start (%2)")
                           .arg(WallTimeText(request.to), WallTimeText(request.from));
        return kOperationFailed;
    }
    const QFileInfo parentInfo(request.outputParent);
    if (!parentInfo.isDir()) {
        report.error = QStringLiteral("the folder %1 does not exist").arg(request.outputParent);
        return kOperationFailed;
    }
    const QString parent = parentInfo.canonicalFilePath();
    if (IsCardRecordingFolder(parent)) {
        // The recorder and the viewer list these folders; a clip goes elsewhere.
        report.error = QStringLiteral("%1 is one of the card's recording folders; choose another "
                                      "folder for the clip")
                           .arg(request.outputParent);
        return kOperationFailed;
    }
    const ClipSpan span =
        ChooseClipSpan(request.recordings, fromMs, toMs, WallMs(request.moment), request.spanGiven);
    report.messages << span.notes;
    if (!span.error.isEmpty()) {
        report.error = span.error;
        return kOperationFailed;
    }
    const QString name = ClipFolderName(request.moment);
    RemoveAbandonedWork(parent);
    WorkFolder work(parent, name);
    if (!work.made()) {
        report.error =
            QStringLiteral("cannot write into %1: %2").arg(request.outputParent, work.error());
        return kOperationFailed;
    }
    const QString dir = work.path();
    const QString finalGuess = parent + u'/' + name;
    const auto failWith = [&](const QString& why) {
        report.error = QString(why).replace(dir, finalGuess);
        return kOperationFailed;
    };

    // Each camera's files of the span; a recording one camera lacks leaves
    // its time empty in that camera's video, so both stay in step.
    struct CameraPieces {
        std::vector<Mp4Piece> pieces;
        std::vector<std::size_t> spanIndex;
        std::int64_t pendingGap = 0;
        void Add(const QString& path, const ClipPiece& p, std::size_t index) {
            if (path.isEmpty()) {
                if (!pieces.empty()) {
                    pendingGap += p.toFrame - p.fromFrame;
                }
                return;
            }
            pieces.push_back({path, p.fromFrame, p.toFrame, pendingGap});
            spanIndex.push_back(index);
            pendingGap = 0;
        }
    };
    CameraPieces front;
    CameraPieces rear;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < span.pieces.size(); ++i) {
        const ClipPiece& p = span.pieces[i];
        front.Add(p.entry.frontPath, p, i);
        rear.Add(p.entry.rearPath, p, i);
        for (const QString& path : {p.entry.frontPath, p.entry.rearPath}) {
            if (!path.isEmpty()) {
                report.sources << path;
                total += p.toFrame - p.fromFrame;
            }
        }
        if (p.entry.frontPath.isEmpty() != p.entry.rearPath.isEmpty()) {
            report.messages << QStringLiteral("%1 has no %2 camera file: %3 s without it")
                                   .arg(p.entry.rowName(), p.entry.frontPath.isEmpty()
                                                               ? QStringLiteral("front")
                                                               : QStringLiteral("rear"))
                                   .arg(MsOfFrame(p, p.toFrame - p.fromFrame) / 1000.0, 0, 'f', 1);
        }
    }

    SourceDigests sourceDigests(report.sources, control);

    Mp4Written frontWritten;
    std::int64_t done = 0;
    const auto writeCamera = [&](const CameraPieces& camerasPieces, const QString& file,
                                 ClipCamera& camera, Mp4Written& written) -> OperationResult {
        const std::vector<Mp4Piece>& pieces = camerasPieces.pieces;
        if (pieces.empty()) {
            report.messages << QStringLiteral("no %1 camera recording in the clip: no %2")
                                   .arg(file == kFront ? QStringLiteral("front")
                                                       : QStringLiteral("rear"),
                                        file);
            return kOperationDone;
        }
        const OperationResult r =
            WriteMp4Clip(pieces, dir + u'/' + file, control, done, total, written);
        if (r != kOperationDone) {
            report.error = written.error;
            return r;
        }
        if (QString why; !FlushWritten(dir + u'/' + file, why)) {
            report.error = why;
            return kOperationFailed;
        }
        done += written.frames;
        camera.file = file;
        camera.frames = written.frames;
        camera.seconds = written.seconds;
        camera.keyInterval = written.keyInterval;
        camera.audio = written.audio;
        const ClipPiece& first = span.pieces[camerasPieces.spanIndex.front()];
        camera.firstFrame = WallTime(first.startMs + MsOfFrame(first, written.copied[0].fromFrame));
        report.files << file;
        return kOperationDone;
    };
    if (const OperationResult r = writeCamera(front, kFront, report.front, frontWritten);
        r != kOperationDone) {
        return r == kOperationCancelled ? r : failWith(report.error);
    }
    Mp4Written rearWritten;
    if (const OperationResult r = writeCamera(rear, kRear, report.rear, rearWritten);
        r != kOperationDone) {
        return r == kOperationCancelled ? r : failWith(report.error);
    }

    // The telemetry of the front camera's pieces, on the clip's time line.
    std::vector<RecordingTelemetry> pieces;
    for (std::size_t i = 0; i < frontWritten.copied.size(); ++i) {
        if (control && control->Cancelled()) {
            return kOperationCancelled;
        }
        const Mp4Piece& copied = frontWritten.copied[i];
        RecordingTelemetry telemetry;
        QString why;
        if (!LoadRecordingTelemetry(copied.path, telemetry, &why)) {
            report.messages << QStringLiteral("%1: no telemetry (%2)").arg(copied.path, why);
            continue;
        }
        const double ms = frontWritten.frameDurationMs;
        pieces.push_back(TelemetrySpan(telemetry, std::llround(copied.fromFrame * ms),
                                       std::llround(copied.toFrame * ms),
                                       std::llround(frontWritten.clipFrame[i] * ms)));
        report.records += static_cast<int>(pieces.back().rows.size());
    }
    if (!pieces.empty()) {
        const int offset = request.utcOffsetSeconds.value_or(LocalUtcOffsetAt(request.moment));
        const QString title = QStringLiteral("%1 %2").arg(name, WallTimeText(request.moment));
        const auto document = [&](ExportFormat format) {
            return [&, format](QIODevice& out) {
                WriteExportHead(format, title, offset, out);
                for (const RecordingTelemetry& piece : pieces) {
                    WriteExportBody(format, piece, offset, out);
                }
                WriteExportTail(format, out);
            };
        };
        QString why;
        if (!SaveText(
                dir + u'/' + kSubtitles, [&](QIODevice& out) { WriteSubtitles(pieces, out); },
                why) ||
            !SaveText(dir + u'/' + kTrack, document(ExportFormat::Gpx), why) ||
            !SaveText(dir + u'/' + kTable, document(ExportFormat::Csv), why)) {
            return failWith(why);
        }
        report.files << kSubtitles << kTrack << kTable;
    } else {
        report.messages << QStringLiteral("no telemetry in the clip's recordings");
    }

    report.telemetry = std::move(pieces);

    // The recordings' digests first: a report page lists them too.
    SourceDigests::Result digests = sourceDigests.Take();
    if (control && control->Cancelled()) {
        return kOperationCancelled;
    }
    if (digests.digests.size() != report.sources.size()) {
        return failWith(digests.error);
    }
    report.sourceDigests = std::move(digests.digests);

    if (request.addFiles) {
        const qsizetype before = report.files.size();
        QString why;
        if (!request.addFiles(dir, report, control, why)) {
            if (control && control->Cancelled()) {
                return kOperationCancelled;
            }
            return failWith(why);
        }
        // The files added are flushed as the videos are (an encoder's output
        // has not been yet).
        for (qsizetype i = before; i < report.files.size(); ++i) {
            if (!FlushWritten(dir + u'/' + report.files[i], why)) {
                return failWith(why);
            }
        }
    }

    // The list: every file written, then the recordings used, so that
    // `sha256sum -c SHA256SUMS` in the folder checks both.
    QByteArray list;
    for (const QString& file : report.files) {
        if (control && control->Cancelled()) {
            return kOperationCancelled;
        }
        QString why;
        const QByteArray digest = FileSha256(dir + u'/' + file, &why, control);
        if (digest.isEmpty()) {
            return failWith(why);
        }
        list += Sha256ListLine(digest, file);
    }
    for (qsizetype i = 0; i < report.sources.size(); ++i) {
        list += Sha256ListLine(report.sourceDigests[i], SumName(report.sources[i], finalGuess));
    }
    if (QString why; !SaveText(
            dir + u'/' + kSums, [&](QIODevice& out) { out.write(list); }, why)) {
        return failWith(why);
    }
    report.files << kSums;

    if (control && control->Cancelled()) {
        return kOperationCancelled;
    }
    QString why;
    const QString final = RenameIntoPlace(dir, parent, name, why);
    if (final.isEmpty()) {
        report.error = why;
        return kOperationFailed;
    }
    work.Keep();
    FlushFolderOf(final);
    report.folder = final;
    if (control) {
        control->Progress(total, total);
    }
    return kOperationDone;
}

} // namespace kv::engine
