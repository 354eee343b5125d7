// The playback host's keys beyond the tool bar, the event list and the key
// sheet.
#include "event_list_dlg.h"
#include "file_list_ctrl.h"
#include "filer_container_dlg.h"
#include "folder_tree_ctrl.h"
#include "key_commands.h"
#include "key_sheet_dlg.h"
#include "main_window.h"
#include "message_box.h"
#include "message_dialog.h"
#include "playback_host.h"
#include "ui_texts.h"

#include <QSet>
#include <QTreeWidgetItemIterator>

namespace kv::app {

namespace {

// Used as minus ten and plus ten seconds by the back and forward jump keys.
constexpr int kJumpSeconds = 10;

// Matches on the front path when the event has one, otherwise on the rear path, and returns the
// first matching index or -1. An event with an empty front path and rear path "b" matches an entry
// whose rearPath is "b"; an event with both paths empty matches nothing.
int RowOf(const RecordingList& list, const FoundEvent& event) {
    for (std::size_t i = 0; i < list.size(); ++i) {
        const RecordingEntry& e = list[i];
        if ((!event.frontPath.isEmpty() && e.frontPath == event.frontPath) ||
            (event.frontPath.isEmpty() && !event.rearPath.isEmpty() &&
             e.rearPath == event.rearPath)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

// The int is cast to KeyCommand, and any value outside the listed cases does nothing. The event
// keys reuse the graph's left and right click handlers.
void PlaybackHost::OnKeyCommand(int command) {
    playback::PlaybackController& c = *controller_;
    switch (static_cast<KeyCommand>(command)) {
    case KeyCommand::Slower:
        c.StepSpeed(false);
        break;
    case KeyCommand::Faster:
        c.StepSpeed(true);
        break;
    case KeyCommand::NormalSpeed:
        c.NormalSpeed();
        break;
    case KeyCommand::PreviousEvent:
        c.OnGraphLeftClick();
        break;
    case KeyCommand::NextEvent:
        c.OnGraphRightClick();
        break;
    case KeyCommand::Back10Seconds:
        c.JumpSeconds(-kJumpSeconds);
        break;
    case KeyCommand::Forward10Seconds:
        c.JumpSeconds(kJumpSeconds);
        break;
    case KeyCommand::EventList:
        OpenEventList();
        break;
    case KeyCommand::KeySheet:
        ShowKeySheet();
        break;
    default:
        break;
    }
}

// The dialog is made once, as a top-level window owned by the main window. The QPointer becomes
// null if the dialog is destroyed, so the next call builds a new one. Each call refreshes the
// group and card folder before searching.
void PlaybackHost::OpenEventList() {
    if (!eventList_) {
        eventList_ = new views::CEventListDlg(window_.Fonts().pt10(), &window_);
        eventList_->setWindowFlag(Qt::Window);
        connect(eventList_, &views::CEventListDlg::eventChosen, this,
                [this](const FoundEvent& event) { OpenFoundEvent(event); });
    }
    eventList_->SetGroup(List());
    const SourceKind kind = Browser().sourceKind();
    eventList_->SetCardFolder(kind == SourceKind::Card || kind == SourceKind::Folder
                                  ? Browser().SourceFolder()
                                  : QString());
    // Card scope needs a source folder, so without one the search falls back to the group.
    if (eventList_->scope() == views::EventScope::Card && Browser().SourceFolder().isEmpty()) {
        eventList_->SetScope(views::EventScope::Group);
    }
    eventList_->show();
    eventList_->raise();
    eventList_->activateWindow();
    eventList_->Search();
}

// Made once and reused, like the event list; every call shows and raises it.
void PlaybackHost::ShowKeySheet() {
    if (!keySheet_) {
        keySheet_ = new CKeySheetDlg(window_.Fonts().pt10(), &window_);
        keySheet_->setWindowFlag(Qt::Window);
    }
    keySheet_->show();
    keySheet_->raise();
    keySheet_->activateWindow();
}

bool PlaybackHost::OpenFoundEvent(const FoundEvent& event) {
    playback::PlaybackController& c = *controller_;
    // A refused command returns false and shows no message.
    if (window_.commandsRefused && window_.commandsRefused()) {
        return false;
    }
    const int frame = static_cast<int>(event.frame);
    int row = RowOf(List(), event);
    if (row >= 0) {
        // The recording already loaded and ready is paused in place. Otherwise the resume frame is
        // requested before the row is selected.
        if (row == c.currentRecording && c.Ready()) {
            return c.PauseAt(frame);
        }
        c.RequestResume(frame);
        Browser().SelectRow(row);
        return true;
    }
    // Another folder or group of the card: the first one whose list holds
    // the recording becomes the selection; its rows are ready once the
    // folder change has been handled. Listing a folder may rebuild the items
    // under it, so the tree is walked afresh after each listing, over the
    // items without children (the groups), each path once.
    browser::CFolderTreeCtrl* tree = Browser().tree();
    QTreeWidgetItem* holder = nullptr;
    // Seeded with the selected folder, whose list was already searched above.
    QSet<QString> tried = {tree->ItemPath(SelectedFolder())};
    while (!holder) {
        QTreeWidgetItem* next = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !next; ++it) {
            if ((*it)->childCount() == 0 && !tried.contains(tree->ItemPath(*it))) {
                next = *it;
            }
        }
        if (!next) {
            break;
        }
        tried.insert(tree->ItemPath(next));
        Browser().LoadFolder(next, true);
        if (RowOf(List(), event) >= 0) {
            holder = next;
        }
    }
    // No folder held the recording. The selected folder is listed again, because the walk left the
    // last tried folder's rows in the list.
    if (!holder) {
        if (QTreeWidgetItem* current = SelectedFolder()) {
            Browser().LoadFolder(current, true); // the list as it was
        }
        messages_.ShowMessage(Text(UiText::EventNotFound) + u'\n' + event.recordingName,
                              Text(UiText::ErrorCaption), kMessageOk);
        return false;
    }
    tree->SelectItem(holder);
    // The row is looked up again after the tree's selection change has been handled, because that
    // change rebuilds the list. If the row is gone by then, nothing opens, although true was
    // already returned.
    Post([this, event, frame] {
        const int found = RowOf(List(), event);
        if (found >= 0) {
            controller_->RequestResume(frame);
            Browser().SelectRow(found);
        }
    });
    return true;
}

} // namespace kv::app
