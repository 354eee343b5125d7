/*
 * Builds the right-click video menu in two steps: VideoMenuItems turns a snapshot of viewer state
 * into a flat list of entries, and CMovieMenu turns that list into QActions. VideoMenuItems adds
 * the playback entries for the play state first. It then adds either the short full-screen set or
 * the longer windowed set, and finally sets the mirror entry's check and enabled state in a
 * separate pass. Each entry's id travels in its action's data, and an id of 0 becomes a separator.
 * A MenuStyle proxy fixes every item's size and the one-pixel margins, while the menu's own
 * paintEvent draws all items.
 */
#include "movie_menu.h"

#include "engine_context.h"
#include "tool_bar.h"
#include "ui_texts.h"

#include <QPaintEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <algorithm>
#include <memory>

namespace kv::playback {

namespace {

// An ordinary entry starts enabled and unchecked; its text is looked up through Text.
VideoMenuItem Item(int id, UiText text) {
    return {id, Text(text), true, false};
}

// A value-initialised item has id 0, which separator() reports as a separator.
VideoMenuItem Separator() {
    return {};
}

constexpr int kPlayId = 38002;
constexpr int kStopId = 38000;
constexpr int kFasterId = 38004;
constexpr int kSlowerId = 38003;
constexpr int kSnapshotId = 38006;
constexpr int kSettingsId = 38013;
constexpr int kMirrorId = 38009;
constexpr int kViewSwitchId = 38015;
constexpr int kBrowseId = 38011;

// Sizes of the items: every item has its fixed height at the UI scale; the style
// hands the menu those sizes and draws nothing itself (the menu paints).
class MenuStyle : public QProxyStyle {
public:
    explicit MenuStyle(QSize item) : item_(item) {}
    // Width is the larger of the configured width and height + text width + half the height, so
    // text beyond the fixed width widens the item; e.g. height 20 and text 100 wide gives max(70,
    // 130) = 130, and the height is always the fixed one.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (type == CT_MenuItem) {
            const auto* menuItem = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            const int textWidth =
                menuItem ? option->fontMetrics.horizontalAdvance(menuItem->text) : 0;
            return {std::max(item_.width(), item_.height() + textWidth + item_.height() / 2),
                    item_.height()};
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // Panel border and both margins are one pixel, so the items nearly touch the menu edge.
        switch (metric) {
        case PM_MenuPanelWidth:
        case PM_MenuHMargin:
        case PM_MenuVMargin:
            return 1;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

private:
    QSize item_;
};

} // namespace

// A closed engine gives an empty list, which means no menu at all.
std::vector<VideoMenuItem> VideoMenuItems(const VideoMenuInputs& in) {
    std::vector<VideoMenuItem> items;
    const bool playing = in.playState == engine::kPlaying;
    const bool paused = in.playState == engine::kPaused;
    if (in.playState == engine::kClosed) {
        return items;
    }
    // The playback items.
    items.push_back(Item(kPlayId, playing ? UiText::MenuPause : UiText::MenuPlay));
    if (playing || paused) {
        items.push_back(Item(kStopId, UiText::MenuStop));
    }
    // Faster and Slower appear only while playing; Faster stays enabled while rateCode is below 2
    // and Slower while it is above -1, so at 2 Faster is greyed and at -1 Slower is.
    if (playing) {
        items.push_back(Item(kFasterId, UiText::MenuFaster));
        items.push_back(Item(kSlowerId, UiText::MenuSlower));
        // back() is Slower, which was pushed last, and size() - 2 is Faster, so the order of the
        // two push_back calls above matters.
        items.back().enabled = in.rateCode > -1;
        items[items.size() - 2].enabled = in.rateCode < 2;
    }
    // In full screen the picture-mode entry is offered only for aspect modes 0 and 1, and its text
    // names the mode it switches to.
    if (in.fullScreen) {
        if (in.aspectMode == 0 || in.aspectMode == 1) {
            items.push_back(Item(kPictureModeCommand, in.aspectMode == 0
                                                          ? UiText::MenuFullScreenKeepAspect
                                                          : UiText::MenuFullScreenStretch));
        }
        items.push_back(Separator());
        items.push_back(Item(kMirrorId, UiText::MenuMirror));
        items.push_back(Item(kViewSwitchId, UiText::MenuViewSwitch));
    } else {
        items.push_back(Separator());
        items.push_back(Item(kSnapshotId, UiText::MenuSnapshot));
        items.push_back(Item(kSettingsId, UiText::MenuSettings));
        items.push_back(Separator());
        items.push_back(Item(kMirrorId, UiText::MenuMirror));
        items.push_back(Item(kViewSwitchId, UiText::MenuViewSwitch));
        items.push_back(Separator());
        items.push_back(Item(kBrowseId, UiText::MenuBrowse));
        items.push_back(Separator());
        items.push_back(Item(kEventListCommand, UiText::MenuEventList));
        items.push_back(in.clipExportRunning
                            ? Item(kClipExportStopCommand, UiText::MenuClipExportStop)
                            : Item(kClipExportCommand, UiText::MenuClipExport));
        items.push_back(Item(kTelemetryExportCommand, UiText::MenuTelemetryExport));
        items.push_back(Item(kKeySheetCommand, UiText::MenuKeySheet));
    }
    // The mirror entry exists in both branches, so it is adjusted after the list is built: checked
    // from the panel's flag and greyed on the front camera's panel.
    for (VideoMenuItem& item : items) {
        if (item.id == kMirrorId) {
            item.checked = in.mirrored;
            item.enabled = !in.frontPanel;
        }
    }
    return items;
}

CMovieMenu::CMovieMenu(const std::vector<VideoMenuItem>& items, bool wide, const UiScale& scale,
                       const QFont& font, QWidget* parent)
    : QMenu(parent), wide_(wide), scale_(scale) {
    setFont(font);
    // The style is parented to the menu so it is deleted with it; ItemSize can be called here
    // because scale_ and wide_ are already set in the initializer list.
    auto* style = new MenuStyle(ItemSize());
    style->setParent(this);
    setStyle(style);
    for (const VideoMenuItem& item : items) {
        if (item.separator()) {
            addSeparator();
            continue;
        }
        QAction* action = addAction(item.text);
        action->setData(item.id);
        action->setEnabled(item.enabled);
        // Only checked items are made checkable, so an unchecked item can never show the drawn
        // mark.
        action->setCheckable(item.checked);
        action->setChecked(item.checked);
    }
}

QSize CMovieMenu::ItemSize() const {
    // scale_ maps logical units to pixels: 220 wide in full screen and 70 otherwise, always 20
    // high.
    return {scale_(wide_ ? 220 : 70), scale_(20)};
}

// Paints the whole menu itself: the palette's window colour first, then each action in its own
// geometry; actions with empty geometry are skipped.
void CMovieMenu::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor menuColour = palette().color(QPalette::Window);
    painter.fillRect(rect(), menuColour);
    painter.setFont(font());
    const int margin = scale_(20);
    for (QAction* action : actions()) {
        const QRect r = actionGeometry(action);
        if (r.isEmpty()) {
            continue;
        }
        if (action->isSeparator()) {
            painter.setPen(QColor(0xA0, 0xA0, 0xA0));
            const int y = r.center().y();
            painter.drawLine(r.left() + 2, y, r.right() - 2, y);
            continue;
        }
        // Selected and enabled is white on blue, selected but greyed keeps the grey text on pale
        // blue, and unselected items stay on the menu colour.
        const bool selected = action == activeAction();
        const bool greyed = !action->isEnabled();
        QColor background = menuColour;
        QColor text = greyed ? QColor(0x7F, 0x7F, 0x7F) : QColor(Qt::black);
        if (selected && greyed) {
            background = QColor(195, 195, 255);
        } else if (selected) {
            background = QColor(0, 0, 255);
            text = Qt::white;
        }
        painter.fillRect(r, background);
        painter.setPen(text);
        painter.drawText(r.adjusted(margin, 0, 0, 0),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, action->text());
        // The check mark is a three-point polyline in the left margin, with a pen at least one
        // pixel wide at any scale.
        if (action->isChecked()) {
            QPen pen(Qt::black);
            pen.setWidth(std::max(1, scale_(2)));
            painter.setPen(pen);
            const int bottom = r.top() + r.height();
            const QPoint points[3] = {
                QPoint(r.left() + scale_(3), r.top() + scale_(4)),
                QPoint(r.left() + scale_(4), bottom - scale_(6)),
                QPoint(r.left() + r.height() - scale_(5), r.top() + scale_(3))};
            painter.drawPolyline(points, 3);
        }
    }
}

} // namespace kv::playback
