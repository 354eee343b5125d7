// The file browser pane: which source opens at start, the recorder's
// configuration file, a card scanned into folders and groups, the kind
// filters and the count, and the watcher noticing a source that went away.

#include "cardmaker.h"
#include "file_list_ctrl.h"
#include "filer_container_dlg.h"
#include "folder_tree_ctrl.h"
#include "movie_resource.h"
#include "recorder_config.h"
#include "recording_name.h"
#include "screenshot_folder.h"
#include "settings_keys.h"
#include "settings_store.h"
#include "skin_button.h"
#include "source_choice.h"
#include "source_rules.h"
#include "source_volumes.h"
#include "wait_for.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace kv::browser {
namespace {

// Counts the emissions of a signal.
struct Spy {
    template <typename Object, typename Signal> Spy(Object* object, Signal signal) {
        // The context object receives the connection, so destroying the Spy removes it and the
        // lambda never runs on a dead this. The lambda takes no parameters, so a signal of any
        // signature can be counted.
        QObject::connect(object, signal, &context, [this] { ++n; });
    }
    int count() const { return n; }
    void clear() { n = 0; }
    // A QObject cannot be copied, so neither can a Spy. This keeps the captured this pointer
    // matching the object that owns the connection.
    QObject context;
    int n = 0;
};

// ---------------------------------------------------------------------------
// The source at start.

TEST(DefaultSourceTest, ACardComesFirstThenTheFolderThenTheFile) {
    // This name has the shape of a recording. The last case shows that /saved/notes.avi, which
    // exists but lacks that shape, is never chosen.
    const QString file = QStringLiteral("/saved/A__S-220820-153012-000045F.AVI");
    const std::set<QString> existing{QStringLiteral("/media/u/CARD1"),
                                     QStringLiteral("/media/u/CARD2"), QStringLiteral("/saved"),
                                     file, QStringLiteral("/saved/notes.avi")};
    // ChooseDefaultSource learns whether a path is present only through this predicate, so set
    // membership decides it. /media/u/EMPTY and /gone are left out of the set on purpose.
    const auto exists = [&](const QString& p) { return existing.count(p) > 0; };
    struct Case {
        const char* what;
        std::vector<QString> roots;
        QString folder;
        QString file;
        SourceChoice expected;
    };
    // The cases trace the order: a present card wins over the folder, and the folder wins over the
    // file. With two present cards the later root is taken. A root missing from the set is
    // skipped. When nothing qualifies the result is a default-constructed SourceChoice.
    const std::vector<Case> cases = {
        {"two cards: the later one",
         {QStringLiteral("/media/u/CARD1"), QStringLiteral("/media/u/CARD2")},
         QStringLiteral("/saved"),
         file,
         {SourceKind::Card, QStringLiteral("/media/u/CARD2")}},
        {"a reader without a card is passed over",
         {QStringLiteral("/media/u/CARD1"), QStringLiteral("/media/u/EMPTY")},
         {},
         {},
         {SourceKind::Card, QStringLiteral("/media/u/CARD1")}},
        {"no card: the folder", {}, QStringLiteral("/saved"), file, {SourceKind::Folder, "/saved"}},
        {"the folder is gone: the file",
         {},
         QStringLiteral("/gone"),
         file,
         {SourceKind::File, file}},
        {"a file not named like a recording is ignored",
         {},
         {},
         QStringLiteral("/saved/notes.avi"),
         {}},
        {"nothing saved and no card", {QStringLiteral("/media/u/EMPTY")}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // The case's description is streamed into the failure message, so a failing row names
        // itself.
        EXPECT_EQ(ChooseDefaultSource(c.roots, c.folder, c.file, exists), c.expected) << c.what;
    }
}

TEST(DefaultSourceTest, CardCapacityChoosesTheGroupSize) {
    // Each boundary is checked from both sides. 36,000,000,000 bytes still gives 200 and one byte
    // more gives 100. 108,000,000,000 still gives 100 and one byte more gives 50. So each
    // threshold is an inclusive upper limit.
    const std::pair<std::int64_t, int> cases[] = {
        {8'000'000'000LL, 200},   {36'000'000'000LL, 200}, {36'000'000'001LL, 100},
        {108'000'000'000LL, 100}, {108'000'000'001LL, 50}, {512'000'000'000LL, 50},
    };
    for (const auto& [bytes, size] : cases) {
        EXPECT_EQ(GroupSizeForCapacity(bytes), size) << bytes;
    }
}

TEST(DefaultSourceTest, GroupFolderAndLabelTextsAreFoundAnywhereInTheText) {
    // The parent text is found anywhere inside longer text ("my Parking copy"), but the match is
    // case sensitive: "normal" fails.
    EXPECT_TRUE(IsGroupParentText(u"Normal"));
    EXPECT_TRUE(IsGroupParentText(u"my Parking copy"));
    EXPECT_FALSE(IsGroupParentText(u"normal"));
    EXPECT_TRUE(IsGroupLabelText(u"220820_0001"));
    // The label pattern may also sit inside longer text. Five digits before the underscore, as in
    // 22082_0001, are too few.
    EXPECT_TRUE(IsGroupLabelText(u"x2208201_00012"));
    EXPECT_FALSE(IsGroupLabelText(u"22082_0001"));
    EXPECT_EQ(WithoutTrailingSeparator(QStringLiteral("/media/card/")), "/media/card");
    // Only a trailing separator is removed; a path that is the root alone keeps its slash.
    EXPECT_EQ(WithoutTrailingSeparator(QStringLiteral("/")), "/");
}

// ---------------------------------------------------------------------------
// The recorder's configuration file.

QByteArray ConfigBytes(int size, const QByteArray& model, const QByteArray& version,
                       const QByteArray& number) {
    // The buffer is zero-filled. The model is copied from offset 48, the version as six bytes from
    // 56 and the number as six bytes from 62. Every write stops at size, so short buffers cut
    // fields off. Version and number are expected to hold six bytes each.
    QByteArray bytes(size, '\0');
    for (int i = 0; i < model.size() && 48 + i < size; ++i) {
        bytes[48 + i] = model[i];
    }
    for (int i = 0; i < 6 && 56 + i < size; ++i) {
        bytes[56 + i] = version[i];
    }
    for (int i = 0; i < 6 && 62 + i < size; ++i) {
        bytes[62 + i] = number[i];
    }
    return bytes;
}

TEST(RecorderConfigTest, FieldsAreReadFromTheirOffsets) {
    struct Case {
        QByteArray bytes;
        std::optional<RecorderConfig> expected;
    };
    // The 67-byte buffer ends one byte short of the number field and parses to nothing, so 68
    // bytes is the smallest accepted. Each two-character pair of the version becomes a number
    // without leading zeros: 010203 gives 1.2.3 and 120009 gives 12.0.9. A non-digit pair gives 0,
    // as in 0x0203. A number of all spaces gives an empty field, while leading spaces before
    // digits read as zeros. The model's zero padding is dropped.
    const std::vector<Case> cases = {
        {ConfigBytes(67, "4620-KTR", "010203", "211015"), std::nullopt},
        {ConfigBytes(68, "4620-KTR", "010203", "211015"),
         RecorderConfig{"1.2.3", "211015", {}, "4620-KTR"}},
        {ConfigBytes(128, "KV", "120009", "      "), RecorderConfig{"12.0.9", {}, {}, "KV"}},
        {ConfigBytes(68, "KV-DR01", "0x0203", "000123"),
         RecorderConfig{"0.2.3", "000123", {}, "KV-DR01"}},
        {ConfigBytes(68, "KV-DR01", "010203", "  4567"),
         RecorderConfig{"1.2.3", "004567", {}, "KV-DR01"}},
    };
    for (const Case& c : cases) {
        // The input is printed as hex because most of its bytes are zeros and not printable.
        EXPECT_EQ(ParseRecorderConfig(c.bytes), c.expected) << c.bytes.toHex().toStdString();
    }
}

// ---------------------------------------------------------------------------
// A small card: two drives and a parking session.

QString WriteTiny(const QString& folder, const QString& name) {
    // mkpath creates any missing parents, so group and drive folders appear as files are written
    // into them.
    QDir().mkpath(folder);
    cardmaker::RecordingSpec recipe;
    recipe.fileName = name;
    // A 160x96 frame and half a second keep each recording small.
    recipe.width = 160;
    recipe.height = 96;
    recipe.seconds = 0.5;
    const QString path = folder + "/" + name;
    QString error;
    EXPECT_TRUE(cardmaker::WriteRecording(recipe, path, &error)) << error.toStdString();
    // The path is returned even when writing failed; the EXPECT above reports the error text.
    return path;
}

void WritePair(const QString& card, const QString& group, const QString& stem) {
    // The two files of a pair share a stem and differ only in the final F or R. They sit in the
    // Front and Rear folders of the same group folder.
    WriteTiny(card + "/" + group + "/Front", stem + "F.AVI");
    WriteTiny(card + "/" + group + "/Rear", stem + "R.AVI");
}

class StubVolumes final : public VolumeLister {
public:
    // Returns whatever the test stores in roots, so a test plugs or removes cards by editing the
    // vector between calls.
    std::vector<QString> RemovableRoots() const override { return roots; }
    std::vector<QString> roots;
};

class FilerContainerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The card is built once on the heap and shared by every test of the suite. Tests only
        // read it or copy from it.
        cardDir = new QTemporaryDir();
        const QString card = cardDir->path() + "/CARD";
        // Drive one: a start, a continuation and an impact in the same drive.
        WritePair(card, "Normal", "A__S-220820-090000-000001");
        // Numbers 1, 2 and 3 run on without a break, so the first drive holds three pairs.
        WritePair(card, "Normal", "A___-220820-090100-000002");
        WritePair(card, "Normal", "AG__-220820-090200-000003");
        // Drive two starts after a gap in the numbers.
        WritePair(card, "Normal", "A__S-220820-120000-000005");
        // Parking: a recording and a parking impact.
        WritePair(card, "Parking", "P__S-220820-200000-000006");
        WritePair(card, "Parking", "PG__-220820-200100-000007");
        QFile config(card + "/DRFormatConfig.dfc");
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        // 128 bytes covers every field. The browser reads this file into recorder().
        config.write(ConfigBytes(128, "4620-KTR", "010203", "211015"));
    }
    static void TearDownTestSuite() {
        // Resetting the pointer leaves no dangling static if the suite is set up again.
        delete cardDir;
        cardDir = nullptr;
    }
    void SetUp() override {
        // A fresh settings folder for each test keeps a saved source, such as the one written by
        // WriteSetting, from reaching the next test.
        ASSERT_TRUE(settingsDir.isValid());
        store = LocateSettings(settingsDir.path(), QString());
        browser = std::make_unique<CFilerContainerDlg>(UiScale(), fonts, store);
        // browser is declared after volumes, so it is destroyed first and this pointer stays valid
        // for its whole life.
        browser->SetVolumeLister(&volumes);
        // This size matches the Side layout screenshot.
        browser->resize(452, 620);
    }
    QString Card() const { return cardDir->path() + "/CARD"; }
    QStringList RowNames() const {
        QStringList names;
        for (const RecordingEntry& e : browser->list()->shownEntries()) {
            // The first four characters of the front name are its kind prefix, for example A__S
            // from A__S-220820-090000-000001F.AVI.
            names << e.frontName.left(4);
        }
        return names;
    }

    static QTemporaryDir* cardDir;
    QTemporaryDir settingsDir;
    SettingsStore store;
    UiFonts fonts = UiFonts::ForWidget(nullptr, UiScale());
    StubVolumes volumes;
    // Declared last, so it is destroyed before the store, fonts and volumes it was built with.
    std::unique_ptr<CFilerContainerDlg> browser;
};

QTemporaryDir* FilerContainerTest::cardDir = nullptr;

TEST_F(FilerContainerTest, ACardOpensWithItsGroupsAndTheFirstGroupListed) {
    Spy selections(browser.get(), &CFilerContainerDlg::folderSelected);
    browser->OpenSource(Card(), SourceKind::Card);
    CFolderTreeCtrl* tree = browser->tree();
    // The top-level items are the group parent folders; their children are the drives split by the
    // numbering gap.
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* normal = tree->topLevelItem(0);
    QTreeWidgetItem* parking = tree->topLevelItem(1);
    EXPECT_EQ(normal->text(0), "Normal");
    EXPECT_EQ(parking->text(0), "Parking");
    ASSERT_EQ(normal->childCount(), 2);
    EXPECT_EQ(normal->child(0)->text(0), "220820_0001");
    EXPECT_EQ(normal->child(1)->text(0), "220820_0002");
    // The kind marks of a group: the impact shows in the first drive only.
    EXPECT_EQ(CFolderTreeCtrl::KindMaskOf(normal->child(0)), kKindContinuous | kKindImpact);
    EXPECT_EQ(CFolderTreeCtrl::KindMaskOf(normal->child(1)), kKindContinuous);
    ASSERT_EQ(parking->childCount(), 1);
    EXPECT_EQ(CFolderTreeCtrl::KindMaskOf(parking->child(0)), kKindParking | kKindParkingImpact);
    // Every top-level folder was selected once, ending on the first.
    EXPECT_GE(selections.count(), 2);
    EXPECT_EQ(tree->currentItem(), normal);
    EXPECT_EQ(browser->recorder(), (RecorderConfig{"1.2.3", "211015", {}, "4620-KTR"}));

    // SelectDefaultFolder moves from the parent folder to its first drive and shows that drive's
    // full path in the path edit.
    ASSERT_TRUE(browser->SelectDefaultFolder());
    EXPECT_EQ(tree->currentItem(), normal->child(0));
    EXPECT_EQ(browser->pathEdit()->text(), Card() + "/Normal/220820_0001");
    // LoadFolder returns the number of listed recordings. A front and rear pair counts once, so
    // three pairs give 3.
    EXPECT_EQ(browser->LoadFolder(normal->child(0)), 3);
    EXPECT_EQ(RowNames(), (QStringList{"A__S", "A___", "AG__"}));
    // The count text follows the number of listed rows.
    EXPECT_EQ(browser->CountText(), QStringLiteral("3個"));
    EXPECT_EQ(browser->LoadFolder(parking->child(0)), 2);
    // The source folder stays the card root even while a parking group is listed.
    EXPECT_EQ(browser->SourceFolder(), Card());

    // Every recording of the card, whatever the tree shows.
    EXPECT_EQ(browser->CollectAllRecordings().size(), 6u);
}

TEST_F(FilerContainerTest, KindFiltersRefillTheListAndSelectRowZeroAgain) {
    browser->OpenSource(Card(), SourceKind::Card);
    browser->SelectDefaultFolder();
    browser->LoadFolder(browser->tree()->currentItem());
    Spy selected(browser->list(), &CFileListCtrl::recordingSelected);
    Spy refilled(browser.get(), &CFilerContainerDlg::listRefilled);
    // Selecting row 0 emits recordingSelected once, and no filter change has been flagged yet.
    browser->SelectRow(0);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_FALSE(browser->TakeFilterChanged());

    struct Step {
        int filter;
        bool on;
        QStringList rows;
    };
    // The steps build on each other. Impact off leaves the two continuous recordings. Continuous
    // off then leaves nothing. Impact on brings back AG__ alone. Continuous on restores all three.
    const std::vector<Step> steps = {
        {kFilterImpact, false, {"A__S", "A___"}},
        {kFilterContinuous, false, {}},
        {kFilterImpact, true, {"AG__"}},
        {kFilterContinuous, true, {"A__S", "A___", "AG__"}},
    };
    for (const Step& s : steps) {
        selected.clear();
        browser->SetKindFilter(s.filter, s.on);
        EXPECT_EQ(RowNames(), s.rows) << s.filter << " " << s.on;
        EXPECT_EQ(browser->filterButton(s.filter)->switchedOn(), s.on);
        // The count text is rebuilt from the shown rows, so an empty list counts 0.
        EXPECT_EQ(browser->CountText(), QStringLiteral("%1個").arg(s.rows.size()));
        EXPECT_TRUE(browser->TakeFilterChanged());
        EXPECT_FALSE(browser->TakeFilterChanged()); // reading clears it
        // Row 0 is selected again even when it was selected before.
        EXPECT_EQ(selected.count(), s.rows.isEmpty() ? 0 : 1);
    }
    // listRefilled fires once per filter change; the LoadFolder before the spy existed is not
    // counted.
    EXPECT_EQ(refilled.count(), static_cast<int>(steps.size()));

    // A click on a filter button switches it.
    browser->filterButton(kFilterManual)->click();
    EXPECT_FALSE(browser->filterButton(kFilterManual)->switchedOn());
    EXPECT_EQ(browser->list()->kindFilter()[kFilterManual], 0);
}

TEST_F(FilerContainerTest, AFolderAndAFileAreSourcesToo) {
    // A folder given with a trailing separator: the folder is the one top item.
    browser->OpenSource(Card() + "/Normal/", SourceKind::Folder);
    CFolderTreeCtrl* tree = browser->tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Normal");
    EXPECT_EQ(tree->rootPath(), Card());
    EXPECT_EQ(browser->sourcePath(), Card() + "/Normal");
    browser->SelectDefaultFolder();
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0)->child(0));
    // 4 is the three pairs of the first drive plus the one of the second.
    EXPECT_EQ(browser->CollectAllRecordings().size(), 4u);

    // A file: listed alone and selected, no tree.
    Spy selected(browser->list(), &CFileListCtrl::recordingSelected);
    const QString file = Card() + "/Normal/Front/AG__-220820-090200-000003F.AVI";
    browser->OpenSource(file, SourceKind::File);
    // A file source empties the tree; only the list shows the recording.
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(RowNames(), QStringList{"AG__"});
    // The rear path is filled in although only the front file was given.
    EXPECT_FALSE(browser->list()->shownEntries()[0].rearPath.isEmpty());
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(browser->SourceFolder(), Card() + "/Normal/Front");
    EXPECT_EQ(browser->CollectAllRecordings().size(), 1u);

    // A path that is no recording opens nothing.
    browser->OpenSource(cardDir->path() + "/missing.AVI", SourceKind::File);
    EXPECT_TRUE(browser->list()->shownEntries().empty());
}

TEST_F(FilerContainerTest, OpenDefaultSourceTakesTheCardThenTheSavedFolder) {
    // Settings are fresh and no roots are listed, so nothing can be opened.
    EXPECT_FALSE(browser->OpenDefaultSource()); // nothing saved, no card
    // NOCARD does not exist on disk, so the card after it is taken.
    volumes.roots = {cardDir->path() + "/NOCARD", Card()};
    ASSERT_TRUE(browser->OpenDefaultSource());
    EXPECT_EQ(browser->sourceKind(), SourceKind::Card);
    EXPECT_EQ(browser->tree()->currentItem()->text(0), "220820_0001");

    volumes.roots.clear();
    // With no card left, the folder saved in settings is opened as a folder source.
    ASSERT_TRUE(WriteSetting(store, settings::kSource, settings::kFolder, Card() + "/Parking"));
    ASSERT_TRUE(browser->OpenDefaultSource());
    EXPECT_EQ(browser->sourceKind(), SourceKind::Folder);
    EXPECT_EQ(browser->tree()->topLevelItem(0)->text(0), "Parking");
}

// Copies every file of from into to, folders included.
bool CopyTree(const QString& from, const QString& to) {
    // Only files are visited, hidden ones included. Folders are created as parents of copied
    // files, so empty folders are not copied.
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(file);
        // Copying stops at the first failure. QFile::copy does not overwrite, so the target must
        // not already hold these files.
        if (!QDir().mkpath(QFileInfo(target).path()) || !QFile::copy(file, target)) {
            return false;
        }
    }
    return true;
}

// A card copied to a disk opens as the card it is, whichever way the folder
// comes: chosen as a folder, with a separator at its end, or remembered as
// the folder of the last run. Its groups are listed under Normal and
// Parking, CSV and join are allowed, the recorder's file is read.
TEST_F(FilerContainerTest, AFolderCopiedFromACardOpensAsACard) {
    // The folder name has non-ASCII characters and a space, so the card's path handling is tried
    // on such names.
    const QString copy = settingsDir.path() + QStringLiteral("/コピー 2022-08-20");
    ASSERT_TRUE(CopyTree(Card(), copy));
    const QString parkingOnly = settingsDir.path() + QStringLiteral("/parking only");
    // The parking recordings are copied under a Parking folder, so this copy has that group folder
    // alone.
    ASSERT_TRUE(CopyTree(Card() + QStringLiteral("/Parking"), parkingOnly + "/Parking"));
    struct Case {
        const char* what;
        std::function<void()> open;
        QString source;
        QStringList groups; // top-level folders
    };
    const std::vector<Case> cases = {
        {"chosen as a folder",
         [&] { browser->OpenSource(copy, SourceKind::Folder); },
         copy,
         {"Normal", "Parking"}},
        {"with a separator at its end",
         [&] { browser->OpenSource(copy + u'/', SourceKind::Folder); },
         copy,
         {"Normal", "Parking"}},
        {"remembered as the last run's folder",
         [&] {
             // An ASSERT inside a lambda only leaves the lambda; ASSERT_NO_FATAL_FAILURE below
             // turns it into a stop of the test.
             ASSERT_TRUE(WriteSetting(store, settings::kSource, settings::kFolder, copy));
             ASSERT_TRUE(browser->OpenDefaultSource());
         },
         copy,
         {"Normal", "Parking"}},
        {"a copy of the parking recordings only",
         [&] { browser->OpenSource(parkingOnly, SourceKind::Folder); },
         parkingOnly,
         {"Parking"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing first keeps the tree of the previous case from carrying over.
        browser->Clear();
        ASSERT_NO_FATAL_FAILURE(c.open());
        EXPECT_EQ(browser->sourceKind(), SourceKind::Card);
        // cleanPath drops a trailing separator, so the case opened with copy + '/' compares equal
        // to copy.
        EXPECT_EQ(QDir::cleanPath(browser->sourcePath()), c.source);
        CFolderTreeCtrl* tree = browser->tree();
        QStringList groups;
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            groups << tree->topLevelItem(i)->text(0);
            EXPECT_GT(tree->topLevelItem(i)->childCount(), 0) << groups.back().toStdString();
        }
        EXPECT_EQ(groups, c.groups);
        ASSERT_TRUE(browser->SelectDefaultFolder());
        const int listed = browser->LoadFolder(tree->currentItem());
        EXPECT_GT(listed, 0);
        // Permissions depend on the source kind and the listed count; a card source with
        // recordings allows both CSV and join.
        const SourcePermissions allowed = PermissionsFor(browser->sourceKind(), listed);
        EXPECT_TRUE(allowed.csv);
        EXPECT_TRUE(allowed.join);
    }
    // Read from the copy's own configuration file.
    browser->OpenSource(copy, SourceKind::Folder);
    EXPECT_EQ(browser->recorder(), (RecorderConfig{"1.2.3", "211015", {}, "4620-KTR"}));
    // Every recording of the copy is collected, as for the card itself.
    EXPECT_EQ(browser->CollectAllRecordings().size(), 6u);

    // A folder inside the copy stays a folder.
    browser->OpenSource(copy + QStringLiteral("/Normal"), SourceKind::Folder);
    // Normal holds drive folders but no group folders, so it opens as a plain folder.
    EXPECT_EQ(browser->sourceKind(), SourceKind::Folder);
}

// While a recording opens the pane is disabled for a moment: the kind boxes
// keep their ticks (drawn grey), and the one switched off stays empty.
TEST_F(FilerContainerTest, TheKindBoxesKeepTheirTicksWhileThePaneIsDisabled) {
    browser->OpenSource(Card(), SourceKind::Card);
    // The manual filter is switched off, so its box must show no tick in either state.
    browser->SetKindFilter(kFilterManual, false);
    browser->show();
    // Showing the pane and handling events lays it out and paints it before the grab.
    QApplication::processEvents();
    // The white pixels of the tick in each box (an empty enabled box is white
    // all over: no tick); the picture is kept.
    QImage picture;
    const auto ticks = [&] {
        // Each call replaces picture, so after the second call it holds the disabled pane that is
        // saved below.
        picture = browser->grab().toImage();
        std::vector<int> tick;
        for (int i = 0; i < kKindFilterCount; ++i) {
            const CSkinCheckButton* box = browser->filterButton(i);
            // The box's frame is shifted by the box's position and shrunk by one pixel on each
            // side, so the border is not counted.
            const QRect inside = box->frameBox().translated(box->pos()).adjusted(1, 1, -1, -1);
            int white = 0;
            for (int y = inside.top(); y <= inside.bottom(); ++y) {
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    white += picture.pixelColor(x, y).lightness() > 235 ? 1 : 0;
                }
            }
            const int area = inside.width() * inside.height();
            // A box that is white over half or more of its inside counts as empty and gives 0. For
            // a 10x10 inside of area 100, 30 white pixels give 30, while 100 give 0.
            tick.push_back(white * 2 < area ? white : 0);
        }
        return tick;
    };
    const std::vector<int> enabled = ticks();
    browser->setEnabled(false);
    const std::vector<int> disabled = ticks();
    for (std::size_t i = 0; i < enabled.size(); ++i) {
        SCOPED_TRACE(i);
        if (static_cast<int>(i) == kFilterManual) {
            EXPECT_EQ(enabled[i], 0);
        } else {
            // More than four white pixels are needed to count as a drawn tick.
            EXPECT_GT(enabled[i], 4);
        }
        // The same strokes, give or take the anti-aliased edge.
        EXPECT_NEAR(disabled[i], enabled[i], enabled[i] / 4);
    }
    EXPECT_TRUE(picture.save(QDir(ScreenshotFolder()).filePath("browser_disabled.png")));
    browser->setEnabled(true);
}

TEST_F(FilerContainerTest, ClearEmptiesTreeListAndPath) {
    browser->OpenSource(Card(), SourceKind::Card);
    browser->SelectDefaultFolder();
    browser->LoadFolder(browser->tree()->currentItem());
    bool clearingSeen = false;
    // The browser is the context of this connection, and the flag is only ever set. So one
    // emission while clearing() is true is enough.
    QObject::connect(browser.get(), &CFilerContainerDlg::folderSelected, browser.get(),
                     [&] { clearingSeen = clearingSeen || browser->clearing(); });
    browser->Clear();
    EXPECT_EQ(browser->tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(browser->list()->shownEntries().empty());
    // allEntries is checked as well, so no filtered-out entries are left behind either.
    EXPECT_TRUE(browser->list()->allEntries().empty());
    EXPECT_TRUE(browser->pathEdit()->text().isEmpty());
    EXPECT_TRUE(clearingSeen); // the tree's last selection change came while clearing
    // The clearing flag is reset once Clear returns.
    EXPECT_FALSE(browser->clearing());
}

TEST_F(FilerContainerTest, Screenshots) {
    browser->OpenSource(Card(), SourceKind::Card);
    browser->SelectDefaultFolder();
    browser->LoadFolder(browser->tree()->currentItem());
    // Row 1 is both selected and made current, so the screenshot shows a row other than the first.
    browser->SelectRow(1);
    browser->list()->SetCurrentIndex(1);
    const struct {
        BrowserLayout layout;
        QSize size;
        const char* name;
    } shots[] = {{BrowserLayout::Side, {452, 620}, "browser_side.png"},
                 {BrowserLayout::Stacked, {452, 700}, "browser_stacked.png"}};
    for (const auto& shot : shots) {
        browser->SetLayoutMode(shot.layout);
        browser->resize(shot.size);
        browser->show();
        QApplication::processEvents();
        const QImage picture = browser->grab().toImage();
        ASSERT_FALSE(picture.isNull());
        // The tree's selected group is drawn in its highlight colour.
        const QRect tree = browser->tree()->geometry();
        bool highlight = false;
        // Only a vertical line four pixels inside the tree's left edge is scanned. The loop stops
        // at the first pixel of exactly the highlight colour.
        for (int y = tree.top(); y < tree.bottom() && !highlight; ++y) {
            highlight = picture.pixelColor(tree.left() + 4, y) == QColor(255, 204, 0);
        }
        EXPECT_TRUE(highlight) << shot.name;
        EXPECT_TRUE(picture.save(QDir(ScreenshotFolder()).filePath(shot.name)));
    }
}

// ---------------------------------------------------------------------------
// The watcher.

TEST(SourceWatcherTest, AVanishedSourceIsReportedOnceUntilWatchedAgain) {
    QTemporaryDir dir;
    const QString source = dir.path() + "/source";
    ASSERT_TRUE(QDir().mkpath(source));
    // The watcher checks every 20 ms, so 100 ms of events gives it about five chances to report.
    CMovieResource watcher(std::chrono::milliseconds(20));
    Spy lost(&watcher, &CMovieResource::sourceVanished);
    watcher.Watch(source);
    RunEventsFor(100);
    EXPECT_EQ(lost.count(), 0);
    EXPECT_FALSE(watcher.sourceLost());

    ASSERT_TRUE(QDir(source).removeRecursively());
    ASSERT_TRUE(WaitFor([&] { return lost.count() > 0; }));
    // The extra 150 ms shows that no second report follows while the path stays gone.
    RunEventsFor(150);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_TRUE(watcher.sourceLost());
    // After a loss the watched path is cleared, so nothing is polled until Watch is called again.
    EXPECT_TRUE(watcher.watchedPath().isEmpty());

    // Put back and watched again: armed once more.
    ASSERT_TRUE(QDir().mkpath(source));
    // Watching again resets the lost flag and arms the watcher for a second report.
    watcher.Watch(source);
    EXPECT_FALSE(watcher.sourceLost());
    ASSERT_TRUE(QDir(source).removeRecursively());
    ASSERT_TRUE(WaitFor([&] { return lost.count() == 2; }));

    // A presence test of the caller's (a card's volume unmounted).
    bool mounted = true;
    ASSERT_TRUE(QDir().mkpath(source));
    // With a presence test given, its answer decides. The folder still exists when mounted turns
    // false, yet the loss is reported.
    watcher.Watch(source, [&](const QString&) { return mounted; });
    RunEventsFor(60);
    EXPECT_EQ(lost.count(), 2);
    mounted = false;
    ASSERT_TRUE(WaitFor([&] { return lost.count() == 3; }));
}

TEST_F(FilerContainerTest, RemovingTheOpenedFolderIsReported) {
    QTemporaryDir copy;
    const QString folder = copy.path() + "/drive";
    WriteTiny(folder, "A__S-220820-090000-000001F.AVI");
    Spy lost(browser.get(), &CFilerContainerDlg::sourceLost);
    // Opening a folder source arms the browser's watcher on it. The 250 ms wait shows no report
    // comes while the folder exists.
    browser->OpenSource(folder, SourceKind::Folder);
    RunEventsFor(250);
    EXPECT_EQ(lost.count(), 0);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Removing the folder is reported once through the browser's sourceLost signal.
    ASSERT_TRUE(WaitFor([&] { return lost.count() == 1; }));
}

} // namespace
} // namespace kv::browser
