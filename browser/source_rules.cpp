/*
 * Maps a source kind to the list commands it allows and to the words under which the source
 * dialog's choice is stored. KindToOpen turns a folder choice into a card when HoldsCardFolders
 * finds the card layout, which is the test the dialog's note uses. SelectWordOf and SourceKeyOf
 * return empty for None, while KindOfSelectWord falls back to Card for anything unrecognised, so
 * None stored and read back becomes Card.
 */
#include "source_rules.h"

#include "card_layout.h"
#include "settings_keys.h"

namespace kv::browser {

// Zero or negative counts mean nothing is listed. Card with 0 allows join only, Card with 5 allows
// all three, Folder with 5 allows delete only, and File allows nothing.
SourcePermissions PermissionsFor(SourceKind kind, int listCount) {
    SourcePermissions p;
    const bool listed = listCount > 0;
    p.csv = kind == SourceKind::Card && listed;
    p.join = kind == SourceKind::Card;
    // A card deletes by hiding the pair, a folder through the trash; a single
    // file is the source itself and is never deleted from the list.
    p.remove = (kind == SourceKind::Card || kind == SourceKind::Folder) && listed;
    return p;
}

SourceKind KindToOpen(const QString& path, SourceKind chosen) {
    return chosen == SourceKind::Folder && HoldsCardFolders(path) ? SourceKind::Card : chosen;
}

QStringView SelectWordOf(SourceKind kind) {
    switch (kind) {
    case SourceKind::Card:
        return settings::kSelectSd;
    case SourceKind::Folder:
        return settings::kSelectFolder;
    case SourceKind::File:
        return settings::kSelectFile;
    case SourceKind::None:
        break;
    }
    return {};
}

SourceKind KindOfSelectWord(QStringView word) {
    // Comparisons are exact and case-sensitive; the card's own word also falls through to the Card
    // return.
    if (word == settings::kSelectFolder) {
        return SourceKind::Folder;
    }
    if (word == settings::kSelectFile) {
        return SourceKind::File;
    }
    return SourceKind::Card;
}

QStringView SourceKeyOf(SourceKind kind) {
    switch (kind) {
    case SourceKind::Card:
        return settings::kSd;
    case SourceKind::Folder:
        return settings::kFolder;
    case SourceKind::File:
        return settings::kFile;
    case SourceKind::None:
        break;
    }
    return {};
}

} // namespace kv::browser
