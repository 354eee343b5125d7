/*
 * Maps a language setting to a UI text column and installs or removes Qt's own Japanese catalogues
 * to match. Every translator installed here is kept in installedCatalogues so that the next call
 * can take it out first.
 */
#include "ui_language.h"

#include "ui_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <array>
#include <memory>

namespace kv {

namespace {

// Qt's catalogues, installed once each; "qt" is the meta catalogue that
// Debian ships beside "qtbase".
constexpr std::array<const char*, 2> kQtCatalogues = {"qtbase", "qt"};
// Slot i belongs to kQtCatalogues[i]; a filled slot holds a translator that is currently installed
// in the application.
std::array<std::unique_ptr<QTranslator>, kQtCatalogues.size()> installedCatalogues;

void RemoveQtTranslations() {
    for (std::unique_ptr<QTranslator>& translator : installedCatalogues) {
        if (translator) {
            // The translator leaves the application before reset deletes it, so Qt keeps no
            // pointer to a deleted object.
            QCoreApplication::removeTranslator(translator.get());
            translator.reset();
        }
    }
}

} // namespace

int UiTextColumnFor(const QLocale& system, LanguageSetting setting) {
    switch (setting) {
    case LanguageSetting::Japanese:
        return kJapaneseColumn;
    case LanguageSetting::English:
        return kEnglishColumn;
    case LanguageSetting::System:
        break;
    }
    return UiTextColumnFor(system);
}

bool UseQtTranslations(int column) {
    // Earlier catalogues are cleared first, so repeated calls never stack translators.
    RemoveQtTranslations();
    if (column != kJapaneseColumn) {
        return true;
    }
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    bool baseLoaded = false;
    for (std::size_t i = 0; i < kQtCatalogues.size(); ++i) {
        auto translator = std::make_unique<QTranslator>();
        if (!translator->load(japanese, QString::fromLatin1(kQtCatalogues[i]), QStringLiteral("_"),
                              folder)) {
            continue;
        }
        if (QCoreApplication::installTranslator(translator.get())) {
            installedCatalogues[i] = std::move(translator);
            // Only slot 0 ("qtbase") decides the result, so a missing "qt" catalogue still returns
            // true.
            baseLoaded = baseLoaded || i == 0;
        }
    }
    return baseLoaded;
}

} // namespace kv
