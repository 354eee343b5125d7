// The video menu's telemetry export: the track, the records or the subtitles
// of the recording on show or of its group, written by the same code as the
// command line's exports into a folder the user chooses. Playback goes on.

#include "file_commands.h"
#include "message_box.h"
#include "message_dialog.h"
#include "output_target.h"
#include "playback_controller.h"
#include "settings_keys.h"
#include "track_export.h"

#include <QDir>
#include <QFileInfo>

namespace kv::app {

namespace {

// The file name without its folder and its last extension: ".../A_1F.AVI" gives "A_1F", and
// "x.y.AVI" gives "x.y".
QString BaseName(const QString& path) {
    return QFileInfo(path).completeBaseName();
}

// One file for the recording ("NAME.gpx"), one for a group named after its
// first and last recordings ("FIRST_LAST.gpx"); subtitles one per recording
// under the name players look for beside the video.
QStringList TargetNames(const QStringList& paths, const TelemetryExportChoice& choice) {
    // Subtitles get one name per path, in the same order, so that names[i] belongs to paths[i] in
    // the worker below.
    if (choice.format == TelemetryFormat::Srt) {
        QStringList names;
        for (const QString& path : paths) {
            names << SubtitleFileName(path);
        }
        return names;
    }
    // paths must not be empty here (front()). With ".../A_1F.AVI" and ".../A_3F.AVI" in Gpx the
    // name is "A_1F_A_3F.gpx"; a single path gives "A_1F.gpx".
    QString name = BaseName(paths.front());
    if (paths.size() > 1) {
        name += u'_' + BaseName(paths.back());
    }
    return {name + u'.' + TelemetryExtension(choice.format)};
}

// Srt falls to Gpx through default, but the worker below takes its own branch for Srt before this
// is called.
ExportFormat FormatOf(TelemetryFormat format) {
    switch (format) {
    case TelemetryFormat::Kml:
        return ExportFormat::Kml;
    case TelemetryFormat::Csv:
        return ExportFormat::Csv;
    default:
        return ExportFormat::Gpx;
    }
}

} // namespace

void FileCommands::ExportTelemetryCommand() {
    // Nothing starts while the frame already runs an operation or while commands are refused;
    // commandsRefused may be unset, so it is tested before it is called.
    if (frame_.running() || (ports_.commandsRefused && ports_.commandsRefused())) {
        return;
    }
    const std::optional<TelemetryExportChoice> choice =
        ports_.chooseTelemetryExport(ports_.window.DialogOwner());
    if (!choice) {
        return;
    }
    // The telemetry is in the front camera's files.
    QStringList paths;
    const RecordingList& shown = ports_.browser.shownEntries();
    const int current = ports_.browser.currentIndex();
    // With group every shown row is taken, else only the current one; rows without a front file
    // are skipped. When no row is current and group is off, paths stays empty and the error below
    // is shown.
    for (int row = 0; row < static_cast<int>(shown.size()); ++row) {
        const RecordingEntry& entry = shown[static_cast<std::size_t>(row)];
        if ((choice->group || row == current) && !entry.frontPath.isEmpty()) {
            paths << entry.frontPath;
        }
    }
    if (paths.isEmpty()) {
        ShowError(Text(UiText::NoRecordings));
        return;
    }
    const QString folder =
        ChooseOutputFolder(settings::kTelemetryFolder, UiText::ChooseOutputFolder);
    if (folder.isEmpty()) {
        return;
    }
    // Every target is checked before anything is written: one refusal stops the whole export, and
    // the files already there are gathered so that overwriting is confirmed once for all of them.
    const QStringList names = TargetNames(paths, *choice);
    QStringList existing;
    for (const QString& name : names) {
        const TargetCheck check =
            CheckOutputTarget(QDir(folder).filePath(name), paths, OutputRole::Other);
        if (check.refusal != TargetRefusal::None) {
            ShowError(check.message);
            return;
        }
        if (check.exists) {
            existing << name;
        }
    }
    if (!existing.isEmpty() && !ConfirmOverwrite(existing)) {
        return;
    }

    // The worker captures paths, names, folder and the choice by value, and takes the frame's
    // control before the start.
    frame_.Start([this, paths, names, folder, choice = *choice,
                  control = frame_.Control()]() -> WorkerEnd {
        WorkerEnd end;
        ExportReport report;
        if (choice.format == TelemetryFormat::Srt) {
            end.result = kOperationDone;
            // Subtitles are written one recording at a time, and the loop stops at the first
            // cancel or failure, so later recordings stay unwritten; progress counts finished
            // recordings, e.g. 2 of 3.
            for (qsizetype i = 0; i < paths.size() && end.result == kOperationDone; ++i) {
                if (control.Cancelled()) {
                    end.result = kOperationCancelled;
                } else if (!ExportSubtitles(paths[i], QDir(folder).filePath(names[i]), &report)) {
                    end.result = kOperationFailed;
                }
                control.Progress(i + 1, paths.size());
            }
        } else {
            // The other formats go to the single target name through ExportTelemetry, which is
            // given the control for cancellation and progress.
            end.result = ExportTelemetry(paths, FormatOf(choice.format),
                                         QDir(folder).filePath(names.front()), &control, &report,
                                         choice.utcOffsetSeconds);
        }
        if (end.result == kOperationFailed) {
            // The report's error, when there is one, follows the fixed text on a second line.
            end.failureMessages = {Text(UiText::TelemetryNotWritten) +
                                   (report.error.isEmpty() ? QString() : u'\n' + report.error)};
        }
        // The completion detail lists every target path in the platform's separators, one per
        // line.
        QStringList written;
        for (const QString& name : names) {
            written << QDir::toNativeSeparators(QDir(folder).filePath(name));
        }
        end.succeeded = [this, folder, written] {
            // The folder is remembered only in this callback.
            RememberFolder(settings::kTelemetryFolder, folder);
            frame_.SetCompletionDetail(written.join(u'\n'));
            frame_.CompleteSuccessfully();
        };
        return end;
    });
}

} // namespace kv::app
