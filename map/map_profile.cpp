/*
 * Creates and keeps one web engine profile for each cleaned cache folder, with a size-bounded disk
 * HTTP cache, no persistent cookies and the viewer's user agent. Profiles are owned by the
 * application object, and each one is removed from the lookup when it is destroyed, so repeated
 * calls for the same folder share one profile.
 */
#include "map_profile.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QWebEngineProfile>

namespace kv::map {

namespace {
Q_LOGGING_CATEGORY(lcMapProfile, "kolvista.map.profile")
}

QString DefaultMapCacheFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/map");
}

QString MapUserAgent() {
    QString version = QCoreApplication::applicationVersion();
    // An application without a version is announced as version "1".
    if (version.isEmpty()) {
        version = QStringLiteral("1");
    }
    return QStringLiteral("Kolvista/%1 (dash-camera recording viewer; track map)").arg(version);
}

QWebEngineProfile* MapProfile(const QString& folder) {
    static QHash<QString, QWebEngineProfile*> profiles;
    // cleanPath makes "x/map/" and "x/map" find the same profile.
    const QString path = QDir::cleanPath(folder.isEmpty() ? DefaultMapCacheFolder() : folder);
    if (QWebEngineProfile* existing = profiles.value(path)) {
        return existing;
    }
    // A folder that cannot be made is only logged, and the profile is still created.
    if (!QDir().mkpath(path)) {
        qCWarning(lcMapProfile) << "cannot create the map's cache folder" << path
                                << "; tiles are not kept";
    }
    // A storage name of its own per folder; the paths themselves are set below.
    const QByteArray key = QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha1);
    auto* profile = new QWebEngineProfile(QStringLiteral("kolvista-map-") +
                                              QString::fromLatin1(key.toHex().left(12)),
                                          QCoreApplication::instance());
    profile->setPersistentStoragePath(path + QStringLiteral("/storage"));
    profile->setCachePath(path + QStringLiteral("/cache"));
    profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    profile->setHttpCacheMaximumSize(kTileCacheBytes);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setHttpUserAgent(MapUserAgent());
    profiles.insert(path, profile);
    // Dropping the entry on destruction keeps the lookup from returning a deleted profile.
    QObject::connect(profile, &QObject::destroyed, [path] { profiles.remove(path); });
    return profile;
}

} // namespace kv::map
