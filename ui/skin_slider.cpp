/*
 * Draws a skinned slider as a played bar, a remaining bar and a thumb, and turns left-button
 * presses, drags and releases into buttonDown, thumbMoved and buttonUp carrying the value under
 * the pointer. The free functions map between position, value and pixels; DrawInto uses them to
 * paint straight onto the widget, or into the offscreen surface that paintEvent then copies to the
 * screen. SetPictures or SetPictureImages loads the pictures and rebuilds the surface. The owner
 * feeds values back through SetPosition, and ChooseValue replays the same signals without the
 * mouse.
 */
#include "skin_slider.h"

#include "skin_bitmap.h"
#include "ui_scale.h"

#include <QAccessible>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kv {

namespace {

constexpr int kSurfaceWidth = 7680;
constexpr int kInitialHeight = 10;
constexpr int kReach = 10;       // presses and drags count this far beside the slider
constexpr int kThumbMargin = 10; // a press this close to the thumb grabs it

// Black pixels become transparent.
QPixmap KeyOutBlack(const QPixmap& picture) {
    if (picture.isNull()) {
        return picture;
    }
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Only the colour bits are tested, so black of any alpha becomes fully transparent.
            if ((line[x] & 0x00FFFFFFu) == 0) {
                line[x] = 0;
            }
        }
    }
    image.setDevicePixelRatio(picture.devicePixelRatio());
    return QPixmap::fromImage(std::move(image));
}

// Draws the left sourceWidth columns (device-independent) of picture
// stretched into target.
void DrawLeftPart(QPainter& painter, const QPixmap& picture, double sourceWidth,
                  const QRectF& target) {
    if (picture.isNull() || sourceWidth <= 0 || target.width() <= 0) {
        return;
    }
    const qreal ratio = picture.devicePixelRatio();
    // Only the width is limited; the height is the whole picture. Example: sourceWidth 37.8 at
    // ratio 2 takes trunc(37.8) × 2 = 74 device pixels.
    const QRectF source(0, 0, std::trunc(sourceWidth) * ratio, picture.height());
    painter.drawPixmap(target, picture, source);
}

} // namespace

double SliderPlayedShare(int minimum, int maximum, int position) {
    // Computed in 64 bits so maximum − minimum cannot overflow. Example: 0 .. 99 at position 50
    // gives 50 / 100 = 0.5; position is not offset by minimum.
    const std::int64_t range = static_cast<std::int64_t>(maximum) - minimum;
    if (range < 0) {
        return 0.0;
    }
    return std::clamp(position / static_cast<double>(range + 1), 0.0, 1.0);
}

int SliderThumbLeft(int width, int thumbWidth, int minimum, int maximum, int position) {
    const std::int64_t range = static_cast<std::int64_t>(maximum) - minimum;
    if (range < 0) {
        return 0;
    }
    // Example: width 200, thumb 10, range 0 .. 99, position 50: 50 × 190 / 100 = 95.
    return static_cast<int>(static_cast<std::int64_t>(position) * (width - thumbWidth) /
                            (range + 1));
}

std::optional<int> SliderValueAt(int x, int width, int minimum, int maximum) {
    const std::int64_t range = static_cast<std::int64_t>(maximum) - minimum;
    if (range + 1 <= 0) {
        return std::nullopt;
    }
    const double step = static_cast<double>(width) / static_cast<double>(range + 1);
    if (!(step > 0.0)) {
        return std::nullopt;
    }
    // Example: width 200, range 0 .. 99, step 2: x 51 gives 25, x −5 gives −2 clamped to 0, x 250
    // gives 125 clamped to 99.
    const double value = std::trunc(x / step);
    return static_cast<int>(
        std::clamp(value, static_cast<double>(minimum), static_cast<double>(maximum)));
}

CSkinSliderCtrl::CSkinSliderCtrl(int controlId, QWidget* parent)
    : QWidget(parent), controlId_(controlId) {
    setWindowTitle(QStringLiteral("movie slider"));
    setCursor(Qt::ArrowCursor);
    // scale_ is still 1 here, so the initial height is 10 unscaled until the owner resizes.
    resize(width(), Scaled(kInitialHeight, scale_));
}

bool CSkinSliderCtrl::SetPictures(int played, int remaining, int thumb, int thumbDragging,
                                  qreal devicePixelRatio) {
    ratio_ = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QPixmap pictures[] = {
        LoadSkinBitmap(played, scale_, ratio_), LoadSkinBitmap(remaining, scale_, ratio_),
        LoadSkinBitmap(thumb, scale_, ratio_), LoadSkinBitmap(thumbDragging, scale_, ratio_)};
    bool all = true;
    QPixmap* targets[] = {&played_, &remaining_, &thumb_, &thumbDragging_};
    for (int i = 0; i < 4; ++i) {
        // A missing bitmap leaves the previous picture in place; the surface is rebuilt either
        // way.
        if (pictures[i].isNull()) {
            all = false;
        } else {
            *targets[i] = KeyOutBlack(pictures[i]);
        }
    }
    RecreateSurface();
    return all;
}

void CSkinSliderCtrl::SetPictureImages(const QPixmap& played, const QPixmap& remaining,
                                       const QPixmap& thumb, const QPixmap& thumbDragging) {
    played_ = KeyOutBlack(played);
    remaining_ = KeyOutBlack(remaining);
    thumb_ = KeyOutBlack(thumb);
    thumbDragging_ = KeyOutBlack(thumbDragging);
    // Unlike SetPictures, null pictures here replace the old ones.
    ratio_ = thumb.isNull() ? 1.0 : thumb.devicePixelRatio();
    RecreateSurface();
}

QSize CSkinSliderCtrl::surfaceSize() const {
    return LogicalSize(surface_);
}

void CSkinSliderCtrl::RecreateSurface() {
    const int height = std::max(1, LogicalSize(thumb_).height());
    // In device pixels: at scale 1, ratio 2 and a thumb 10 high it is 15360 × 20. Without a thumb
    // it is 1 high.
    surface_ = QPixmap(qRound(Scaled(kSurfaceWidth, scale_) * ratio_), qRound(height * ratio_));
    surface_.setDevicePixelRatio(ratio_);
    surface_.fill(background_);
    update();
}

void CSkinSliderCtrl::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
    update();
}

void CSkinSliderCtrl::SetPosition(int value) {
    const bool changed = position_ != value;
    position_ = value;
    // repaint draws before returning, so the bar matches the new position at once.
    repaint();
    if (changed && QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value);
        QAccessible::updateAccessibility(&event);
    }
}

void CSkinSliderCtrl::ChooseValue(int value) {
    if (!interactive_ || !isEnabled() || maximum_ < minimum_) {
        return;
    }
    dragPosition_ = std::clamp(value, minimum_, maximum_);
    // Taken as a grab on the thumb; dragging_ is not set, so the thumb picture does not change.
    grabbedBeside_ = false;
    Q_EMIT buttonDown(controlId_, dragPosition_);
    // Skipped for a single-value range, as mouseMoveEvent skips it.
    if (maximum_ > minimum_) {
        Q_EMIT thumbMoved(controlId_, dragPosition_);
    }
    Q_EMIT buttonUp(controlId_, dragPosition_);
}

void CSkinSliderCtrl::SetInteractive(bool interactive) {
    interactive_ = interactive;
}

void CSkinSliderCtrl::SetBackground(const QColor& colour) {
    background_ = colour;
    update();
}

QRect CSkinSliderCtrl::thumbRect() const {
    const QSize thumb = LogicalSize(thumb_);
    const int left = SliderThumbLeft(width(), thumb.width(), minimum_, maximum_, position_);
    return {left, 0, thumb.width(), thumb.height()};
}

void CSkinSliderCtrl::DrawInto(QPainter& painter, int w) const {
    const double share = SliderPlayedShare(minimum_, maximum_, position_);
    const QSize played = LogicalSize(played_);
    const QSize remaining = LogicalSize(remaining_);
    // Example: w 200, share 0.25: played fills 0 .. 50 from the left quarter of its picture,
    // remaining starts at 51, 151 wide, from the left three quarters of its picture.
    const int playedWidth = static_cast<int>(std::trunc(w * share));
    DrawLeftPart(painter, played_, played.width() * share,
                 QRectF(0, 0, playedWidth, played.height()));
    DrawLeftPart(painter, remaining_, remaining.width() * (1.0 - share),
                 QRectF(playedWidth + 1, 0, std::trunc(w * (1.0 - share)) + 1, remaining.height()));
    const QPixmap& thumb = dragging_ ? thumbDragging_ : thumb_;
    if (!thumb.isNull()) {
        const QSize size = LogicalSize(thumb);
        // One pixel wider than the picture, so the thumb is stretched by one column.
        const QRect target(thumbRect().left(), 0, size.width() + 1, size.height());
        painter.drawPixmap(target, thumb);
    }
}

void CSkinSliderCtrl::paintEvent(QPaintEvent*) {
    const int w = width();
    if (w == 0) {
        return;
    }
    const int h = height();
    if (surface_.isNull()) {
        QPainter painter(this);
        painter.fillRect(rect(), background_);
        DrawInto(painter, w);
        return;
    }
    const QSize surface = LogicalSize(surface_);
    {
        // The offscreen painter ends with its block, before surface_ is copied to the widget.
        QPainter offscreen(&surface_);
        // Only the width in use is cleared; a widget wider than the surface is cut off at the
        // surface's width.
        offscreen.fillRect(QRect(0, 0, std::min(w, surface.width()), surface.height()),
                           background_);
        offscreen.setRenderHint(QPainter::SmoothPixmapTransform);
        DrawInto(offscreen, w);
    }
    QPainter painter(this);
    // Below the surface nothing would be drawn, so the background fills it first.
    if (h > surface.height()) {
        painter.fillRect(rect(), background_);
    }
    const QRect visible(0, 0, std::min(w, surface.width()), std::min(h, surface.height()));
    painter.drawPixmap(visible, surface_,
                       QRectF(0, 0, visible.width() * ratio_, visible.height() * ratio_));
}

bool CSkinSliderCtrl::InsideReach(int x) const {
    // Exclusive bounds: for a slider 200 wide, x from −9 to 209 counts.
    return x > -kReach && x < width() + kReach;
}

void CSkinSliderCtrl::TakeValueAt(int x) {
    // With no value (empty range or zero width) the previous dragPosition_ is kept.
    if (const auto value = SliderValueAt(x, width(), minimum_, maximum_)) {
        dragPosition_ = *value;
    }
}

void CSkinSliderCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !interactive_) {
        return;
    }
    const int x = static_cast<int>(std::floor(event->position().x()));
    if (!InsideReach(x)) {
        return;
    }
    TakeValueAt(x);
    const QRect thumb = thumbRect();
    // Example: thumb at 95, 10 wide: a press at x < 85 or x ≥ 115 is beside it.
    grabbedBeside_ =
        x < thumb.left() - kThumbMargin || x >= thumb.left() + thumb.width() + kThumbMargin;
    dragging_ = true;
    update();
    Q_EMIT buttonDown(controlId_, dragPosition_);
}

void CSkinSliderCtrl::mouseMoveEvent(QMouseEvent* event) {
    if (!interactive_) {
        // Dropping the drag means the release that follows reports no buttonUp.
        dragging_ = false;
        return;
    }
    const int x = static_cast<int>(std::floor(event->position().x()));
    // Moves outside the reach or over a single-value range keep the last value and report nothing.
    if (!dragging_ || !InsideReach(x) || maximum_ <= minimum_) {
        return;
    }
    TakeValueAt(x);
    Q_EMIT thumbMoved(controlId_, dragPosition_);
}

void CSkinSliderCtrl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (!interactive_) {
        dragging_ = false;
        return;
    }
    if (dragging_) {
        dragging_ = false;
        update();
        // The released value is the last one taken during the press or drag, not the release
        // point.
        Q_EMIT buttonUp(controlId_, dragPosition_);
    }
}

} // namespace kv
