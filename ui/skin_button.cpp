/*
 * Draws push and check buttons from skin strips cut into equal frames, choosing the frame to paint
 * from the widget's enabled, down and checked state, an on flag the owner sets, and hover tracked
 * from mouse events. SkinButtonFrame picks the base frame for both classes, SkinCheckButtonFrame
 * adds a greyed on frame for disabled check marks, and each class puts its hover frame in place of
 * a normal one. A skin must be set before any frame is drawn. Both classes swallow keys and report
 * each click through commandClicked with their control id.
 */
#include "skin_button.h"

#include "skin_bitmap.h"
#include "ui_scale.h"

#include <QEnterEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace kv {

// grayed is tested before disabled, so a grayed item shows the hover frame even when disabled.
// pressed is written only on the selected and normal paths, so a checked or switched-on button
// keeps whatever pressed flag it had.
int SkinButtonFrame(const SkinItemState& state, bool switchedOn, bool& pressed) {
    if (state.grayed) {
        return kFrameHover;
    }
    if (state.disabled) {
        return kFrameDisabled;
    }
    if (state.selected) {
        pressed = true;
        return kFramePressedOrOn;
    }
    if (state.checked || switchedOn) {
        return kFramePressedOrOn;
    }
    pressed = false;
    return kFrameNormal;
}

int SkinCheckButtonFrame(const SkinItemState& state, bool switchedOn) {
    // Example: a disabled check box that is switched on gets kFrameDisabledOn (4), not
    // kFrameDisabled (3); a grayed one still goes through SkinButtonFrame.
    if (!state.grayed && state.disabled && (state.checked || switchedOn)) {
        return kFrameDisabledOn;
    }
    bool unused = false;
    return SkinButtonFrame(state, switchedOn, unused);
}

QPixmap GreyedFrame(const QPixmap& frame) {
    if (frame.isNull()) {
        return frame;
    }
    // Converting to ARGB32 lets each pixel be rewritten in place as a QRgb, whatever format the
    // pixmap had.
    QImage image = frame.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Light greys: the darkest colour becomes 96, white stays white.
            const int grey = 96 + qGray(line[x]) * 159 / 255;
            // Example: a mid grey of 128 becomes 96 + 128 × 159 / 255 = 175.
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    QPixmap greyed = QPixmap::fromImage(image);
    // Keeps the greyed copy at the same logical size as the frame on high-density screens.
    greyed.setDevicePixelRatio(frame.devicePixelRatio());
    return greyed;
}

// ---------------------------------------------------------------------------

CSkinButton::CSkinButton(int controlId, QWidget* parent)
    : QAbstractButton(parent), controlId_(controlId) {
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT commandClicked(controlId_); });
}

bool CSkinButton::SetSkin(int bitmapId, const QRect& rect, double scale, qreal devicePixelRatio) {
    return SetSkinStrip(LoadSkinBitmap(bitmapId, scale, devicePixelRatio), rect.size());
}

bool CSkinButton::SetSkinStrip(const QPixmap& strip, QSize frameSize) {
    frameSize_ = frameSize;
    if (strip.isNull()) {
        return false;
    }
    // A successful SetSkinStrip always ends unsuspended, so a button suspended before it is
    // reskinned draws again afterwards.
    suspended_ = true;
    frames_ = CutFrames(strip, frameSize);
    suspended_ = false;
    // The size hint is the frame size, so layouts must be told it may have changed.
    updateGeometry();
    update();
    return true;
}

void CSkinButton::SetSwitchedOn(bool on) {
    if (switchedOn_ != on) {
        switchedOn_ = on;
        update();
    }
}

void CSkinButton::SetSuspended(bool suspended) {
    if (suspended_ != suspended) {
        suspended_ = suspended;
        update();
    }
}

SkinItemState CSkinButton::itemState() const {
    SkinItemState state;
    // grayed is never set here, so for these buttons SkinButtonFrame starts at the disabled test.
    state.disabled = !isEnabled();
    state.selected = isDown();
    state.checked = isCheckable() && isChecked();
    return state;
}

int CSkinButton::ChooseFrame(bool& pressed) const {
    int frame = SkinButtonFrame(itemState(), switchedOn_, pressed);
    // The hover frame is drawn over whatever the button shows, except while
    // it is pressed or switched on.
    if (hovered_ && isEnabled() && !pressed && !switchedOn_ && !itemState().checked) {
        frame = kFrameHover;
    }
    return frame;
}

int CSkinButton::currentFrame() const {
    if (suspended_) {
        return -1;
    }
    // A copy, so asking for the frame leaves pressed() unchanged; only paintEvent stores the
    // result in pressed_.
    bool pressed = pressed_;
    return ChooseFrame(pressed);
}

QSize CSkinButton::sizeHint() const {
    // 16 × 16 until a skin has set a valid frame size.
    return frameSize_.isValid() ? frameSize_ : QSize(16, 16);
}

void CSkinButton::paintEvent(QPaintEvent*) {
    if (suspended_) {
        return;
    }
    // pressed_ is passed by reference, so each paint records whether the button is drawn pressed.
    const int frame = ChooseFrame(pressed_);
    // An index past the cut frames, such as 3 for a strip of three, draws nothing.
    if (frame < 0 || frame >= frameCount()) {
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(QRect(QPoint(0, 0), frameSize_), frames_[frame]);
}

void CSkinButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
    // Hover is recomputed from the pointer on every move, not only at enter and leave events.
    const bool inside = rect().contains(event->position().toPoint());
    if (inside != hovered_) {
        hovered_ = inside;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CSkinButton::keyPressEvent(QKeyEvent* event) {
    // Accepting without calling QAbstractButton keeps Space from pressing the button and keeps the
    // key from going on to the parent.
    event->accept();
}

void CSkinButton::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

// ---------------------------------------------------------------------------

namespace {

// At scale 1: a 12 × 12 box 4 below the top, with the text starting 16 from the left.
constexpr int kCheckFrameSide = 12;
constexpr int kCheckFrameTop = 4;
constexpr int kCheckTextLeft = 16;

} // namespace

CSkinCheckButton::CSkinCheckButton(int controlId, const QString& text, QWidget* parent)
    : QAbstractButton(parent), controlId_(controlId) {
    setText(text);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    connect(this, &QAbstractButton::clicked, this, [this] { Q_EMIT commandClicked(controlId_); });
}

bool CSkinCheckButton::SetSkin(int bitmapId, double scale, qreal devicePixelRatio) {
    return SetSkinStrip(LoadSkinBitmap(bitmapId, scale, devicePixelRatio), scale);
}

bool CSkinCheckButton::SetSkinStrip(const QPixmap& strip, double scale) {
    scale_ = scale;
    if (strip.isNull()) {
        return false;
    }
    suspended_ = true;
    const int side = Scaled(kCheckFrameSide, scale);
    frames_ = CutFrames(strip, QSize(side, side));
    // The greyed on frame is made once per skin, and only when the strip has a frame 2; otherwise
    // it stays null and a disabled on box shows no mark.
    greyedOn_ = frames_.size() > static_cast<std::size_t>(kFramePressedOrOn)
                    ? GreyedFrame(frames_[kFramePressedOrOn])
                    : QPixmap();
    suspended_ = false;
    updateGeometry();
    update();
    return true;
}

void CSkinCheckButton::SetSwitchedOn(bool on) {
    if (switchedOn_ != on) {
        switchedOn_ = on;
        update();
    }
}

void CSkinCheckButton::SetSuspended(bool suspended) {
    if (suspended_ != suspended) {
        suspended_ = suspended;
        update();
    }
}

QRect CSkinCheckButton::frameBox() const {
    const int side = Scaled(kCheckFrameSide, scale_);
    return {0, Scaled(kCheckFrameTop, scale_), side, side};
}

QRect CSkinCheckButton::textBox() const {
    return rect().translated(Scaled(kCheckTextLeft, scale_), 0);
}

int CSkinCheckButton::currentFrame() const {
    if (suspended_) {
        return -1;
    }
    SkinItemState state;
    state.disabled = !isEnabled();
    state.selected = isDown();
    state.checked = isCheckable() && isChecked();
    int frame = SkinCheckButtonFrame(state, switchedOn_);
    // Hover counts only inside the frame box, not over the text, and never replaces a pressed,
    // checked or on look.
    if (hoverInBox_ && isEnabled() && !switchedOn_ && !state.selected && !state.checked) {
        frame = kFrameHover;
    }
    return frame;
}

QSize CSkinCheckButton::sizeHint() const {
    const QSize text = fontMetrics().size(Qt::TextSingleLine, this->text());
    // Example at scale 1 with text 40 × 13: width 16 + 40 = 56, height max(4 + 12, 13) = 16.
    return {Scaled(kCheckTextLeft, scale_) + text.width(),
            std::max(frameBox().bottom() + 1, text.height())};
}

void CSkinCheckButton::paintEvent(QPaintEvent*) {
    const int frame = currentFrame();
    if (frame < 0) {
        return;
    }
    QPainter painter(this);
    // kFrameDisabledOn is not an index into frames_, so it draws the greyed copy; frames past the
    // strip's end draw no box, but the text is still drawn.
    if (frame == kFrameDisabledOn) {
        painter.drawPixmap(frameBox(), greyedOn_);
    } else if (frame < frameCount()) {
        painter.drawPixmap(frameBox(), frames_[frame]);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(textBox(), Qt::AlignLeft | Qt::AlignTop, text());
}

void CSkinCheckButton::leaveEvent(QEvent* event) {
    hoverInBox_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CSkinCheckButton::mouseMoveEvent(QMouseEvent* event) {
    const bool inBox = frameBox().contains(event->position().toPoint());
    // Repaints on every move inside the box, as well as when the pointer crosses its edge.
    if (inBox != hoverInBox_ || inBox) {
        hoverInBox_ = inBox;
        update();
    }
    QAbstractButton::mouseMoveEvent(event);
}

void CSkinCheckButton::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

void CSkinCheckButton::keyReleaseEvent(QKeyEvent* event) {
    event->accept();
}

} // namespace kv
