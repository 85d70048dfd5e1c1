#pragma once

// The modes' picture folders in a library: their names, their files, their
// lists, and which of their pictures came with the game.

#include "core/library.h"
#include "core/modes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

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

    // The folder held open for a change of its pictures (see sys::Folder):
    // the library's Images, Diruriz and the mode's folder, each opened as a
    // real folder, so that no link on the way (one another account swapped
    // in, say) can lead a change to files outside the library. Made where
    // missing when `make` is set; null when missing otherwise. Throws
    // GameError where one of them is a link or cannot be opened or made.
    enum class Making { No, Yes };
    std::unique_ptr<sys::Folder> openForChange(Making make) const;
    // The list's bytes as the opened folder has it (see listBytes).
    QByteArray listBytes(const sys::Folder &opened) const;
    // Why a writer may not change the files of `entry`, in words; empty when
    // it may: only where the entry is a name the player's pictures can have
    // (one file name, so its files lie in this folder) is anything changed,
    // whatever a list line or a record says.
    static QString whyNotChangeable(const QString &entry);
    // The names of the picture and the sample of `entry` in the folder; ask
    // whyNotChangeable first.
    static QStringList fileNames(const QString &entry);

    Library library;
    ModeSettings mode;
    QString folder, list, name; // name: "2x2", ..., "Povorot_4x4"
};

} // namespace mozaika::pictures
