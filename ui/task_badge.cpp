/*
 * Draws a task's progress as a dark framed box holding elided text, a bar along the bottom that
 * fills with the percentage, and a square stop button at the right whose clicks are passed on as
 * stopClicked. SetProgress stores the state and asks for a repaint, which paintEvent draws.
 */
#include "task_badge.h"

#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace kv {

namespace {

const QColor kBack(0x2B, 0x2B, 0x2B);
const QColor kEdge(0x5A, 0x5A, 0x5A);
const QColor kBar(0x33, 0x99, 0xFF);

} // namespace

CTaskBadge::CTaskBadge(const QString& stopText, QWidget* parent) : QWidget(parent) {
    stop_ = new QToolButton(this);
    stop_->setText(QStringLiteral("×"));
    stop_->setAutoRaise(true);
    stop_->setToolTip(stopText);
    stop_->setAccessibleName(stopText);
    stop_->setFocusPolicy(Qt::NoFocus);
    stop_->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; }"
                                        "QToolButton:hover { background: #C42B1C; }"));
    connect(stop_, &QToolButton::clicked, this, &CTaskBadge::stopClicked);
}

void CTaskBadge::SetProgress(const QString& text, int percent) {
    // Out-of-range input is pinned to the ends, so 150 is shown as 100 and -5 as 0. When neither
    // the text nor the clamped value changes, the widget is not repainted.
    const int clamped = std::clamp(percent, 0, 100);
    if (text == text_ && clamped == percent_) {
        return;
    }
    text_ = text;
    percent_ = clamped;
    setAccessibleName(text);
    setToolTip(text);
    update();
}

void CTaskBadge::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int side = height();
    // The button is a square as tall as the badge at the right end; for a 200×24 badge it sits at
    // x = 176 and is 24×24.
    stop_->setGeometry(width() - side, 0, side, side);
}

void CTaskBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect all = rect();
    painter.fillRect(all, kBack);
    // The bar along the bottom edge, a sixth of the height (at least 2 pixels).
    const int barHeight = std::max(2, all.height() / 6);
    // The two frame pixels are left out of the width; for a width of 200 at 50%, (198 × 50) / 100
    // = 99 pixels are filled, starting at x = 1.
    const int filled = (all.width() - 2) * percent_ / 100;
    painter.fillRect(QRect(1, all.height() - 1 - barHeight, filled, barHeight), kBar);
    painter.setPen(kEdge);
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    painter.setPen(Qt::white);
    painter.setFont(font());
    const int margin = std::max(4, all.height() / 4);
    // For a 200×24 badge the bar is max(2, 4) = 4 high and the margin is max(4, 6) = 6, so the
    // text spans x 6 to 176 (170 wide) and 20 high, clear of the stop button and the bar.
    const QRect textArea(margin, 0, all.width() - margin - stop_->width(),
                         all.height() - barHeight);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(text_, Qt::ElideRight, textArea.width()));
}

} // namespace kv
