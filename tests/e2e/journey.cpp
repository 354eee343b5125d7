/*
 * Gives the end-to-end journeys their fixture and a watcher that answers the viewer's dialogs.
 * DialogWatcher runs on a 40 ms timer over the top-level widgets: it answers message boxes, file
 * selection dialogs and clip export dialogs once each has been visible for 250 ms, and records
 * their texts for the tests. Journey::SetUp builds a private folder tree and points the temp, data
 * and config environment variables into it; TearDown undoes that and, on failure, prints the
 * screenshots taken. StartViewer must run before Click, Frame, ListedNames or OpenAtStart, since
 * they all use the window and host it creates.
 */
#include "journey.h"

#include "clip_export_dlg.h"
#include "file_command_ports.h"
#include "file_list_ctrl.h"
#include "file_select_dlg.h"
#include "message_dialog.h"
#include "movie_static.h"
#include "screenshot_folder.h"
#include "skin_button.h"
#include "wait_for.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace kv::e2e {

namespace {

constexpr int kScanMs = 40;
constexpr int kDialogSettleMs = 250; // a dialog is answered after this long on screen

// Dynamic property names set on each dialog: the time it was first seen, and a mark that it has
// already been answered so later scans skip it.
const char* const kSeenAt = "e2eSeenAt";
const char* const kAnswered = "e2eAnswered";

// The milliseconds since the widget was first seen on screen.
qint64 OnScreenFor(QWidget* w, const QElapsedTimer& clock) {
    // The first call only stamps the time and returns 0. A dialog first seen at 1000 ms is
    // therefore answered on the first scan at or after 1250 ms.
    const QVariant seen = w->property(kSeenAt);
    if (!seen.isValid()) {
        w->setProperty(kSeenAt, clock.elapsed());
        return 0;
    }
    return clock.elapsed() - seen.toLongLong();
}

QElapsedTimer& Clock() {
    // Started on first use and shared for the whole process, so every stamped time is measured
    // from the same start.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

// Clicks from the event queue, so that a modal loop the click starts runs
// outside the watcher's timer (a timer does not fire inside its own handler).
void ClickLater(QAbstractButton* button) {
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

} // namespace

DialogWatcher::DialogWatcher(std::function<void(const QString&)> shot) : shot_(std::move(shot)) {
    connect(&timer_, &QTimer::timeout, this, &DialogWatcher::Scan);
    timer_.start(kScanMs);
}

bool DialogWatcher::Saw(const QString& text) const {
    return Texts().contains(text);
}

QStringList DialogWatcher::Texts() const {
    QStringList texts;
    for (const SeenMessage& m : messages) {
        texts << m.text;
    }
    return texts;
}

void DialogWatcher::Scan() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden widgets and dialogs answered before are skipped; only the three dialog types
        // below are handled, and anything else is left on screen.
        if (!w->isVisible() || w->property(kAnswered).toBool()) {
            continue;
        }
        if (auto* message = qobject_cast<CMsgDlg*>(w)) {
            if (OnScreenFor(w, Clock()) < kDialogSettleMs) {
                continue;
            }
            w->setProperty(kAnswered, true);
            // The message is recorded before its button is clicked. Tests that wait for
            // messages.size() to grow therefore see each dialog as soon as it is answered.
            messages.push_back({message->captionText, message->messageText});
            shot_(QStringLiteral("message"));
            // With no queued answer, OK is clicked. A queued 2 clicks Cancel only when Cancel is
            // visible; any other value, or 2 with Cancel hidden, clicks OK.
            int answer = 1;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            QPushButton* button = answer == 2 && message->CancelButton()->isVisible()
                                      ? message->CancelButton()
                                      : message->OkButton();
            ClickLater(button);
        } else if (auto* select = qobject_cast<browser::CFileSelectDlg*>(w)) {
            if (OnScreenFor(w, Clock()) < kDialogSettleMs) {
                continue;
            }
            w->setProperty(kAnswered, true);
            ++selectionDialogs;
            // rowsToTick is never cleared here, so every later selection dialog gets the same rows
            // until a test sets new ones.
            for (int row : rowsToTick) {
                select->SetTicked(row, true);
            }
            shot_(QStringLiteral("selection"));
            ClickLater(select->okButton());
        } else if (auto* clip = qobject_cast<app::CClipExportDlg*>(w)) {
            if (OnScreenFor(w, Clock()) < kDialogSettleMs) {
                continue;
            }
            w->setProperty(kAnswered, true);
            ++clipDialogs;
            clip->overlayBox()->setChecked(clipOverlay);
            // The folder from its button (the journey's folder chooser) when
            // none is remembered, then OK.
            if (clip->folderField()->text().isEmpty()) {
                // Queued before the OK lambda below, so the browse click runs first and OK comes
                // after the folder is filled in.
                ClickLater(clip->browseButton());
            }
            QMetaObject::invokeMethod(
                clip,
                [this, clip] {
                    shot_(QStringLiteral("clip-dialog"));
                    // The shot and the grab run before OK is clicked, so both show the dialog as
                    // filled in.
                    clipDialogShot = clip->grab().toImage();
                    clip->okButton()->click();
                },
                Qt::QueuedConnection);
        }
    }
}

void Journey::SetUp() {
    ASSERT_TRUE(root.isValid());
    const QString r = root.path();
    startFolder = r + QStringLiteral("/start");
    configFolder = r + QStringLiteral("/config");
    out = r + QStringLiteral("/out");
    for (const QString& f : {startFolder, configFolder, out, r + QStringLiteral("/tmp")}) {
        QDir().mkpath(f);
    }
    // The repair folder, the trash and the settings stay inside the journey's
    // folder (the repair folder goes to the runtime folder when there is one).
    for (const auto& [name, value] :
         {std::pair{"TMPDIR", r + QStringLiteral("/tmp")}, std::pair{"XDG_RUNTIME_DIR", QString()},
          std::pair{"XDG_DATA_HOME", r + QStringLiteral("/share")},
          std::pair{"XDG_CONFIG_HOME", configFolder}}) {
        // qgetenv gives a null array for an unset variable, which TearDown uses to unset it again.
        // XDG_RUNTIME_DIR is set to an empty string here rather than left as it was.
        savedEnv_.emplace_back(name, qgetenv(name));
        qputenv(name, value.toLocal8Bit());
    }
    // Called after the variables change, so the settings are located with XDG_CONFIG_HOME already
    // pointing at configFolder.
    store = LocateSettings(startFolder, configFolder);

    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    shotFolder_ = ScreenshotFolder() + QStringLiteral("/e2e/") +
                  QString::fromUtf8(test->test_suite_name()) + QLatin1Char('.') +
                  QString::fromUtf8(test->name());
    // Emptied on each run so screenshot numbering starts again at 01 and no stale pictures remain.
    QDir(shotFolder_).removeRecursively();
    QDir().mkpath(shotFolder_);
}

void Journey::TearDown() {
    if (HasFailure() && window) {
        Shot(QStringLiteral("failure"));
    }
    if (HasFailure()) {
        std::fprintf(stderr, "Screenshots of this journey (%s):\n",
                     qPrintable(QDir::toNativeSeparators(shotFolder_)));
        for (const QString& s : shots_) {
            std::fprintf(stderr, "  %s\n", qPrintable(s));
        }
        if (dialogs) {
            std::fprintf(stderr, "Messages shown: %s\n",
                         qPrintable(dialogs->Texts().join(QStringLiteral(" | "))));
        }
    }
    // The host goes first because it was built on the window and the message box.
    host.reset();
    window.reset();
    dialogs.reset();
    box.reset();
    for (const auto& [name, value] : savedEnv_) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
}

QString Journey::MakeCard(const QString& name, const QStringList& arguments) {
    const QString card = root.path() + QLatin1Char('/') + name;
    QProcess mkcard;
    mkcard.start(QStringLiteral(KV_MKCARD),
                 QStringList{QStringLiteral("--tiny"), QStringLiteral("--out"), card} + arguments);
    // A timeout after 120 s, a crash or a nonzero exit all count as failure. The empty string
    // returned is what tests check with isEmpty.
    if (!mkcard.waitForFinished(120000) || mkcard.exitStatus() != QProcess::NormalExit ||
        mkcard.exitCode() != 0) {
        ADD_FAILURE() << "kolvista-mkcard failed: " << mkcard.readAllStandardError().toStdString();
        return {};
    }
    return card;
}

void Journey::StartViewer() {
    window = std::make_unique<app::CQuillonDlg>(UiScale(1.0, 1.0), store, engine::FfmpegEngine());
    window->Initialise();
    box = std::make_unique<CMsgBox>(window.get(), window->Scale(), window->Fonts().pt10());
    dialogs = std::make_unique<DialogWatcher>([this](const QString& name) { Shot(name); });
    host = std::make_unique<app::PlaybackHost>(*window, *box);
    window->Browser()->SetVolumeLister(&slot);
    // The folder chooser is the desktop's; the journey picks its output folder.
    host->SetCommandDialogs(
        app::DialogSelectionRunner(window.get(), window->Scale(), window->Fonts().pt10(), *box),
        [this](QWidget*, const QString&, const QString&) {
            // Reads out when the chooser is called, not when StartViewer runs, so a test that
            // changes out afterwards redirects its command's output.
            return FolderPick{true, out};
        });
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Tests start only once the window's deferred start-up work reports done.
    ASSERT_TRUE(WaitFor([&] { return window->deferredDone(); }));
}

bool Journey::OpenAtStart() {
    return host->OpenInitialSource({QStringLiteral("kolvista")});
}

void Journey::CloseViewer() {
    window->close();
}

void Journey::Shot(const QString& name) {
    QApplication::processEvents();
    QPixmap picture;
    QScreen* screen = QGuiApplication::primaryScreen();
    // A full-screen grab also catches dialogs over the window. On the offscreen platform, with no
    // screen, or when that grab fails, only the window is grabbed.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen") && screen) {
        picture = screen->grabWindow(0);
    }
    if (picture.isNull() && window) {
        picture = window->grab();
    }
    // Numbered by the count of shots so far, zero-padded to two digits: a third shot named
    // "paused" becomes 03-paused.png.
    const QString file = QDir(shotFolder_)
                             .filePath(QStringLiteral("%1-%2.png")
                                           .arg(shots_.size() + 1, 2, 10, QLatin1Char('0'))
                                           .arg(name));
    if (!picture.save(file)) {
        ADD_FAILURE() << "could not save the screenshot " << file.toStdString();
    }
    shots_ << file;
}

void Journey::Click(int button) {
    CSkinButton* b = window->ToolButton(button);
    // A hidden or disabled button fails the test before any click is sent; callers wrap Click in
    // ASSERT_NO_FATAL_FAILURE to stop there too.
    ASSERT_TRUE(b->isVisible() && b->isEnabled())
        << "tool button " << button << " cannot be clicked";
    QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
}

std::int64_t Journey::Frame(int camera) const {
    return window->Panel(camera)->PictureFrame();
}

QStringList Journey::ListedNames() const {
    QStringList names;
    for (const RecordingEntry& e : window->RecordingListCtrl()->shownEntries()) {
        // Rows with no front file are named by their rear file.
        names << (e.frontName.isEmpty() ? e.rearName : e.frontName);
    }
    return names;
}

QStringList Journey::FilesUnder(const QString& folder) {
    QStringList files;
    // Hidden and system files are included, and paths are relative to folder and sorted, such as
    // "Normal/Front/name.AVI", so two listings can be compared directly.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files << QDir(folder).relativeFilePath(it.next());
    }
    files.sort();
    return files;
}

QByteArray Journey::Contents(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives an empty array, the same as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace kv::e2e
