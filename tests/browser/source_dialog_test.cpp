// The source dialog: remembered choices, the pickers' messages, the removable
// volume filter, what each source kind allows on the tool bar, and a picture.

#include "message_box.h"
#include "settings_keys.h"
#include "skin_button.h"
#include "source_open_dlg.h"
#include "source_volumes.h"
#include "ui_fonts.h"
#include "ui_texts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv::browser {
namespace {

// Hands the dialog the same root list on every call, in the order given, so each test fixes
// exactly which removable volumes the dialog sees.
class FixedVolumes final : public VolumeLister {
public:
    explicit FixedVolumes(std::vector<QString> roots) : roots_(std::move(roots)) {}
    std::vector<QString> RemovableRoots() const override { return roots_; }

private:
    std::vector<QString> roots_;
};

// Each test gets a fresh temporary directory, and the settings file lives inside it, so remembered
// choices start empty and vanish with the directory. Dialogs built in one test share `store_` and
// `messages_`, so later dialogs read what earlier ones saved, and message counts add up across
// them.
class SourceDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The store's paths point into this directory, so the test stops here if it could not be
        // made.
        ASSERT_TRUE(dir_.isValid());
        store_.filePath = dir_.filePath(QStringLiteral("Default_Folder.ini"));
        store_.startFolder = dir_.path();
    }
    // A fatal gtest assertion inside a helper returns only from the helper. A failed write is
    // still reported, but the calling test keeps running.
    void Remember(QStringView key, const QString& value) {
        ASSERT_TRUE(WriteSetting(store_, settings::kSource, key, value));
    }
    // All reads and writes go to the `settings::kSource` section. A key that was never written is
    // compared against `QString()` below.
    QString Remembered(QStringView key) const {
        return ReadSetting(store_, settings::kSource, key);
    }

    QTemporaryDir dir_;
    SettingsStore store_;
    // Unit scale keeps widget sizes fixed, so the pixel checks and the exact 540 x 250 screenshot
    // size can hold.
    UiScale scale_{1.0, 1.0};
    UiFonts fonts_{QStringLiteral("Noto Sans CJK JP"), scale_, 96.0};
    ScriptedMessageSink messages_;
};

// Each remembered select value must map to one kind. "SD", "FOLDER" and "FILE" map to their kinds.
// Lowercase "folder" and an empty value both fall back to Card, so the match is case-sensitive.
TEST_F(SourceDialog, OpensWithTheRememberedChoices) {
    Remember(settings::kFolder, QStringLiteral("/data/drive"));
    Remember(settings::kFile, QStringLiteral("/data/AG__-220820-153012-000045F.AVI"));
    Remember(settings::kSd, QStringLiteral("/media/old"));
    struct Case {
        QString select;
        SourceKind kind;
    };
    for (const Case& c :
         {Case{QStringLiteral("SD"), SourceKind::Card},
          Case{QStringLiteral("FOLDER"), SourceKind::Folder},
          Case{QStringLiteral("FILE"), SourceKind::File},
          Case{QStringLiteral("folder"), SourceKind::Card}, Case{QString(), SourceKind::Card}}) {
        // The select value is rewritten before each dialog is built, because the starting kind is
        // checked right after construction.
        Remember(settings::kSelect, c.select);
        const FixedVolumes volumes({QStringLiteral("/media/a"), QStringLiteral("/media/b")});
        CSourceOpenDlg dlg(scale_, fonts_.pt10(), store_, volumes, messages_);
        EXPECT_EQ(dlg.chosenKind(), c.kind) << c.select.toStdString();
        // Exactly one kind button is switched on: the one for the chosen kind.
        for (SourceKind k : {SourceKind::Card, SourceKind::Folder, SourceKind::File}) {
            EXPECT_EQ(dlg.kindButton(k)->switchedOn(), k == c.kind) << c.select.toStdString();
        }
        // The folder, file and card paths show their remembered values whatever kind is selected.
        EXPECT_EQ(dlg.folderEdit()->text(), QStringLiteral("/data/drive"));
        EXPECT_EQ(dlg.fileEdit()->text(), QStringLiteral("/data/AG__-220820-153012-000045F.AVI"));
        // `sdPath` reports the remembered card path, not whichever drive the list selects.
        EXPECT_EQ(dlg.sdPath(), QStringLiteral("/media/old"));
        EXPECT_EQ(dlg.driveList()->currentText(), QStringLiteral("/media/b")); // the last one
        // OK is enabled in every case because each kind has a value: two drives are listed, and a
        // folder and a file are remembered.
        EXPECT_TRUE(dlg.okButton()->isEnabled());
    }
}

// With no drives and nothing remembered, the dialog starts on Card with OK disabled. Choosing
// Folder with an empty field keeps OK disabled.
TEST_F(SourceDialog, OkNeedsAValueOfTheChosenKind) {
    const FixedVolumes none({});
    CSourceOpenDlg dlg(scale_, fonts_.pt10(), store_, none, messages_);
    EXPECT_EQ(dlg.chosenKind(), SourceKind::Card);
    EXPECT_FALSE(dlg.okButton()->isEnabled()); // no card present
    dlg.ChooseKind(SourceKind::Folder);
    EXPECT_FALSE(dlg.okButton()->isEnabled());
    // Pasted text counts only when the kind is chosen again.
    dlg.folderEdit()->setText(QStringLiteral("/somewhere"));
    EXPECT_FALSE(dlg.okButton()->isEnabled());
    // Choosing the same kind again re-reads the field, and only then does OK follow the pasted
    // text.
    dlg.ChooseKind(SourceKind::Folder);
    EXPECT_TRUE(dlg.okButton()->isEnabled());
}

// Confirm accepts a folder path that does not exist. It saves the select value and the chosen
// kind's path, and leaves the other kinds' keys as they were.
TEST_F(SourceDialog, OkRemembersTheChosenKindAndItsPathOnly) {
    const FixedVolumes volumes({QStringLiteral("/media/card")});
    CSourceOpenDlg dlg(scale_, fonts_.pt10(), store_, volumes, messages_);
    dlg.folderEdit()->setText(QStringLiteral("/not/there"));
    dlg.ChooseKind(SourceKind::Folder);
    dlg.Confirm();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.chosenPath(), QStringLiteral("/not/there"));
    EXPECT_EQ(dlg.sdPath(), QStringLiteral("/media/card"));
    EXPECT_EQ(Remembered(settings::kSelect), QStringLiteral("FOLDER"));
    EXPECT_EQ(Remembered(settings::kFolder), QStringLiteral("/not/there"));
    EXPECT_EQ(Remembered(settings::kSd), QString()); // not the chosen kind

    // The second dialog reads the store the first one wrote, so it opens on Folder. Confirming
    // Card then writes "SD" and the card path, while the folder key keeps "/not/there".
    CSourceOpenDlg again(scale_, fonts_.pt10(), store_, volumes, messages_);
    EXPECT_EQ(again.chosenKind(), SourceKind::Folder);
    again.ChooseKind(SourceKind::Card);
    again.Confirm();
    EXPECT_EQ(Remembered(settings::kSelect), QStringLiteral("SD"));
    EXPECT_EQ(Remembered(settings::kSd), QStringLiteral("/media/card"));
    EXPECT_EQ(Remembered(settings::kFolder), QStringLiteral("/not/there"));
}

// The picker lambda captures `title`, `start` and `answer` by reference, so reassigning `answer`
// changes what the next `BrowseFolder` receives. The pairs are ordered: accepted and pathless
// gives one ERROR message; cancelled ignores its path silently; accepted with a path fills the
// field.
TEST_F(SourceDialog, FolderPickerStartsAtTheRememberedFolderAndReportsAPathless) {
    const FixedVolumes none({});
    CSourceOpenDlg dlg(scale_, fonts_.pt10(), store_, none, messages_);
    QString title;
    QString start;
    FolderPick answer{true, QString()};
    dlg.SetFolderPicker([&](QWidget*, const QString& t, const QString& s) {
        title = t;
        start = s;
        return answer;
    });
    dlg.BrowseFolder();
    EXPECT_EQ(title, QStringLiteral("動画フォルダーを選択してください。"));
    // With no folder remembered, the picker's start is whatever `SettingsFolder` returns for this
    // store.
    EXPECT_EQ(start, SettingsFolder(store_));
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].text, QStringLiteral("フォルダパスの取得に失敗しました。"));
    EXPECT_EQ(messages_.messages[0].caption, QStringLiteral("ERROR"));
    // After the failed pick, the kind stays on Card.
    EXPECT_EQ(dlg.chosenKind(), SourceKind::Card);

    answer = {false, QStringLiteral("/ignored")}; // cancelled
    dlg.BrowseFolder();
    EXPECT_TRUE(dlg.folderEdit()->text().isEmpty());

    // The folder is remembered between two browses, and the next picker starts there. The start is
    // therefore read from the store on each browse, not fixed when the dialog is built.
    Remember(settings::kFolder, QStringLiteral("/remembered"));
    answer = {true, QStringLiteral("/picked")};
    dlg.BrowseFolder();
    EXPECT_EQ(start, QStringLiteral("/remembered"));
    EXPECT_EQ(dlg.folderEdit()->text(), QStringLiteral("/picked"));
    EXPECT_EQ(dlg.chosenKind(), SourceKind::Folder);
    EXPECT_TRUE(dlg.okButton()->isEnabled());
    // Still one message: the cancel and the successful pick added none.
    EXPECT_EQ(messages_.messages.size(), 1u);
}

// A folder that holds a card's folders (a card's root, or a copy of a card on
// a disk) opens as a card: the dialog says so under the folder field, whether
// the folder was picked, typed or remembered. It is still remembered as the
// folder it is.
TEST_F(SourceDialog, SaysWhenTheChosenFolderHoldsACard) {
    // The cases cover the layouts that count as a card: a folder holding `Normal/Front`, or only
    // `Parking/Front`, with or without a trailing separator. The Normal folder itself does not
    // count, nor does a folder with only `Rear`, one where `Front` is a plain file, or a missing
    // path.
    const QDir base(dir_.path());
    const QString copy = base.filePath(QStringLiteral("カードのコピー 2026-12"));
    ASSERT_TRUE(base.mkpath(copy + QStringLiteral("/Normal/Front")));
    const QString parkingOnly = base.filePath(QStringLiteral("parking only"));
    ASSERT_TRUE(base.mkpath(parkingOnly + QStringLiteral("/Parking/Front")));
    const QString plain = base.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(base.mkpath(plain + QStringLiteral("/Normal/Rear")));
    const QString frontIsAFile = base.filePath(QStringLiteral("front is a file"));
    ASSERT_TRUE(base.mkpath(frontIsAFile + QStringLiteral("/Normal")));
    QFile front(frontIsAFile + QStringLiteral("/Normal/Front"));
    ASSERT_TRUE(front.open(QIODevice::WriteOnly));
    front.close();
    struct Case {
        const char* what;
        QString folder;
        bool card;
    };
    const Case cases[] = {
        {"a copy of a card", copy, true},
        {"the copy with a separator at its end", copy + u'/', true},
        {"parking recordings only", parkingOnly, true},
        {"the card folder inside the copy", copy + QStringLiteral("/Normal"), false},
        {"no front folder", plain, false},
        {"a file named like the front folder", frontIsAFile, false},
        {"a folder that is not there", base.filePath(QStringLiteral("gone")), false},
    };
    const FixedVolumes none({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting the settings file stops the previous case's confirmed folder from showing up in
        // this case's first dialog.
        QFile::remove(store_.filePath);
        CSourceOpenDlg dlg(scale_, fonts_.pt10(), store_, none, messages_);
        // `isVisibleTo` asks whether the note would show once the dialog is shown, so it works
        // before `show()` is ever called.
        EXPECT_FALSE(dlg.cardNote()->isVisibleTo(&dlg));
        dlg.SetFolderPicker([&](QWidget*, const QString&, const QString&) {
            return FolderPick{true, c.folder};
        });
        dlg.BrowseFolder();
        EXPECT_EQ(dlg.cardNote()->isVisibleTo(&dlg), c.card);
        // The note's text is the same in every case; only its visibility changes.
        EXPECT_EQ(dlg.cardNote()->text(),
                  QStringLiteral("SDカードのフォルダーです。SDカードとして開きます。"));
        // The kind stays Folder. `KindToOpen` is where a card-like folder turns into Card.
        EXPECT_EQ(dlg.chosenKind(), SourceKind::Folder);
        EXPECT_EQ(KindToOpen(dlg.chosenPath(), dlg.chosenKind()),
                  c.card ? SourceKind::Card : SourceKind::Folder);

        // Typed over: the note follows the text.
        dlg.folderEdit()->setText(plain);
        EXPECT_FALSE(dlg.cardNote()->isVisibleTo(&dlg));
        dlg.folderEdit()->setText(c.folder);
        EXPECT_EQ(dlg.cardNote()->isVisibleTo(&dlg), c.card);

        // Remembered: the next dialog says it at once.
        dlg.Confirm();
        EXPECT_EQ(Remembered(settings::kSelect), QStringLiteral("FOLDER"));
        CSourceOpenDlg again(scale_, fonts_.pt10(), store_, none, messages_);
        EXPECT_EQ(again.cardNote()->isVisibleTo(&again), c.card);
    }
    // A chosen file or card is never turned into anything else.
    EXPECT_EQ(KindToOpen(copy, SourceKind::File), SourceKind::File);
    EXPECT_EQ(KindToOpen(plain, SourceKind::Card), SourceKind::Card);

    // The picture: the note under the folder field, nothing covered.
    Remember(settings::kFolder, copy);
    Remember(settings::kSelect, QStringLiteral("FOLDER"));
    const FixedVolumes volumes({QStringLiteral("/media/driver/SDCARD")});
    CSourceOpenDlg shown(scale_, fonts_.pt10(), store_, volumes, messages_);
    shown.show();
    QCoreApplication::processEvents();
    // The note must sit between the folder field's bottom and the file field's top, within the
    // dialog's width. Its size hint must also fit its width, so the text is not clipped.
    const QRect note = shown.cardNote()->geometry();
    EXPECT_GE(note.top(), shown.folderEdit()->geometry().bottom());
    EXPECT_LE(note.bottom(), shown.fileEdit()->geometry().top());
    EXPECT_LE(note.right(), shown.width());
    EXPECT_LE(shown.cardNote()->sizeHint().width(), note.width()) << "the note is cut off";
    // The picture goes to a screenshots folder one level above the test executable's directory.
    QDir out(QCoreApplication::applicationDirPath());
    out.cdUp();
    out.mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(shown.grab().toImage().save(
        out.filePath(QStringLiteral("screenshots/source_dialog_card_folder.png"))));
}

// The filter passed to the picker must include `*.avi`. A returned name that is not in recording
// form, such as `holiday.avi`, is refused with a message and leaves the field empty. A recording
// name from any folder is accepted and selects File.
TEST_F(SourceDialog, FilePickerTakesOnlyRecordingNames) {
    const FixedVolumes none({});
    CSourceOpenDlg dlg(scale_, fonts_.pt10(), store_, none, messages_);
    QString filter;
    QString answer = QStringLiteral("/tmp/holiday.avi");
    dlg.SetFilePicker([&](QWidget*, const QString&, const QString& f) {
        filter = f;
        return answer;
    });
    dlg.BrowseFile();
    EXPECT_TRUE(filter.contains(QStringLiteral("*.avi")));
    ASSERT_EQ(messages_.messages.size(), 1u);
    EXPECT_EQ(messages_.messages[0].text, QStringLiteral("動画のオープンに失敗しました。"));
    EXPECT_TRUE(dlg.fileEdit()->text().isEmpty());

    answer = QStringLiteral("/anywhere/AG__-220820-153012-000045F.AVI");
    dlg.BrowseFile();
    EXPECT_EQ(dlg.fileEdit()->text(), answer);
    EXPECT_EQ(dlg.chosenKind(), SourceKind::File);
    // Still one message: the accepted recording reported nothing.
    EXPECT_EQ(messages_.messages.size(), 1u);
}

// The three flags are compared as a whole through `==`. Card keeps the second flag even with zero
// listed entries, but loses the first and third. Folder gets only the third flag, and only when
// something is listed. File and None get nothing.
TEST(SourcePermissions, FollowTheKindAndTheList) {
    struct Case {
        SourceKind kind;
        int listed;
        SourcePermissions expected;
    };
    for (const Case& c : {
             Case{SourceKind::Card, 3, {true, true, true}},
             Case{SourceKind::Card, 0, {false, true, false}},
             Case{SourceKind::Folder, 3, {false, false, true}},
             Case{SourceKind::Folder, 0, {false, false, false}},
             Case{SourceKind::File, 1, {false, false, false}},
             Case{SourceKind::None, 0, {false, false, false}},
         }) {
        EXPECT_EQ(PermissionsFor(c.kind, c.listed), c.expected)
            << static_cast<int>(c.kind) << " " << c.listed;
    }
}

// The predicate receives the device name without its `/dev/` prefix. Mounts under `/media` and
// `/run/media` are kept even though the predicate says no to `sdb1` and `sdc1`. `/mnt/sd` is kept
// only because the predicate flags `mmcblk0p1`. The results come back sorted by root path.
TEST(RemovableVolumes, MediaMountsAndRemovableDevicesInRootOrder) {
    const std::vector<MountedVolume> volumes{
        {QStringLiteral("/"), QStringLiteral("/dev/nvme0n1p2")},
        {QStringLiteral("/run/media/u/CARD"), QStringLiteral("/dev/sdc1")},
        {QStringLiteral("/mnt/sd"), QStringLiteral("/dev/mmcblk0p1")},
        {QStringLiteral("/media/u/B"), QStringLiteral("/dev/sdb1")},
        {QStringLiteral("/proc"), QStringLiteral("proc")},
    };
    const auto roots = RemovableRootsOf(
        volumes, [](const QString& device) { return device == QStringLiteral("mmcblk0p1"); });
    EXPECT_EQ(roots, (std::vector<QString>{QStringLiteral("/media/u/B"), QStringLiteral("/mnt/sd"),
                                           QStringLiteral("/run/media/u/CARD")}));
}

// This builds a small tree shaped like the kernel's block view. `removable` files exist only at
// disk level, and `block/` holds links to two partitions and one disk. A partition with no flag of
// its own takes its disk's flag: `mmcblk0p1` reads 1, and `sda1` reads 0.
TEST(RemovableVolumes, ThePartitionTakesItsDisksFlag) {
    QTemporaryDir sys;
    ASSERT_TRUE(sys.isValid());
    QDir root(sys.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("devices/mmcblk0/mmcblk0p1")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("devices/sda/sda1")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("block")));
    // `QFile` closes and flushes when `f` goes out of scope. The `ASSERT` returns only from the
    // lambda.
    auto write = [&](const QString& path, const QByteArray& text) {
        QFile f(root.filePath(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write(QStringLiteral("devices/mmcblk0/removable"), "1\n");
    write(QStringLiteral("devices/sda/removable"), "0\n");
    // Each link is named after the last section of its target. For example, `"mmcblk0/mmcblk0p1"`
    // becomes `block/mmcblk0p1`, pointing at `devices/mmcblk0/mmcblk0p1`.
    for (const char* link : {"mmcblk0/mmcblk0p1", "sda/sda1", "mmcblk0"}) {
        const QString target = root.filePath(QStringLiteral("devices/") + QLatin1String(link));
        const QString name = QString::fromLatin1(link).section(u'/', -1);
        ASSERT_TRUE(QFile::link(target, root.filePath(QStringLiteral("block/") + name)));
    }
    const QString block = root.filePath(QStringLiteral("block"));
    EXPECT_TRUE(DeviceIsRemovable(QStringLiteral("mmcblk0p1"), block));
    EXPECT_TRUE(DeviceIsRemovable(QStringLiteral("mmcblk0"), block));
    EXPECT_FALSE(DeviceIsRemovable(QStringLiteral("sda1"), block));
    // A name with no entry under `block/` is not removable.
    EXPECT_FALSE(DeviceIsRemovable(QStringLiteral("sdz"), block));
    // A name containing separators is refused, even though `block/../devices/mmcblk0` would reach
    // a disk flagged removable.
    EXPECT_FALSE(DeviceIsRemovable(QStringLiteral("../devices/mmcblk0"), block));
}

// `processEvents` lets the shown dialog lay out and paint before `grab()`. The image must be
// exactly 540 x 250 at unit scale.
TEST_F(SourceDialog, Screenshot) {
    Remember(settings::kFolder, QStringLiteral("/home/driver/recordings/2022-08"));
    Remember(settings::kSelect, QStringLiteral("FOLDER"));
    const FixedVolumes volumes({QStringLiteral("/media/driver/SDCARD")});
    CSourceOpenDlg dlg(scale_, fonts_.pt10(), store_, volumes, messages_);
    dlg.show();
    QCoreApplication::processEvents();
    QDir out(QCoreApplication::applicationDirPath());
    out.cdUp();
    out.mkpath(QStringLiteral("screenshots"));
    const QImage image = dlg.grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(540, 250));
    EXPECT_TRUE(image.save(out.filePath(QStringLiteral("screenshots/source_dialog.png"))));
}

} // namespace
} // namespace kv::browser
