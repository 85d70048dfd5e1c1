#pragma once

// The modes' picture folders in a library: their names, their files, their
// lists, and which of their pictures came with the game.

#include "core/library.h"
#include "core/modes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace mozaika::pictures {

// The mode whose picture folder has this name ("2x2", ..., "Povorot_4x4"),
// or nullptr.
const ModeSettings *modeOfFolder(const QString &folderName);
// The names of the six mode folders, in menu order.
QStringList folderNames();

// The pictures of the mode that came with the game, which cannot be removed:
// those of the game's own list in the library at `root`, and the entries of
// the mode's list in the installed library `installedImages` (an Images
// folder; none when it is empty).
QStringList gamesOwnEntries(const QString &root, const QString &installedImages, const ModeSettings &mode);

// The list of a mode in the library at `root` (the folder holding Images),
// as it is: reading needs no lock, every file being replaced in one step.
QStringList entries(const QString &root, const ModeSettings &mode);

// Throws GameError("<root> holds no picture library") when `root` holds none.
void requireLibrary(const QString &root);

// A mode's folder in the library at `root`, and its files.
struct ModeFolder {
    // Throws GameError when `root` holds no library.
    ModeFolder(const QString &root, const ModeSettings &mode);
    QString picture(const QString &entry) const { return library.picture(mode.PictureFolder, entry).native; }
    QString sample(const QString &entry) const { return library.sample(mode.PictureFolder, entry).native; }
    // The list's bytes; an empty list when there is none yet. A list that
    // cannot be read whole is never rewritten: the change is refused.
    QByteArray listBytes() const;

    Library library;
    ModeSettings mode;
    QString folder, list, name; // name: "2x2", ..., "Povorot_4x4"
};

} // namespace mozaika::pictures
