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
    // Why a writer may not change the files of `entry` here, in words; empty
    // when it may. It may only where the entry is a name the player's
    // pictures can have (one file name, so its files lie in this folder) and
    // this folder, links resolved, lies inside the library: no list line or
    // record ever leads a writer to a file outside.
    QString whyNotChangeable(const QString &entry) const;
    // The picture and the sample of `entry`; ask whyNotChangeable first.
    QStringList files(const QString &entry) const { return {picture(entry), sample(entry)}; }

    Library library;
    ModeSettings mode;
    QString folder, list, name; // name: "2x2", ..., "Povorot_4x4"
};

} // namespace mozaika::pictures
