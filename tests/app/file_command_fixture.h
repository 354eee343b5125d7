/*
 * Wires a FileCommands object for the tests to a window and a browser that only store what they
 * are told, to the base fixture's controller, engines and message sink, and to lambdas that answer
 * the selection, folder and telemetry dialogs from fields a test fills in beforehand. The suite
 * writes three two-second front and rear recordings once into a shared temporary directory. Each
 * test copies them into its own source folder, loads the browser from that folder and builds the
 * commands with a settings file kept in the test's directory. After starting a command, a test
 * calls RunUntilEnded, which processes events until the operation frame's ended signal has fired
 * the expected number of times.
 */
#pragma once

// The file commands over a window and a file browser that record what they
// are told, the playback controller on fake engines, scripted folder and
// selection dialogs, and real recordings written by the card maker.

#include "../playback/controller_test_support.h"

#include "cardmaker.h"
#include "catalogue.h"
#include "file_commands.h"
#include "settings_store.h"
#include "wait_for.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <optional>

namespace kv::app::test {

// Keeps the named calls in log in the order they arrive and the latest state in the flags, so a
// test can check both the sequence of steps and where the window was left.
class WindowRecorder final : public CommandWindow {
public:
    QWidget* DialogOwner() override { return nullptr; }
    void ShowProgressBar() override {
        barShown = true;
        log << QStringLiteral("ShowProgressBar");
    }
    // Keeps every percentage, not only the last, so the whole progress sequence can be checked;
    // nothing is added to log here.
    void SetProgressPosition(int percent) override { positions.push_back(percent); }
    void HideProgressBar() override {
        barShown = false;
        log << QStringLiteral("HideProgressBar");
    }
    void DisableControls() override {
        controlsEnabled = false;
        log << QStringLiteral("DisableControls");
    }
    void EnableControls() override {
        controlsEnabled = true;
        log << QStringLiteral("EnableControls");
    }
    void SetMainPanelShown(bool shown) override {
        mainPanelShown = shown;
        log << (shown ? QStringLiteral("ShowMainPanel") : QStringLiteral("HideMainPanel"));
    }
    // Unlike HideTaskProgress this adds nothing to log; the text keeps only the latest value,
    // while the percentages accumulate.
    void ShowTaskProgress(const QString& text, int percent) override {
        taskText = text;
        taskPercents.push_back(percent);
        taskShown = true;
    }
    void HideTaskProgress() override {
        taskShown = false;
        log << QStringLiteral("HideTaskProgress");
    }
    void RefreshToolBar() override { log << QStringLiteral("RefreshToolBar"); }
    void RepaintPanels() override { log << QStringLiteral("RepaintPanels"); }
    void SetSpeedLabel(const QString& label) override { speedLabel = label; }
    void StopTick() override { log << QStringLiteral("StopTick"); }

    QStringList log;
    std::vector<int> positions;
    // The starting values describe a window with the bar hidden, the controls enabled and the main
    // panel shown.
    bool barShown = false;
    bool controlsEnabled = true;
    bool mainPanelShown = true;
    QString speedLabel;
    // The badge of the export beside playback.
    bool taskShown = false;
    QString taskText;
    std::vector<int> taskPercents;
};

// Recordings of a source folder: front files in Normal/Front, rear files
// beside them in Normal/Rear.
inline RecordingList ListRecordings(const QString& source) {
    // One catalogue serves every entry made in this listing.
    Catalogue catalogue;
    RecordingList entries;
    const QDir front(source + QStringLiteral("/Normal/Front"));
    // Only front files drive the listing, sorted by name, so a rear file with no front partner is
    // never listed.
    for (const QString& name :
         front.entryList({QStringLiteral("*.AVI")}, QDir::Files, QDir::Name)) {
        const QString rear =
            source + QStringLiteral("/Normal/Rear/") + cardmaker::CounterpartName(name);
        // An empty rear path tells MakeEntry that the recording has only a front file.
        MakeEntry(catalogue, front.filePath(name), QFileInfo::exists(rear) ? rear : QString(),
                  entries);
    }
    return entries;
}

// Tests read and set the public fields directly; calls records SetCurrentIndex, SelectRow and
// OpenSource in order, and redraws counts RedrawList calls.
class BrowserRecorder final : public CommandBrowser {
public:
    RecordingList& shownEntries() override { return shown; }
    RecordingList& allEntries() override { return all; }
    void RedrawList() override { ++redraws; }
    // Reads the folder on disk at each call, so files a command deleted or wrote show up here,
    // while shown and all change only through Load or OpenSource.
    RecordingList CollectAllRecordings() override { return ListRecordings(source); }
    int selectedRow() override { return selected; }
    int currentIndex() override { return current; }
    void SetCurrentIndex(int row) override {
        current = row;
        calls << QStringLiteral("SetCurrentIndex %1").arg(row);
    }
    // An index outside the shown list is logged but leaves the selection as it was; with three
    // rows, SelectRow(3) only appends "SelectRow 3". The flag argument is ignored.
    void SelectRow(int index, bool) override {
        if (index >= 0 && index < static_cast<int>(shown.size())) {
            current = selected = index;
        }
        calls << QStringLiteral("SelectRow %1").arg(index);
    }
    int sourceKind() override { return kind; }
    QString sourcePath() override { return source; }
    // The previous list is kept for comparison, and both lists are replaced by a listing of the
    // new path; source and kind stay unchanged, so sourcePath still reports the old folder.
    void OpenSource(const QString& path, int sourceKind) override {
        calls << QStringLiteral("OpenSource %1").arg(sourceKind);
        listBeforeOpen = shown;
        openedPath = path;
        shown = all = ListRecordings(path);
    }
    // Shows the recordings of the source folder.
    void Load() { shown = all = ListRecordings(source); }

    RecordingList shown;
    RecordingList all;
    RecordingList listBeforeOpen;
    QString source;
    QString openedPath;
    int kind = kSourceFolder;
    // -1 means no row is selected or current.
    int selected = -1;
    int current = -1;
    int redraws = 0;
    QStringList calls;
};

// Names of the three consecutive recordings every test gets copies of.
inline const QStringList& RecordingNames() {
    // Built once on first use and shared by the suite setup and the tests.
    static const QStringList names = {QStringLiteral("A___-261205-093000-000101F.AVI"),
                                      QStringLiteral("A___-261205-093003-000102F.AVI"),
                                      QStringLiteral("A___-261205-093006-000103F.AVI")};
    return names;
}

// Relies on the base fixture for the controller, the two scripted engines, the message sink and
// the helpers Script, Show and Fake.
class FileCommandsTest : public playback::test::ControllerTest {
protected:
    // Three tiny recordings with front and rear files, written once.
    static void SetUpTestSuite() {
        // Shared by all tests of the suite and freed in TearDownTestSuite; tests copy from it and
        // never touch it.
        originals_ = new QTemporaryDir;
        QDir(originals_->path()).mkpath(QStringLiteral("Normal/Front"));
        QDir(originals_->path()).mkpath(QStringLiteral("Normal/Rear"));
        // Recording i starts 3·i seconds into the session, so the three sit at 0, 3 and 6 seconds,
        // each lasting 2 seconds at 160×96.
        for (int i = 0; i < RecordingNames().size(); ++i) {
            cardmaker::RecordingSpec front;
            front.fileName = RecordingNames()[i];
            front.width = 160;
            front.height = 96;
            front.seconds = 2.0;
            front.sessionSeconds = 3.0 * i;
            front.telemetry = cardmaker::TelemetryForm::ExactCount;
            // The rear copies the front's spec but gets its counterpart name and no telemetry.
            cardmaker::RecordingSpec rear = front;
            rear.fileName = cardmaker::CounterpartName(front.fileName);
            rear.telemetry = cardmaker::TelemetryForm::None;
            QString error;
            // A failed write is stored rather than asserted here, so SetUp can fail every test
            // with the message; if the front write fails, the rear write is skipped.
            if (!cardmaker::WriteRecording(
                    front, originals_->filePath("Normal/Front/" + front.fileName), &error) ||
                !cardmaker::WriteRecording(
                    rear, originals_->filePath("Normal/Rear/" + rear.fileName), &error)) {
                writeError_ = error.toStdString();
            }
        }
    }
    static void TearDownTestSuite() {
        delete originals_;
        originals_ = nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(writeError_.empty()) << writeError_;
        ASSERT_TRUE(dir_.isValid());
        source_ = dir_.filePath(QStringLiteral("source"));
        out_ = dir_.filePath(QStringLiteral("out"));
        CopyRecordings();
        ASSERT_TRUE(QDir().mkpath(out_));
        list_.source = source_;
        list_.Load();
        // The settings file lives in the test's own directory, so remembered folders never carry
        // over between tests.
        store_ = SettingsStore{dir_.filePath(QStringLiteral("Default_Folder.ini")), dir_.path()};
        MakeCommands();
    }
    // Destroys the commands while every port handed to them, including the base fixture's
    // controller and engines, still exists.
    void TearDown() override { commands_.reset(); }

    // Fresh copies of the recordings in the source folder.
    void CopyRecordings() {
        // Also succeeds when the folder does not exist yet; a test may call this again to restore
        // files a command deleted.
        ASSERT_TRUE(QDir(source_).removeRecursively());
        for (const QString& sub : {QStringLiteral("Normal/Front"), QStringLiteral("Normal/Rear")}) {
            ASSERT_TRUE(QDir(source_).mkpath(sub));
            const QDir from(originals_->filePath(sub));
            for (const QString& name : from.entryList(QDir::Files)) {
                // QFile::copy refuses to overwrite, which is another reason the folder is emptied
                // first.
                ASSERT_TRUE(QFile::copy(from.filePath(name), source_ + u'/' + sub + u'/' + name));
            }
        }
    }

    void MakeCommands() {
        FileCommandPorts ports{window_,    list_,      *controller, engine::FakeEngine(),
                               engines[0], engines[1], messages,    store_};
        // Records each request and returns ticked_ as it stands, so a test that sets nothing
        // answers with an empty optional.
        ports.select = [this](browser::SelectMode mode, const RecordingList& shown,
                              const RecordingList& all) -> std::optional<RecordingList> {
            selections_.push_back({mode, shown, all});
            return ticked_;
        };
        // Every title is recorded; queued answers are used in order, and once the queue runs out a
        // default FolderPick is returned.
        ports.pickFolder = [this](QWidget*, const QString& title, const QString&) {
            pickTitles_ << title;
            if (picks_.empty()) {
                return FolderPick{};
            }
            const FolderPick pick = picks_.front();
            picks_.pop_front();
            return pick;
        };
        ports.availableBytes = availableBytes_;
        ports.chooseTelemetryExport = [this](QWidget*) { return telemetryChoice_; };
        // Zero, so no test spends time in this wait.
        ports.releaseWait = std::chrono::milliseconds(0);
        commands_ = std::make_unique<FileCommands>(ports);
        // ended_ is never reset, so after a second MakeCommands the count carries on from the
        // earlier frame.
        QObject::connect(&commands_->frame(), &OperationFrame::ended, [this] { ++ended_; });
    }

    // The recordings of the source in the player's list, recording `row`
    // shown at frame `frame`.
    void ShowRecording(int row, std::int64_t frame) {
        // Closes first and scripts both engines with empty scripts for every row, so whichever row
        // opens, each camera has an answer; a missing rear path is scripted as it stands.
        controller->CloseRecording();
        for (const RecordingEntry& entry : list_.shown) {
            Script(0, entry.frontPath, {});
            Script(1, entry.rearPath, {});
        }
        controller->SetPlaylist(list_.shown);
        Show(row);
        ASSERT_TRUE(controller->Ready());
        // The positions are set after the recording is ready, so a command reads the frame given
        // here.
        Fake(0).position = frame;
        Fake(1).position = frame;
        // Keeps the browser's selection in step with the row the controller shows.
        list_.selected = list_.current = row;
    }

    // Handles what the worker posts until the operation has ended `count` times.
    bool RunUntilEnded(int count = 1) {
        // The count is cumulative over the test, so a test's second command waits with
        // RunUntilEnded(2). WaitFor gives false on timeout, and the extra processEvents handles
        // whatever the end posted.
        const bool ended = WaitFor([&] { return ended_ >= count; });
        QCoreApplication::processEvents();
        return ended;
    }

    // Queues one accepted answer for the next folder request.
    void ChooseFolder(const QString& folder) { picks_.push_back({true, folder}); }
    QString Setting(QStringView key) const {
        // Reads from the FOLDERPATH section of this test's settings file.
        return ReadSetting(store_, QStringLiteral("FOLDERPATH"), key);
    }
    // The position of the last call in an engine's log; -1 when never made.
    int LastCall(int camera, const QString& call) {
        // lastIndexOf gives -1 when the call never happened, so comparing two results orders the
        // calls.
        return static_cast<int>(Fake(camera).calls.lastIndexOf(call));
    }
    QStringList Files(const QString& folder) const {
        // Hidden files count too, sorted by name, so hidden files a command leaves behind are
        // listed.
        return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    struct Selection {
        browser::SelectMode mode;
        RecordingList shown;
        RecordingList all;
    };

    std::optional<TelemetryExportChoice> telemetryChoice_; // nothing: the dialog is cancelled
    static inline QTemporaryDir* originals_ = nullptr;
    static inline std::string writeError_;

    QTemporaryDir dir_;
    QString source_;
    QString out_;
    SettingsStore store_;
    WindowRecorder window_;
    BrowserRecorder list_;
    std::deque<FolderPick> picks_;
    QStringList pickTitles_;
    std::optional<RecordingList> ticked_;
    std::vector<Selection> selections_;
    AvailableBytesQuery availableBytes_;
    std::unique_ptr<FileCommands> commands_;
    int ended_ = 0;
};

} // namespace kv::app::test
