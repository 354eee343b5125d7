#pragma once

#include <QString>

class QWebEngineProfile;

// The web engine profile the map page runs in: the background tiles it has
// seen stay in a bounded HTTP disk cache in the user's cache folder, so that
// they are drawn again without a connection, and its requests name the
// viewer in their user agent (the OpenStreetMap tile usage policy asks for
// an application that identifies itself). Nothing else is kept: no cookies.
namespace kv::map {

// 200 MB: some thousands of tiles, the areas a driver looked at.
inline constexpr int kTileCacheBytes = 200 * 1024 * 1024;

// <the user's cache folder>/map (QStandardPaths::CacheLocation).
QString DefaultMapCacheFolder();

// "Kolvista/<version> (dash-camera recording viewer; track map)".
QString MapUserAgent();

// The one profile for folder (created on first use, kept until the
// application ends: the web engine takes a storage folder once per run).
// An empty folder: DefaultMapCacheFolder().
QWebEngineProfile* MapProfile(const QString& folder = {});

} // namespace kv::map
