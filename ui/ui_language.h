#pragma once

#include "display_settings.h"

class QLocale;

// The language of the windows: which column of the UI text table they read and
// which of Qt's own translations (standard buttons, the file dialog) go with it.
namespace kv {

// The column for a language setting: Japanese or English when the setting
// names one, else the column of the system's language (UiTextColumnFor).
int UiTextColumnFor(const QLocale& system, LanguageSetting setting);

// Qt's own texts in the language of column: for Japanese, Qt's "qtbase" and
// "qt" catalogues of Japanese from Qt's translations folder are installed into
// the application; for English the ones installed before are removed (Qt's
// texts are English without a catalogue). True when the texts are in that
// language: English, or Japanese with "qtbase" loaded. A catalogue that is not
// installed (Debian's qt6-translations-l10n) leaves Qt's English texts.
bool UseQtTranslations(int column);

} // namespace kv
