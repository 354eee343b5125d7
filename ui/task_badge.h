#pragma once

#include <QString>
#include <QWidget>

class QToolButton;

namespace kv {

// The badge of a task that runs beside playback, in the main window's title
// band: its text (the task and its percentage) over a thin bar that fills
// from the left, and a small button that stops the task. The owner places it,
// gives it the 9-point font and shows it.
class CTaskBadge : public QWidget {
    Q_OBJECT
public:
    // stopText: the stop button's tool tip and accessible name.
    CTaskBadge(const QString& stopText, QWidget* parent = nullptr);

    void SetProgress(const QString& text, int percent);
    QString text() const { return text_; }
    int percent() const { return percent_; }
    QToolButton* stopButton() const { return stop_; }

Q_SIGNALS:
    void stopClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text_;
    int percent_ = 0;
    QToolButton* stop_ = nullptr;
};

} // namespace kv
