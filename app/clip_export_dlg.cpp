/*
 * Shows a modal dialog seeded from a ClipExportChoice: two seconds boxes, a folder field with a
 * browse button, and the overlay check box. Each edit of the field or the boxes re-evaluates
 * whether OK is enabled. choice() reads the widgets back, with the folder trimmed and in '/'
 * separators. ChooseClipExportWithDialog runs the dialog with exec and returns nothing when the
 * user cancels.
 */
#include "clip_export_dlg.h"

#include "ui_texts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace kv::app {

namespace {

QSpinBox* SecondsBox(int value, const QString& name, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    // Each side may be 0 up to kMostClipSeconds; UpdateOk refuses only when both are 0.
    box->setRange(0, kMostClipSeconds);
    box->setValue(value);
    box->setSuffix(Text(UiText::ClipSecondsSuffix));
    box->setAccessibleName(name);
    return box;
}

} // namespace

CClipExportDlg::CClipExportDlg(const ClipExportChoice& start, FolderPicker pick, QWidget* parent)
    : QDialog(parent), pick_(std::move(pick)) {
    setWindowTitle(Text(UiText::ClipExportTitle));
    before_ = SecondsBox(start.secondsBefore, Text(UiText::ClipBeforeLabel), this);
    after_ = SecondsBox(start.secondsAfter, Text(UiText::ClipAfterLabel), this);
    // The field shows native separators; Browse, UpdateOk and choice convert back to '/' before
    // they use the path.
    folder_ = new QLineEdit(QDir::toNativeSeparators(start.folder), this);
    folder_->setMinimumWidth(320);
    folder_->setAccessibleName(Text(UiText::ClipFolderLabel));
    browse_ = new QPushButton(Text(UiText::BrowseButton), this);
    browse_->setToolTip(Text(UiText::ChooseOutputFolder));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse_);
    overlay_ = new QCheckBox(Text(UiText::ClipOverlayBox), this);
    overlay_->setChecked(start.overlay);

    auto* form = new QFormLayout;
    form->addRow(Text(UiText::ClipBeforeLabel), before_);
    form->addRow(Text(UiText::ClipAfterLabel), after_);
    form->addRow(Text(UiText::ClipFolderLabel), folderRow);
    // An empty label puts the check box in the field column, under the other inputs.
    form->addRow(QString(), overlay_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    // The button box's default texts are replaced by the viewer's own texts.
    ok_->setText(Text(UiText::OkButton));
    buttons->button(QDialogButtonBox::Cancel)->setText(Text(UiText::CancelButton));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse_, &QPushButton::clicked, this, &CClipExportDlg::Browse);
    connect(folder_, &QLineEdit::textChanged, this, &CClipExportDlg::UpdateOk);
    connect(before_, &QSpinBox::valueChanged, this, &CClipExportDlg::UpdateOk);
    connect(after_, &QSpinBox::valueChanged, this, &CClipExportDlg::UpdateOk);
    auto* column = new QVBoxLayout(this);
    column->addLayout(form);
    column->addWidget(buttons);
    // Run once here so that OK starts disabled when the start folder is empty or does not exist.
    UpdateOk();
}

void CClipExportDlg::Browse() {
    // Without a picker the pick is a default FolderPick. Otherwise the picker opens on the field's
    // current text, converted to '/' separators.
    const FolderPick pick = pick_ ? pick_(this, Text(UiText::ChooseOutputFolder),
                                          QDir::fromNativeSeparators(folder_->text()))
                                  : FolderPick{};
    // A pick that was not chosen, or that has an empty path, leaves the field as it is.
    if (pick.chosen && !pick.path.isEmpty()) {
        folder_->setText(QDir::toNativeSeparators(pick.path));
    }
}

// OK takes a folder that is there and a clip of some length.
void CClipExportDlg::UpdateOk() {
    const QString folder = QDir::fromNativeSeparators(folder_->text().trimmed());
    // For example, 0 and 0 seconds keep OK off even with a valid folder, while 0 and 5 enable it.
    // The folder's existence is checked again on every keystroke.
    ok_->setEnabled(!folder.isEmpty() && QFileInfo(folder).isDir() &&
                    before_->value() + after_->value() > 0);
}

ClipExportChoice CClipExportDlg::choice() const {
    ClipExportChoice c;
    c.secondsBefore = before_->value();
    c.secondsAfter = after_->value();
    // Trimmed the same way as in UpdateOk, so the folder returned is the one that was checked.
    c.folder = QDir::fromNativeSeparators(folder_->text().trimmed());
    c.overlay = overlay_->isChecked();
    return c;
}

std::optional<ClipExportChoice> ChooseClipExportWithDialog(QWidget* owner,
                                                           const ClipExportChoice& start,
                                                           const FolderPicker& pick) {
    // The dialog lives on the stack with owner as its parent; exec blocks until the user closes
    // it.
    CClipExportDlg dialog(start, pick, owner);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.choice();
}

} // namespace kv::app
