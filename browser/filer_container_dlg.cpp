/*
 * Loads a recording source into a folder tree and a recording list, and draws the six kind-filter
 * checkboxes with their labels and the count of listed rows around them. In zoom mode it shows a
 * picture and a hint instead. OpenSource resets the list, the tree and the catalogue's sequence
 * counter, scans a card, a folder or a single file into a RecordingList, sorts it and hands it to
 * the list. It then points the watcher at the source, whose sourceVanished is passed on as
 * sourceLost. LayOut recomputes every child's geometry on each resize, scale or layout change and
 * records clientRect_, which painting reads. Filter labels are placed with the same FilterShifts
 * calculation as their buttons, so each label follows its box.
 */
#include "filer_container_dlg.h"

#include "card_layout.h"
#include "file_list_ctrl.h"
#include "folder_tree_ctrl.h"
#include "movie_resource.h"
#include "settings_keys.h"
#include "skin_bitmap.h"
#include "skin_button.h"
#include "source_choice.h"
#include "source_volumes.h"
#include "ui_texts.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStorageInfo>

#include <algorithm>

namespace kv::browser {

namespace {

const QColor kFrameColour(170, 170, 170);
const QColor kFillColour(49, 49, 49);

// Indexed by filter number, in the same order as the button ids and the list's kind filters.
constexpr std::array<UiText, kKindFilterCount> kFilterLabels{
    UiText::FilterContinuous, UiText::FilterImpact,        UiText::FilterManual,
    UiText::FilterParking,    UiText::FilterParkingImpact, UiText::FilterApproaching};
constexpr std::array<UiText, kKindFilterCount> kFilterTips{
    UiText::FilterContinuousTip, UiText::FilterImpactTip,        UiText::FilterManualTip,
    UiText::FilterParkingTip,    UiText::FilterParkingImpactTip, UiText::FilterApproachingTip};

// Design offsets of the filter buttons from the first one, per layout.
struct FilterGrid {
    int x;
    int y;
};
// Design offsets, multiplied by the scale later; in the side layout the sixth filter opens a
// second row, 18 below the first.
constexpr std::array<FilterGrid, kKindFilterCount> kSideGrid{FilterGrid{0, 0}, {55, 0},  {110, 0},
                                                             {202, 0},         {257, 0}, {0, 18}};
// Two rows of three, 14 apart.
constexpr std::array<FilterGrid, kKindFilterCount> kStackedGrid{
    FilterGrid{0, 0}, {82, 0}, {152, 0}, {0, 14}, {82, 14}, {152, 14}};

// How far right of its design place each filter box and its label stand, in
// pixels: a box moves right when the label before it in its row, drawn in
// font, would reach closer than 4 × S to it (the layout leaves room for the
// Japanese labels; English ones are longer). labelLeft is the design offset
// of a label from the box it belongs to.
std::array<int, kKindFilterCount> FilterShifts(const std::array<FilterGrid, kKindFilterCount>& grid,
                                               int left, int labelLeft, const UiScale& scale,
                                               const QFont& font) {
    // Shifts build on each other: a box pushed right pushes its label, which can push the next box
    // in the same row further.
    const QFontMetrics metrics(font);
    std::array<int, kKindFilterCount> shifts{};
    // Starts at 1 because the first box of a row never moves.
    for (std::size_t i = 1; i < grid.size(); ++i) {
        // A new row starts again from its design place, so its shift stays 0 (for example index 5
        // of the side grid).
        if (grid[i].y != grid[i - 1].y) {
            continue;
        }
        // Worked example at scale 1 with the side grid, left 7 and labelLeft 20: label 0 starts at
        // 20; if its text is 45 wide, it ends at 65. With 4 added that is 69, and box 1's design
        // place is 7+55=62, so box 1 and its label shift 7.
        const int labelEnd = scale(labelLeft + grid[i - 1].x) + shifts[i - 1] +
                             metrics.horizontalAdvance(Text(kFilterLabels[i - 1]));
        shifts[i] = std::max(0, labelEnd + scale(4) - scale(left + grid[i].x));
    }
    return shifts;
}

// True only when path is the root of a valid, ready mounted volume; both sides go through
// cleanPath, so a trailing separator or "." segments do not change the result.
bool IsMountRoot(const QString& path) {
    const QStorageInfo info(path);
    return info.isValid() && info.isReady() &&
           QDir::cleanPath(info.rootPath()) == QDir::cleanPath(path);
}

} // namespace

// volumes_ is taken from systemVolumes_, which is declared before it, so the default lister exists
// when the pointer is set; the watcher is created here and owned by the pane.
CFilerContainerDlg::CFilerContainerDlg(const UiScale& scale, const UiFonts& fonts,
                                       SettingsStore store, QWidget* parent)
    : QWidget(parent), scale_(scale), fonts_(fonts), store_(std::move(store)),
      systemVolumes_(std::make_unique<SystemVolumeLister>()), volumes_(systemVolumes_.get()),
      watcher_(std::make_unique<CMovieResource>()) {
    setObjectName(QStringLiteral("fileBrowser"));
    setAccessibleName(Text(UiText::FolderTreeName));

    pathEdit_ = new QLineEdit(this);
    pathEdit_->setObjectName(QStringLiteral("pathEdit"));
    pathEdit_->setReadOnly(true);
    pathEdit_->setFont(fonts_.pt10());
    pathEdit_->hide(); // kept for the path; never on screen

    tree_ = new CFolderTreeCtrl(this);
    tree_->setFont(fonts_.pt13());
    tree_->SetScale(scale_);
    // The tree's selection signal is relayed unchanged; the pane loads nothing itself on
    // selection.
    connect(tree_, &CFolderTreeCtrl::folderSelected, this, &CFilerContainerDlg::folderSelected);

    list_ = new CFileListCtrl(this);
    list_->setFont(fonts_.pt13());
    list_->SetScale(scale_);
    list_->InitColumns();

    // Must follow the creation of list_, because switching each filter on refills the list and
    // selects its first row.
    CreateFilterButtons();
    connect(watcher_.get(), &CMovieResource::sourceVanished, this, &CFilerContainerDlg::sourceLost);
}

CFilerContainerDlg::~CFilerContainerDlg() {
    // The watcher thread ends before the children go.
    watcher_.reset();
}

void CFilerContainerDlg::CreateFilterButtons() {
    for (int i = 0; i < kKindFilterCount; ++i) {
        // Button ids run consecutively from kFilterButtonFirstId, one per filter index.
        auto* button = new CSkinCheckButton(kFilterButtonFirstId + i, QString(), this);
        button->SetSkin(skin::kCheckBox, scale_.factor(), devicePixelRatioF());
        button->setToolTip(Text(kFilterTips[static_cast<std::size_t>(i)]));
        button->setAccessibleName(Text(kFilterLabels[static_cast<std::size_t>(i)]));
        connect(button, &CSkinCheckButton::commandClicked, this,
                [this, i, button](int) { SetKindFilter(i, !button->switchedOn()); });
        filterButtons_[static_cast<std::size_t>(i)] = button;
        // Every filter starts switched on.
        SetKindFilter(i, true);
    }
    // SetKindFilter marks a change each time; clearing it here keeps the initial setup from being
    // reported by TakeFilterChanged.
    filterChanged_ = false;
}

void CFilerContainerDlg::SetVolumeLister(const VolumeLister* volumes) {
    // Passing null goes back to the pane's own system lister; a given lister is only pointed to
    // and must outlive its use here.
    volumes_ = volumes ? volumes : systemVolumes_.get();
}

// Fonts are reapplied so the children re-measure, and the checkbox skins are reloaded at the new
// factor before the layout is redone.
void CFilerContainerDlg::SetScale(const UiScale& scale) {
    scale_ = scale;
    tree_->setFont(fonts_.pt13());
    tree_->SetScale(scale);
    list_->setFont(fonts_.pt13());
    list_->SetScale(scale);
    pathEdit_->setFont(fonts_.pt10());
    for (CSkinCheckButton* button : filterButtons_) {
        button->SetSkin(skin::kCheckBox, scale.factor(), devicePixelRatioF());
    }
    LayOut();
}

// ---------------------------------------------------------------------------
// Layout and painting.

void CFilerContainerDlg::SetLayoutMode(BrowserLayout mode) {
    layoutMode_ = mode;
    LayOut();
}

void CFilerContainerDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayOut();
}

// A zero-width pane keeps its earlier geometry and clientRect_, so painting still has the last
// laid-out rectangle.
void CFilerContainerDlg::LayOut() {
    const QRect r = rect();
    if (r.width() == 0) {
        return;
    }
    clientRect_ = r;
    if (layoutMode_ == BrowserLayout::Side) {
        PlaceSide(r);
    } else {
        PlaceStacked(r);
    }
    PlaceFilterButtons(r);
    // Reapplies visibility after placing, so zoom mode keeps the tree, list and buttons hidden
    // across relayouts.
    ShowContents(!zoomMode_);
}

// Tree at x 4 and list at x 220, both from y 44 down to 4 above the bottom; at scale 1 a pane 300
// high gives both a height of 252. The path field sits at the top, as tall as a 10-point line plus
// 7.
void CFilerContainerDlg::PlaceSide(const QRect& r) {
    const int h = QFontMetrics(fonts_.pt10()).height();
    const int height = r.height() - scale_(48);
    tree_->setGeometry(r.left() + scale_(4), r.top() + scale_(44), scale_(213), height);
    list_->setGeometry(r.left() + scale_(220), r.top() + scale_(44), scale_(228), height);
    pathEdit_->setGeometry(r.left() + scale_(4), r.top() + scale_(5), scale_(382), h + scale_(7));
}

// Tree from y 24 to 308 and list from y 356 to 4 above the bottom, both nearly full width; the
// filter rows at 312 and 326 fall in the gap. The path field's top is 13 minus a line height, so
// its bottom lands at 20, above the tree.
void CFilerContainerDlg::PlaceStacked(const QRect& r) {
    const int h = QFontMetrics(fonts_.pt10()).height();
    const int width = r.width() - scale_(8);
    tree_->setGeometry(r.left() + scale_(4), r.top() + scale_(24), width, scale_(284));
    list_->setGeometry(r.left() + scale_(4), r.top() + scale_(356), width,
                       r.height() - scale_(360));
    pathEdit_->setGeometry(r.left() + scale_(4), r.top() + scale_(13) - h, width, h + scale_(7));
}

// Labels stand 13 right of their box in both layouts (20−7 and 18−5); that offset is passed to
// FilterShifts so the buttons shift exactly like FilterLabelBox's labels.
void CFilerContainerDlg::PlaceFilterButtons(const QRect& r) {
    const bool side = layoutMode_ == BrowserLayout::Side;
    const auto& grid = side ? kSideGrid : kStackedGrid;
    const int left = side ? 7 : 5;
    const int top = side ? 8 : 312;
    const auto shifts = FilterShifts(grid, left, side ? 20 : 18, scale_, fonts_.pt10());
    for (int i = 0; i < kKindFilterCount; ++i) {
        const FilterGrid g = grid[static_cast<std::size_t>(i)];
        // The button draws its 12 × 12 mark 4 below its own top.
        filterButtons_[static_cast<std::size_t>(i)]->setGeometry(
            r.left() + scale_(left + g.x) + shifts[static_cast<std::size_t>(i)],
            r.top() + scale_(top + g.y) - scale_(4), scale_(12), scale_(16));
    }
}

// Uses the same grid and FilterShifts call as PlaceFilterButtons, so a label moves with its
// shifted box; its top is 3 above the box's design top (5 vs 8, 309 vs 312). Positions come from
// clientRect_, the rectangle of the last LayOut.
QRect CFilerContainerDlg::FilterLabelBox(int index) const {
    const bool side = layoutMode_ == BrowserLayout::Side;
    const auto& grid = side ? kSideGrid : kStackedGrid;
    const FilterGrid g = grid[static_cast<std::size_t>(index)];
    const int left = side ? 20 : 18;
    const int top = side ? 5 : 309;
    const int shift = FilterShifts(grid, side ? 7 : 5, left, scale_,
                                   fonts_.pt10())[static_cast<std::size_t>(index)];
    // As wide as the design's 80 × S, or the label when it is wider.
    const int width =
        std::max(scale_(80),
                 QFontMetrics(fonts_.pt10())
                         .horizontalAdvance(Text(kFilterLabels[static_cast<std::size_t>(index)])) +
                     1);
    // Width example at scale 1: a label 90 wide gives a box 91 wide, and one 60 wide gets the
    // design's 80.
    return QRect(clientRect_.left() + scale_(left + g.x) + shift,
                 clientRect_.top() + scale_(top + g.y), width, scale_(16));
}

// The path field is hidden whatever shown is; update() repaints, because the labels are drawn only
// while contentsShown_ is set.
void CFilerContainerDlg::ShowContents(bool shown) {
    contentsShown_ = shown;
    tree_->setVisible(shown);
    list_->setVisible(shown);
    for (CSkinCheckButton* button : filterButtons_) {
        button->setVisible(shown);
    }
    pathEdit_->hide();
    update();
}

void CFilerContainerDlg::SetZoomMode(bool on) {
    zoomMode_ = on;
    ShowContents(!on);
}

void CFilerContainerDlg::SetZoomPictures(std::array<QPixmap, 2> pictures) {
    zoomPictures_ = std::move(pictures);
    update();
}

// Only the zoom hint depends on openHeight_, so a repaint is needed only in zoom mode.
void CFilerContainerDlg::SetOpenHeight(int height) {
    openHeight_ = height;
    if (zoomMode_) {
        update();
    }
}

QRect CFilerContainerDlg::ZoomHintRect() const {
    // The 180 x 100 box of the hint, centred in the part of the pane the
    // second-camera window leaves open; the text may run wider and lower.
    QRect open = rect();
    // A negative height, or one not smaller than the pane, leaves the whole pane open. Example at
    // scale 1: a pane 600 high with openHeight 300 puts the 100-high box from y 100 to 200.
    if (openHeight_ >= 0 && openHeight_ < open.height()) {
        open.setHeight(openHeight_);
    }
    const QSize box(scale_(180), scale_(100));
    const QRect hint(
        QPoint(open.center().x() - box.width() / 2, open.center().y() - box.height() / 2), box);
    // The text is measured in a rectangle three box widths wide and two box heights tall, starting
    // at the box's top, so a long hint can wrap wider and lower than the box.
    QRect text = QFontMetrics(fonts_.pt13())
                     .boundingRect(hint.adjusted(-box.width(), 0, box.width(), box.height()),
                                   Qt::AlignHCenter | Qt::AlignTop, Text(UiText::ZoomModeHint));
    // A hint taller than the box stays inside the open part.
    if (text.bottom() > open.bottom()) {
        text.moveBottom(open.bottom());
    }
    if (text.top() < open.top()) {
        text.moveTop(open.top());
    }
    return text;
}

// Replaces every "%d" in the localised text with the number of rows the list currently shows,
// after filtering.
QString CFilerContainerDlg::CountText() const {
    return Text(UiText::RowCount)
        .replace(QStringLiteral("%d"), QString::number(list_->shownEntries().size()));
}

QRect CFilerContainerDlg::CountBox() const {
    // Before the first LayOut, clientRect_ is invalid and the widget rectangle is used instead.
    const QRect r = clientRect_.isValid() ? clientRect_ : rect();
    const int h = QFontMetrics(fonts_.pt10()).height();
    // Right-aligned box; in the side layout it runs from 65 to 5 left of the right edge, and 23
    // below the top. For a 460-wide pane at scale 1 that is x 395 to 454. In the stacked layout it
    // runs from 70 to 10 left of the edge, and 4 below the top.
    if (layoutMode_ == BrowserLayout::Side) {
        return QRect(QPoint(r.right() + 1 - scale_(65), r.top() + scale_(23)),
                     QPoint(r.right() - scale_(5), r.top() + scale_(30) + h - 1));
    }
    return QRect(QPoint(r.right() + 1 - scale_(70), r.top() + scale_(4)),
                 QPoint(r.right() - scale_(10), r.top() + scale_(11) + h - 1));
}

void CFilerContainerDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    if (zoomMode_) {
        // Picture 0 belongs to the side layout and picture 1 to the stacked one; a missing picture
        // falls back to the plain fill.
        const QPixmap& picture = zoomPictures_[layoutMode_ == BrowserLayout::Side ? 0 : 1];
        if (picture.isNull()) {
            p.fillRect(r, kFillColour);
        } else {
            p.drawPixmap(r, picture);
        }
        p.setFont(fonts_.pt13());
        p.setPen(Qt::white);
        p.drawText(ZoomHintRect(), Qt::AlignHCenter | Qt::AlignTop, Text(UiText::ZoomModeHint));
        return;
    }
    p.fillRect(r, kFillColour);
    p.setPen(kFrameColour);
    // The frame is drawn 1 pixel inside, so its right and bottom lines stay within the widget.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setFont(fonts_.pt10());
    p.setPen(Qt::white);
    p.drawText(CountBox(), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, CountText());
    if (contentsShown_) {
        for (int i = 0; i < kKindFilterCount; ++i) {
            p.drawText(FilterLabelBox(i), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       Text(kFilterLabels[static_cast<std::size_t>(i)]));
        }
    }
}

// ---------------------------------------------------------------------------
// Sources.

void CFilerContainerDlg::Watch(const QString& path, SourceKind kind) {
    // Only a card opened at a volume root gets the extra check that the path is still a mount
    // root; any other source is watched with the watcher's default test.
    if (kind == SourceKind::Card && IsMountRoot(path)) {
        // A pulled card may leave its mount folder behind: the volume must stay mounted.
        watcher_->Watch(path, [](const QString& p) { return IsMountRoot(p); });
    } else {
        watcher_->Watch(path);
    }
}

void CFilerContainerDlg::OpenSource(const QString& chosenPath, SourceKind chosenKind) {
    // A copy of a card chosen as a folder opens as the card it is.
    const SourceKind kind = KindToOpen(chosenPath, chosenKind);
    // The path is cleaned and its trailing separator removed only when KindToOpen changed the
    // kind; otherwise it is kept exactly as chosen.
    const QString path =
        kind == chosenKind ? chosenPath : WithoutTrailingSeparator(QDir::cleanPath(chosenPath));
    // Lets the watcher report a loss again, once for this newly opened source.
    watcher_->ClearSourceLost();
    list_->Clear(); // no row of the last source stays listed
    // The catalogue numbers recordings afresh for each scan.
    catalogue_.sequenceCounter = 0;
    sourcePath_ = path;
    sourceKind_ = kind;
    folderEntries_.clear();
    // A new source starts with an empty tree (no folder of the last one stays).
    clearing_ = true;
    tree_->DeleteAll();
    clearing_ = false;
    pathEdit_->clear();

    switch (kind) {
    // The tree's root is the card path itself, so the scanned top-level items resolve to paths
    // under it.
    case SourceKind::Card: {
        tree_->SetRootPath(path);
        Watch(path, kind);
        const QStorageInfo storage(path);
        // When the storage cannot be read, groupSize keeps its previous value.
        if (storage.isValid()) {
            catalogue_.groupSize = GroupSizeForCapacity(storage.bytesTotal());
        }
        // Tree repainting is paused while items are appended, and resumed after the selection is
        // set.
        tree_->setUpdatesEnabled(false);
        const bool cardLayout = HoldsCardFolders(path);
        RecordingList entries;
        ScanContext context(catalogue_, *tree_, entries);
        // Only a card scan fills folderEntries_; the folder and file cases leave it empty after
        // the clear above.
        context.folderEntries = &folderEntries_;
        context.maskFlag = true;
        context.cardLayout = cardLayout;
        ScanSource(path, kTreeRoot, 0, context);
        SortEntries(entries);
        list_->SetAllEntries(std::move(entries));
        // Selecting moves through the top-level items and ends on the first one; each move emits
        // folderSelected.
        tree_->SelectEachTopLevel();
        tree_->setUpdatesEnabled(true);
        // Read last, from the card's root; a failed read keeps the previous configuration.
        ReadRecorderConfig(path);
        break;
    }
    case SourceKind::Folder: {
        const QString folder = WithoutTrailingSeparator(path);
        sourcePath_ = folder;
        // Example: "/media/x/rec" has its last '/' at 8, so the parent is "/media/x" and the
        // single top-level item is "rec". ItemPath of that item then gives back "/media/x/rec".
        const qsizetype cut = folder.lastIndexOf(u'/');
        const QString parent =
            cut < 0 ? QString() : (cut == 0 ? QStringLiteral("/") : folder.left(cut));
        tree_->SetRootPath(cut == 0 ? QString() : parent);
        // The folder itself is watched: removing it (or the card under it)
        // makes the source unusable.
        Watch(folder, kind);
        tree_->setUpdatesEnabled(false);
        const TreeItem top = tree_->AppendItem(kTreeRoot, folder.mid(cut + 1));
        RecordingList entries;
        ScanContext context(catalogue_, *tree_, entries);
        context.maskFlag = true;
        context.cardLayout = false;
        ScanSource(folder, top, 0, context);
        SortEntries(entries);
        list_->SetAllEntries(std::move(entries));
        tree_->SelectEachTopLevel();
        tree_->setUpdatesEnabled(true);
        break;
    }
    case SourceKind::File: {
        // A file the probe rejects leaves the list and tree empty, although the source path and
        // kind are already set.
        if (!ProbeRecording(path)) {
            break;
        }
        Watch(path, kind);
        RecordingList entries;
        AddFile(catalogue_, path, entries);
        list_->SetAllEntries(std::move(entries));
        const QString folder = QFileInfo(path).absolutePath();
        // The tree gets the file's folder as its root but no items, so the path field is filled
        // here directly.
        tree_->SetRootPath(folder);
        list_->Refill();
        // Only this case refills and reports the refill itself; the card and folder cases hand the
        // list their entries without calling Refill.
        Q_EMIT listRefilled();
        if (!list_->shownEntries().empty()) {
            list_->SetCurrentIndex(0);
            SelectRow(0);
        }
        pathEdit_->setText(folder);
        break;
    }
    case SourceKind::None:
        break;
    }
    update();
}

bool CFilerContainerDlg::OpenDefaultSource() {
    // The tree is emptied even when no default source is found, so a failed start leaves an empty
    // tree.
    clearing_ = true;
    tree_->DeleteAll();
    clearing_ = false;
    // ChooseDefaultSource receives the removable volume roots, the remembered folder and file from
    // the settings store, and an existence check, and picks from them.
    const SourceChoice choice = ChooseDefaultSource(
        volumes_->RemovableRoots(), ReadSetting(store_, settings::kSource, settings::kFolder),
        ReadSetting(store_, settings::kSource, settings::kFile),
        [](const QString& p) { return QFileInfo::exists(p); });
    if (choice.kind == SourceKind::None) {
        return false;
    }
    OpenSource(choice.path, choice.kind);
    SelectDefaultFolder();
    list_->viewport()->update();
    update();
    return true;
}

// Always returns true. The first group is chosen only when the first top-level text passes
// IsGroupParentText and its first child passes IsGroupLabelText; an empty tree selects nothing.
bool CFilerContainerDlg::SelectDefaultFolder() {
    QTreeWidgetItem* first = tree_->topLevelItem(0);
    QTreeWidgetItem* chosen = first;
    if (first && IsGroupParentText(first->text(0)) && first->childCount() > 0 &&
        IsGroupLabelText(first->child(0)->text(0))) {
        chosen = first->child(0);
    }
    if (chosen) {
        tree_->SelectItem(chosen);
        pathEdit_->setText(tree_->ItemPath(chosen));
    }
    return true;
}

// Rescans only the item's subtree. Its children are removed and rebuilt at the item's depth, and
// the list is replaced with what that scan finds. A path that resolves empty returns 0 and leaves
// the list and tree untouched.
int CFilerContainerDlg::LoadFolder(QTreeWidgetItem* item, bool quiet) {
    const QString path = tree_->ItemPath(item);
    if (path.isEmpty()) {
        return 0;
    }
    pathEdit_->setText(path);
    watcher_->ClearSourceLost();
    catalogue_.sequenceCounter = 0;
    tree_->DeleteChildren(item);
    const int depth = CFolderTreeCtrl::Depth(item);
    RecordingList entries;
    ScanContext context(catalogue_, *tree_, entries);
    context.maskFlag = true;
    // The card layout rules apply only while the opened source is a card.
    context.cardLayout = sourceKind_ == SourceKind::Card;
    ScanSource(path, CFolderTreeCtrl::HandleOf(item), depth, context);
    SortEntries(entries);
    list_->SetAllEntries(std::move(entries));
    // Expands the item and every sibling after it, not just the item.
    tree_->ExpandFrom(item);
    list_->Refill();
    // With quiet set, or in zoom mode, the pane is not repainted, so the count text may show the
    // old number until the next paint.
    if (!quiet && !zoomMode_) {
        update();
    }
    return static_cast<int>(list_->shownEntries().size());
}

void CFilerContainerDlg::SelectRow(int index, int keep) {
    // keep is stored even when index is negative and nothing is selected.
    keepFlag_ = keep;
    if (index < 0) {
        return;
    }
    const int rows = static_cast<int>(list_->shownEntries().size());
    // An index past the last row selects nothing and only scrolls the last row into view; an empty
    // list does nothing.
    if (index < rows) {
        list_->SetCurrentIndex(index);
        const QModelIndex cell = list_->model()->index(index, 0);
        // Deselected first, so that selecting the same row again is reported too.
        list_->selectionModel()->clearSelection();
        list_->selectionModel()->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
        list_->scrollTo(cell, QAbstractItemView::EnsureVisible);
    } else if (rows > 0) {
        list_->scrollTo(list_->model()->index(rows - 1, 0), QAbstractItemView::EnsureVisible);
    }
}

void CFilerContainerDlg::SetKindFilter(int index, bool on) {
    // Out-of-range indexes are ignored without touching the button or the list.
    if (index < 0 || index >= kKindFilterCount) {
        return;
    }
    filterButtons_[static_cast<std::size_t>(index)]->SetSwitchedOn(on);
    list_->SetKindFilter(index, on);
    filterChanged_ = true;
    list_->Refill();
    // Emitted after the refill and before row 0 is selected, so receivers see the new rows with no
    // selection change yet.
    Q_EMIT listRefilled();
    update();
    if (!list_->shownEntries().empty()) {
        SelectRow(0);
    }
}

bool CFilerContainerDlg::TakeFilterChanged() {
    const bool changed = filterChanged_;
    filterChanged_ = false;
    return changed;
}

// Rescans the whole source into allRecordings_, which is cleared first, so the returned reference
// always holds this call's result. A card is read from the tree's root path, a file from the
// watcher's watched path, and a folder from the first top-level item. The file count CollectAll
// updates is not used.
const RecordingList& CFilerContainerDlg::CollectAllRecordings() {
    allRecordings_.clear();
    catalogue_.sequenceCounter = 0;
    watcher_->ClearSourceLost();
    int files = 0;
    if (sourceKind_ == SourceKind::Card) {
        CollectAll(catalogue_, tree_->rootPath(), allRecordings_, files, 0);
    } else if (sourceKind_ == SourceKind::File) {
        const QString file = watcher_->watchedPath();
        if (!file.isEmpty()) {
            AddFile(catalogue_, file, allRecordings_);
        }
    } else if (QTreeWidgetItem* top = tree_->topLevelItem(0)) {
        CollectAll(catalogue_, tree_->ItemPath(top), allRecordings_, files, 0);
    }
    return allRecordings_;
}

// Empties the tree, the folder entries, the path and the list, but keeps sourceKind_, sourcePath_
// and the watched path.
void CFilerContainerDlg::Clear() {
    clearing_ = true;
    tree_->DeleteAll();
    folderEntries_.clear();
    clearing_ = false;
    pathEdit_->clear();
    list_->Clear();
    update();
}

void CFilerContainerDlg::ReadRecorderConfig(const QString& root) {
    // Only a successful read replaces recorder_.
    if (const std::optional<RecorderConfig> config = ReadRecorderConfigFile(root)) {
        recorder_ = *config;
    }
}

// For a file source this is the file's absolute folder; otherwise it is the stored source path
// unchanged.
QString CFilerContainerDlg::SourceFolder() const {
    if (sourceKind_ == SourceKind::File) {
        return QFileInfo(sourcePath_).absolutePath();
    }
    return sourcePath_;
}

} // namespace kv::browser
