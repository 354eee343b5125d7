/*
 * Shows one camera's pictures in a panel, for camera 0 or 1, reading engine state from the array
 * given to SetEngines. Presenter threads call Present and SetPictureRect, which store the picture,
 * its frame and its place under mutex_. QueueUpdate then posts a single repaint to the widget's
 * thread, where paintEvent copies those values under the same lock and draws them. Engine
 * callbacks are forwarded to the owner through queued calls on the widget's thread. A left click
 * reaches the owner only after the double-click interval, so that a double click can cancel it.
 * While the panel's engine is closed, the panel stays black and shows a notice when the other
 * camera is open.
 */
#include "movie_static.h"

#include "engine_context.h"
#include "movie_owner.h"
#include "skin_bitmap.h"
#include "ui_fonts.h"
#include "ui_texts.h"

#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QStyleHints>
#include <QThread>

namespace kv::playback {

namespace {

// The notice on a panel whose camera has no video is red.
const QColor kNoVideoTextColor(255, 0, 0);

// An engine counts as open only when it was created and its play state is not closed.
bool IsOpen(const engine::EngineContext& context) {
    return context.created && context.playState != engine::kClosed;
}

int DoubleClickTime() {
    return QGuiApplication::styleHints()->mouseDoubleClickInterval();
}

// Only these two values may index contexts_; any other camera only paints its picture.
bool IsCamera(int camera) {
    return camera == 0 || camera == 1;
}

} // namespace

CMovieStatic::CMovieStatic(MovieOwner* owner, int camera, QWidget* parent)
    : QWidget(parent), owner_(owner), camera_(camera) {
    // Every pixel is painted: the picture, black around it, or the notice.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    pressTimer_.setSingleShot(true);
    releaseTimer_.setSingleShot(true);
    connect(&pressTimer_, &QTimer::timeout, this, &CMovieStatic::OnPressTimer);
    connect(&releaseTimer_, &QTimer::timeout, this, &CMovieStatic::OnReleaseTimer);
    // The font is taken with the default scale_ member, since SetScale runs only afterwards.
    textFont_ = UiFonts::ForWidget(this, scale_).pt13();
    // Seeded here so that ClientRect called from another thread has a size before the first resize
    // event.
    clientRect_ = rect();
    SetScale(scale_);
}

CMovieStatic::~CMovieStatic() = default;

void CMovieStatic::SetEngines(engine::EngineContext* contexts, const engine::EngineOps* ops) {
    contexts_ = contexts;
    ops_ = ops;
    update();
}

void CMovieStatic::SetScale(const UiScale& scale) {
    scale_ = scale;
    // Without the skin bitmap the zoom cursor falls back to a cross.
    const QPixmap pixmap = LoadSkinBitmap(skin::kZoomCursor, scale_.factor(), devicePixelRatioF());
    if (pixmap.isNull()) {
        zoomCursor_ = QCursor(Qt::CrossCursor);
    } else {
        // The hot spot is the centre of the lens.
        const QSize size = LogicalSize(pixmap);
        // The hot spot sits at 13/32 of each side; e.g. a 64-pixel cursor gets its hot spot at
        // (26, 26).
        zoomCursor_ = QCursor(pixmap, size.width() * 13 / 32, size.height() * 13 / 32);
    }
    UpdateCursor();
}

void CMovieStatic::SetTextFont(const QFont& font) {
    textFont_ = font;
    update();
}

void CMovieStatic::SetZoomMode(bool on) {
    zoomMode_ = on;
    UpdateCursor();
}

void CMovieStatic::UpdateCursor() {
    if (zoomMode_) {
        setCursor(zoomCursor_);
    } else {
        unsetCursor();
    }
}

// A null picture makes PaintPicture fill the whole panel black; frame -1 marks that there is no
// picture.
void CMovieStatic::FillBlack() {
    {
        std::lock_guard lock(mutex_);
        picture_ = QImage();
        pictureFrame_ = -1;
    }
    update();
}

QImage CMovieStatic::Picture() const {
    std::lock_guard lock(mutex_);
    return picture_;
}

std::int64_t CMovieStatic::PictureFrame() const {
    std::lock_guard lock(mutex_);
    return pictureFrame_;
}

// Rates below 20 Hz are treated as unknown, and 60 is used instead.
double CMovieStatic::RefreshRate() const {
    const QScreen* shown = screen();
    const double rate = shown ? shown->refreshRate() : 0.0;
    return rate >= 20.0 ? rate : 60.0; // some platforms report nothing useful
}

QRect CMovieStatic::ClientRect() const {
    std::lock_guard lock(mutex_);
    // A hidden panel gets its resize event only when shown: on the window
    // thread the widget's own size is the one to trust.
    if (QThread::currentThread() == thread()) {
        clientRect_ = rect();
    }
    return clientRect_;
}

void CMovieStatic::SetPictureRect(const QRect& rect) {
    {
        std::lock_guard lock(mutex_);
        pictureRect_ = rect;
    }
    QueueUpdate();
}

QRect CMovieStatic::PictureRect() const {
    std::lock_guard lock(mutex_);
    return pictureRect_;
}

// pictureArrived_ tells the next paintEvent that it comes with a new picture, so that paint does
// not ask the engine to repaint again.
void CMovieStatic::Present(const QImage& picture, std::int64_t frame) {
    {
        std::lock_guard lock(mutex_);
        picture_ = picture;
        pictureFrame_ = frame;
    }
    pictureArrived_ = true;
    QueueUpdate();
}

void CMovieStatic::QueueUpdate() {
    // exchange returns the old flag, so only the first of many presents between two paints posts a
    // call; the posted lambda clears the flag before update so later presents can queue again.
    if (updateQueued_.exchange(true)) {
        return;
    }
    // Queued to this object: dropped with it if it goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            updateQueued_ = false;
            update();
        },
        Qt::QueuedConnection);
}

// The queued call runs the owner's handler on the widget's thread, never on the engine's calling
// thread.
void CMovieStatic::OnReady(int) {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (owner_ != nullptr) {
                owner_->OnEnginesReady(camera_);
            }
        },
        Qt::QueuedConnection);
}

void CMovieStatic::OnEndOfPresentation(int) {
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (owner_ != nullptr) {
                owner_->OnEndOfStream(camera_);
            }
        },
        Qt::QueuedConnection);
}

// Fires only when no double click stopped it; clickPending_ stays set until the release timer
// clears it, so a press that times out before then sends no second click.
void CMovieStatic::OnPressTimer() {
    pressTimer_.stop();
    if (clickPending_) {
        return;
    }
    clickPending_ = true;
    if (owner_ != nullptr && IsCamera(camera_)) {
        owner_->VideoClick(camera_, pressPoint_);
    }
}

void CMovieStatic::OnReleaseTimer() {
    releaseTimer_.stop();
    clickPending_ = false;
}

// Only left presses are handled: the point is kept and the click waits one double-click interval.
void CMovieStatic::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    buttonReleased_ = false;
    if (!doubleClicked_) {
        pressPoint_ = event->position().toPoint();
        pressTimer_.start(DoubleClickTime());
    }
    event->accept();
}

// The release that ends a double click only clears doubleClicked_; any other release starts the
// timer that clears clickPending_.
void CMovieStatic::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    buttonReleased_ = true;
    if (doubleClicked_) {
        doubleClicked_ = false;
    } else {
        releasePoint_ = event->position().toPoint();
        releaseTimer_.start(DoubleClickTime());
    }
    event->accept();
}

void CMovieStatic::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // The second press of a double click: neither a click nor a zoom.
    pressTimer_.stop();
    releaseTimer_.stop();
    doubleClicked_ = true;
    event->accept();
    // Full screen toggles only from the main view's panel, and never in zoom mode.
    if (owner_ != nullptr && camera_ == owner_->MainView() && !zoomMode_) {
        owner_->ToggleFullScreen();
    }
}

void CMovieStatic::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    if (owner_ != nullptr) {
        owner_->ShowVideoMenu(event->globalPos(), this);
    }
}

// Stores the new size under the lock for ClientRect callers on other threads.
void CMovieStatic::resizeEvent(QResizeEvent* event) {
    {
        std::lock_guard lock(mutex_);
        clientRect_ = rect();
    }
    QWidget::resizeEvent(event);
}

void CMovieStatic::paintEvent(QPaintEvent*) {
    // Reads and clears the flag in one step, so each new picture marks exactly one paint as fresh.
    const bool fresh = pictureArrived_.exchange(false);
    QPainter painter(this);
    if (contexts_ == nullptr || !IsCamera(camera_)) {
        PaintPicture(painter);
        return;
    }
    engine::EngineContext& own = contexts_[camera_];
    if (IsOpen(own)) {
        PaintPicture(painter);
        // A paint that did not come with a new picture (uncovered, resized)
        // asks a stopped or paused engine for its picture again. A picture
        // that just arrived needs no repaint: that would never end.
        if (own.playState != engine::kPlaying && !fresh && !repaintQueued_) {
            repaintQueued_ = true;
            QMetaObject::invokeMethod(this, &CMovieStatic::AskRepaint, Qt::QueuedConnection);
        }
        return;
    }
    // A closed engine's last picture is not shown again.
    {
        // Cleared under the lock because presenter threads write the same fields.
        std::lock_guard lock(mutex_);
        picture_ = QImage();
        pictureFrame_ = -1;
    }
    PaintBackground(painter);
}

// Outside the paint: the engine takes its own lock, and its presenter may be
// waiting for this panel's.
void CMovieStatic::AskRepaint() {
    repaintQueued_ = false;
    // Checks again because the engine or its state may have changed between posting and running.
    if (contexts_ == nullptr || ops_ == nullptr || ops_->Repaint == nullptr || !IsCamera(camera_)) {
        return;
    }
    engine::EngineContext& own = contexts_[camera_];
    if (IsOpen(own) && own.playState != engine::kPlaying) {
        ops_->Repaint(own);
    }
}

void CMovieStatic::PaintPicture(QPainter& painter) {
    QImage picture;
    QRect place;
    std::int64_t frame = -1;
    {
        std::lock_guard lock(mutex_);
        picture = picture_;
        place = pictureRect_;
        frame = pictureFrame_;
    }
    if (picture.isNull() || place.isEmpty()) {
        painter.fillRect(rect(), Qt::black);
        return;
    }
    // Clipping to everything outside the picture's place fills only the border black, so the
    // picture area is drawn just once.
    painter.setClipRegion(QRegion(rect()).subtracted(QRegion(place)));
    painter.fillRect(rect(), Qt::black);
    painter.setClipping(false);
    if (picture.size() == place.size()) {
        painter.drawImage(place.topLeft(), picture);
    } else {
        // Between a new layout and the first picture made for it.
        painter.drawImage(place, picture);
    }
    // Reports the frame number of the picture just drawn.
    Q_EMIT picturePainted(frame);
}

void CMovieStatic::PaintBackground(QPainter& painter) {
    painter.fillRect(rect(), Qt::black);
    // The other panel's camera is 1 - camera_; with both engines closed the panel stays plain
    // black, and otherwise the notice names this panel's own camera.
    const engine::EngineContext& other = contexts_[1 - camera_];
    if (!IsOpen(other)) {
        return;
    }
    const QString text = camera_ == 1 ? Text(UiText::NoRearVideo) : Text(UiText::NoFrontVideo);
    painter.setFont(textFont_);
    painter.setPen(kNoVideoTextColor);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
}

} // namespace kv::playback
