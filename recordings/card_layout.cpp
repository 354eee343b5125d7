/*
 * Finds a recording's card folder from its name, and tells whether a folder, or the root of a
 * path's volume, has the recorder's layout.
 */
#include "card_layout.h"

#include "recording_name.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace kv {

const CardFolder& CardFolderOf(const QString& path) {
    const bool parking = IsParkingGroup(path);
    const bool rear = IsRearName(path);
    // Parking adds 2 and rear adds 1, matching the order of kCardFolders.
    return kCardFolders[(parking ? 2 : 0) + (rear ? 1 : 0)];
}

QString VolumeRootOf(const QString& path) {
    const QStorageInfo volume(path);
    // An invalid volume gives an empty root, which CardLayoutPresent rejects.
    return volume.isValid() ? volume.rootPath() : QString();
}

bool HoldsCardFolders(const QString& folder) {
    if (folder.isEmpty()) {
        return false;
    }
    const QDir dir(folder);
    return QFileInfo(dir.filePath(QStringLiteral("Normal/Front"))).isDir() ||
           QFileInfo(dir.filePath(QStringLiteral("Parking/Front"))).isDir();
}

bool CardLayoutPresent(const QString& path) {
    const QString root = VolumeRootOf(path);
    return !root.isEmpty() && HoldsCardFolders(root);
}

} // namespace kv
