// The language of the viewer's windows: DISPLAY/LANGUAGE against the
// desktop's language, the main window's tool bar, caption buttons and video
// menu, Qt's own buttons, and pictures of the main window and its dialogs in
// Japanese and English with every text fitting its control. The pictures go
// to screenshots/ beside the build's test programs, or KOLVISTA_SCREENSHOTS.

#include "cardmaker.h"
#include "catalogue.h"
#include "event_list_dlg.h"
#include "fake_engine.h"
#include "file_list_ctrl.h"
#include "file_select_dlg.h"
#include "filer_container_dlg.h"
#include "key_sheet_dlg.h"
#include "main_window.h"
#include "message_box.h"
#include "message_dialog.h"
#include "movie_dialog.h"
#include "movie_menu.h"
#include "playback_host.h"
#include "qt_printers.h"
#include "screenshot_folder.h"
#include "setting_dlg.h"
#include "settings_keys.h"
#include "settings_store.h"
#include "skin_button.h"
#include "source_open_dlg.h"
#include "source_volumes.h"
#include "telemetry_export_dlg.h"
#include "tool_bar.h"
#include "ui_language.h"
#include "ui_texts.h"
#include "wait_for.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kv::app {
namespace {

// Looks for code points in three Unicode blocks: CJK punctuation with hiragana and katakana
// (0x3000–0x30FF), the CJK unified ideographs (0x4E00–0x9FFF), and the halfwidth and fullwidth
// forms (0xFF00–0xFFEF). Converting to UCS-4 first means each character is tested as a single code
// point.
bool HasJapanese(const QString& text) {
    for (const char32_t c : text.toUcs4()) {
        if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) ||
            (c >= 0xFF00 && c <= 0xFFEF)) {
            return true;
        }
    }
    return false;
}

// Qt's own buttons can only be Japanese when qtbase_ja.qm is in Qt's translations folder, so the
// test that needs it skips when the file is absent.
bool QtJapaneseInstalled() {
    return QFileInfo::exists(QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                                 .filePath(QStringLiteral("qtbase_ja.qm")));
}

// Builds a throwaway button box so Qt supplies its own Cancel text, which follows whichever Qt
// translation is installed at that moment.
QString QtCancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// The test main runs the tests as on a Japanese desktop; each test here plays
// the desktop's language and the settings file it names, and leaves the
// process as it found it.
class WindowLanguage : public ::testing::Test {
protected:
    // The settings file lives in the temporary folder, and TMPDIR points there too, so nothing the
    // window writes leaves the test.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        store = LocateSettings(folder.path(), QString());
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", folder.path().toLocal8Bit());
    }
    // The window is destroyed first, before the locale, the text column and Qt's translations are
    // put back. desktop and savedColumn were captured when the fixture was built, before any test
    // changed them.
    void TearDown() override {
        window.reset();
        QLocale::setDefault(desktop);
        SelectUiTextColumn(savedColumn);
        UseQtTranslations(savedColumn);
        if (savedTmp.isEmpty()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", savedTmp);
        }
    }
    // A window started on a desktop in system's language with setting as
    // DISPLAY/LANGUAGE (none when empty).
    CQuillonDlg& Open(const QLocale& system, const QString& setting,
                      const engine::EngineOps& ops = engine::FakeEngine()) {
        // The old window goes before its settings file is removed, so the new window reads only
        // this case's setting. An empty setting leaves no file at all, so the desktop's language
        // decides.
        window.reset();
        QFile::remove(store.filePath);
        if (!setting.isEmpty()) {
            EXPECT_TRUE(WriteSetting(store, settings::kDisplay, settings::kLanguage, setting));
        }
        // The default locale is set before the window is built, so its construction and Initialise
        // see this desktop's language.
        QLocale::setDefault(system);
        window = std::make_unique<CQuillonDlg>(UiScale(1.0, 1.0), store, ops);
        window->Initialise();
        window->move(0, 0);
        window->show();
        // Running the event loop once lets show and layout finish before callers read tooltips,
        // geometry or pictures.
        QApplication::processEvents();
        return *window;
    }

    const QLocale desktop = QLocale();
    const int savedColumn = SelectedUiTextColumn();
    QTemporaryDir folder;
    SettingsStore store;
    QByteArray savedTmp;
    std::unique_ptr<CQuillonDlg> window;
};

// Three desktops are used: Japanese and English each have a text column, and German has none, so
// it shows the fallback.
const QLocale kJapaneseDesktop(QLocale::Japanese, QLocale::Japan);
const QLocale kEnglishDesktop(QLocale::English, QLocale::UnitedStates);
const QLocale kGermanDesktop(QLocale::German, QLocale::Germany);

TEST_F(WindowLanguage, SettingBeatsTheDesktopsLanguage) {
    struct Case {
        QLocale system;
        const char* setting;
        int column;
        const char* playTip;
        const char* stop;
    };
    // A setting of "en" or "ja" beats the desktop, and upper-case "EN" is accepted too. With no
    // setting the German desktop falls back to English, and an unknown setting such as "fr" on
    // that desktop also ends in English.
    const Case cases[] = {
        {kJapaneseDesktop, "", kJapaneseColumn, "再生", "停止"},
        {kJapaneseDesktop, "en", kEnglishColumn, "Play", "Stop"},
        {kEnglishDesktop, "", kEnglishColumn, "Play", "Stop"},
        {kEnglishDesktop, "ja", kJapaneseColumn, "再生", "停止"},
        {kGermanDesktop, "", kEnglishColumn, "Play", "Stop"},
        {kGermanDesktop, "fr", kEnglishColumn, "Play", "Stop"},
        {kJapaneseDesktop, "EN", kEnglishColumn, "Play", "Stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system.name().toStdString() + " LANGUAGE=" + c.setting);
        CQuillonDlg& w = Open(c.system, QString::fromUtf8(c.setting));
        EXPECT_EQ(SelectedUiTextColumn(), c.column);
        const QString play = w.ToolButton(playback::kPlayButton)->toolTip();
        EXPECT_TRUE(play.startsWith(QString::fromUtf8(c.playTip))) << play.toStdString();
        // The menu is built from one fixed set of inputs; only the text of its go-to-start item is
        // compared, to show that menus follow the chosen column as well as tooltips.
        const auto items = playback::VideoMenuItems({engine::kPlaying, false, 1, false, false, 1});
        const auto stop = std::find_if(items.begin(), items.end(), [](const auto& item) {
            return item.id == kToolBarFirstCommand + playback::kStopToStartButton;
        });
        ASSERT_NE(stop, items.end());
        EXPECT_EQ(stop->text, QString::fromUtf8(c.stop));
    }
}

TEST_F(WindowLanguage, EnglishWindowShowsNoJapanese) {
    CQuillonDlg& w = Open(kJapaneseDesktop, QStringLiteral("en"));
    struct Tip {
        int button;
        const char* text;
    };
    for (const Tip& tip :
         {Tip{playback::kStopToStartButton, "Go to start"}, Tip{playback::kPlayButton, "Play"},
          Tip{playback::kSlowerButton, "Slow"}, Tip{playback::kFasterButton, "Fast forward"},
          Tip{playback::kSnapshotButton, "Still image"}, Tip{playback::kBrowseButton, "Browse"}}) {
        EXPECT_TRUE(w.ToolButton(tip.button)->toolTip().startsWith(QString::fromUtf8(tip.text)))
            << w.ToolButton(tip.button)->toolTip().toStdString();
    }
    // Each tool button's tip must begin with that button's English text from the tool bar table,
    // and carry no Japanese character anywhere, including after that English start.
    for (int i = 0; i < kToolButtonCount; ++i) {
        const QString tip = w.ToolButton(i)->toolTip();
        EXPECT_TRUE(tip.startsWith(Text(playback::ToolBarButtons()[i].tooltip, kEnglishColumn)))
            << i << " " << tip.toStdString();
        EXPECT_FALSE(HasJapanese(tip)) << i << " " << tip.toStdString();
    }
    EXPECT_EQ(w.CaptionButton(kCommandClose)->toolTip(), QStringLiteral("Close"));
    EXPECT_EQ(w.CaptionButton(kCommandMaximise)->toolTip(), QStringLiteral("Maximize"));
    EXPECT_EQ(w.CaptionButton(kCommandMinimise)->toolTip(), QStringLiteral("Minimize"));
    // Every variant of the video menu.
    const playback::VideoMenuInputs menus[] = {
        {engine::kStopped, false, 1, false, true, 0},
        {engine::kPlaying, false, 1, true, false, 1},
        {engine::kPaused, true, 1, false, false, 2},
        {engine::kPlaying, true, 0, false, true, 4},
    };
    for (const playback::VideoMenuInputs& in : menus) {
        for (const playback::VideoMenuItem& item : playback::VideoMenuItems(in)) {
            // Separators carry no text, so they are left out of both checks.
            if (!item.separator()) {
                EXPECT_FALSE(item.text.isEmpty()) << item.id;
                EXPECT_FALSE(HasJapanese(item.text)) << item.id << " " << item.text.toStdString();
            }
        }
    }
    const auto items = playback::VideoMenuItems({engine::kStopped, false, 1, false, true, 0});
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.front().text, QStringLiteral("Play"));
}

TEST_F(WindowLanguage, QtsOwnButtonsSpeakTheWindowsLanguage) {
    if (!QtJapaneseInstalled()) {
        GTEST_SKIP() << "Qt's Japanese catalogue (qtbase_ja.qm, Debian qt6-translations-l10n) "
                        "is not installed";
    }
    // Three starts: a "ja" setting on an English desktop, an "en" setting on a Japanese desktop,
    // and no setting on a Japanese desktop, where the desktop's Japanese applies.
    Open(kEnglishDesktop, QStringLiteral("ja"));
    EXPECT_EQ(QtCancelText(), QString::fromUtf8("キャンセル"));
    Open(kJapaneseDesktop, QStringLiteral("en"));
    EXPECT_EQ(QtCancelText(), QStringLiteral("Cancel"));
    Open(kJapaneseDesktop, QString());
    EXPECT_EQ(QtCancelText(), QString::fromUtf8("キャンセル"));
}

// The controls under root whose text is wider than the control shows it.
QStringList CutTexts(const QWidget* root) {
    // Word-wrapped labels are skipped because they break lines instead of running past the edge.
    // Check boxes and radio buttons are measured by sizeHint, since their box and spacing also
    // take width. Other buttons are measured by the width of their text with the & mnemonic
    // markers removed, because Qt does not draw them: "&Open" is measured as "Open".
    QStringList cut;
    const auto note = [&cut](const QWidget* widget, const QString& text, int need) {
        cut.append(QStringLiteral("%1 \"%2\" needs %3, has %4")
                       .arg(QString::fromLatin1(widget->metaObject()->className()), text)
                       .arg(need)
                       .arg(widget->width()));
    };
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && !label->text().isEmpty() && !label->wordWrap() &&
            label->sizeHint().width() > label->width()) {
            note(label, label->text(), label->sizeHint().width());
        }
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(root) || button->text().isEmpty()) {
            continue;
        }
        const bool boxed = qobject_cast<const QCheckBox*>(button) != nullptr ||
                           qobject_cast<const QRadioButton*>(button) != nullptr;
        const int need =
            boxed ? button->sizeHint().width()
                  : button->fontMetrics().horizontalAdvance(QString(button->text()).remove(u'&'));
        if (need > button->width()) {
            note(button, button->text(), need);
        }
    }
    // Group boxes are judged by the width of their title alone.
    for (const QGroupBox* group : root->findChildren<QGroupBox*>()) {
        const int need = group->fontMetrics().horizontalAdvance(group->title());
        if (group->isVisibleTo(root) && need > group->width()) {
            note(group, group->title(), need);
        }
    }
    return cut;
}

// The kind filters' labels (drawn beside their boxes, 13 × S right of a box's
// left edge) that run into the next box of their row, in both layouts of
// the browser.
QStringList CrowdedFilterLabels(browser::CFilerContainerDlg& browser, const UiScale& scale,
                                const QFont& font) {
    // The order must match the filter buttons' index order, since label i-1 is read as the label
    // drawn beside button i-1.
    const UiText labels[] = {UiText::FilterContinuous,    UiText::FilterImpact,
                             UiText::FilterManual,        UiText::FilterParking,
                             UiText::FilterParkingImpact, UiText::FilterApproaching};
    const QFontMetrics metrics(font);
    QStringList crowded;
    // The browser's layout is saved here and restored after both layouts have been tried, so the
    // caller finds the browser as it was.
    const browser::BrowserLayout before = browser.layoutMode();
    for (const browser::BrowserLayout layout :
         {browser::BrowserLayout::Side, browser::BrowserLayout::Stacked}) {
        browser.SetLayoutMode(layout);
        // Each box is compared with the one before it, starting from 1. Pairs at different heights
        // sit on different rows, so they cannot collide and are skipped.
        for (int i = 1; i < browser::kKindFilterCount; ++i) {
            const QWidget* previous = browser.filterButton(i - 1);
            const QWidget* box = browser.filterButton(i);
            if (box->y() != previous->y()) {
                continue;
            }
            // With a previous box at x 100, scale 1 and a label 40 wide, the label ends at 100 +
            // 13 + 40 = 153. A next box at x 150 is reported, and so is one at exactly 153,
            // because touching counts.
            const int labelEnd =
                previous->x() + scale(13) + metrics.horizontalAdvance(Text(labels[i - 1]));
            if (labelEnd >= box->x()) {
                crowded.append(QStringLiteral("%1 ends at %2, the next box starts at %3")
                                   .arg(Text(labels[i - 1]))
                                   .arg(labelEnd)
                                   .arg(box->x()));
            }
        }
    }
    browser.SetLayoutMode(before);
    return crowded;
}

// An ASSERT in a void helper only leaves this Save, so a null picture is reported and the calling
// test carries on with its other checks.
void Save(const QImage& image, const QString& name) {
    const QString path = QDir(ScreenshotFolder()).filePath(name);
    ASSERT_FALSE(image.isNull()) << name.toStdString();
    EXPECT_TRUE(image.save(path)) << path.toStdString();
}

// The source dialog is given one fixed removable root, so its contents and pictures do not depend
// on the drives mounted on the test machine.
class FixedVolumes final : public browser::VolumeLister {
public:
    std::vector<QString> RemovableRoots() const override {
        return {QStringLiteral("/media/driver/SDCARD")};
    }
};

// Three seconds at the given size with an 'X' trigger axis. The path is returned even when writing
// failed; the failure shows up through the EXPECT.
QString MakeRecording(const QString& folder, const QString& name, QSize size) {
    cardmaker::RecordingSpec recipe;
    recipe.fileName = name;
    recipe.width = size.width();
    recipe.height = size.height();
    recipe.seconds = 3.0;
    recipe.triggerAxis = 'X';
    const QString path = QDir(folder).filePath(name);
    QString error;
    EXPECT_TRUE(cardmaker::WriteRecording(recipe, path, &error)) << error.toStdString();
    return path;
}

// The main window with a recording shown, its settings window, the source
// dialog and a message in each language: every text fits its control.
TEST_F(WindowLanguage, WindowsInBothLanguagesFitTheirTexts) {
    // A front picture at 1280×720 and a rear one at 640×360 make one catalogue entry for the
    // window to show.
    QTemporaryDir recordings;
    ASSERT_TRUE(recordings.isValid());
    const QString front = MakeRecording(
        recordings.path(), QStringLiteral("AG_S-261204-081000-000101F.AVI"), {1280, 720});
    const QString rear = MakeRecording(
        recordings.path(), QStringLiteral("AG_S-261204-081000-000101R.AVI"), {640, 360});
    Catalogue catalogue;
    RecordingList list;
    MakeEntry(catalogue, front, rear, list);

    // Both languages start on a Japanese desktop, so the "en" round also proves that the setting
    // overrides the desktop.
    for (const char* language : {"ja", "en"}) {
        SCOPED_TRACE(language);
        const QString suffix = QStringLiteral("_%1.png").arg(QString::fromLatin1(language));
        // The real engine is used here because the pictures need actual frames.
        CQuillonDlg& w =
            Open(kJapaneseDesktop, QString::fromLatin1(language), engine::FfmpegEngine());
        ScriptedMessageSink messages;
        PlaybackHost host(w, messages);
        host.ShowEntries(list);
        host.Controller().SelectRecording(0);
        ASSERT_TRUE(WaitFor([&] { return host.Controller().Ready(); }));
        // The picture is taken only after the window reports that its move has settled, so the
        // position of the second window is final.
        ASSERT_TRUE(WaitFor([&] { return !w.moveSettling(); }));
        w.FitToWorkArea(QRect(0, 0, 3840, 2160));
        QApplication::processEvents();
        QImage main = w.grab().toImage();
        {
            // The second window is a separate top-level window, so its own grab is painted into
            // the main picture at its offset from the main window. The painter is scoped so it
            // finishes before Save.
            QPainter painter(&main);
            playback::CMovieDialog* second = w.SecondWindow();
            painter.drawImage(second->geometry().topLeft() - w.geometry().topLeft(),
                              second->grab().toImage());
        }
        Save(main, QStringLiteral("main_window") + suffix);
        EXPECT_EQ(CutTexts(&w), QStringList());
        auto* browserPane = qobject_cast<browser::CFilerContainerDlg*>(w.BrowserPane());
        ASSERT_NE(browserPane, nullptr);
        EXPECT_EQ(CrowdedFilterLabels(*browserPane, w.Scale(), w.Fonts().pt10()), QStringList());

        settings::CSettingDlg* settingsWindow = w.SettingDialog();
        ASSERT_NE(settingsWindow, nullptr);
        settingsWindow->ShowCentredOn(&w);
        QApplication::processEvents();
        Save(settingsWindow->grab().toImage(), QStringLiteral("settings") + suffix);
        EXPECT_EQ(CutTexts(settingsWindow), QStringList());
        settingsWindow->hide();

        const FixedVolumes volumes;
        browser::CSourceOpenDlg source(w.Scale(), w.Fonts().pt10(), store, volumes, messages, &w);
        source.show();
        QApplication::processEvents();
        Save(source.grab().toImage(), QStringLiteral("source") + suffix);
        EXPECT_EQ(CutTexts(&source), QStringList());
        // A copy of a card in the folder field: the dialog says it opens as a card.
        ASSERT_TRUE(QDir(recordings.path()).mkpath(QStringLiteral("copy/Normal/Front")));
        ASSERT_TRUE(QDir(recordings.path()).mkpath(QStringLiteral("copy/Normal/Rear")));
        source.folderEdit()->setText(QDir(recordings.path()).filePath(QStringLiteral("copy")));
        QApplication::processEvents();
        Save(source.grab().toImage(), QStringLiteral("source_card_copy") + suffix);
        EXPECT_EQ(CutTexts(&source), QStringList());

        // A Yes/No question built like the repair prompt; its OK button must read the chosen
        // language's Yes.
        CMsgDlg message(w.Scale(), w.Fonts().pt10(), &w);
        message.messageText = Text(UiText::RepairedFilesQuestion);
        message.captionText = Text(UiText::ConfirmCaption);
        message.buttonStyle = kMessageYesNo;
        message.InitDialog();
        Save(message.grab().toImage(), QStringLiteral("message") + suffix);
        EXPECT_EQ(CutTexts(&message), QStringList());
        EXPECT_EQ(message.OkButton()->text(), Text(UiText::Yes));

        // The selection dialogs of join and delete, the event list, the key
        // sheet and the telemetry export.
        for (const browser::SelectMode mode :
             {browser::SelectMode::Join, browser::SelectMode::Delete}) {
            // The selection dialog is filled with the same one-entry list for both its source and
            // its full source.
            browser::CFileSelectDlg selection(w.Scale(), w.Fonts().pt10(), mode, messages, &w);
            selection.FillSource(list);
            selection.FillAllSource(list);
            selection.show();
            QApplication::processEvents();
            Save(selection.grab().toImage(),
                 (mode == browser::SelectMode::Join ? QStringLiteral("selection_join")
                                                    : QStringLiteral("selection_delete")) +
                     suffix);
            EXPECT_EQ(CutTexts(&selection), QStringList());
        }
        views::CEventListDlg events(w.Fonts().pt10(), &w);
        events.show();
        QApplication::processEvents();
        Save(events.grab().toImage(), QStringLiteral("event_list") + suffix);
        EXPECT_EQ(CutTexts(&events), QStringList());
        CKeySheetDlg keys(w.Fonts().pt10(), &w);
        keys.show();
        QApplication::processEvents();
        Save(keys.grab().toImage(), QStringLiteral("key_sheet") + suffix);
        EXPECT_EQ(CutTexts(&keys), QStringList());
        CTelemetryExportDlg telemetry(&w);
        telemetry.show();
        QApplication::processEvents();
        Save(telemetry.grab().toImage(), QStringLiteral("telemetry_export") + suffix);
        EXPECT_EQ(CutTexts(&telemetry), QStringList());

        // Each round shuts its window down while that round's host, dialogs and message sink still
        // exist. The next round's Open then replaces the window.
        w.Shutdown();
    }
}

} // namespace
} // namespace kv::app
