/*
 * Adapts the main window and the playback host to the two interfaces the file commands use. Widget
 * work goes to the CQuillonDlg's controls, tool bar, timer and playlist work goes to the
 * PlaybackHost, and list work goes to the window's recording list and browser. Only references are
 * held, so the window and the host must outlive this object. Source kinds cross the interface as
 * int and are cast back to SourceKind.
 */
#include "command_ports.h"

#include "file_list_ctrl.h"
#include "filer_container_dlg.h"
#include "main_window.h"
#include "movie_dialog.h"
#include "movie_static.h"
#include "playback_host.h"
#include "playback_timers.h"
#include "skin_button.h"
#include "skin_progress_bar.h"
#include "task_badge.h"
#include "tool_bar.h"

#include <QItemSelectionModel>

#include <vector>

namespace kv::app {

WindowCommandPorts::WindowCommandPorts(CQuillonDlg& window, PlaybackHost& host)
    : window_(window), host_(host) {}

// -- CommandWindow

QWidget* WindowCommandPorts::DialogOwner() {
    return &window_;
}

void WindowCommandPorts::ShowProgressBar() {
    CSkinProgressBarCtrl* bar = window_.ProgressBar();
    // The geometry is taken from the window's current layout each time the bar is shown, so the
    // bar follows a resized window.
    bar->setGeometry(window_.Layout().progressBar);
    bar->show();
    bar->raise();
    // repaint paints at once, whereas SetProgressPosition below only schedules a paint with
    // update.
    bar->repaint();
}

void WindowCommandPorts::SetProgressPosition(int percent) {
    CSkinProgressBarCtrl* bar = window_.ProgressBar();
    bar->SetPosition(percent);
    bar->raise();
    bar->update();
}

void WindowCommandPorts::HideProgressBar() {
    window_.ProgressBar()->hide();
}

std::vector<QWidget*> WindowCommandPorts::OtherControls() const {
    std::vector<QWidget*> controls;
    // Any of the four widgets that is null is left out of the list.
    for (QWidget* w :
         {window_.GraphPane(), static_cast<QWidget*>(window_.Panel(0)),
          static_cast<QWidget*>(window_.Panel(1)), static_cast<QWidget*>(window_.MapWindow())}) {
        if (w) {
            controls.push_back(w);
        }
    }
    return controls;
}

void WindowCommandPorts::DisableControls() {
    // Every tool button and the close, maximise and minimise caption buttons are switched off, so
    // none of them can be used while the command works.
    for (int i = 0; i < playback::kToolButtons; ++i) {
        window_.ToolButton(i)->setEnabled(false);
    }
    for (int id : {kCommandClose, kCommandMaximise, kCommandMinimise}) {
        window_.CaptionButton(id)->setEnabled(false);
    }
    window_.BrowserPane()->setEnabled(false);
    window_.InfoPane()->setEnabled(false);
    for (QWidget* w : OtherControls()) {
        w->setEnabled(false);
    }
}

void WindowCommandPorts::EnableControls() {
    // Only these four are switched on directly; the rest is restored through the host's tool bar
    // rules below.
    for (QWidget* w : OtherControls()) {
        w->setEnabled(true);
    }
    // The tool bar, the caption buttons, the browser and the information
    // panel follow the tool bar's rules for the state the command left. After
    // an open that failed with its message they stay as that open left them.
    if (host_.Controller().errorShown) {
        host_.ApplyToolbarAgain();
    } else {
        host_.RefreshToolbar();
    }
}

void WindowCommandPorts::SetMainPanelShown(bool shown) {
    // Only the panel of the view that is currently the main view is affected.
    window_.Panel(window_.mainView())->setVisible(shown);
}

void WindowCommandPorts::ShowTaskProgress(const QString& text, int percent) {
    CTaskBadge* badge = window_.TaskBadge();
    badge->SetProgress(text, percent);
    // show and raise happen only on the first report, while the badge is hidden; later reports
    // only change its text and percentage.
    if (!badge->isVisible()) {
        badge->show();
        badge->raise();
    }
}

void WindowCommandPorts::HideTaskProgress() {
    window_.TaskBadge()->hide();
}

void WindowCommandPorts::RefreshToolBar() {
    host_.RefreshToolbar();
}

void WindowCommandPorts::RepaintPanels() {
    host_.RepaintPanels();
}

void WindowCommandPorts::SetSpeedLabel(const QString& label) {
    host_.SetSpeedLabel(label);
}

void WindowCommandPorts::StopTick() {
    host_.Stop(playback::kTickTimer);
}

// -- CommandBrowser

RecordingList& WindowCommandPorts::shownEntries() {
    return window_.RecordingListCtrl()->mutableShownEntries();
}

RecordingList& WindowCommandPorts::allEntries() {
    return window_.RecordingListCtrl()->mutableAllEntries();
}

void WindowCommandPorts::RedrawList() {
    window_.RecordingListCtrl()->EntriesChanged();
    // The player plays from the rows the list shows.
    host_.Controller().SetPlaylist(host_.List());
    window_.Browser()->update(); // the count
}

RecordingList WindowCommandPorts::CollectAllRecordings() {
    return window_.Browser()->CollectAllRecordings();
}

int WindowCommandPorts::selectedRow() {
    browser::CFileListCtrl* list = window_.RecordingListCtrl();
    const QModelIndex focused = list->selectionModel()->currentIndex();
    // A row counts only when it is both the current index and selected. For example, focus on row
    // 3 with the selection cleared gives -1.
    if (!focused.isValid() || !list->selectionModel()->isRowSelected(focused.row(), {})) {
        return -1;
    }
    return focused.row();
}

int WindowCommandPorts::currentIndex() {
    return window_.RecordingListCtrl()->currentIndex();
}

void WindowCommandPorts::SetCurrentIndex(int row) {
    window_.RecordingListCtrl()->SetCurrentIndex(row);
}

void WindowCommandPorts::SelectRow(int index, bool keep) {
    // The browser takes keep as an int: 1 or 0.
    window_.Browser()->SelectRow(index, keep ? 1 : 0);
}

int WindowCommandPorts::sourceKind() {
    return static_cast<int>(window_.Browser()->sourceKind());
}

QString WindowCommandPorts::sourcePath() {
    return window_.Browser()->sourcePath();
}

void WindowCommandPorts::OpenSource(const QString& path, int kind) {
    // The int kind from the interface is cast back to SourceKind for the host.
    host_.OpenSource(path, static_cast<SourceKind>(kind));
}

} // namespace kv::app
