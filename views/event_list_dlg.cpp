/*
 * A dialog that searches recordings for events on a worker thread and lists them. Search starts a
 * thread that gathers recordings (the card folder or the group), runs FindEvents with a cancel
 * flag, and queues progress and the final result back to the dialog, each tagged with a serial.
 * OnFinished keeps the events in found_. Refill filters them by kind and minimum peak into shown_
 * and rebuilds the table without searching again. Choosing a row emits it together with the scope
 * the search ran under.
 */
#include "event_list_dlg.h"

#include "catalogue.h"
#include "event_codes.h"
#include "ui_texts.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace kv::views {

namespace {

// The order matches both the header labels set in the constructor and the list EventRowTexts
// returns. kColumns is the count.
enum Column : int { kTime, kKind, kPeak, kSpeed, kPosition, kRecording, kFrame, kColumns };

QString Fixed(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

} // namespace

// A missing speed becomes "-". So does a position where either coordinate is missing. Speed is
// rounded to whole numbers, so 42.6 shows as "43 km/h".
QStringList EventRowTexts(const FoundEvent& e) {
    const QString none = QStringLiteral("-");
    const QString peak = Fixed(e.peakG, 2) + QStringLiteral(" G ") + AxisLetter(e.peakAxis);
    const QString speed =
        e.speedKmh == kNoSpeed ? none : Fixed(e.speedKmh, 0) + QStringLiteral(" km/h");
    const QString position =
        e.latitude == kNoCoordinate || e.longitude == kNoCoordinate
            ? none
            : Fixed(e.latitude, 6) + QStringLiteral(", ") + Fixed(e.longitude, 6);
    return {EventTimeText(e.time), EventLabel(e.code),      peak, speed, position,
            e.recordingName,       QString::number(e.frame)};
}

CEventListDlg::CEventListDlg(const QFont& font, QWidget* parent) : QDialog(parent) {
    setWindowTitle(Text(UiText::EventListTitle));
    setFont(font);
    setAccessibleName(Text(UiText::EventListTitle));

    groupScope_ = new QRadioButton(Text(UiText::EventScopeGroup), this);
    cardScope_ = new QRadioButton(Text(UiText::EventScopeCard), this);
    groupScope_->setChecked(true);
    kind_ = new QComboBox(this);
    // The item data is the event code, or -1 for all kinds. filter() reads it back.
    kind_->addItem(Text(UiText::EventKindAll), -1);
    for (int code = 0; code < kEventCodeCount; ++code) {
        kind_->addItem(EventLabel(code), code);
    }
    kind_->setAccessibleName(Text(UiText::EventColumnKind));
    minPeak_ = new QDoubleSpinBox(this);
    minPeak_->setRange(0.0, 5.0);
    minPeak_->setSingleStep(0.1);
    minPeak_->setDecimals(2);
    minPeak_->setSuffix(QStringLiteral(" G"));
    minPeak_->setAccessibleName(Text(UiText::EventMinPeak));
    search_ = new QPushButton(Text(UiText::EventSearchButton), this);
    cancel_ = new QPushButton(Text(UiText::EventCancelButton), this);
    open_ = new QPushButton(Text(UiText::EventOpenButton), this);
    // Cancel stays disabled until a search runs.
    cancel_->setEnabled(false);

    table_ = new QTableWidget(0, kColumns, this);
    table_->setHorizontalHeaderLabels(
        {Text(UiText::EventColumnTime), Text(UiText::EventColumnKind),
         Text(UiText::EventColumnPeak), Text(UiText::EventColumnSpeed),
         Text(UiText::EventColumnPosition), Text(UiText::EventColumnRecording),
         Text(UiText::EventColumnFrame)});
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setAccessibleName(Text(UiText::EventListTitle));
    progress_ = new QProgressBar(this);
    // The bar works in percent. OnProgress converts done/total to that scale.
    progress_->setRange(0, 100);
    progress_->setVisible(false);
    status_ = new QLabel(this);

    auto* top = new QHBoxLayout;
    top->addWidget(groupScope_);
    top->addWidget(cardScope_);
    top->addSpacing(16);
    top->addWidget(new QLabel(Text(UiText::EventColumnKind), this));
    top->addWidget(kind_);
    top->addWidget(new QLabel(Text(UiText::EventMinPeak), this));
    top->addWidget(minPeak_);
    top->addStretch(1);
    top->addWidget(search_);
    top->addWidget(cancel_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(progress_, 1);
    bottom->addWidget(open_);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(table_, 1);
    column->addLayout(bottom);
    resize(1040, 480);

    // Only the group button is watched. Because sibling radio buttons are exclusive, checking the
    // card button unchecks this one, and that sets Card.
    connect(groupScope_, &QRadioButton::toggled, this,
            [this](bool on) { scope_ = on ? EventScope::Group : EventScope::Card; });
    connect(search_, &QPushButton::clicked, this, &CEventListDlg::Search);
    connect(cancel_, &QPushButton::clicked, this, &CEventListDlg::CancelSearch);
    connect(open_, &QPushButton::clicked, this, [this] { ChooseRow(table_->currentRow()); });
    connect(table_, &QTableWidget::doubleClicked, this,
            [this](const QModelIndex& index) { ChooseRow(index.row()); });
    // The filter lets Enter or Return on the table choose the current row.
    table_->installEventFilter(this);
    // Changing the kind or the minimum peak only refilters the results already found.
    connect(kind_, &QComboBox::currentIndexChanged, this, [this] { Refill(); });
    connect(minPeak_, &QDoubleSpinBox::valueChanged, this, [this] { Refill(); });
    ShowIdle();
}

CEventListDlg::~CEventListDlg() {
    // The destructor raises the cancel flag and waits, so no worker thread outlives the dialog.
    JoinWorker();
}

void CEventListDlg::SetGroup(RecordingList group) {
    group_ = std::move(group);
}

void CEventListDlg::SetCardFolder(const QString& folder) {
    cardFolder_ = folder;
    // With an empty folder the card scope cannot be picked.
    cardScope_->setEnabled(!folder.isEmpty());
}

void CEventListDlg::SetScope(EventScope scope) {
    scope_ = scope;
    (scope == EventScope::Group ? groupScope_ : cardScope_)->setChecked(true);
}

// Raising the flag before joining lets FindEvents stop early instead of finishing the whole
// search.
void CEventListDlg::JoinWorker() {
    if (cancelFlag_) {
        cancelFlag_->store(true);
    }
    if (worker_.joinable()) {
        worker_.join();
    }
}

void CEventListDlg::Search() {
    // A running search is stopped first. It keeps its own copy of the old flag, which stays set,
    // while the new search gets a fresh one.
    JoinWorker();
    cancelFlag_ = std::make_shared<std::atomic<bool>>(false);
    finished_ = false;
    // Results from any earlier search carry a lower serial and are dropped by OnProgress and
    // OnFinished.
    const int serial = ++serial_;
    // The scope is recorded now, so eventChosen reports the scope the results came from even if
    // the radio buttons change later.
    searchedScope_ = scope_;
    search_->setEnabled(false);
    cancel_->setEnabled(true);
    progress_->setValue(0);
    progress_->setVisible(true);
    status_->setText(Text(UiText::EventSearchingFormat).arg(0).arg(0));

    // What the worker hands back is queued to the dialog, and dropped when the
    // dialog is gone (it waits for the worker when destroyed, so a pointer
    // guard is enough) or a newer search began (the serial).
    QPointer<CEventListDlg> self(this);
    const auto post = [self](std::function<void(CEventListDlg&)> task) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, task = std::move(task)] {
                if (self) {
                    task(*self);
                }
            },
            Qt::QueuedConnection);
    };
    // The scope, group and folder are captured by the lambda, so later SetGroup or SetCardFolder
    // calls do not reach a running search.
    worker_ = std::thread([post, serial, flag = cancelFlag_, scope = scope_, group = group_,
                           folder = cardFolder_] {
        RecordingList recordings;
        if (scope == EventScope::Card) {
            Catalogue catalogue;
            int files = 0;
            // With no folder the card scope searches an empty list.
            if (!folder.isEmpty()) {
                CollectAll(catalogue, folder, recordings, files, 0);
            }
        } else {
            recordings = group;
        }
        auto result = std::make_shared<EventSearchResult>(
            FindEvents(recordings, EventFilter{}, flag.get(), [post, serial](int done, int total) {
                post([serial, done, total](CEventListDlg& dlg) {
                    dlg.OnProgress(serial, done, total);
                });
            }));
        // A cancel that arrives after FindEvents returns still marks the result as cancelled.
        result->cancelled = result->cancelled || flag->load();
        // The result is held through a shared pointer so the copyable task can carry it to the
        // dialog.
        post([serial, result](CEventListDlg& dlg) { dlg.OnFinished(serial, result); });
    });
}

void CEventListDlg::CancelSearch() {
    if (cancelFlag_) {
        cancelFlag_->store(true);
    }
}

// With done 3 and total 8 the bar shows 300 / 8 = 37. A total of 0 shows 0.
void CEventListDlg::OnProgress(int serial, int done, int total) {
    if (serial != serial_ || finished_) {
        return;
    }
    progress_->setValue(total > 0 ? done * 100 / total : 0);
    status_->setText(Text(UiText::EventSearchingFormat).arg(done).arg(total));
}

void CEventListDlg::OnFinished(int serial, std::shared_ptr<EventSearchResult> result) {
    if (serial != serial_) {
        return;
    }
    // The worker has already posted its last task, so this join only waits for the thread to end.
    if (worker_.joinable()) {
        worker_.join();
    }
    finished_ = true;
    cancelled_ = result->cancelled;
    recordingsRead_ = result->recordingsRead;
    // A cancelled search keeps no events, so the table comes up empty.
    found_ = cancelled_ ? std::vector<FoundEvent>{} : std::move(result->events);
    Refill();
    ShowIdle();
    Q_EMIT searchEnded();
}

// The count is of the rows left after filtering, not of everything found.
void CEventListDlg::ShowIdle() {
    search_->setEnabled(true);
    cancel_->setEnabled(false);
    progress_->setVisible(false);
    if (cancelled_) {
        status_->setText(Text(UiText::EventSearchCancelled));
    } else {
        status_->setText(Text(UiText::EventCountFormat)
                             .arg(static_cast<qsizetype>(shown_.size()))
                             .arg(recordingsRead_));
    }
}

EventFilter CEventListDlg::filter() const {
    EventFilter f;
    const int code = kind_->currentData().toInt();
    // With all kinds selected (-1), codes keeps the EventFilter default.
    if (code >= 0) {
        f.codes = EventFilter::Only(code);
    }
    f.minPeakG = minPeak_->value();
    return f;
}

void CEventListDlg::SetFilter(const EventFilter& filter) {
    int index = 0;
    // If no single code matches filter.codes, index stays 0, the all-kinds item.
    for (int code = 0; code < kEventCodeCount; ++code) {
        if (filter.codes == EventFilter::Only(code)) {
            index = kind_->findData(code);
        }
    }
    // The blockers keep each setter from calling Refill, so the table is rebuilt once, below.
    const QSignalBlocker quietKind(kind_);
    const QSignalBlocker quietPeak(minPeak_);
    kind_->setCurrentIndex(index);
    minPeak_->setValue(filter.minPeakG);
    Refill();
}

void CEventListDlg::Refill() {
    const EventFilter f = filter();
    shown_.clear();
    for (const FoundEvent& e : found_) {
        if (f.Accepts(e)) {
            shown_.push_back(e);
        }
    }
    // Table rows line up with shown_ indexes, which ChooseRow relies on.
    table_->setRowCount(static_cast<int>(shown_.size()));
    for (int row = 0; row < static_cast<int>(shown_.size()); ++row) {
        const QStringList texts = EventRowTexts(shown_[static_cast<std::size_t>(row)]);
        for (int column = 0; column < kColumns; ++column) {
            auto* item = new QTableWidgetItem(texts.value(column));
            if (column == kPeak || column == kSpeed || column == kFrame) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            table_->setItem(row, column, item);
        }
    }
    table_->resizeColumnsToContents();
    // While a search runs, the status line keeps its progress text instead of the count.
    if (finished_) {
        ShowIdle();
    }
}

bool CEventListDlg::ChooseRow(int row) {
    // With no current row (-1), nothing is emitted.
    if (row < 0 || row >= static_cast<int>(shown_.size())) {
        return false;
    }
    Q_EMIT eventChosen(shown_[static_cast<std::size_t>(row)], searchedScope_);
    return true;
}

bool CEventListDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ChooseRow(table_->currentRow());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Closing only raises the cancel flag. The worker is joined later by OnFinished, the next Search
// or the destructor.
void CEventListDlg::closeEvent(QCloseEvent* event) {
    CancelSearch();
    QDialog::closeEvent(event);
}

} // namespace kv::views
