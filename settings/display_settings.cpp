/*
 * Maps the viewer's display options onto the store's generic ReadSetting, WriteSetting and
 * WriteSettings calls, under the section and key spellings of settings_keys.h. The on/off options
 * compare the stored text exactly with "on", so any other text reads as off. Volume and scale text
 * is converted by VolumeFromText, VolumeText, ScaleFromText and ScaleText.
 */
#include "display_settings.h"

#include "setting_text.h"
#include "settings_keys.h"

#include <cmath>

namespace kv {

using namespace settings;

bool EnsureDefaults(const SettingsStore& store) {
    // All three defaults go to CreateSettingsFile as one array, so they are passed in a single
    // call.
    const SettingValue defaults[] = {
        {kDisplay, kInfoCheck, kInfoCheckDefault.toString()},
        {kDisplay, kAspect, kAspectDefault.toString()},
        {kDisplay, kVolume, kVolumeDefault.toString()},
    };
    return CreateSettingsFile(store, defaults);
}

bool HardwareDecodingOn(const SettingsStore& store) {
    return ReadSetting(store, kDecode, kHw) == kOn;
}

bool KeepAspect(const SettingsStore& store) {
    return ReadSetting(store, kDisplay, kAspect) == kOn;
}

bool WriteKeepAspect(const SettingsStore& store, bool keep) {
    return WriteSetting(store, kDisplay, kAspect, keep ? kOn : kOff);
}

int ReadVolume(const SettingsStore& store) {
    return VolumeFromText(ReadSetting(store, kDisplay, kVolume));
}

bool WriteVolume(const SettingsStore& store, int volume) {
    return WriteSetting(store, kDisplay, kVolume, VolumeText(volume));
}

LanguageSetting LanguageFromText(QStringView text) {
    // Trimmed first, so " EN " still reads as English while "english" falls through to System.
    const QStringView value = text.trimmed();
    if (value.compare(kLanguageJapanese, Qt::CaseInsensitive) == 0) {
        return LanguageSetting::Japanese;
    }
    if (value.compare(kLanguageEnglish, Qt::CaseInsensitive) == 0) {
        return LanguageSetting::English;
    }
    return LanguageSetting::System;
}

LanguageSetting ReadLanguage(const SettingsStore& store) {
    return LanguageFromText(ReadSetting(store, kDisplay, kLanguage));
}

std::optional<double> ReadScale(const SettingsStore& store, QStringView section, QStringView key) {
    return ScaleFromText(ReadSetting(store, section, key));
}

bool WriteScale(const SettingsStore& store, QStringView section, double scaleX, double scaleY) {
    // Checked before any write, so a NaN or infinite scale leaves both stored keys as they were.
    if (!std::isfinite(scaleX) || !std::isfinite(scaleY)) {
        return false;
    }
    const SettingValue scales[] = {
        {section, kScaleX, ScaleText(scaleX)},
        {section, kScaleY, ScaleText(scaleY)},
    };
    return WriteSettings(store, scales);
}

} // namespace kv
