/*
 * Connects the viewer window to the playback controller. It builds the controller with itself
 * passed for several of its ports, forwards window, slider, browser, graph and settings signals to
 * it, and fills the window's callback slots. It owns the map side, reached through LivePane, and
 * the file commands, rebuilt by SetCommandDialogs. Shut stops the commands, timers and playback
 * once, and the destructor calls it before clearing its window callbacks. Toolbar buttons follow a
 * state computed by playback::RefreshToolbar from current inputs, and Apply records the state it
 * applied.
 */
#include "playback_host.h"

#include "command_ports.h"
#include "file_commands.h"
#include "file_list_ctrl.h"
#include "filer_container_dlg.h"
#include "folder_tree_ctrl.h"
#include "gsensor_dlg.h"
#include "info_dlg.h"
#include "key_commands.h"
#include "main_window.h"
#include "map_side.h"
#include "message_box.h"
#include "message_dialog.h"
#include "movie_dialog.h"
#include "movie_static.h"
#include "obd_dlg.h"
#include "playback_rules.h"
#include "recording_name.h"
#include "setting_dlg.h"
#include "settings_keys.h"
#include "settings_store.h"
#include "skin_bitmap.h"
#include "skin_button.h"
#include "skin_slider.h"
#include "source_choice.h"
#include "source_open_dlg.h"
#include "startup_trace.h"
#include "ui_texts.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QSignalBlocker>

namespace kv::app {

namespace {

const RecordingList kNoRecordings;

} // namespace

PlaybackHost::PlaybackHost(CQuillonDlg& window, MessageSink& messages)
    : window_(window), messages_(messages) {
    controller_ = std::make_unique<playback::PlaybackController>(
        playback::ControllerPorts{window.Ops(), window.Engine(0), window.Engine(1), *this, *this,
                                  *this, messages, *this, *this});
    playback::PlaybackController& c = *controller_;
    c.SetVolume(window.volume());
    // The controller takes the aspect setting as 1 or 0.
    c.SetKeepAspect(window.keepAspect() ? 1 : 0);

    connect(&window, &CQuillonDlg::enginesReady, this,
            [this](int camera) { controller_->OnEnginesReady(camera); });
    connect(&window, &CQuillonDlg::endOfStream, this,
            [this](int camera) { controller_->OnEndOfStream(camera); });
    connect(&window, &CQuillonDlg::commandIssued, this, &PlaybackHost::OnCommand);
    connect(&window, &CQuillonDlg::frameStepRequested, this,
            [this](int delta) { controller_->StepFrame(delta); });
    connect(&window, &CQuillonDlg::keyCommandIssued, this, &PlaybackHost::OnKeyCommand);
    connect(&window, &CQuillonDlg::viewsSwitched, this,
            [this] { controller_->SetViews(window_.mainView(), window_.secondView()); });
    connect(&window, &CQuillonDlg::fullScreenChanged, this, [this](bool on) {
        controller_->SetFullScreen(on);
        // Leaving or entering full screen can change keepAspect, so it is passed again after the
        // switch.
        controller_->SetKeepAspect(window_.keepAspect() ? 1 : 0);
    });
    CSkinSliderCtrl* position = window.PositionSlider();
    connect(position, &CSkinSliderCtrl::buttonDown, this, [this, position](int, int value) {
        // Each slider event passes the value and whether the grab was beside the thumb, read from
        // the slider at that moment.
        controller_->OnPositionSliderDown(value, position->grabbedBeside());
    });
    connect(position, &CSkinSliderCtrl::thumbMoved, this, [this, position](int, int value) {
        controller_->OnPositionSliderMoved(value, position->grabbedBeside());
    });
    connect(position, &CSkinSliderCtrl::buttonUp, this, [this, position](int, int value) {
        controller_->OnPositionSliderUp(value, position->grabbedBeside());
    });
    connect(window.VolumeSlider(), &CSkinSliderCtrl::thumbMoved, this,
            [this](int, int value) { controller_->OnVolumeSlider(value); });

    // Window commands are refused while an open is busy or the controller's end guard holds.
    window.commandsRefused = [this] { return controller_->OpenBusy() || controller_->EndGuard(); };
    window.playKeyWhileHeld = [this] {
        // The play key held down toggles play only while an open is busy or playback is ending.
        if (controller_->OpenBusy() || controller_->CurrentStage() == playback::Stage::kEnding) {
            controller_->TogglePlay();
        }
    };
    window.telemetryEngine = [this] {
        engine::EngineContext* t = controller_->TelemetryEngine();
        // The telemetry engine's camera, or the main view when no engine holds telemetry.
        return t ? t->camera : window_.mainView();
    };
    // Full screen needs a ready controller and at least one listed recording.
    window.fullScreenAllowed = [this] { return controller_->Ready() && !List().empty(); };
    window.clipExportRunning = [this] { return commands_ && commands_->ClipExportRunning(); };
    // Quitting over a clip export that runs asks first; the export is then
    // stopped by the shutdown, which removes what it had written.
    window.closeConfirmed = [this] {
        // Closing is allowed at once when no clip export runs; otherwise only when the question is
        // answered with OK.
        return !(commands_ && commands_->ClipExportRunning()) ||
               messages_.ShowMessage(Text(UiText::ClipExportQuitQuestion),
                                     Text(UiText::ConfirmCaption), kMessageYesNo) == kAnswerOk;
    };
    window.beforeShutdown = [this] {
        Shut();
        // The source closes with the viewer: the repaired copies may be kept.
        if (offerRepairedFiles) {
            offerRepairedFiles();
        }
    };

    // A row chosen in the recording list opens its recording.
    connect(window.RecordingListCtrl(), &browser::CFileListCtrl::recordingSelected, this,
            [this](int row) { controller_->SelectRecording(row); });
    browser::CFilerContainerDlg* files = window.Browser();
    connect(files, &browser::CFilerContainerDlg::folderSelected, this,
            [this](QTreeWidgetItem* item) { OnFolderSelected(item); });
    // A kind filter changed the rows: the playlist follows before row 0 is selected.
    connect(files, &browser::CFilerContainerDlg::listRefilled, this,
            [this] { controller_->SetPlaylist(List()); });
    connect(files, &browser::CFilerContainerDlg::sourceLost, this, &PlaybackHost::OnSourceLost);
    // The default runner shows the dialog modally; a different runner can be set in its place.
    runSourceDialog = [](browser::CSourceOpenDlg& dialog) {
        return dialog.exec() == QDialog::Accepted;
    };

    StartupMark("map-side-creating");
    map_ = std::make_unique<MapSide>(window, *controller_, messages);
    StartupMark("map-side-created");
    // The map switch is forwarded to the map side only.
    window.mapSwitched = [this](bool on) { map_->OnMapSwitch(on); };
    // Queued to the window, after its own deferred start (StartWithInitialSource
    // runs what is queued to this host at once).
    QMetaObject::invokeMethod(
        &window,
        [host = QPointer<PlaybackHost>(this)] {
            // The QPointer is null if the host was destroyed before the queued call ran, and the
            // call then does nothing.
            if (host) {
                host->map_->OnDeferredStart();
            }
        },
        Qt::QueuedConnection);

    // The command ports exist before SetCommandDialogs, whose FileCommandPorts refer to them.
    commandPorts_ = std::make_unique<WindowCommandPorts>(window, *this);
    SetCommandDialogs(
        DialogSelectionRunner(&window, window.Scale(), window.Fonts().pt10(), messages),
        PickFolderWithDialog);
    // Uses commands_, which SetCommandDialogs has just created.
    offerRepairedFiles = [this] { commands_->OfferRepairedFiles(); };
    connect(window.Graph(), &views::CGSensorDlg::previousEventRequested, this,
            [this] { controller_->OnGraphLeftClick(); });
    connect(window.Graph(), &views::CGSensorDlg::nextEventRequested, this,
            [this] { controller_->OnGraphRightClick(); });
    connect(window.Info(), &views::CInfoDlg::axisSwitched, this, [this](int axis, bool shown) {
        // The axis buttons switch the graph's markers of that axis.
        window_.Graph()->SetChannelShown(axis, shown);
        // The map's event points are rebuilt from the graph after the change.
        SendEvents();
    });
    connect(window.SettingDialog(), &settings::CSettingDlg::channelSwitched, this,
            [this](int item, bool shown) {
                // The settings' event kinds, in switch order: drive support,
                // emergency stop, parking impact, speeding, approaching vehicle.
                constexpr std::array<int, settings::kEventSwitchCount> kChannels = {8, 4, 5, 6, 7};
                // Out-of-range items are ignored; item 1, for example, switches graph channel
                // kChannels[1] = 4.
                if (item >= 0 && item < settings::kEventSwitchCount) {
                    window_.Graph()->SetChannelShown(kChannels[static_cast<std::size_t>(item)],
                                                     shown);
                    SendEvents();
                }
            });
}

// Null when there is no map side, or when the map side itself reports no live pane.
MapPaneControl* PlaybackHost::LivePane() const {
    return map_ ? map_->LivePane() : nullptr;
}

void PlaybackHost::SetTrackAvailable(bool available) {
    // Each forwarder below does nothing when there is no live map pane.
    if (MapPaneControl* pane = LivePane()) {
        pane->SetTrackAvailable(available);
    }
}

void PlaybackHost::SetHold(bool hold) {
    if (MapPaneControl* pane = LivePane()) {
        pane->SetHold(hold);
    }
}

void PlaybackHost::ClearShown() {
    if (MapPaneControl* pane = LivePane()) {
        pane->ClearShown();
    }
}

void PlaybackHost::UpdatePane() {
    if (MapPaneControl* pane = LivePane()) {
        pane->UpdatePane();
    }
}

void PlaybackHost::IdleTick() {
    if (MapPaneControl* pane = LivePane()) {
        pane->IdleTick();
    }
}

void PlaybackHost::UpdateStatus() {
    if (MapPaneControl* pane = LivePane()) {
        pane->UpdateStatus();
    }
}

bool PlaybackHost::UpdateAvailability() {
    MapPaneControl* pane = LivePane();
    // False when there is no live map pane.
    return pane && pane->UpdateAvailability();
}

void PlaybackHost::SetPlayStatus(const QString& status) {
    if (MapPaneControl* pane = LivePane()) {
        pane->SetPlayStatus(status);
    }
}

void PlaybackHost::MoveMarker() {
    if (MapPaneControl* pane = LivePane()) {
        pane->MoveMarker();
    }
}

void PlaybackHost::SetCurrentFrame(int frame) {
    if (MapPaneControl* pane = LivePane()) {
        pane->SetCurrentFrame(frame);
    }
}

void PlaybackHost::FollowPosition(const GpsSample& gps, bool parking) {
    if (MapPaneControl* pane = LivePane()) {
        pane->FollowPosition(gps, parking);
    }
}

void PlaybackHost::SetMapAllowed(bool allowed) {
    if (MapPaneControl* pane = LivePane()) {
        pane->SetMapAllowed(allowed);
    }
}

void PlaybackHost::SendEventPoints(bool withGroupTrack) {
    if (MapPaneControl* pane = LivePane()) {
        pane->SendEventPoints(withGroupTrack);
    }
}

void PlaybackHost::LoadTrack(const RecordingList& recordings) {
    if (map_) {
        map_->LoadTrack(recordings);
    }
}

PlaybackHost::~PlaybackHost() {
    Shut();
    // Cleared so the window, which outlives the host, never calls into a destroyed host.
    window_.commandsRefused = nullptr;
    window_.playKeyWhileHeld = nullptr;
    window_.telemetryEngine = nullptr;
    window_.fullScreenAllowed = nullptr;
    window_.beforeShutdown = nullptr;
    window_.clipExportRunning = nullptr;
    window_.closeConfirmed = nullptr;
}

void PlaybackHost::Shut() {
    // A second call does nothing; shut_ also stops Start from starting timers after this.
    if (shut_) {
        return;
    }
    shut_ = true;
    if (commands_) {
        commands_->StopOperation(); // a running export is told to stop and waited for
    }
    for (auto& [id, timer] : timers_) {
        timer->stop();
    }
    // Playback is paused, stopped and closed before the controller's worker threads are waited
    // for.
    controller_->PausePlayback();
    controller_->StopPlayback();
    controller_->CloseRecording();
    controller_->WaitForWorkers();
}

const RecordingList& PlaybackHost::List() const {
    return window_.RecordingListCtrl()->shownEntries();
}

void PlaybackHost::SetCommandDialogs(SelectionRunner select, FolderPicker pickFolder) {
    // While an operation or clip export runs, the new dialogs are dropped and the old commands
    // stay.
    if (commands_ && (commands_->OperationRunning() || commands_->ClipExportRunning())) {
        return;
    }
    FileCommandPorts ports{*commandPorts_,
                           *commandPorts_,
                           *controller_,
                           window_.Ops(),
                           window_.Engine(0),
                           window_.Engine(1),
                           messages_,
                           window_.Store(),
                           std::move(select),
                           std::move(pickFolder),
                           [this] { return window_.commandsRefused && window_.commandsRefused(); },
                           {},
                           std::chrono::milliseconds(1000)};
    // The old commands are destroyed before the new ones are built.
    commands_.reset();
    commands_ = std::make_unique<FileCommands>(ports);
}

void PlaybackHost::ShowEntries(RecordingList entries) {
    browser::CFileListCtrl* list = window_.RecordingListCtrl();
    list->SetAllEntries(std::move(entries));
    list->Refill();
    // The playlist is taken from the list's shown entries after the refill, so a filter applies to
    // both.
    controller_->SetPlaylist(List());
    RefreshToolbar();
}

browser::CFilerContainerDlg& PlaybackHost::Browser() const {
    return *window_.Browser();
}

QTreeWidgetItem* PlaybackHost::SelectedFolder() const {
    return Browser().tree()->currentItem();
}

// -- Sources

bool PlaybackHost::OpenInitialSource(const QStringList& arguments) {
    // The program name is skipped, as are options starting with '-'; the first folder or recording
    // file found is opened.
    for (const QString& argument : arguments.mid(1)) {
        if (argument.startsWith(QLatin1Char('-'))) {
            continue;
        }
        const QFileInfo info(argument);
        if (info.isDir()) {
            // A card, or a folder copied from one, opens as a card.
            OpenSource(info.absoluteFilePath(),
                       browser::KindToOpen(info.absoluteFilePath(), SourceKind::Folder));
            return true;
        }
        if (info.isFile() && IsRecordingName(info.fileName())) {
            OpenSource(info.absoluteFilePath(), SourceKind::File);
            return true;
        }
    }
    // No usable argument: the browser's default source opens.
    const bool opened = Browser().OpenDefaultSource();
    RefreshToolbar();
    return opened;
}

bool PlaybackHost::StartWithInitialSource(const QStringList& arguments) {
    const bool opened = OpenInitialSource(arguments);
    // Runs at once the calls already queued to this host with Post, such as the controller's
    // folder-loaded call.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return opened;
}

void PlaybackHost::OpenSource(const QString& path, SourceKind kind) {
    playback::PlaybackController& c = *controller_;
    // Playback is stopped, the recording closed and the playlist emptied before the new source is
    // scanned.
    c.PausePlayback();
    c.StopPlayback();
    c.CloseRecording();
    c.SetPlaylist({});
    browser::CFilerContainerDlg& files = Browser();
    StartupMark("source-scan-start");
    files.OpenSource(browser::WithoutTrailingSeparator(path), kind);
    StartupMark("source-scanned");
    if (kind == SourceKind::File) {
        // No tree: the one row was selected as the source opened.
        RefreshToolbar();
    } else {
        files.SelectDefaultFolder();
        StartupMark("folder-listed");
    }
    files.update();
}

void PlaybackHost::BrowseCommand() {
    browser::CFilerContainerDlg& files = Browser();
    browser::CSourceOpenDlg dialog(window_.Scale(), window_.Fonts().pt10(), window_.Store(),
                                   files.volumeLister(), messages_, &window_);
    // Nothing opens without a runner or when the dialog is not accepted.
    if (!runSourceDialog || !runSourceDialog(dialog)) {
        return;
    }
    const SourceKind kind = dialog.chosenKind();
    const QString path = dialog.chosenPath();
    // An empty or missing path is ignored without a message.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return;
    }
    // A single file is only opened when its name is a recording name.
    if (kind == SourceKind::File && !IsRecordingName(QFileInfo(path).fileName())) {
        messages_.ShowMessage(Text(UiText::OpenFailed), QStringLiteral("ERROR"), 0);
        return;
    }
    OpenSource(path, kind);
}

void PlaybackHost::OnSourceLost() {
    playback::PlaybackController& c = *controller_;
    c.PausePlayback();
    c.StopPlayback();
    c.CloseRecording();
    window_.ResetAfterSourceLost();
    // The window's views are reset, so the controller is given them again and leaves full screen.
    c.SetViews(window_.mainView(), window_.secondView());
    c.SetFullScreen(false);
    Browser().Clear();
    c.SetPlaylist({});
    window_.Vehicle()->SetVehicleSample(nullptr);
    window_.Graph()->CloseTelemetry();
    window_.Graph()->update();
    RefreshToolbar();
    if (offerRepairedFiles) {
        offerRepairedFiles();
    }
    // The viewer ran from the card that was taken out: nothing more can run.
    if (!QFileInfo::exists(QCoreApplication::applicationFilePath())) {
        window_.Shutdown();
        window_.accept();
    }
}

QString PlaybackHost::SourceFolder() {
    return Browser().SourceFolder();
}

void PlaybackHost::OnCommand(int commandId) {
    playback::PlaybackController& c = *controller_;
    // Toolbar buttons are matched by their index after the offset; the other commands are matched
    // by their ids less the same offset.
    switch (commandId - kToolBarFirstCommand) {
    case playback::kStopToStartButton:
        // While an export runs the stop button cancels it.
        if (!commands_->CancelOperation()) {
            c.StopToStart();
        }
        break;
    case playback::kSnapshotButton:
        commands_->ExportSnapshotCommand();
        break;
    case playback::kJoinButton:
        commands_->JoinCommand();
        break;
    case playback::kDeleteButton:
        commands_->DeleteCommand();
        break;
    case playback::kCsvButton:
        commands_->ExportCsvCommand();
        break;
    case playback::kPreviousButton:
        c.Previous();
        break;
    case playback::kPlayButton:
        c.TogglePlay();
        RefreshToolbar(); // Stop, Slower and Faster follow the play state
        break;
    case playback::kSlowerButton:
        c.Slower();
        break;
    case playback::kFasterButton:
        c.Faster();
        break;
    case playback::kNextButton:
        c.Next();
        break;
    case playback::kBrowseButton:
        BrowseCommand();
        break;
    case playback::kEventListCommand - kToolBarFirstCommand:
        OpenEventList();
        break;
    case playback::kKeySheetCommand - kToolBarFirstCommand:
        ShowKeySheet();
        break;
    case playback::kTelemetryExportCommand - kToolBarFirstCommand:
        commands_->ExportTelemetryCommand();
        break;
    case playback::kClipExportCommand - kToolBarFirstCommand:
        commands_->ExportClipCommand();
        break;
    case playback::kClipExportStopCommand - kToolBarFirstCommand:
        commands_->StopClipExport();
        break;
    case playback::kSettingsButton:
        // The settings dialog does not open while window commands are refused.
        if (!(window_.commandsRefused && window_.commandsRefused())) {
            window_.SettingDialog()->ShowCentredOn(&window_);
        }
        break;
    default:
        break; // the map comes with its window
    }
}

// -- PlaybackView

void PlaybackHost::SetSliderRange(int minimum, int maximum) {
    window_.PositionSlider()->SetRange(minimum, maximum);
}

void PlaybackHost::EnableSlider(bool enabled) {
    window_.PositionSlider()->setEnabled(enabled);
}

void PlaybackHost::SetSliderAcceptsMouse(bool accepts) {
    window_.PositionSlider()->SetInteractive(accepts);
}

void PlaybackHost::ReleaseSliderCapture() {
    // The grab is released only when the position slider holds it.
    if (QWidget::mouseGrabber() == window_.PositionSlider()) {
        window_.PositionSlider()->releaseMouse();
    }
}

void PlaybackHost::StoreVolume(int volume) {
    window_.VolumeSlider()->SetPosition(volume);
    // The volume is written to the display settings each time it changes.
    WriteSetting(window_.Store(), kv::settings::kDisplay, kv::settings::kVolume,
                 QString::number(volume));
}

void PlaybackHost::SetPlayLook(bool pauseLook) {
    CSkinButton* play = window_.ToolButton(playback::kPlayButton);
    const QRect r = window_.Layout().toolButtons[playback::kPlayButton];
    // The skin is sized from the play button's layout rectangle, placed at the origin, at the
    // window's scale and pixel ratio.
    play->SetSkin(pauseLook ? skin::kPause : skin::kPlay, QRect(QPoint(), r.size()),
                  window_.Scale().factor(), window_.devicePixelRatioF());
    play->setToolTip(
        TipWithKey(Text(pauseLook ? UiText::PauseTip : UiText::PlayTip), playback::kPlayButton));
}

void PlaybackHost::RefreshToolbar() {
    Apply(ExpectedToolbar());
    // The list marks the recording being shown, however it was chosen.
    browser::CFileListCtrl* list = window_.RecordingListCtrl();
    // The list's signals are blocked, so marking the row does not report recordingSelected and
    // open the recording again.
    if (controller_->currentRecording >= 0 &&
        list->currentIndex() != controller_->currentRecording) {
        const QSignalBlocker quiet(list);
        list->SetCurrentIndex(controller_->currentRecording);
    }
}

playback::ToolbarState PlaybackHost::ExpectedToolbar() const {
    playback::ToolbarInputs in;
    in.listExists = listExists_;
    in.listCount = static_cast<int>(List().size());
    in.current = controller_->currentRecording;
    in.playState = controller_->PlayState();
    in.rateCode = controller_->RateCode();
    const engine::EngineContext* t = controller_->TelemetryEngine();
    // Telemetry counts as held only when an engine holds it and its telemetry flag is set.
    in.telemetryHeld = t != nullptr && t->telemetryFlag;
    in.rearOpened = window_.Engine(1).playState != engine::kClosed;
    in.source = Browser().sourceKind();
    in.csvAllowed = browser::PermissionsFor(in.source, in.listCount).csv;
    in.held = controller_->OpenBusy() || controller_->CurrentStage() == playback::Stage::kEnding;
    // The applied state is passed in too, so the result can depend on it.
    return playback::RefreshToolbar(in, toolbar_);
}

void PlaybackHost::DisableAll() {
    Apply(playback::DisableAll());
}

void PlaybackHost::EnableAfterOpen(bool deleteUsable) {
    Apply(playback::EnableAfterOpen(deleteUsable));
}

void PlaybackHost::Apply(const playback::ToolbarState& state) {
    // Stored so the next ExpectedToolbar starts from what the buttons show.
    toolbar_ = state;
    for (int i = 0; i < playback::kToolButtons; ++i) {
        window_.ToolButton(i)->setEnabled(state.enabled[static_cast<std::size_t>(i)]);
    }
    // The close, maximise and minimise buttons share one switch.
    for (int id : {kCommandClose, kCommandMaximise, kCommandMinimise}) {
        window_.CaptionButton(id)->setEnabled(state.captionsEnabled);
    }
    window_.InfoPane()->setEnabled(state.panesEnabled);
    window_.BrowserPane()->setEnabled(state.panesEnabled);
}

void PlaybackHost::SetWaitCursor(bool on) {
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The count matches override cursors pushed; on, on, off leaves one wait cursor, and an
        // off with none pushed is ignored.
        ++waitCursors_;
    } else if (waitCursors_ > 0) {
        QApplication::restoreOverrideCursor();
        --waitCursors_;
    }
}

void PlaybackHost::CloseMenu() {
    if (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
}

void PlaybackHost::RepaintPanels() {
    window_.Panel(0)->update();
    window_.Panel(1)->update();
}

void PlaybackHost::FillPanelsBlack() {
    window_.Panel(0)->FillBlack();
    window_.Panel(1)->FillBlack();
}

void PlaybackHost::PlacePictures() {
    window_.PlacePictures();
}

void PlaybackHost::SetSecondWindowTitle(const QString& title) {
    if (playback::CMovieDialog* second = window_.SecondWindow()) {
        second->setWindowTitle(title);
        second->update();
    }
}

void PlaybackHost::RaiseSecondWindow() {
    if (playback::CMovieDialog* second = window_.SecondWindow()) {
        second->raise();
    }
}

void PlaybackHost::ZoomOff() {
    // Acts only when the main view's panel is zoomed; both cameras' panels then leave zoom and
    // reset.
    if (window_.Panel(window_.mainView())->zoomMode()) {
        for (int camera = 0; camera < 2; ++camera) {
            window_.Panel(camera)->SetZoomMode(false);
            window_.ResetZoom(camera);
        }
        window_.ToolButton(playback::kZoomButton)->SetSwitchedOn(false);
        Browser().SetZoomMode(false);
        window_.PlacePictures();
    }
}

void PlaybackHost::LeaveFullScreen() {
    window_.LeaveFullScreen();
    controller_->SetFullScreen(false);
}

void PlaybackHost::ResetPosition() {
    window_.PositionSlider()->SetPosition(0);
    window_.PositionTime()->setText(playback::PositionTimeText(0, 0, 0.0f));
    // The graph is placed at frame 0 of its own total.
    window_.Graph()->ShowFrame(window_.Graph()->frameTotal(), 0);
    window_.Info()->state().frameIndex = 0;
    window_.Info()->Draw();
}

void PlaybackHost::ShowFrame(const playback::FrameView& view) {
    window_.PositionSlider()->SetPosition(view.frame);
    window_.PositionTime()->setText(playback::PositionTimeText(
        view.frame, view.frameTotal, window_.Info()->state().frameIntervalMs));
    window_.Graph()->ShowFrame(view.frameTotal, view.frame);
    views::InfoState& s = window_.Info()->state();
    s.frameIndex = view.frame;
    s.accelX = view.accelX;
    s.accelY = view.accelY;
    s.accelZ = view.accelZ;
    s.statusMark = static_cast<unsigned char>(view.statusMark);
    // Without a speed in the view the panel keeps its last speed.
    if (view.speedKmh) {
        s.speedKmh = *view.speedKmh;
    }
    s.gpsValid = view.gpsValid;
    // A missing voltage is stored as -1.
    s.voltageTenths = view.voltageTenths.value_or(-1);
    if (view.vehicle) {
        window_.Vehicle()->SetVehicleRecord(*view.vehicle);
    }
    // The panel is drawn now when asked; otherwise the strip is updated.
    if (view.drawPanelNow) {
        window_.Info()->Draw();
    } else {
        window_.UpdateStrip();
    }
}

void PlaybackHost::ShowRecording(const playback::RecordingView& view) {
    views::InfoState& s = window_.Info()->state();
    s.startTimeValid = true;
    s.startTime = view.startTime;
    s.timeLapse = view.timeLapse;
    s.frameIntervalMs = view.frameIntervalMs;
    s.recordingKind = view.sizeCode;
    s.telemetryPresent = view.telemetry;
    s.speedDisplayOn = view.speedDisplay;
    s.gpsDisplayOn = view.gpsDisplay;
    window_.Info()->Draw();
    // The graph draws the telemetry the engine holding it decoded.
    views::CGSensorDlg* graph = window_.Graph();
    views::TelemetrySource source = graph->telemetrySource();
    engine::EngineContext* t = controller_->TelemetryEngine();
    // The graph gets a reader only when a telemetry engine exists and the recording has telemetry;
    // otherwise it closes its telemetry.
    source.reader = t && view.telemetry ? &t->display : nullptr;
    graph->SetTelemetrySource(source);
    if (source.reader) {
        graph->LoadTelemetry();
    } else {
        graph->CloseTelemetry();
    }
    // Events are sent after the graph has loaded or closed, so the markers match what it holds.
    SendEvents();
}

void PlaybackHost::SendEvents() {
    views::CGSensorDlg* graph = window_.Graph();
    std::vector<playback::EventMarker> markers;
    if (graph->dataPresent()) {
        for (const views::EventEntry& e : graph->BuildEventList()) {
            // Each marker carries its channel, frame and whether the graph shows that channel.
            markers.push_back({e.channel, static_cast<int>(e.frame), graph->graphShown(e.channel)});
        }
    }
    controller_->SetEvents(std::move(markers));
}

void PlaybackHost::SetSpeedLabel(const QString& label) {
    speedLabel_ = label;
    window_.Info()->state().speedLabel = label;
    window_.Info()->update();
}

void PlaybackHost::ClearStartTime() {
    window_.Info()->state().startTimeValid = false;
    window_.Info()->update();
}

void PlaybackHost::SetVoltageShown(bool shown) {
    window_.Info()->state().voltageShown = shown;
    window_.Info()->update();
}

void PlaybackHost::ClearGraphEvents() {
    window_.Graph()->CloseTelemetry();
    window_.Graph()->update();
}

void PlaybackHost::ResetInfoPanel() {
    window_.Info()->Reset();
}

// -- FolderBrowser

bool PlaybackHost::TakeFilterChanged() {
    return Browser().TakeFilterChanged();
}

void PlaybackHost::SelectRow(int row) {
    // The list reports the selection; the controller hears it through recordingSelected.
    Browser().SelectRow(row);
}

void PlaybackHost::OnFolderSelected(QTreeWidgetItem* item) {
    browser::CFilerContainerDlg& files = Browser();
    // Ignored while the browser is clearing, while MarkFolderAfter selects a folder, or with no
    // item.
    if (files.clearing() || marking_ || item == nullptr) {
        return;
    }
    files.LoadFolder(item);
    // Queued, so the controller hears of the folder after the selection has been handled.
    Post([this] { controller_->OnFolderLoaded({true, false}); });
}

bool PlaybackHost::RebuildList(RecordingList& recordings) {
    // Without a selected folder nothing is rebuilt, unless the source is a single file.
    if (SelectedFolder() == nullptr && Browser().sourceKind() != SourceKind::File) {
        return false;
    }
    {
        // The refill is quiet, so no selection is reported while the list is rebuilt.
        const QSignalBlocker quiet(window_.RecordingListCtrl());
        window_.RecordingListCtrl()->Refill();
    }
    recordings = List();
    return true;
}

bool PlaybackHost::HasNextFolder() {
    // True when the selected folder has a sibling after it.
    return browser::CFolderTreeCtrl::SiblingAfter(SelectedFolder(), 1) != nullptr;
}

void PlaybackHost::SelectNextFolder() {
    if (QTreeWidgetItem* next = browser::CFolderTreeCtrl::SiblingAfter(SelectedFolder(), 1)) {
        Browser().tree()->SelectItem(next); // listed and reported by OnFolderSelected
    }
}

bool PlaybackHost::ListFolderAfter(int steps, RecordingList& recordings) {
    // No folder that many siblings after the selected one leaves recordings unchanged and returns
    // false.
    QTreeWidgetItem* item = browser::CFolderTreeCtrl::SiblingAfter(SelectedFolder(), steps);
    if (item == nullptr) {
        return false;
    }
    Browser().LoadFolder(item, true);
    recordings = List();
    return true;
}

void PlaybackHost::MarkFolderAfter(int steps) {
    QTreeWidgetItem* item = browser::CFolderTreeCtrl::SiblingAfter(SelectedFolder(), steps);
    if (item == nullptr) {
        return;
    }
    // marking_ makes OnFolderSelected ignore this selection, so the folder is marked but not
    // loaded.
    marking_ = true;
    Browser().tree()->SelectItem(item);
    marking_ = false;
}

// -- PlaybackTimers

void PlaybackHost::Start(int id, int periodMs) {
    // No timer starts after Shut.
    if (shut_) {
        return;
    }
    // One timer per id, created on first use and reused; starting it again restarts it with the
    // new period.
    std::unique_ptr<QTimer>& timer = timers_[id];
    if (!timer) {
        timer = std::make_unique<QTimer>();
        timer->setTimerType(Qt::PreciseTimer);
        connect(timer.get(), &QTimer::timeout, this, [this, id] {
            // The open timer's runs are bracketed by startup marks.
            if (id == playback::kOpenTimer) {
                StartupMark("open-wait-end");
            }
            controller_->OnTimer(id);
            if (id == playback::kOpenTimer) {
                StartupMark("engines-opened");
            }
        });
    }
    if (id == playback::kOpenTimer) {
        StartupMark("open-wait-start");
    }
    timer->start(periodMs);
}

void PlaybackHost::Stop(int id) {
    const auto it = timers_.find(id);
    // Stopping an id that was never started does nothing.
    if (it != timers_.end()) {
        it->second->stop();
    }
}

bool PlaybackHost::running(int id) const {
    const auto it = timers_.find(id);
    // False for an id that was never started.
    return it != timers_.end() && it->second->isActive();
}

// -- UiPoster

void PlaybackHost::Post(std::function<void()> task) {
    // Queued on this object: a task posted before the host is gone is dropped with it.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

} // namespace kv::app
