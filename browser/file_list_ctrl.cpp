/*
 * Filters recording entries by the kind letters that open their names, turns each name into short
 * row text, and shows the rows in a single-selection table view that paints them itself.
 * CFileListCtrl keeps the full list in allEntries_ and hands a filtered copy to RecordingRowsModel
 * through Refill. PaintRow reads the model's entries directly and refreshes their unrepaired flags
 * on every paint. The highlighted playing row comes from SetCurrentIndex, separate from the
 * selection, and a selection change emits recordingSelected with the row. SetKindFilter only
 * stores the switch, so the list changes only when Refill runs next.
 */
#include "file_list_ctrl.h"

#include "recording_name.h"
#include "repair.h"
#include "ui_texts.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace kv::browser {

namespace {

// Past the end it returns a null QChar, so a short name matches no letter instead of being read
// out of range.
QChar CharAt(QStringView name, qsizetype i) {
    return i < name.size() ? name[i] : QChar();
}

} // namespace

// Decides from the first three letters. For "AG_S…" with continuous on and impact off, b becomes
// filter[kFilterImpact] = 0 and a stays 0, so the row is hidden even though continuous is on. A
// 'P' first letter or a 'T' third letter brings in the parking switch.
bool PassesKindFilter(QStringView rowName, const KindFilter& filter) {
    const QChar f = CharAt(rowName, 0);
    const QChar s = CharAt(rowName, 1);
    const QChar t = CharAt(rowName, 2);
    const bool continuousMode = f == u'A' || f == u'T';
    const bool parkingMode = f == u'P';

    // The later tests overwrite the earlier ones: the most specific kind of a
    // name decides.
    int b = continuousMode ? filter[kFilterContinuous] : 0;
    // A switch that is on returns at once, but a switch that is off only overwrites b, so a later,
    // more specific test can still show the row.
    if (s == u'G' && continuousMode) {
        b = filter[kFilterImpact];
        if (b == 1) {
            return true;
        }
    }
    // The manual test ignores the first letter, so it applies to continuous and parking names
    // alike.
    if (s == u'M') {
        b = filter[kFilterManual];
        if (b == 1) {
            return true;
        }
    }
    int a = (parkingMode || t == u'T') ? filter[kFilterParking] : 0;
    if (parkingMode && s == u'G') {
        a = filter[kFilterParkingImpact];
        if (a == 1) {
            return true;
        }
    }
    if (s == u'D' && continuousMode) {
        b = filter[kFilterApproaching];
        if (b == 1) {
            return true;
        }
    }
    // The continuous-side result b and the parking-side result a are independent, so either one
    // being on shows the row.
    return b == 1 || a == 1;
}

// Keeps the input order. The reserve covers the case where every entry passes.
RecordingList FilterEntries(const RecordingList& entries, const KindFilter& filter) {
    RecordingList shown;
    shown.reserve(entries.size());
    for (const RecordingEntry& entry : entries) {
        if (PassesKindFilter(entry.rowName(), filter)) {
            shown.push_back(entry);
        }
    }
    return shown;
}

// Names that are not recording names show up to their first dot, or whole if they have none.
QString RowDisplayText(QStringView rowName) {
    if (!IsRecordingName(rowName)) {
        const qsizetype dot = rowName.indexOf(u'.');
        return (dot < 0 ? rowName : rowName.left(dot)).toString();
    }
    // "AG_S-261205-093000-000101F.AVI": kind letters, time, file number.
    const qsizetype length = rowName.size();
    // For "AG_S-261205-093000-000101F.AVI" the time runs from 12 to the dash at 18, giving
    // "093000". The text becomes "AG_S-093000-000101", which drops the date, the camera letter and
    // the extension.
    qsizetype timeEnd = rowName.indexOf(u'-', 12);
    if (timeEnd < 0) {
        timeEnd = length;
    }
    // The clamps to zero keep names shorter than 19 or 5 characters from giving negative lengths.
    const QStringView tail = rowName.right(std::max<qsizetype>(length - 19, 0));
    QString text = rowName.left(4).toString();
    text += u'-';
    text += rowName.mid(12, timeEnd - 12);
    text += u'-';
    text += tail.left(std::max<qsizetype>(tail.size() - 5, 0));
    return text;
}

// A camera counts as unrepaired only if it is marked damaged and has no path or no repaired copy.
// Undamaged cameras always get 0.
void UpdateUnrepaired(RecordingEntry& entry) {
    const auto unrepaired = [](std::int32_t damaged, const QString& path) -> std::int32_t {
        if (damaged != 1) {
            return 0;
        }
        return path.isEmpty() || !HasRepairedCopy(path) ? 1 : 0;
    };
    entry.frontUnrepaired = unrepaired(entry.frontDamaged, entry.frontPath);
    entry.rearUnrepaired = unrepaired(entry.rearDamaged, entry.rearPath);
}

RowColours ColoursOfRow(bool playing, bool impact, bool unrepaired, bool damaged) {
    static const QColor kUnrepairedText(255, 255, 0);
    static const QColor kDamagedText(0, 255, 0);
    RowColours colours;
    // Playing wins over impact for the background. Impact rows turn darker when unrepaired.
    if (playing) {
        colours.background = impact ? QColor(178, 178, 142) : QColor(178, 178, 178);
    } else if (impact) {
        colours.background = unrepaired ? QColor(191, 191, 153) : QColor(255, 255, 204);
    } else {
        colours.background = kListBackground;
    }
    const bool lightRow = playing || impact;
    // Text colour priority: unrepaired yellow, then damaged green, then black on the light playing
    // or impact rows, else white.
    colours.text = unrepaired ? kUnrepairedText
                   : damaged  ? kDamagedText
                   : lightRow ? QColor(0, 0, 0)
                              : QColor(255, 255, 255);
    return colours;
}

// Column 0 takes the client width left after the right margin, never less than 0.
int FileNoColumnWidth(int clientWidth, const UiScale& scale) {
    return std::max(clientWidth - scale(kRightMargin), 0);
}

// ---------------------------------------------------------------------------

RecordingRowsModel::RecordingRowsModel(QObject* parent) : QAbstractTableModel(parent) {}

int RecordingRowsModel::rowCount(const QModelIndex& parent) const {
    // Flat table: a valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int RecordingRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant RecordingRowsModel::data(const QModelIndex& index, int role) const {
    // Only column 0 has text; the trigger column returns an empty variant.
    if (role != Qt::DisplayRole || !index.isValid() || index.column() != 0 || index.row() < 0 ||
        index.row() >= rowCount()) {
        return {};
    }
    return RowDisplayText(entries_[static_cast<std::size_t>(index.row())].rowName());
}

QVariant RecordingRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case 0:
        return Text(UiText::FileNoColumn);
    case 1:
        return Text(UiText::TriggerColumn);
    default:
        return {};
    }
}

// Replacing the list inside a reset makes views drop indexes and selection that point into the old
// list.
void RecordingRowsModel::Reset(RecordingList entries) {
    beginResetModel();
    entries_ = std::move(entries);
    endResetModel();
}

// ---------------------------------------------------------------------------

CFileListCtrl::CFileListCtrl(QWidget* parent)
    : QTableView(parent), model_(new RecordingRowsModel(this)) {
    // The model is parented to the view, so the view owns it.
    setModel(model_);
    setAccessibleName(Text(UiText::RecordingListName));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    verticalHeader()->setDefaultSectionSize(scale_(kRowHeight));
    UpdateScrollBar();
}

void CFileListCtrl::InitColumns() {
    // The fixed first width stays only while the viewport has no width; otherwise FitColumns
    // replaces it.
    setColumnWidth(0, scale_(140));
    setColumnWidth(1, scale_(kTriggerColumnWidth));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::white);
    setPalette(palette);
    FitColumns();
}

void CFileListCtrl::SetScale(const UiScale& scale) {
    scale_ = scale;
    // A minimum of 1 keeps a small scaled row height from being raised to the header's minimum.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(scale_(kRowHeight));
    FitColumns();
    viewport()->update();
}

void CFileListCtrl::Clear() {
    allEntries_.clear();
    model_->Reset({});
    UpdateScrollBar();
    viewport()->update();
}

void CFileListCtrl::SetKindFilter(int index, bool on) {
    if (index >= 0 && index < kKindFilterCount) {
        kindFilter_[static_cast<std::size_t>(index)] = on ? 1 : 0;
    }
}

// Resets over the same entries, for when they were changed in place and views must re-read them.
void RecordingRowsModel::Changed() {
    beginResetModel();
    endResetModel();
}

void CFileListCtrl::EntriesChanged() {
    model_->Changed();
    UpdateScrollBar();
    viewport()->update();
}

void CFileListCtrl::Refill() {
    model_->Reset(FilterEntries(allEntries_, kindFilter_));
    UpdateScrollBar();
    viewport()->update();
}

// Repaints only when the playing row actually changes.
void CFileListCtrl::SetCurrentIndex(int row) {
    if (row == currentIndex_) {
        return;
    }
    currentIndex_ = row;
    viewport()->update();
}

void CFileListCtrl::UpdateScrollBar() {
    // The bar stays on screen; with nothing to scroll it is merely disabled.
    QScrollBar* bar = verticalScrollBar();
    bar->setEnabled(bar->maximum() > bar->minimum());
}

void CFileListCtrl::FitColumns() {
    const int width = viewport()->width();
    // Before the viewport has a size, the current widths are kept.
    if (width <= 0) {
        return;
    }
    setColumnWidth(0, FileNoColumnWidth(width, scale_));
    setColumnWidth(1, scale_(kTriggerColumnWidth));
}

void CFileListCtrl::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    FitColumns();
}

// The scroll range is recomputed here, so the bar's enabled state is refreshed after it.
void CFileListCtrl::updateGeometries() {
    QTableView::updateGeometries();
    UpdateScrollBar();
}

// Replaces QTableView's painting. The dirty area is filled with the list colour first, so space
// below the last row shows as list background.
void CFileListCtrl::paintEvent(QPaintEvent* event) {
    QWidget* area = viewport();
    if (area->width() == 0) {
        return;
    }
    QPainter painter(area);
    painter.fillRect(event->rect(), kListBackground);
    if (model_->columnCount() == 0 || model_->rowCount() == 0) {
        return;
    }
    const int rowWidth = columnWidth(0) + columnWidth(1);
    const QRect dirty = event->rect();
    // rowAt gives -1 outside the rows. The top is clamped to row 0, and a bottom past the last row
    // is clamped to the final row.
    int first = rowAt(dirty.top());
    if (first < 0) {
        first = 0;
    }
    int last = rowAt(dirty.bottom());
    if (last < 0) {
        last = model_->rowCount() - 1;
    }
    for (int row = first; row <= last; ++row) {
        const QRect bounds(0, rowViewportPosition(row), rowWidth, rowHeight(row));
        PaintRow(painter, row, bounds);
    }
}

// Writes into the model's entry, so the unrepaired flags follow repaired copies that appear
// between paints.
void CFileListCtrl::PaintRow(QPainter& painter, int row, const QRect& rowBounds) {
    const QVariant text = model_->data(model_->index(row, 0));
    if (!text.isValid()) {
        return;
    }
    RecordingEntry& entry = model_->entries()[static_cast<std::size_t>(row)];
    UpdateUnrepaired(entry);
    const bool unrepaired = entry.frontUnrepaired == 1 || entry.rearUnrepaired == 1;
    const bool damaged = entry.frontDamaged == 1 || entry.rearDamaged == 1;
    const bool impact = IsImpactRecording(entry.rowName());
    const RowColours colours = ColoursOfRow(row == currentIndex_, impact, unrepaired, damaged);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rowBounds, colours.background);
    // The frame reaches one pixel past the row, so neighbouring rows share
    // their border lines.
    painter.setPen(QPen(kRowFrame, 0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rowBounds);

    painter.setFont(font());
    painter.setPen(colours.text);
    // Only the left side is indented; the text keeps the full row height and is centred
    // vertically.
    const QRect textRect = rowBounds.adjusted(scale_(kTextIndent), 0, 0, 0);
    const QString shown =
        painter.fontMetrics().elidedText(text.toString(), Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();
}

// Each selected row arrives once per column, and skipping consecutive indexes of the same row
// emits one signal per row. For example, (3,0) and (3,1) emit 3 once.
void CFileListCtrl::selectionChanged(const QItemSelection& selected,
                                     const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    int handed = -1;
    for (const QModelIndex& index : selected.indexes()) {
        if (index.row() != handed) {
            handed = index.row();
            Q_EMIT recordingSelected(handed);
        }
    }
}

} // namespace kv::browser
