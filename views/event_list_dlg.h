#pragma once

#include "event_search.h"
#include "recording_entry.h"

#include <QDialog>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

// The event list: every event of the group on show or of the whole card, in
// time order, found on a worker thread with progress and a cancel button,
// filtered by kind and by a smallest peak. Choosing a row (double-click,
// Enter or Open) hands its event to the main window, which opens the
// recording paused at the event's frame.
namespace kv::views {

enum class EventScope : int { Group, Card };

// The table's texts of one event, column by column: time, kind, peak with
// its axis, speed, position, recording, frame.
QStringList EventRowTexts(const FoundEvent& event);

class CEventListDlg : public QDialog {
    Q_OBJECT

public:
    explicit CEventListDlg(const QFont& font, QWidget* parent = nullptr);
    // Cancels a search under way and waits for its worker.
    ~CEventListDlg() override;
    CEventListDlg(const CEventListDlg&) = delete;
    CEventListDlg& operator=(const CEventListDlg&) = delete;

    // What a search reads: the recordings of the group on show and the folder
    // of the card (or folder) opened. Setting them does not search.
    void SetGroup(RecordingList group);
    void SetCardFolder(const QString& folder);
    void SetScope(EventScope scope);
    EventScope scope() const { return scope_; }

    // Starts a search of the scope's recordings (giving up one under way).
    void Search();
    void CancelSearch();
    bool searching() const { return worker_.joinable() && !finished_; }

    // The filter applied to the events found; the table follows at once.
    void SetFilter(const EventFilter& filter);
    EventFilter filter() const;

    // Every event the last finished search found, and those the filter shows
    // (in the table's order).
    const std::vector<FoundEvent>& found() const { return found_; }
    const std::vector<FoundEvent>& shown() const { return shown_; }
    int recordingsRead() const { return recordingsRead_; }
    bool lastCancelled() const { return cancelled_; }

    // Hands the row's event on (as a double-click would); false for no row.
    bool ChooseRow(int row);

    QTableWidget* table() const { return table_; }
    QLabel* status() const { return status_; }
    QProgressBar* progress() const { return progress_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* cancelButton() const { return cancel_; }

Q_SIGNALS:
    void eventChosen(const kv::FoundEvent& event, kv::views::EventScope scope);
    // A search ended (found, cancelled or failed); the table is filled.
    void searchEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void JoinWorker();
    void OnProgress(int serial, int done, int total);
    void OnFinished(int serial, std::shared_ptr<EventSearchResult> result);
    void Refill();
    void ShowIdle();

    RecordingList group_;
    QString cardFolder_;
    EventScope scope_ = EventScope::Group;
    EventScope searchedScope_ = EventScope::Group;
    std::vector<FoundEvent> found_;
    std::vector<FoundEvent> shown_;
    int recordingsRead_ = 0;
    bool cancelled_ = false;

    std::thread worker_;
    std::shared_ptr<std::atomic<bool>> cancelFlag_;
    std::atomic<bool> finished_{true};
    int serial_ = 0;

    QRadioButton* groupScope_ = nullptr;
    QRadioButton* cardScope_ = nullptr;
    QComboBox* kind_ = nullptr;
    QDoubleSpinBox* minPeak_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* open_ = nullptr;
    QTableWidget* table_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
};

} // namespace kv::views
