#pragma once

#include "folder_chooser.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

// The choices of a clip of the moment from the viewer: the seconds before
// and after the moment, the folder the clip's folder goes into, and whether
// the front video is also written with the recorder's time, speed and
// position drawn in.
namespace kv::app {

struct ClipExportChoice {
    int secondsBefore = 15;
    int secondsAfter = 15;
    QString folder;
    bool overlay = false;
};

constexpr int kMostClipSeconds = 3600;

// Asks over owner, starting from start; pick chooses the folder when the
// user asks for another. Nothing when the user cancels.
using ClipExportChooser = std::function<std::optional<ClipExportChoice>(
    QWidget* owner, const ClipExportChoice& start, const FolderPicker& pick)>;
std::optional<ClipExportChoice>
ChooseClipExportWithDialog(QWidget* owner, const ClipExportChoice& start, const FolderPicker& pick);

class CClipExportDlg : public QDialog {
    Q_OBJECT

public:
    CClipExportDlg(const ClipExportChoice& start, FolderPicker pick, QWidget* parent = nullptr);
    ClipExportChoice choice() const;

    QSpinBox* beforeBox() const { return before_; }
    QSpinBox* afterBox() const { return after_; }
    QLineEdit* folderField() const { return folder_; }
    QPushButton* browseButton() const { return browse_; }
    QCheckBox* overlayBox() const { return overlay_; }
    QPushButton* okButton() const { return ok_; }

private:
    void Browse();
    void UpdateOk();

    FolderPicker pick_;
    QSpinBox* before_ = nullptr;
    QSpinBox* after_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QPushButton* browse_ = nullptr;
    QCheckBox* overlay_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace kv::app
