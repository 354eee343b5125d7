/*
 * A single-column tree widget that lists a source's folders and paints each row itself. drawRow
 * fills the row, indents the text by depth and, for items below top level with a non-zero kind
 * mask, overlays an icon built from skin bitmaps. Items are created and tagged through TreeItem
 * handles with AppendItem and SetItemData; itemCount_ is kept in step by AppendItem, DeleteAll and
 * DeleteChildren. ItemPath rebuilds a file system path by joining item texts under rootPath_.
 * currentItemChanged is cached in selected_ and relayed as folderSelected, and DeleteAll uses
 * selected_ to announce a lost selection while its own clearing stays silent.
 */
#include "folder_tree_ctrl.h"

#include "recording_name.h"
#include "skin_bitmap.h"
#include "ui_texts.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>

namespace kv::browser {

namespace {

const QColor kTreeBackground(35, 24, 21);
const QColor kSelectedRow(255, 204, 0);
// The item data role where SetItemData stores a folder's kind mask.
constexpr int kKindMaskRole = Qt::UserRole + 1;
constexpr int kBaseIconRow = 18; // the folder icons' height sets the least row height

// Every row the same height: the larger of the icons and the font.
class RowHeightDelegate final : public QStyledItemDelegate {
public:
    RowHeightDelegate(const CFolderTreeCtrl& tree, QObject* parent)
        : QStyledItemDelegate(parent), tree_(tree) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        // Replaces the style's height with the tree's shared row height, which uniform row heights
        // then apply to every row.
        size.setHeight(tree_.rowHeight());
        return size;
    }

private:
    const CFolderTreeCtrl& tree_;
};

} // namespace

CFolderTreeCtrl::CFolderTreeCtrl(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("folderTree"));
    setAccessibleName(Text(UiText::FolderTreeName));
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(false);
    setIndentation(0);
    setUniformRowHeights(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new RowHeightDelegate(*this, this));
    QPalette p = palette();
    p.setColor(QPalette::Base, kTreeBackground);
    p.setColor(QPalette::Window, kTreeBackground);
    setPalette(p);
    viewport()->setAutoFillBackground(true);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                selected_ = current;
                Q_EMIT folderSelected(current, previous);
            });
    // Called with a default scale so the row height and bitmaps exist before the first paint; the
    // pane calls SetScale again with its own scale.
    SetScale(UiScale());
}

void CFolderTreeCtrl::SetScale(const UiScale& scale) {
    scale_ = scale;
    slots_ = LoadSkinBitmap(skin::kKindSlots, scale.factor(), devicePixelRatioF());
    marks_.clear();
    // Each pair maps a kind bit to its mark; KindIcon draws the marks in this order over the empty
    // slots.
    for (const auto& [bit, id] : {std::pair{int(kKindManual), skin::kKindManual},
                                  std::pair{int(kKindImpact), skin::kKindImpact},
                                  std::pair{int(kKindParkingImpact), skin::kKindParkingImpact},
                                  std::pair{int(kKindParking), skin::kKindParking},
                                  std::pair{int(kKindSpeedCamera), skin::kKindSpeedCamera},
                                  std::pair{int(kKindApproaching), skin::kKindApproaching}}) {
        marks_.emplace_back(bit, LoadSkinBitmap(id, scale.factor(), devicePixelRatioF()));
    }
    UpdateRowHeight();
}

void CFolderTreeCtrl::UpdateRowHeight() {
    // Example at scale 1: a font line of 14 gives max(18, 16) = 18, while a line of 20 gives 22.
    // doItemsLayout makes the view pick up the new height.
    rowHeight_ = std::max(scale_(kBaseIconRow), fontMetrics().height() + 2);
    doItemsLayout();
}

// Example: with rootPath_ "/media/card", item "A" under top-level "Normal" gives
// "/media/card/Normal/A". A root ending in '/' gets no second separator, and an empty root leaves
// the path relative.
QString CFolderTreeCtrl::ItemPath(const QTreeWidgetItem* item) const {
    if (!item) {
        return {};
    }
    QString path = item->text(0);
    for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent()) {
        path = up->text(0) + u'/' + path;
    }
    if (!rootPath_.isEmpty()) {
        path = (rootPath_.endsWith(u'/') ? rootPath_ : rootPath_ + u'/') + path;
    }
    return path;
}

// Top-level items, and null, have depth 0.
int CFolderTreeCtrl::Depth(const QTreeWidgetItem* item) {
    int depth = 0;
    for (const QTreeWidgetItem* up = item ? item->parent() : nullptr; up; up = up->parent()) {
        ++depth;
    }
    return depth;
}

int CFolderTreeCtrl::KindMaskOf(const QTreeWidgetItem* item) {
    return item ? item->data(0, kKindMaskRole).toInt() : 0;
}

// Returns the sibling steps places later under the same parent, or among the top-level items;
// steps 0 gives the item itself. An item outside any tree, or a position past the end, yields
// null.
QTreeWidgetItem* CFolderTreeCtrl::SiblingAfter(QTreeWidgetItem* item, int steps) {
    if (!item || steps < 0) {
        return nullptr;
    }
    QTreeWidgetItem* parent = item->parent();
    QTreeWidget* tree = item->treeWidget();
    const int index =
        parent ? parent->indexOfChild(item) : (tree ? tree->indexOfTopLevelItem(item) : -1);
    if (index < 0) {
        return nullptr;
    }
    const int wanted = index + steps;
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    if (wanted >= count) {
        return nullptr;
    }
    return parent ? parent->child(wanted) : tree->topLevelItem(wanted);
}

void CFolderTreeCtrl::ExpandFrom(QTreeWidgetItem* item) {
    for (QTreeWidgetItem* i = item; i; i = SiblingAfter(i, 1)) {
        i->setExpanded(true);
    }
}

void CFolderTreeCtrl::SelectItem(QTreeWidgetItem* item) {
    if (item) {
        setCurrentItem(item);
        scrollToItem(item);
    } else {
        setCurrentItem(nullptr);
        clearSelection();
    }
}

// Each top-level item from the second on is made current in turn, then the selection is cleared,
// then the first is selected. Because of the clearing step, the first item is reported through
// folderSelected even when it was already current.
void CFolderTreeCtrl::SelectEachTopLevel() {
    const int count = topLevelItemCount();
    for (int i = 1; i < count; ++i) {
        SelectItem(topLevelItem(i));
    }
    SelectItem(nullptr);
    if (count > 0) {
        SelectItem(topLevelItem(0));
    }
}

// The returned handle is what the scan passes back as parent; kTreeRoot appends at top level.
TreeItem CFolderTreeCtrl::AppendItem(TreeItem parent, const QString& text) {
    auto* item = new QTreeWidgetItem(QStringList{text});
    if (parent == kTreeRoot) {
        addTopLevelItem(item);
    } else {
        ItemOf(parent)->addChild(item);
    }
    ++itemCount_;
    return HandleOf(item);
}

void CFolderTreeCtrl::SetItemData(TreeItem item, int data) {
    // kTreeRoot has no item, so data for it is dropped.
    if (item != kTreeRoot) {
        ItemOf(item)->setData(0, kKindMaskRole, data);
    }
}

// Signals are blocked during clear() so no currentItemChanged fires for the removed items; one
// folderSelected(null, null) follows, only if something was selected.
void CFolderTreeCtrl::DeleteAll() {
    const bool hadSelection = selected_ != nullptr;
    {
        const QSignalBlocker quiet(this);
        clear();
    }
    itemCount_ = 0;
    selected_ = nullptr;
    if (hadSelection) {
        Q_EMIT folderSelected(nullptr, nullptr); // the old items are gone
    }
}

void CFolderTreeCtrl::DeleteChildren(QTreeWidgetItem* item) {
    if (!item) {
        return;
    }
    // Counts all descendants, not just direct children: an item with two children, one of which
    // has three, removes 5 from itemCount_.
    std::function<int(const QTreeWidgetItem*)> count = [&](const QTreeWidgetItem* i) {
        int n = i->childCount();
        for (int c = 0; c < i->childCount(); ++c) {
            n += count(i->child(c));
        }
        return n;
    };
    itemCount_ -= count(item);
    qDeleteAll(item->takeChildren());
}

// The canvas is filled white, which drawRow later turns transparent. The slot strip is drawn 5
// down, and each mark whose bit is set in mask is laid over it.
QPixmap CFolderTreeCtrl::KindIcon(int mask) const {
    const qreal dpr = devicePixelRatioF();
    QPixmap canvas(QSize(scale_(39), scale_(26)) * dpr);
    canvas.setDevicePixelRatio(dpr);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    const QRect box(QPoint(0, scale_(5)), QSize(scale_(21), scale_(14)));
    p.drawPixmap(box, slots_);
    for (const auto& [bit, mark] : marks_) {
        if (mask & bit) {
            p.drawPixmap(box, mark);
        }
    }
    return canvas;
}

// The background is filled before the base paint so the area below the last row matches the rows.
void CFolderTreeCtrl::paintEvent(QPaintEvent* event) {
    {
        QPainter p(viewport());
        p.fillRect(viewport()->rect(), kTreeBackground);
    }
    QTreeWidget::paintEvent(event);
}

void CFolderTreeCtrl::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QTreeWidgetItem* item = itemFromIndex(index);
    if (!item) {
        return;
    }
    // The row spans the viewport's full width, not only the item's column rectangle.
    const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
    const bool selected = selectionModel()->isSelected(index);
    painter->save();
    painter->fillRect(row, selected ? kSelectedRow : kTreeBackground);
    if (selected) {
        painter->setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter->drawRect(row.adjusted(0, 0, -1, -1));
    }
    const int level = Depth(item);
    // Indentation is one row height per level. Example at scale 1 with rows 18 high: level 0 text
    // starts at −4, level 1 at 14, level 2 at 32.
    const int textStart = (level + 1) * rowHeight_ - scale_(22);
    painter->setFont(font());
    painter->setPen(selected ? Qt::black : Qt::white);
    const QRect textBox(textStart, row.top(), row.right() - textStart, row.height());
    painter->drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      item->text(0));
    const int mask = KindMaskOf(item);
    // Top-level items never show a kind icon, whatever their mask.
    if (mask != 0 && level > 0) {
        // White is the icon's transparent colour.
        QImage icon = KindIcon(mask).toImage().convertToFormat(QImage::Format_ARGB32);
        const QRgb white = qRgb(255, 255, 255);
        for (int y = 0; y < icon.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(icon.scanLine(y));
            for (int x = 0; x < icon.width(); ++x) {
                // Compares only the colour bits, ignoring alpha, and sets matching pixels to fully
                // transparent.
                if ((line[x] & 0xFFFFFF) == (white & 0xFFFFFF)) {
                    line[x] = 0;
                }
            }
        }
        painter->drawImage(QPoint(textStart - scale_(26), row.top()), icon);
    }
    painter->restore();
}

} // namespace kv::browser
