/*
 * Runs the frameless main window of a two-camera viewer. It owns two video panels with one engine
 * context each, a map window and a second-camera window that follow it, side panes, sliders, and
 * tool and caption buttons. Initialise builds everything and queues DeferredInitialise; LayOut
 * places the widgets from layout_, PlaceSatellites positions the satellite windows from that
 * layout, and PlacePictures pushes each camera's zoom record to its engine. mainView_ and
 * secondView_ say which camera is in the main window and which is in the satellite. Commands from
 * buttons, keys and menus pass through OnCommand, which emits the ones it does not handle.
 * Optional hooks such as closeConfirmed and commandsRefused let the host veto actions.
 */
#include "main_window.h"

#include "display_settings.h"
#include "file_list_ctrl.h"
#include "filer_container_dlg.h"
#include "full_screen_strip.h"
#include "gsensor_dlg.h"
#include "info_dlg.h"
#include "key_commands.h"
#include "logo_dialog.h"
#include "movie_dialog.h"
#include "movie_menu.h"
#include "movie_static.h"
#include "obd_dlg.h"
#include "repair.h"
#include "setting_dlg.h"
#include "skin_bitmap.h"
#include "skin_button.h"
#include "skin_progress_bar.h"
#include "skin_slider.h"
#include "startup_trace.h"
#include "task_badge.h"
#include "tool_bar.h"
#include "ui_language.h"
#include "ui_texts.h"
#include "update_check.h"
#include "update_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QStyleHints>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace kv::app {

namespace {

// Skin images of the tool bar buttons, left to right.
constexpr std::array<int, kToolButtonCount> kToolBarImages = {
    skin::kFirst,  skin::kPrevious, skin::kPlay,      skin::kSlower,
    skin::kFaster, skin::kNext,     skin::kSnapshot,  skin::kJoin,
    skin::kZoom,   skin::kMirror,   skin::kMapSwitch, skin::kBrowse,
    skin::kDelete, skin::kSettings, skin::kCsv,       skin::kViewSwitch};

// Filled behind the window when it is not full screen, and used as the sliders' background.
const QColor kBackground(0x1e, 0x1e, 0x1e);

} // namespace

// Sets only design sizes and the move-end timer; panes, engines and stored settings come in
// Initialise. The volume starts at 65535, the top of the slider range, until Initialise reads the
// stored value.
CQuillonDlg::CQuillonDlg(const UiScale& scale, const SettingsStore& store,
                         const engine::EngineOps& ops, QWidget* parent)
    : CResizeDialog(scale, parent), store_(store), ops_(ops) {
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    layoutScale_ = savedLayoutScale_ = scale.layoutScale();
    baseWidth = scale(kDesignWidth);
    baseHeight = scale(kDesignHeight);
    keepAspect_ = true;
    volume_ = 65535;
    // moveEvent restarts this one-shot timer on every move, so the refit, zoom reset and picture
    // placement run once, after the moves stop, rather than on each step.
    moveEndTimer_.setSingleShot(true);
    connect(&moveEndTimer_, &QTimer::timeout, this, [this] {
        FitToWorkArea(CurrentWorkArea());
        ResetZoom(mainView_);
        PlacePictures();
    });
}

// The closing_ check means the engines are torn down only once, whether the window ended through
// the close command, a close event or deletion.
CQuillonDlg::~CQuillonDlg() {
    if (!closing_) {
        Shutdown();
    }
}

// initialised_ makes repeated calls no-ops. The UI text column is chosen before the panes are
// created, so their texts use that language. CreatePanes must run before the engine loop, because
// each engine is created on a panel.
void CQuillonDlg::Initialise() {
    if (initialised_) {
        return;
    }
    initialised_ = true;
    setWindowIcon(QIcon(LoadSkinBitmap(skin::kAppIcon, 1.0)));
    // The language of the windows and of Qt's own dialogs: DISPLAY/LANGUAGE
    // when it names one, else the language of the application's locale (the
    // system's unless the program set another default).
    const int textColumn = UiTextColumnFor(QLocale(), ReadLanguage(store_));
    SelectUiTextColumn(textColumn);
    UseQtTranslations(textColumn);
    fonts_ = UiFonts::ForWidget(this, Scale());
    setWindowTitle(QStringLiteral("Kolvista"));

    CreatePanes();
    EnsureDefaults(store_);

    // Engines draw into the panels of their cameras.
    for (int camera = 0; camera < 2; ++camera) {
        engine::EngineContext& c = Engine(camera);
        ops_.Create(c, camera, panels_[static_cast<std::size_t>(camera)],
                    panels_[static_cast<std::size_t>(camera)]);
        panels_[static_cast<std::size_t>(camera)]->SetEngines(engines_.data(), &ops_);
    }
    ops_.SetHardwareDecoding(Engine(1), HardwareDecodingOn(store_));
    DeleteRepairFolder();

    keepAspect_ = KeepAspect(store_);
    volume_ = ReadVolume(store_);

    // Resizing to the base size first means the first LayOut computes layout_ for the design size
    // at the current scale.
    resize(baseWidth, baseHeight);
    mapWindow_->hide();
    logo_->hide();

    LayOut();
    volumeSlider_->SetPosition(volume_);
    for (engine::EngineContext& c : engines_) {
        ops_.SetVolume(c, volume_);
    }
    ResetZoom(mainView_);
    progressBar_->hide();
    ResetZoom(secondView_);
    // Mode 1 is what keepAspect_ true maps to; the second view always gets it.
    ops_.SetAspectMode(Engine(mainView_), keepAspect_ ? 1 : 0);
    ops_.SetAspectMode(Engine(secondView_), 1);
    PlacePictures();

    SetPlacement(store_, QStringLiteral("DISPLAY"));
    CreateGhostFrame();
    // LayOut runs again after the stored placement and the ghost frame are applied, so layout_
    // matches the final size.
    LayOut();
    // Queued, so DeferredInitialise runs from the event loop only after Initialise and whatever
    // follows it have returned.
    QMetaObject::invokeMethod(
        this, [this] { DeferredInitialise(); }, Qt::QueuedConnection);
}

void CQuillonDlg::DeferredInitialise() {
    // Runs once, and not at all if Shutdown began before the queued call arrived.
    if (deferredDone_ || closing_) {
        return;
    }
    deferredDone_ = true;
    PlaceSatellites();
    secondWindow_->show();
    StartUpdateCheck();
    // FitToWorkArea returns true only when it rebuilt at a new scale. If that scale is below 1,
    // the window was shrunk to fit, so it is maximised to use the whole work area and the
    // satellites are placed again for the new geometry.
    if (FitToWorkArea(CurrentWorkArea()) && layoutScale_ < 1.0 && !maximised) {
        ToggleMaximise();
        PlaceSatellites();
    }
    secondWindow_->raise();
    StartupMark("window-deferred-done");
    // While the window is maximised it follows changes to this screen's available area. The
    // connection is made to the screen of this moment only.
    if (QScreen* screen = this->screen()) {
        connect(screen, &QScreen::availableGeometryChanged, this, [this](const QRect& area) {
            if (maximised) {
                setGeometry(area);
                LayOut();
            }
        });
    }
}

void CQuillonDlg::CreatePanes() {
    const UiScale& s = Scale();
    mapWindow_ = new playback::CMovieDialog(s, fonts_.pt10(), this);
    // The map window's base size is the map rectangle of a layout computed for the base window
    // size.
    const QSize mapSize = LayOutMainWindow(QSize(baseWidth, baseHeight), s).mapWindow.size();
    mapWindow_->baseWidth = mapSize.width();
    mapWindow_->baseHeight = mapSize.height();
    mapWindow_->SetPlacement(store_, QStringLiteral("MAPDISPLAY"));
    mapWindow_->CreateGhostFrame();
    mapWindow_->SetTitle(UiText::MapTitle);
    // The logo is the map window's content; MapSwitchCommand marks it when no mapSwitched hook is
    // set.
    logo_ = new playback::CLogoDlg(mapWindow_);
    mapWindow_->SetContent(logo_);

    secondWindow_ = new playback::CMovieDialog(s, fonts_.pt10(), this);
    secondWindow_->baseWidth = SecondWindowSize(s).width();
    secondWindow_->baseHeight = SecondWindowSize(s).height();
    secondWindow_->SetPlacement(store_, QStringLiteral("MOVIEDISPLAY"));
    secondWindow_->CreateGhostFrame();
    secondWindow_->SetTitle(UiText::RearCameraTitle);

    // Panel 0 starts in the main window and panel 1 in the second window. PlaceViews later
    // re-parents them according to mainView_ and secondView_.
    panels_[0] = new playback::CMovieStatic(this, 0, this);
    panels_[1] = new playback::CMovieStatic(this, 1, secondWindow_);
    for (playback::CMovieStatic* panel : panels_) {
        panel->SetScale(s);
        panel->SetTextFont(fonts_.pt13());
    }
    secondWindow_->SetContent(panels_[1]);

    // Every paint of the second window re-applies both cameras' picture layouts.
    connect(secondWindow_, &playback::CMovieDialog::painted, this, [this] { PlacePictures(); });
    connect(secondWindow_, &playback::CMovieDialog::resizedWhileVisible, this,
            [this] { PlaceSecondPanel(); });
    connect(secondWindow_, &playback::CMovieDialog::dragEnded, this, [this] {
        ResetZoom(secondView_);
        PlacePictures();
    });
    // A caption double-click on either satellite resets both satellites' scale factors to 1,
    // stores them and re-places both at their base sizes.
    for (playback::CMovieDialog* satellite : {mapWindow_.data(), secondWindow_.data()}) {
        connect(satellite, &playback::CMovieDialog::captionDoubleClicked, this, [this] {
            for (playback::CMovieDialog* w : {mapWindow_.data(), secondWindow_.data()}) {
                w->scaleX = w->scaleY = 1.0f;
                w->SaveScale();
            }
            ResetZoom(secondView_);
            PlaceSatellites();
        });
    }

    browser_ = new browser::CFilerContainerDlg(s, fonts_, store_, this);
    info_ = new views::CInfoDlg(s, fonts_, this);
    graph_ = new views::CGSensorDlg(s, fonts_, this);
    // The graph reads telemetry while holding both engines' mainLock, with the shared waiter
    // counter; the first member is left null.
    graph_->SetTelemetrySource(
        {nullptr, {&Engine(0).mainLock, &Engine(1).mainLock}, &engine::gEngineLockWaiters});
    vehicle_ = new views::CObdDlg(s, fonts_.pt10(), this);
    vehicle_->hide();
    settingDlg_ = new settings::CSettingDlg(s, fonts_.pt10(), this);
    settingDlg_->hide();
    strip_ = new FullScreenStrip(info_, this);

    positionSlider_ = new CSkinSliderCtrl(kPositionSliderId, this);
    volumeSlider_ = new CSkinSliderCtrl(kVolumeSliderId, this);
    positionSlider_->setAccessibleName(Text(UiText::PositionSliderName));
    volumeSlider_->setAccessibleName(Text(UiText::VolumeSliderName));
    positionTime_ = new QLabel(QStringLiteral("--:-- / --:--"), this);
    positionTime_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    positionTime_->setAccessibleName(Text(UiText::PositionTimeName));
    positionTime_->setToolTip(Text(UiText::PositionTimeName));
    // The range 0..65535 matches the default volume_ and the value handed to the engines.
    volumeSlider_->SetRange(0, 65535);
    progressBar_ = new CSkinProgressBarCtrl(this);
    progressBar_->setWindowTitle(QStringLiteral("progress bar"));
    progressBar_->SetColours(QColor(0x3F, 0x3F, 0x3F), Qt::black);
    progressBar_->setFont(fonts_.pt9());
    taskBadge_ = new CTaskBadge(Text(UiText::ClipExportStopTip), this);
    taskBadge_->setFont(fonts_.pt9());
    taskBadge_->hide();
    connect(taskBadge_, &CTaskBadge::stopClicked, this,
            [this] { OnCommand(playback::kClipExportStopCommand); });
    // Moving the thumb only records the value in volume_; this handler does not change the
    // engines' volume.
    connect(volumeSlider_, &CSkinSliderCtrl::thumbMoved, this,
            [this](int, int value) { volume_ = value; });

    CreateToolBar();
    ApplySkins();
}

void CQuillonDlg::CreateToolBar() {
    for (int i = 0; i < kToolButtonCount; ++i) {
        // Button i gets command kToolBarFirstCommand + i, so OnCommand and keyPressEvent map a
        // command back to its index. Its tooltip also shows the key bound to index i.
        auto* button = new CSkinButton(kToolBarFirstCommand + i, this);
        button->setToolTip(
            TipWithKey(Text(playback::ToolBarButtons()[static_cast<std::size_t>(i)].tooltip), i));
        connect(button, &CSkinButton::commandClicked, this, &CQuillonDlg::OnCommand);
        toolButtons_[static_cast<std::size_t>(i)] = button;
    }
    // The order close, maximise, minimise matches indices 0..2 in CaptionButton and in LayOut's
    // captions array.
    const int captionIds[3] = {kCommandClose, kCommandMaximise, kCommandMinimise};
    for (int i = 0; i < 3; ++i) {
        auto* button = new CSkinButton(captionIds[i], this);
        connect(button, &CSkinButton::commandClicked, this, &CQuillonDlg::OnCommand);
        captionButtons_[static_cast<std::size_t>(i)] = button;
    }
    captionButtons_[0]->setToolTip(Text(UiText::CloseTip));
    captionButtons_[1]->setToolTip(Text(UiText::MaximiseTip));
    captionButtons_[2]->setToolTip(Text(UiText::MinimiseTip));
}

QWidget* CQuillonDlg::Strip() const {
    return strip_;
}

// LayOut shows the strip only in full screen, so outside it this is a no-op.
void CQuillonDlg::UpdateStrip() {
    if (strip_->isVisible()) {
        strip_->update();
    }
}

QWidget* CQuillonDlg::InfoPane() const {
    return info_;
}

QWidget* CQuillonDlg::GraphPane() const {
    return graph_;
}

// Any command other than the three caption commands yields nullptr.
CSkinButton* CQuillonDlg::CaptionButton(int command) const {
    switch (command) {
    case kCommandClose:
        return captionButtons_[0];
    case kCommandMaximise:
        return captionButtons_[1];
    case kCommandMinimise:
        return captionButtons_[2];
    default:
        return nullptr;
    }
}

// Slider pictures are loaded for the current device pixel ratio. RebuildForScale calls this again
// after the scale changes.
void CQuillonDlg::ApplySkins() {
    const double f = Scale().factor();
    const qreal dpr = devicePixelRatioF();
    positionSlider_->SetUiScale(f);
    positionSlider_->SetPictures(skin::kPositionPlayed, skin::kPositionRemaining,
                                 skin::kPositionThumb, skin::kPositionThumbDrag, dpr);
    positionSlider_->SetBackground(kBackground);
    volumeSlider_->SetUiScale(f);
    volumeSlider_->SetPictures(skin::kVolumePlayed, skin::kVolumeRemaining, skin::kVolumeThumb,
                               skin::kVolumeThumbDrag, dpr);
    volumeSlider_->SetBackground(kBackground);
    progressBar_->SetUiScale(f);
}

void CQuillonDlg::LayOut() {
    const UiScale& s = Scale();
    // layout_ is refreshed on every call, even before Initialise, because ResetZoom and
    // PlaceSatellites read its rectangles. Widgets are placed only after initialised_, since they
    // are created in Initialise.
    layout_ = LayOutMainWindow(size(), s);
    if (!initialised_) {
        return;
    }
    if (fullScreen) {
        // In full screen every direct child except the main panel is hidden. Top-level children
        // are skipped; EnterFullScreen hides the satellites itself. The panel then fills the
        // window, with the strip placed over it.
        for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (w != panels_[static_cast<std::size_t>(mainView_)] && !w->isWindow()) {
                w->hide();
            }
        }
        QWidget* panel = panels_[static_cast<std::size_t>(mainView_)];
        panel->setGeometry(rect());
        panel->show();
        panel->raise();
        strip_->Place();
        strip_->show();
        return;
    }
    const double f = s.factor();
    const qreal dpr = devicePixelRatioF();
    strip_->hide();
    QWidget* mainPanel = panels_[static_cast<std::size_t>(mainView_)];
    mainPanel->setGeometry(layout_.mainVideo);
    mainPanel->show();
    positionSlider_->setGeometry(layout_.positionSlider);
    info_->setGeometry(layout_.infoPanel);
    graph_->setGeometry(layout_.graph);
    BrowserPane()->setGeometry(layout_.browserPane);
    progressBar_->setGeometry(layout_.progressBar);
    taskBadge_->setGeometry(layout_.taskBadge);
    volumeSlider_->setGeometry(layout_.volumeSlider);
    // Font and style are set on every layout, so the label follows the fonts rebuilt by
    // RebuildForScale.
    positionTime_->setFont(fonts_.pt10());
    positionTime_->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    positionTime_->setGeometry(layout_.positionTime);
    for (QWidget* w :
         {static_cast<QWidget*>(positionSlider_), InfoPane(), GraphPane(), BrowserPane(),
          static_cast<QWidget*>(volumeSlider_), static_cast<QWidget*>(positionTime_)}) {
        w->show();
    }
    for (int i = 0; i < kToolButtonCount; ++i) {
        CSkinButton* button = toolButtons_[static_cast<std::size_t>(i)];
        const QRect& r = layout_.toolButtons[static_cast<std::size_t>(i)];
        // Skins are cut again on every layout because each button's size comes from layout_. The
        // source rectangle starts at the origin with the button's own size.
        button->SetSkin(kToolBarImages[static_cast<std::size_t>(i)], QRect(QPoint(), r.size()), f,
                        dpr);
        button->setGeometry(r);
        button->show();
    }
    const std::array<std::pair<int, QRect>, 3> captions = {
        std::pair{skin::kCaptionClose, layout_.closeButton},
        std::pair{skin::kCaptionMaximise, layout_.maximiseButton},
        std::pair{skin::kCaptionMinimise, layout_.minimiseButton}};
    for (std::size_t i = 0; i < captions.size(); ++i) {
        captionButtons_[i]->SetSkin(captions[i].first, QRect(QPoint(), captions[i].second.size()),
                                    f, dpr);
        captionButtons_[i]->setGeometry(captions[i].second);
        captionButtons_[i]->show();
    }
    update();
}

void CQuillonDlg::PlaceSatellites() {
    if (!mapWindow_ || !secondWindow_) {
        return;
    }
    const QPoint origin = geometry().topLeft();
    const UiScale& s = Scale();
    const QRect column = layout_.browserPane;
    // The second-camera window at the bottom of the column, at its factors but
    // never above the column's top (its title band stays on the main window).
    const QSize second = SecondWindowSize(s);
    secondWindow_->baseWidth = second.width();
    secondWindow_->baseHeight = second.height();
    const QSize sized(
        static_cast<int>(second.width() * secondWindow_->scaleX),
        std::min(static_cast<int>(second.height() * secondWindow_->scaleY), column.height()));
    const int secondTop = column.bottom() + 1 - sized.height();
    secondWindow_->setGeometry(QRect(origin + QPoint(column.left(), secondTop), sized));
    // The map window above it: at its factors, but ending where the
    // second-camera window begins, so that neither covers the other's title.
    const QSize map = layout_.mapWindow.size();
    mapWindow_->baseWidth = map.width();
    mapWindow_->baseHeight = map.height();
    const int mapHeight =
        std::min(static_cast<int>(map.height() * mapWindow_->scaleY), secondTop - column.top());
    mapWindow_->setGeometry(
        QRect(origin + layout_.mapWindow.topLeft(),
              QSize(static_cast<int>(map.width() * mapWindow_->scaleX), std::max(0, mapHeight))));
    // The zoom hint stays in the part of the browser the second window leaves.
    if (browser_) {
        browser_->SetOpenHeight(secondTop - column.top());
    }
    PlaceSecondPanel();
    // moveEvent measures later moves from this position, so satellites placed here are not shifted
    // twice.
    lastPosition_ = origin;
}

// Re-parents only on a change, because a Qt widget becomes hidden when its parent changes. Callers
// show the panels afterwards.
void CQuillonDlg::PlaceViews() {
    playback::CMovieStatic* main = panels_[static_cast<std::size_t>(mainView_)];
    playback::CMovieStatic* second = panels_[static_cast<std::size_t>(secondView_)];
    if (main->parentWidget() != this) {
        main->setParent(this);
    }
    if (secondWindow_ && second->parentWidget() != secondWindow_) {
        second->setParent(secondWindow_);
    }
}

void CQuillonDlg::PlaceSecondPanel() {
    if (!secondWindow_) {
        return;
    }
    secondWindow_->PlaceContent();
    // Shown again in case PlaceViews re-parented it, which hides it.
    panels_[static_cast<std::size_t>(secondView_)]->show();
    PlacePictures();
}

void CQuillonDlg::ResetZoom(int camera) {
    // Both cameras are reset against the main video size, whichever window shows them.
    playback::ResetZoom(View(camera), camera, layout_.mainVideo.size(), Scale());
}

void CQuillonDlg::PlacePictures() {
    for (int camera = 0; camera < 2; ++camera) {
        const playback::ViewRecord& v = View(camera);
        ops_.SetLayout(Engine(camera), v.level, v.anchor.x(), v.anchor.y(), v.offset.x(),
                       v.offset.y(), true);
    }
}

// Does nothing in full screen. The saved geometry is what the next toggle restores. The order
// matters: PlaceSatellites reads the layout_ that LayOut has just refreshed, and PlacePictures
// sends the view records the resets produced.
void CQuillonDlg::ToggleMaximise() {
    if (fullScreen) {
        return;
    }
    if (!maximised) {
        maximiseSaved_ = geometry();
        maximised = true;
        setGeometry(CurrentWorkArea());
        captionButtons_[1]->setToolTip(Text(UiText::RestoreTip));
        info_->SetSpread(1.15f);
    } else {
        maximised = false;
        setGeometry(maximiseSaved_);
        captionButtons_[1]->setToolTip(Text(UiText::MaximiseTip));
        info_->SetSpread(1.0f);
    }
    LayOut();
    ResetZoom(mainView_);
    ResetZoom(secondView_);
    PlaceSatellites();
    PlacePictures();
}

// Only satellites that are visible are minimised. A hidden map window therefore stays hidden when
// RestoreWithSatellites brings back only the minimised ones.
void CQuillonDlg::MinimiseWithSatellites() {
    minimised = true;
    for (QWidget* w :
         {static_cast<QWidget*>(mapWindow_.data()), static_cast<QWidget*>(secondWindow_.data())}) {
        if (w && w->isVisible()) {
            w->showMinimized();
        }
    }
    showMinimized();
}

// changeEvent calls this when the main window leaves the minimised state; it does not restore the
// main window itself.
void CQuillonDlg::RestoreWithSatellites() {
    minimised = false;
    for (QWidget* w :
         {static_cast<QWidget*>(mapWindow_.data()), static_cast<QWidget*>(secondWindow_.data())}) {
        if (w && w->isMinimized()) {
            w->showNormal();
            w->raise();
        }
    }
}

// Uses the screen under the window's top-left corner, else the window's own screen, else the
// primary screen. An empty rectangle results when there is none, and FitToWorkArea rejects it.
QRect CQuillonDlg::CurrentWorkArea() const {
    const QRect g = geometry();
    const QScreen* screen = QGuiApplication::screenAt(g.topLeft());
    if (!screen) {
        screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    }
    return screen ? screen->availableGeometry() : QRect();
}

bool CQuillonDlg::FitToWorkArea(const QRect& workArea) {
    // A work area equal to the last one is skipped, so repeated move-end timeouts on the same
    // screen do nothing. lastWorkArea is stored before the scale is computed, so each work area is
    // tried only once even when the scale stays the same.
    if (workArea.isEmpty() || WinRect::FromQRect(workArea) == lastWorkArea) {
        return false;
    }
    lastWorkArea = WinRect::FromQRect(workArea);
    const double next = FittedLayoutScale(layoutScale_, savedLayoutScale_, workArea.height(),
                                          height(), Scale().density());
    if (next == layoutScale_) {
        return false;
    }
    RebuildForScale(next);
    return true;
}

// Example: baseWidth 1000 at scaleX 1.2 resizes the window to 1200 wide. A maximised or
// full-screen window keeps the geometry it took from the screen. Fonts are rebuilt before the
// panes because each SetScale receives fonts_. PlaceSatellites comes last because it reads the
// fresh layout_.
void CQuillonDlg::RebuildForScale(double layoutScale) {
    layoutScale_ = layoutScale;
    const UiScale s = Scale().withLayoutScale(layoutScale);
    SetUiScale(s);
    fonts_ = UiFonts::ForWidget(this, s);
    baseWidth = s(kDesignWidth);
    baseHeight = s(kDesignHeight);
    if (!maximised && !fullScreen) {
        resize(static_cast<int>(static_cast<float>(baseWidth) * scaleX),
               static_cast<int>(static_cast<float>(baseHeight) * scaleY));
    }
    for (playback::CMovieStatic* panel : panels_) {
        panel->SetScale(s);
        panel->SetTextFont(fonts_.pt13());
    }
    info_->SetScale(s, fonts_);
    graph_->SetScale(s, fonts_);
    browser_->SetScale(s);
    settingDlg_->Relayout(s, fonts_.pt10());
    ApplySkins();
    LayOut();
    PlaceSatellites();
}

bool CQuillonDlg::EnterFullScreen() {
    if (fullScreen) {
        return false;
    }
    engine::EngineContext& c = Engine(mainView_);
    // The fullScreenAllowed hook, when set, replaces the closed-engine test.
    if (fullScreenAllowed ? !fullScreenAllowed() : c.playState == engine::kClosed) {
        return false;
    }
    // Refused within the last 10 frames. With 500 frames, frame 490 gives 500 >= 500 and is
    // refused; frame 489 gives 499 and is allowed.
    if (ops_.CurrentFrame(c) + 10 >= ops_.FrameCount(c)) {
        return false;
    }
    fullScreenSaved_ = geometry();
    fullScreen = true;
    const QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        // The whole screen is used, not its available area, so full screen also covers panels.
        setGeometry(screen->geometry());
    }
    for (QWidget* w :
         {static_cast<QWidget*>(mapWindow_.data()), static_cast<QWidget*>(secondWindow_.data())}) {
        if (w) {
            w->hide();
        }
    }
    LayOut();
    ops_.SetAspectMode(c, keepAspect_ ? 1 : 0);
    ResetZoom(mainView_);
    PlacePictures();
    Q_EMIT fullScreenChanged(true);
    return true;
}

// Does nothing outside full screen, so ResetAfterSourceLost can call it in any state. Leaving
// always turns keep-aspect back on and stores it, whatever PictureModeCommand chose in the
// meantime.
void CQuillonDlg::LeaveFullScreen() {
    if (!fullScreen) {
        return;
    }
    fullScreen = false;
    setGeometry(fullScreenSaved_);
    keepAspect_ = true;
    WriteKeepAspect(store_, true);
    ops_.SetAspectMode(Engine(mainView_), 1);
    LayOut();
    // Full screen hid both satellites; the map window comes back only while
    // the map switch is on.
    if (secondWindow_) {
        secondWindow_->show();
    }
    if (mapWindow_ && mapShown_) {
        mapWindow_->show();
    }
    ResetZoom(mainView_);
    PlaceSatellites();
    PlacePictures();
    Q_EMIT fullScreenChanged(false);
}

void CQuillonDlg::ToggleFullScreen() {
    if (fullScreen) {
        LeaveFullScreen();
    } else {
        EnterFullScreen();
    }
}

QWidget* CQuillonDlg::BrowserPane() const {
    return browser_;
}

browser::CFileListCtrl* CQuillonDlg::RecordingListCtrl() const {
    return browser_ ? browser_->list() : nullptr;
}

// The engines are paused, stopped and closed but not destroyed. The views return to camera 0 in
// the main window and camera 1 in the satellite, and zoom mode is turned off on the panels, the
// zoom button and the browser.
void CQuillonDlg::ResetAfterSourceLost() {
    for (engine::EngineContext& c : engines_) {
        ops_.Pause(c);
        ops_.Stop(c);
        ops_.Close(c);
    }
    mainView_ = 0;
    secondView_ = 1;
    PlaceViews();
    if (secondWindow_) {
        secondWindow_->SetTitle(UiText::RearCameraTitle);
    }
    for (playback::CMovieStatic* panel : panels_) {
        panel->SetZoomMode(false);
        panel->update();
    }
    toolButtons_[playback::kZoomButton]->SetSwitchedOn(false);
    browser_->SetZoomMode(false);
    LeaveFullScreen();
    LayOut();
    PlaceSecondPanel();
}

// Runs once. The move-end timer is stopped first so a pending refit cannot run during teardown.
// The beforeShutdown hook runs before the engines go. normalRect is stored only for a normal
// window, so a maximised or full-screen geometry never becomes the restore rectangle.
void CQuillonDlg::Shutdown() {
    if (closing_) {
        return;
    }
    closing_ = true;
    moveEndTimer_.stop();
    if (beforeShutdown) {
        beforeShutdown();
    }
    if (!maximised && !fullScreen && initialised_) {
        normalRect = WinRect::FromQRect(geometry());
    }
    if (initialised_) {
        SaveScale();
    }
    for (engine::EngineContext& c : engines_) {
        // Only engines that were created are paused, stopped and destroyed.
        if (c.created) {
            ops_.Pause(c);
            ops_.Stop(c);
            ops_.Destroy(c);
        }
    }
    delete updateNotice_.data();
    delete secondWindow_.data();
    delete mapWindow_.data();
}

settings::CUpdateDialog* CQuillonDlg::UpdateNotice() const {
    return updateNotice_.data();
}

void CQuillonDlg::StartUpdateCheck() {
    // The checker is created once. A found update shows a notice only while no notice exists and
    // the window is not closing.
    if (updateCheck_ != nullptr) {
        return;
    }
    settings::UpdateCheckOptions options;
    options.host = settings::ReadUpdateHost(store_);
    updateCheck_ = new settings::CUpdateCheck(options, this);
    // The notice links only to the update site's own pages.
    const QUrl site(settings::SiteAddress(options.host));
    connect(updateCheck_, &settings::CUpdateCheck::updateFound, this,
            [this, site](const QString& notice) {
                if (!closing_ && updateNotice_.isNull()) {
                    updateNotice_ = settings::ShowUpdateNotice(notice, site, Scale(), fonts_);
                }
            });
    const RecorderConfig& recorder = browser_->recorder();
    updateCheck_->StartUpdateCheck(recorder.version, recorder.number, recorder.spare,
                                   recorder.name);
}

void CQuillonDlg::ShowVideoMenu(QPoint globalPos, playback::CMovieStatic* panel) {
    const int camera = panel ? panel->camera() : mainView_;
    // The signal goes out before the menu runs modally.
    Q_EMIT videoMenuRequested(globalPos, camera);
    RunVideoMenu(globalPos, camera);
}

void CQuillonDlg::RunVideoMenu(QPoint globalPos, int camera) {
    if (commandsRefused && commandsRefused()) {
        return;
    }
    // The telemetryEngine hook chooses whose play state and rate the menu reflects; without it,
    // the main view's engine is used. The rate is reported as 0 when that engine is closed.
    engine::EngineContext& t = Engine(telemetryEngine ? telemetryEngine() : mainView_);
    playback::VideoMenuInputs in;
    in.playState = t.playState;
    in.fullScreen = fullScreen;
    in.aspectMode = Engine(mainView_).aspectMode;
    in.mirrored = panels_[static_cast<std::size_t>(camera)]->mirrored();
    in.frontPanel = camera == 0;
    in.rateCode = t.playState == engine::kClosed ? 0 : t.rateCode;
    in.clipExportRunning = clipExportRunning && clipExportRunning();
    const std::vector<playback::VideoMenuItem> items = playback::VideoMenuItems(in);
    if (items.empty()) {
        return;
    }
    playback::CMovieMenu menu(items, fullScreen, Scale(), fonts_.pt10(), this);
    QAction* chosen = menu.exec(globalPos);
    if (chosen) {
        // Each action carries its command id in data(), so a choice runs through OnCommand like a
        // button press.
        OnCommand(chosen->data().toInt());
    }
}

bool CQuillonDlg::ZoomModeCommand() {
    if (commandsRefused && commandsRefused()) {
        return false;
    }
    // The new state comes from the main panel and is applied to both panels, so they stay in step.
    // Turning zoom off resets both cameras' zoom records.
    const bool on = !panels_[static_cast<std::size_t>(mainView_)]->zoomMode();
    for (playback::CMovieStatic* panel : panels_) {
        panel->SetZoomMode(on);
    }
    toolButtons_[playback::kZoomButton]->SetSwitchedOn(on);
    // The browser shows how zoom mode is used instead of its contents.
    browser_->SetZoomMode(on);
    if (!on) {
        ResetZoom(0);
        ResetZoom(1);
        PlacePictures();
    }
    return true;
}

bool CQuillonDlg::MirrorCommand() {
    if (commandsRefused && commandsRefused()) {
        return false;
    }
    // Mirroring always acts on camera 1's panel and engine, whichever view is main. Without a
    // created engine the panel's mirror flag is just cleared.
    engine::EngineContext& rear = Engine(1);
    if (!rear.created) {
        panels_[1]->SetMirror(false);
        return true;
    }
    panels_[1]->SetMirror(ops_.ToggleMirror(rear) == 1);
    ops_.Repaint(rear);
    return true;
}

bool CQuillonDlg::ViewSwitchCommand() {
    if (commandsRefused && commandsRefused()) {
        return false;
    }
    std::swap(mainView_, secondView_);
    if (secondWindow_) {
        // The satellite's title names the camera it now shows: mainView_ 1 means camera 0 is in
        // the satellite.
        secondWindow_->SetTitle(mainView_ == 1 ? UiText::FrontCameraTitle
                                               : UiText::RearCameraTitle);
    }
    // If either engine was playing, both are paused while the panels change places.
    const bool wasPlaying =
        Engine(0).playState == engine::kPlaying || Engine(1).playState == engine::kPlaying;
    if (wasPlaying) {
        for (engine::EngineContext& c : engines_) {
            ops_.Pause(c);
        }
    }
    playback::CMovieStatic* main = panels_[static_cast<std::size_t>(mainView_)];
    playback::CMovieStatic* second = panels_[static_cast<std::size_t>(secondView_)];
    // The main panel is hidden before re-parenting and shown again after LayOut has sized it.
    main->hide();
    PlaceViews();
    if (fullScreen) {
        // In full screen the aspect modes are reassigned: the main view follows keepAspect_ and
        // the second view gets 1.
        ops_.SetAspectMode(Engine(mainView_), keepAspect_ ? 1 : 0);
        ops_.SetAspectMode(Engine(secondView_), 1);
        second->lower();
    }
    if (secondWindow_) {
        secondWindow_->SetContent(second);
        secondWindow_->PlaceContent();
    }
    second->show();
    LayOut();
    main->show();
    if (Engine(mainView_).playState != engine::kClosed ||
        Engine(secondView_).playState != engine::kClosed) {
        // The views changed places: the zoom records follow their pictures.
        QSize native = ops_.NativeSize(Engine(mainView_));
        // If the main engine reports no native size, the second engine's size is used.
        if (native.isEmpty()) {
            native = ops_.NativeSize(Engine(secondView_));
        }
        playback::CarryZoom(View(mainView_), View(secondView_), main->size(), second->size(),
                            native);
        PlacePictures();
    }
    if (secondWindow_) {
        secondWindow_->setFocus();
    }
    if (wasPlaying) {
        for (engine::EngineContext& c : engines_) {
            if (c.playState == engine::kPaused) {
                ops_.Run(c);
            }
        }
    }
    // The sound follows the controller's routing (viewsSwitched): one camera
    // is heard, never both.
    for (engine::EngineContext& c : engines_) {
        if (c.playState == engine::kStopped || c.playState == engine::kPaused) {
            ops_.Repaint(c);
        }
    }
    if (secondWindow_) {
        secondWindow_->raise();
    }
    if (wasPlaying) {
        for (engine::EngineContext& c : engines_) {
            ops_.Run(c);
        }
    }
    // Emitted last, after the panels, pictures and playback have been set up again.
    Q_EMIT viewsSwitched();
    return true;
}

bool CQuillonDlg::MapSwitchCommand() {
    if (commandsRefused && commandsRefused()) {
        return false;
    }
    mapShown_ = !mapShown_;
    toolButtons_[playback::kMapSwitchButton]->SetSwitchedOn(mapShown_);
    // The first time the map is turned on, the satellites are placed once.
    if (mapShown_ && !mapPlaced_) {
        mapPlaced_ = true;
        PlaceSatellites();
    }
    if (mapSwitched) {
        mapSwitched(mapShown_);
    } else {
        logo_->SetShownMark(mapShown_);
    }
    // In full screen the window stays hidden; LeaveFullScreen shows it again according to
    // mapShown_.
    mapWindow_->setVisible(mapShown_ && !fullScreen);
    if (mapShown_) {
        mapWindow_->raise();
    }
    return true;
}

// Toggles between 0 and 1 based on the engine's current aspectMode, not keepAspect_. Unlike the
// other commands, it does not consult commandsRefused.
bool CQuillonDlg::PictureModeCommand() {
    engine::EngineContext& c = Engine(mainView_);
    if (c.playState == engine::kClosed) {
        return false; // nothing ready
    }
    const int mode = c.aspectMode == 0 ? 1 : 0;
    keepAspect_ = mode == 1;
    ops_.SetAspectMode(c, mode);
    PlacePictures();
    WriteKeepAspect(store_, keepAspect_);
    return true;
}

void CQuillonDlg::VideoClick(int camera, QPoint point) {
    playback::CMovieStatic* panel = panels_[static_cast<std::size_t>(camera)];
    if (!panel || !panel->zoomMode()) {
        return;
    }
    // ZoomClick returns true when it changed the view record; only then are the pictures sent
    // again.
    if (playback::ZoomClick(View(camera), panel->rect(), Engine(camera).pictureRect, point, camera,
                            layout_.mainVideo.size(), Scale())) {
        PlacePictures();
    }
}

void CQuillonDlg::OnEndOfStream(int camera) {
    Q_EMIT endOfStream(camera);
}

void CQuillonDlg::OnEnginesReady(int camera) {
    StartupMark("engine-ready");
    Q_EMIT enginesReady(camera);
}

void CQuillonDlg::OnCommand(int commandId) {
    switch (commandId) {
    case kCommandClose:
        // Shutdown runs before accept, so the engines are gone before the dialog returns.
        if (closeConfirmed && !closeConfirmed()) {
            return;
        }
        Shutdown();
        accept();
        return;
    case kCommandMaximise:
        ToggleMaximise();
        return;
    case kCommandMinimise:
        MinimiseWithSatellites();
        return;
    case kToolBarFirstCommand + playback::kZoomButton:
        ZoomModeCommand();
        return;
    case kToolBarFirstCommand + playback::kMirrorButton:
        MirrorCommand();
        return;
    case kToolBarFirstCommand + playback::kMapSwitchButton:
        MapSwitchCommand();
        return;
    case kToolBarFirstCommand + playback::kViewSwitchButton:
        ViewSwitchCommand();
        return;
    case playback::kPictureModeCommand:
        PictureModeCommand();
        return;
    default:
        // Every other command, including the remaining tool buttons, goes to the host.
        Q_EMIT commandIssued(commandId);
        return;
    }
}

void CQuillonDlg::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), fullScreen ? Qt::black : kBackground);
    if (!fullScreen) {
        painter.setPen(Qt::white);
        painter.setFont(fonts_.pt10());
        painter.drawText(layout_.title, Qt::AlignLeft | Qt::AlignTop, windowTitle());
        info_->DrawCornerIndicator(painter, rect());
    }
    // Emitted only once, and queued so it fires after this paint has finished.
    if (!painted_) {
        painted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { Q_EMIT firstPainted(); }, Qt::QueuedConnection);
    }
}

void CQuillonDlg::closeEvent(QCloseEvent* event) {
    // Once closing_ is set, for example after the close command ran Shutdown, the close is not
    // confirmed a second time.
    if (!closing_ && closeConfirmed && !closeConfirmed()) {
        event->ignore();
        return;
    }
    Shutdown();
    event->accept();
    CResizeDialog::closeEvent(event);
}

void CQuillonDlg::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange) {
        // The minimised flag tracks the window state, and leaving the minimised state brings the
        // satellites back.
        if (isMinimized()) {
            minimised = true;
        } else if (minimised) {
            RestoreWithSatellites();
        }
    }
    CResizeDialog::changeEvent(event);
}

void CQuillonDlg::moveEvent(QMoveEvent* event) {
    CResizeDialog::moveEvent(event);
    if (!initialised_ || closing_ || fullScreen) {
        return;
    }
    // The satellites follow the main window.
    const QPoint delta = geometry().topLeft() - lastPosition_;
    // Satellites move by the main window's delta only after DeferredInitialise has placed them.
    // Example: a move from (100,100) to (130,90) shifts each satellite by (30,-10).
    if (deferredDone_ && !delta.isNull()) {
        for (QWidget* w : {static_cast<QWidget*>(mapWindow_.data()),
                           static_cast<QWidget*>(secondWindow_.data())}) {
            if (w) {
                w->move(w->pos() + delta);
            }
        }
    }
    lastPosition_ = geometry().topLeft();
    // The interval is a quarter of the double-click interval, at least 1 ms: 400 ms gives 100 ms.
    moveEndTimer_.start(std::max(1, QGuiApplication::styleHints()->mouseDoubleClickInterval() / 4));
}

void CQuillonDlg::resizeEvent(QResizeEvent* event) {
    CResizeDialog::resizeEvent(event);
    LayOut();
}

void CQuillonDlg::mouseDoubleClickEvent(QMouseEvent* event) {
    if (!fullScreen && layout_.caption.contains(event->position().toPoint())) {
        ToggleMaximise();
        return;
    }
    CResizeDialog::mouseDoubleClickEvent(event);
}

// Ends the edge drag. The tracked rectangle is not applied when the zone is kZoneTitle or the
// window is maximised or full screen.
void CQuillonDlg::ApplyTrackedRect() {
    edge = DragEdge::None;
    if (zone == kZoneTitle || maximised || fullScreen) {
        return;
    }
    setGeometry(trackRect.ToQRect());
    ResetZoom(mainView_);
    ResetZoom(secondView_);
    PlaceSatellites();
    PlacePictures();
}

void CQuillonDlg::keyPressEvent(QKeyEvent* event) {
    // The window is a dialog underneath: Escape and Enter must never end the
    // viewer. A key that presses a tool button does so only when the button
    // could be clicked; the others go to the playback host.
    const KeyBinding* binding = FindKeyBinding(event->key(), event->modifiers());
    if (!binding) {
        event->ignore();
        return;
    }
    event->accept();
    const int button = binding->toolButton;
    switch (binding->command) {
    case KeyCommand::PlayPause:
        // The play key acts through the button only while the button is enabled; otherwise the
        // playKeyWhileHeld hook is called, if set.
        if (toolButtons_[playback::kPlayButton]->isEnabled()) {
            OnCommand(kToolBarFirstCommand + playback::kPlayButton);
        } else if (playKeyWhileHeld) {
            playKeyWhileHeld(); // kept for the recording being opened
        }
        return;
    case KeyCommand::StepBack:
        Q_EMIT frameStepRequested(-1);
        return;
    case KeyCommand::StepForward:
        Q_EMIT frameStepRequested(1);
        return;
    case KeyCommand::FullScreen:
        ToggleFullScreen();
        return;
    case KeyCommand::LeaveFullScreen:
        LeaveFullScreen();
        return;
    case KeyCommand::Slower:
    case KeyCommand::Faster:
    case KeyCommand::NormalSpeed:
    case KeyCommand::PreviousEvent:
    case KeyCommand::NextEvent:
    case KeyCommand::Back10Seconds:
    case KeyCommand::Forward10Seconds:
    case KeyCommand::EventList:
    case KeyCommand::KeySheet:
        // These are sent on as the enum value of the command.
        Q_EMIT keyCommandIssued(static_cast<int>(binding->command));
        return;
    default:
        break;
    }
    // The remaining bindings name a tool button index, where a negative value means none. The
    // button must be enabled and visible; LayOut hides the tool buttons in full screen.
    CSkinButton* pressed = button >= 0 ? toolButtons_[static_cast<std::size_t>(button)] : nullptr;
    if (pressed && pressed->isEnabled() && pressed->isVisible()) {
        OnCommand(kToolBarFirstCommand + button);
    }
}

} // namespace kv::app
