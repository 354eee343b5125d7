/*
 * Builds the modal dialog where the user picks where recordings come from: a removable volume, a
 * folder or one recording file, each with its own radio-style button. The constructor lays out the
 * controls at scaled coordinates and fills the drive list from the volume lister. It then restores
 * the last folder, file, card path and kind from the SOURCE settings and calls ChooseKind to
 * switch on the matching button. The browse buttons go through replaceable pickers, fill a field
 * and choose that kind. Confirm reads the drive and the fields, writes the chosen kind and its
 * path back to the settings and accepts.
 */
#include "source_open_dlg.h"

#include "message_box.h"
#include "recording_name.h"
#include "settings_keys.h"
#include "skin_bitmap.h"
#include "skin_button.h"
#include "source_volumes.h"
#include "ui_texts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace kv::browser {
namespace {

// Slot of a kind in kindButtons_ is the enum value minus one, so a kind whose value is 1 lands in
// slot 0; callers check the result against 0..2 before indexing.
int IndexOf(SourceKind kind) {
    return static_cast<int>(kind) - 1;
}

// Inverse of IndexOf: the constructor creates button i with the kind that IndexOf maps back to i,
// so buttons and ChooseKind agree on slots.
SourceKind KindAt(int index) {
    return static_cast<SourceKind>(index + 1);
}

} // namespace

// Default FilePicker; the title is left empty, so the system dialog shows its own.
QString PickFileWithDialog(QWidget* owner, const QString& initialPath, const QString& filter) {
    return QFileDialog::getOpenFileName(owner, QString(), initialPath, filter);
}

CSourceOpenDlg::CSourceOpenDlg(const UiScale& scale, const QFont& font, SettingsStore store,
                               const VolumeLister& volumes, MessageSink& messages, QWidget* parent)
    : CSkinDialog(scale, font, parent), scale_(scale), store_(std::move(store)),
      messages_(messages), folderPicker_(PickFolderWithDialog), filePicker_(PickFileWithDialog) {
    setWindowTitle(Text(UiText::SourceTitle));
    setFont(font);
    // The base size 540x250 is scaled, and the dialog is centred on the parent's screen, or on the
    // primary screen when there is no parent or it has no screen; a scaled 810x375 puts the
    // top-left 405 left of and 187 above the centre.
    const QSize size = scale_.size(540, 250);
    resize(size);
    const QScreen* screen = parent != nullptr && parent->screen() != nullptr
                                ? parent->screen()
                                : QGuiApplication::primaryScreen();
    // primaryScreen can be null when no screen exists, so the dialog is only moved when one is
    // found.
    if (screen != nullptr) {
        move(screen->geometry().center() - QPoint(size.width() / 2, size.height() / 2));
    }

    const std::array<UiText, 3> kindTexts{UiText::SourceSdCard, UiText::SourceFolder,
                                          UiText::SourceFile};
    const std::array<UiText, 3> kindTips{UiText::SourceSdCardTip, UiText::SourceFolderTip,
                                         UiText::SourceFileTip};
    // Buttons sit at y 50, 100 and 150, level with the drive list, folder field and file field;
    // ids kSdKindId+i give 39000..39002, matching kFolderKindId and kFileKindId. i is captured by
    // value so each button chooses its own kind, and the clicked id is ignored.
    for (int i = 0; i < 3; ++i) {
        auto* button =
            new CSkinCheckButton(kSdKindId + i, Text(kindTexts[static_cast<std::size_t>(i)]), this);
        button->SetSkin(skin::kRadio, scale_.factor());
        button->setFont(font);
        button->setToolTip(Text(kindTips[static_cast<std::size_t>(i)]));
        button->setGeometry(scale_.rect(30, 50 + 50 * i, 120, 26));
        connect(button, &CSkinCheckButton::commandClicked, this,
                [this, i](int) { ChooseKind(KindAt(i)); });
        kindButtons_[static_cast<std::size_t>(i)] = button;
    }

    driveList_ = new QComboBox(this);
    driveList_->setAccessibleName(Text(UiText::DriveListName));
    driveList_->setGeometry(scale_.rect(150, 50, 300, 26));
    folderEdit_ = new QLineEdit(this);
    folderEdit_->setAccessibleName(Text(UiText::FolderFieldName));
    folderEdit_->setGeometry(scale_.rect(150, 100, 300, 26));
    // Sits just under the folder field and stays hidden until ShowCardNote finds that the folder
    // text would open as a card.
    cardNote_ = new QLabel(Text(UiText::SourceCardFound), this);
    cardNote_->setGeometry(scale_.rect(150, 127, 360, 20));
    cardNote_->setForegroundRole(QPalette::WindowText);
    cardNote_->hide();
    fileEdit_ = new QLineEdit(this);
    fileEdit_->setAccessibleName(Text(UiText::FileFieldName));
    fileEdit_->setGeometry(scale_.rect(150, 150, 300, 26));
    folderBrowse_ = new QPushButton(Text(UiText::BrowseButton), this);
    folderBrowse_->setToolTip(Text(UiText::BrowseFolderTip));
    folderBrowse_->setGeometry(scale_.rect(470, 100, 40, 26));
    fileBrowse_ = new QPushButton(Text(UiText::BrowseButton), this);
    fileBrowse_->setToolTip(Text(UiText::BrowseFileTip));
    fileBrowse_->setGeometry(scale_.rect(470, 150, 40, 26));
    ok_ = new QPushButton(Text(UiText::OkButton), this);
    ok_->setGeometry(scale_.rect(410, 200, 100, 26));
    for (QWidget* w : std::initializer_list<QWidget*>{driveList_, folderEdit_, cardNote_, fileEdit_,
                                                      folderBrowse_, fileBrowse_, ok_}) {
        w->setFont(font);
    }
    // Because this is connected before the restored folder text is set, restoring the text already
    // updates the note.
    connect(folderEdit_, &QLineEdit::textChanged, this, &CSourceOpenDlg::ShowCardNote);
    connect(folderBrowse_, &QPushButton::clicked, this, &CSourceOpenDlg::BrowseFolder);
    connect(fileBrowse_, &QPushButton::clicked, this, &CSourceOpenDlg::BrowseFile);
    connect(ok_, &QPushButton::clicked, this, &CSourceOpenDlg::Confirm);

    CreateCloseButton(kSourceCloseId);
    // Only the close button's id rejects the dialog; other command ids are ignored here.
    connect(this, &CSkinDialog::CommandIssued, this, [this](int id) {
        if (id == kSourceCloseId) {
            reject();
        }
    });

    for (const QString& root : volumes.RemovableRoots()) {
        driveList_->addItem(QDir::toNativeSeparators(root));
    }
    // Selects the last listed removable root; with no roots this is -1, which leaves no current
    // item, so choosing Card keeps OK disabled.
    driveList_->setCurrentIndex(driveList_->count() - 1);

    folderEdit_->setText(ReadSetting(store_, settings::kSource, settings::kFolder));
    fileEdit_->setText(ReadSetting(store_, settings::kSource, settings::kFile));
    // The restored card path is kept as is; Confirm replaces it with the drive list's current text
    // when an item is selected.
    sdPath_ = ReadSetting(store_, settings::kSource, settings::kSd);
    // A missing or unrecognised stored word maps to Card, so the dialog then starts on the card
    // choice.
    ChooseKind(KindOfSelectWord(ReadSetting(store_, settings::kSource, settings::kSelect)));
}

CSourceOpenDlg::~CSourceOpenDlg() = default;

// Returns nullptr for None or any kind outside the three button slots.
CSkinCheckButton* CSourceOpenDlg::kindButton(SourceKind kind) const {
    const int i = IndexOf(kind);
    return i >= 0 && i < 3 ? kindButtons_[static_cast<std::size_t>(i)] : nullptr;
}

// Returns the stored member, not the live field text; these members are refreshed by ChooseKind,
// the browse methods and Confirm. None gives an empty string.
QString CSourceOpenDlg::chosenPath() const {
    switch (chosenKind_) {
    case SourceKind::Card:
        return sdPath_;
    case SourceKind::Folder:
        return folderPath_;
    case SourceKind::File:
        return filePath_;
    case SourceKind::None:
        break;
    }
    return {};
}

void CSourceOpenDlg::ShowCardNote() {
    // Converted to forward slashes before KindToOpen tests for the card subfolders; the note shows
    // only when a folder choice would open as a card.
    const QString folder = QDir::fromNativeSeparators(folderEdit_->text());
    cardNote_->setVisible(KindToOpen(folder, SourceKind::Folder) == SourceKind::Card);
}

// Copies the fields as typed, native separators included; run before each kind change and on OK so
// hand-typed edits are kept.
void CSourceOpenDlg::TakeFieldTexts() {
    folderPath_ = folderEdit_->text();
    filePath_ = fileEdit_->text();
}

// Kinds outside the three slots, such as None, return here and leave the buttons, paths and OK
// untouched. Otherwise Card counts as having a value when the drive list has a current item, and
// Folder or File when its field text, read just now, is non-empty.
void CSourceOpenDlg::ChooseKind(SourceKind kind) {
    const int chosen = IndexOf(kind);
    if (chosen < 0 || chosen >= 3) {
        return;
    }
    TakeFieldTexts();
    chosenKind_ = kind;
    for (int i = 0; i < 3; ++i) {
        kindButtons_[static_cast<std::size_t>(i)]->SetSwitchedOn(i == chosen);
    }
    bool hasValue = false;
    switch (kind) {
    case SourceKind::Card:
        hasValue = driveList_->currentIndex() >= 0;
        break;
    case SourceKind::Folder:
        hasValue = !folderPath_.isEmpty();
        break;
    case SourceKind::File:
        hasValue = !filePath_.isEmpty();
        break;
    case SourceKind::None:
        break;
    }
    ok_->setEnabled(hasValue);
}

// Starts from the last stored folder, else the settings folder. An unchosen pick is a cancel and
// changes nothing; a chosen but empty path shows an error. On success the field is filled, which
// refreshes the card note, and Folder becomes the kind.
void CSourceOpenDlg::BrowseFolder() {
    QString start = ReadSetting(store_, settings::kSource, settings::kFolder);
    if (start.isEmpty()) {
        start = SettingsFolder(store_);
    }
    const FolderPick pick = folderPicker_(this, Text(UiText::ChooseMovieFolder), start);
    if (!pick.chosen) {
        return;
    }
    if (pick.path.isEmpty()) {
        messages_.ShowMessage(Text(UiText::FolderPathFailed), Text(UiText::ErrorCaption), 0);
        return;
    }
    folderPath_ = QDir::toNativeSeparators(pick.path);
    folderEdit_->setText(folderPath_);
    ChooseKind(SourceKind::Folder);
}

// Starts in the application's folder with an *.avi name pattern; an empty result is a cancel. A
// name that IsRecordingName rejects shows an error and leaves the file field unchanged.
void CSourceOpenDlg::BrowseFile() {
    const QString initial =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("*.avi"));
    const QString path =
        filePicker_(this, initial, Text(UiText::MovieFileFilter).arg(QStringLiteral("avi")));
    if (path.isEmpty()) {
        return;
    }
    if (!IsRecordingName(path)) {
        messages_.ShowMessage(Text(UiText::OpenFailed), Text(UiText::ErrorCaption), 0);
        return;
    }
    filePath_ = QDir::toNativeSeparators(path);
    fileEdit_->setText(filePath_);
    ChooseKind(SourceKind::File);
}

void CSourceOpenDlg::Confirm() {
    // With no drive selected, sdPath_ keeps the restored setting.
    if (driveList_->currentIndex() >= 0) {
        sdPath_ = driveList_->currentText();
    }
    TakeFieldTexts();
    // Writes the kind's select word under SELECT and its path under that kind's own key; for
    // Folder, folderPath_ goes under the folder key. The paths of the other kinds are not written.
    // accept runs even when no kind was chosen.
    if (chosenKind_ != SourceKind::None) {
        const SettingValue values[] = {
            {settings::kSource, settings::kSelect, SelectWordOf(chosenKind_).toString()},
            {settings::kSource, SourceKeyOf(chosenKind_), chosenPath()},
        };
        WriteSettings(store_, values);
    }
    accept();
}

} // namespace kv::browser
