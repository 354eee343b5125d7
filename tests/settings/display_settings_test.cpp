/*
 * Checks the helpers that read and write the display settings in an INI-style file through a
 * temporary store. The cases cover first-start defaults, the on/off startup flags, volume,
 * per-window scale, language and the folder a chooser opens in. Each fixture test writes raw bytes
 * with WriteBytes, calls a helper and compares its result, or the file read back with ReadBytes.
 * Section and key names match in any case and values are trimmed. The on/off words must be exact
 * lowercase, while language codes may be in any case.
 */
#include "display_settings.h"
#include "folder_choice.h"
#include "setting_text.h"
#include "settings_keys.h"
#include "settings_test_files.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace kv {
namespace {

using namespace Qt::StringLiterals;
using namespace settings;
using test::ReadBytes;
using test::WriteBytes;

using DisplaySettings = test::TempSettings;

// Exactly three keys go into DISPLAY, in this order. No hardware-decoding key is written, so that
// flag reads as off.
TEST_F(DisplaySettings, FirstStartWritesTheThreeDisplayDefaults) {
    ASSERT_TRUE(EnsureDefaults(store));
    EXPECT_EQ(ReadBytes(store.filePath),
              QByteArray("[DISPLAY]\nINFOCHECK=31\nASPECT=on\nVOLUME=65535\n"));
    EXPECT_TRUE(KeepAspect(store));
    EXPECT_EQ(ReadVolume(store), 65535);
    EXPECT_FALSE(HardwareDecodingOn(store));
}

// EnsureDefaults writes only when the file does not exist. An empty file, or one with no DISPLAY
// section or no trailing line feed, stays byte for byte and still counts as success.
TEST_F(DisplaySettings, DefaultsLeaveAnExistingFileAlone) {
    const QByteArray files[] = {
        "",
        "[DISPLAY]\nASPECT=off\n",
        "[SOURCE]\r\nFOLDER=/x",
    };
    for (const QByteArray& file : files) {
        ASSERT_TRUE(WriteBytes(store.filePath, file));
        EXPECT_TRUE(EnsureDefaults(store));
        EXPECT_EQ(ReadBytes(store.filePath), file);
    }
}

// Only the exact lowercase word "on" in the right section turns a flag on. "ON", "On", "1", "onx"
// and an empty value are all off, and HW under DISPLAY or ASPECT under DECODE is ignored. Spaces
// and tabs around '=' and lowercase section or key names still match.
TEST_F(DisplaySettings, StartupFlagsAreOnOnlyForOn) {
    struct Case {
        const char* file;
        bool hardware;
        bool keepAspect;
    };
    const Case cases[] = {
        {"[DECODE]\nHW=on\n[DISPLAY]\nASPECT=on\n", true, true},
        {"[decode]\nhw = on \n[display]\naspect\t=on\n", true, true},
        {"[DECODE]\nHW=ON\n[DISPLAY]\nASPECT=On\n", false, false},
        {"[DECODE]\nHW=off\n[DISPLAY]\nASPECT=off\n", false, false},
        {"[DECODE]\nHW=1\n[DISPLAY]\nASPECT=onx\n", false, false},
        {"[DECODE]\nHW=\n[DISPLAY]\nASPECT=\n", false, false},
        {"[DISPLAY]\nHW=on\n[DECODE]\nASPECT=on\n", false, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(store.filePath, c.file));
        EXPECT_EQ(HardwareDecodingOn(store), c.hardware) << c.file;
        EXPECT_EQ(KeepAspect(store), c.keepAspect) << c.file;
    }
    // With no file at all both flags read off, unlike first start: ASPECT=on exists only once
    // EnsureDefaults has written it.
    ASSERT_TRUE(QFile::remove(store.filePath));
    EXPECT_FALSE(HardwareDecodingOn(store));
    EXPECT_FALSE(KeepAspect(store));
}

// WriteKeepAspect stores the words "off" and "on", so a later KeepAspect sees exactly the "on" it
// accepts.
TEST_F(DisplaySettings, AspectAndVolumeWritesReadBack) {
    ASSERT_TRUE(WriteKeepAspect(store, false));
    EXPECT_EQ(ReadSetting(store, kDisplay, kAspect), u"off"_s);
    EXPECT_FALSE(KeepAspect(store));
    ASSERT_TRUE(WriteKeepAspect(store, true));
    EXPECT_TRUE(KeepAspect(store));

    struct Case {
        int written;
        const char16_t* text;
    };
    // WriteVolume clamps to 0..65535 before writing: 70000 is stored as "65535" and -3 as "0".
    // ReadVolume must then agree with VolumeFromText on the stored text.
    const Case cases[] = {
        {0, u"0"}, {1234, u"1234"}, {65535, u"65535"}, {70000, u"65535"}, {-3, u"0"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteVolume(store, c.written));
        EXPECT_EQ(ReadSetting(store, kDisplay, kVolume), QStringView(c.text)) << c.written;
        EXPECT_EQ(ReadVolume(store), VolumeFromText(c.text)) << c.written;
    }
}

// A blank, whitespace-only or missing VOLUME means full volume 65535. An explicit 0 stays 0, so
// silence is kept apart from "not set".
TEST_F(DisplaySettings, EmptyOrMissingVolumeIsFull) {
    const QByteArray files[] = {"[DISPLAY]\nVOLUME=\n", "[DISPLAY]\nVOLUME=  \n", "[DISPLAY]\n",
                                ""};
    for (const QByteArray& file : files) {
        ASSERT_TRUE(WriteBytes(store.filePath, file));
        EXPECT_EQ(ReadVolume(store), 65535) << file.toStdString();
    }
    ASSERT_TRUE(WriteBytes(store.filePath, "[DISPLAY]\nVOLUME=0\n"));
    EXPECT_EQ(ReadVolume(store), 0);
}

TEST_F(DisplaySettings, LanguageIsJapaneseOrEnglishOnlyWhenTheFileNamesIt) {
    struct Case {
        const char* file;
        LanguageSetting language;
    };
    // Only the codes ja and en count, in any case, trimmed, with CRLF lines allowed. Other codes,
    // longer names, regional forms like ja_JP, a missing key and LANGUAGE under another section
    // all give System.
    const Case cases[] = {
        {"[DISPLAY]\nLANGUAGE=ja\n", LanguageSetting::Japanese},
        {"[DISPLAY]\nLANGUAGE=en\n", LanguageSetting::English},
        {"[display]\nlanguage = EN \n", LanguageSetting::English},
        {"[DISPLAY]\r\nLANGUAGE=Ja\r\n", LanguageSetting::Japanese},
        {"[DISPLAY]\nLANGUAGE=\n", LanguageSetting::System},
        {"[DISPLAY]\nLANGUAGE=de\n", LanguageSetting::System},
        {"[DISPLAY]\nLANGUAGE=english\n", LanguageSetting::System},
        {"[DISPLAY]\nLANGUAGE=ja_JP\n", LanguageSetting::System},
        {"[DISPLAY]\nASPECT=on\n", LanguageSetting::System},
        {"[SOURCE]\nLANGUAGE=en\n", LanguageSetting::System},
        {"", LanguageSetting::System},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteBytes(store.filePath, c.file));
        EXPECT_EQ(ReadLanguage(store), c.language) << c.file;
    }
    ASSERT_TRUE(QFile::remove(store.filePath));
    EXPECT_EQ(ReadLanguage(store), LanguageSetting::System);
}

TEST(SettingText, VolumeReadsLikeAtoiWithinRange) {
    struct Case {
        const char16_t* text;
        int volume;
    };
    // Leading blanks and one sign are skipped, then digits are read up to the first non-digit and
    // the result is clamped to 0..65535. So "12abc" gives 12, "4 2" gives 4 and "-1" gives 0. Text
    // with no digits gives 0, but empty or blank text gives 65535. Full-width digits are not
    // digits, and "0x10" stops at the x, giving 0.
    const Case cases[] = {
        {u"", 65535},
        {u" \t", 65535},
        {u"0", 0},
        {u"65535", 65535},
        {u"65536", 65535},
        {u"-1", 0},
        {u"+42", 42},
        {u" 42", 42},
        {u"12abc", 12},
        {u"4 2", 4},
        {u"abc", 0},
        {u"--1", 0},
        {u"0x10", 0},
        {u"１２", 0},
        {u"007", 7},
        {u"-", 0},
        {u"99999999999999999999999", 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VolumeFromText(c.text), c.volume) << QStringView(c.text).toString().toStdString();
    }
}

TEST(SettingText, ScaleIsAPositiveFiniteLeadingNumber) {
    struct Case {
        const char16_t* text;
        std::optional<double> scale;
    };
    // The leading decimal or exponent number is taken and the rest ignored: "1.5px" gives 1.5 and
    // "1,5" stops at the comma, giving 1.0. The value must be above zero and finite, so 0,
    // negatives, "inf", "nan", the overflowing "1e999", doubled signs and full-width digits give
    // no value.
    const Case cases[] = {
        {u"1.000000", 1.0},
        {u"1.250000", 1.25},
        {u"0.75", 0.75},
        {u" .5", 0.5},
        {u"+2", 2.0},
        {u"1.5px", 1.5},
        {u"1e1", 10.0},
        {u"1,5", 1.0},
        {u"0", std::nullopt},
        {u"0.000000", std::nullopt},
        {u"-1.5", std::nullopt},
        {u"", std::nullopt},
        {u"abc", std::nullopt},
        {u"inf", std::nullopt},
        {u"nan", std::nullopt},
        {u"1e999", std::nullopt},
        {u"--1", std::nullopt},
        {u"+-1", std::nullopt},
        {u"０.５", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScaleFromText(c.text), c.scale) << QStringView(c.text).toString().toStdString();
    }
}

// Each window keeps SCALEX and SCALEY under its own section, printed with six decimals. Reading
// the same keys from another window's section finds nothing.
TEST_F(DisplaySettings, ScalesAreKeptPerWindowInPrintfFormat) {
    ASSERT_TRUE(WriteScale(store, kMapDisplay, 1.5, 0.75));
    EXPECT_EQ(ReadBytes(store.filePath),
              QByteArray("[MAPDISPLAY]\nSCALEX=1.500000\nSCALEY=0.750000\n"));
    EXPECT_EQ(ReadScale(store, kMapDisplay, kScaleX), 1.5);
    EXPECT_EQ(ReadScale(store, kMapDisplay, kScaleY), 0.75);
    EXPECT_EQ(ReadScale(store, kDisplay, kScaleX), std::nullopt);
    EXPECT_EQ(ReadScale(store, kMovieDisplay, kScaleY), std::nullopt);

    // After this write X reads the new 2.0 while Y reads no value.
    ASSERT_TRUE(WriteScale(store, kMapDisplay, 2.0, 0.0));
    EXPECT_EQ(ReadScale(store, kMapDisplay, kScaleX), 2.0);
    EXPECT_EQ(ReadScale(store, kMapDisplay, kScaleY), std::nullopt); // 0: unchanged

    // A NaN or infinite scale makes WriteScale fail. The byte comparison shows the file is left
    // exactly as it was.
    const QByteArray before = ReadBytes(store.filePath);
    EXPECT_FALSE(WriteScale(store, kDisplay, std::nan(""), 1.0));
    EXPECT_FALSE(WriteScale(store, kDisplay, 1.0, std::numeric_limits<double>::infinity()));
    EXPECT_EQ(ReadBytes(store.filePath), before);
}

// Moving the settings file into a subfolder makes the fallback, dir.path(), differ from the file's
// own folder. Only the key with a saved path returns that path; the others return the start
// folder.
TEST_F(DisplaySettings, FolderChoiceStartsInTheRememberedOrTheStartFolder) {
    // The settings file in a configuration folder, apart from the start folder.
    store.filePath = dir.filePath(u"config/Default_Folder.ini"_s);
    ASSERT_TRUE(WriteSetting(store, kFolderPath, kCsvFolder, u"/home/me/csv"));
    EXPECT_EQ(InitialFolder(store, kFolderPath, kCsvFolder), u"/home/me/csv"_s);
    EXPECT_EQ(InitialFolder(store, kFolderPath, kRepairFolder), dir.path());
    EXPECT_EQ(InitialFolder(store, kFolderPath, kConnectFolder), dir.path());
}

} // namespace
} // namespace kv
