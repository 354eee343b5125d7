// The language of the windows: the text column chosen from DISPLAY/LANGUAGE
// and the system's language, and Qt's own texts following it.

#include "ui_language.h"
#include "ui_texts.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace kv {
namespace {

// An explicit Japanese or English setting wins over the system's locale. The System setting
// follows the locale: only the Japanese locale gives the Japanese column, and the English, German
// and C locales all give English.
TEST(UiLanguage, SettingBeatsTheSystemsLanguage) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    struct Case {
        QLocale system;
        LanguageSetting setting;
        int column;
    };
    const Case cases[] = {
        {japanese, LanguageSetting::System, kJapaneseColumn},
        {japanese, LanguageSetting::Japanese, kJapaneseColumn},
        {japanese, LanguageSetting::English, kEnglishColumn},
        {english, LanguageSetting::System, kEnglishColumn},
        {english, LanguageSetting::Japanese, kJapaneseColumn},
        {english, LanguageSetting::English, kEnglishColumn},
        {german, LanguageSetting::System, kEnglishColumn},
        {german, LanguageSetting::Japanese, kJapaneseColumn},
        {QLocale::c(), LanguageSetting::System, kEnglishColumn},
        {QLocale::c(), LanguageSetting::Japanese, kJapaneseColumn},
    };
    // The failure message names the locale and the setting's numeric value, so a failing row of
    // the table can be found.
    for (const Case& c : cases) {
        EXPECT_EQ(UiTextColumnFor(c.system, c.setting), c.column)
            << c.system.name().toStdString() << " setting " << static_cast<int>(c.setting);
    }
}

// A fresh button box is built on each call, so the label reflects whichever Qt translations are
// installed at that moment.
QString StandardCancelText() {
    QDialogButtonBox box(QDialogButtonBox::Cancel);
    return box.button(QDialogButtonBox::Cancel)->text();
}

// Message box labels can carry an '&' mnemonic, which is why the Japanese check below uses
// contains() and the English check strips '&'.
QString MessageBoxNoText() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("t"), QStringLiteral("q"),
                    QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::No)->text();
}

// Qt's standard buttons (and with them its message boxes and file dialog)
// speak the language of the text column.
TEST(UiLanguage, QtsOwnButtonsFollowTheColumn) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Without qtbase_ja.qm in Qt's translations folder, UseQtTranslations has nothing to load, so
    // the test skips rather than fails.
    if (!QFileInfo::exists(QDir(folder).filePath(QStringLiteral("qtbase_ja.qm")))) {
        GTEST_SKIP() << "Qt's Japanese catalogue is not installed in " << folder.toStdString()
                     << " (Debian: qt6-translations-l10n)";
    }
    ASSERT_TRUE(UseQtTranslations(kJapaneseColumn));
    EXPECT_EQ(StandardCancelText(), QString::fromUtf8("キャンセル"));
    EXPECT_TRUE(MessageBoxNoText().contains(QString::fromUtf8("いいえ")))
        << MessageBoxNoText().toStdString();
    // Choosing again installs nothing twice: English removes every catalogue.
    ASSERT_TRUE(UseQtTranslations(kJapaneseColumn));
    // If a second Japanese catalogue were left installed, the English checks below would still see
    // Japanese labels.
    ASSERT_TRUE(UseQtTranslations(kEnglishColumn));
    EXPECT_EQ(StandardCancelText(), QStringLiteral("Cancel"));
    EXPECT_EQ(MessageBoxNoText().remove(u'&'), QStringLiteral("No"));
}

} // namespace
} // namespace kv
