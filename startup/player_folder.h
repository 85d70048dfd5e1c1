#pragma once

// The installed game's folder of the player's own, prepared by both programs
// as they start. The game reads its picture library from the Images tree in
// its working directory and writes its scratch file there, and an installed
// library is read-only; so an installed game plays in a folder of the
// player's ($XDG_DATA_HOME/mozaika or ~/.local/share/mozaika on Linux,
// %LOCALAPPDATA%\mozaika on Windows): an Images tree of real, writable
// folders in which every installed picture is visible (a link to it, or a
// copy where the system makes no links), and whose lists are the installed
// lists followed by the player's own entries. Started from a build tree, a
// portable copy or any folder of its own, the game plays where it is started.

#include <QString>
#include <QStringList>

namespace mozaika::startup {

// The player's folder. Throws GameError when there is nowhere to put it.
QString playerFolder();
// Makes `folder` (the player's folder, or a folder of it) and the folders
// above it that are missing, as mkdir -p does, the last one closed to other
// accounts (or closed now when it was made open). Throws GameError saying
// which part could not be made and why.
void makePrivateFolders(const QString &folder);

// How the installed pictures are made visible in the player's folder: links
// where the system makes them, else hard links (a second name of the
// installed file, where both are on one volume: Windows makes them without
// special rights), else copies; tests choose. Hard links and copies are
// recorded alike and refreshed when the installed file changes; a picture
// changed through its hard link is the player's from then on.
enum class Mirror { Auto, Links, HardLinks, Copies };

// Builds the player's folder from the installed library, or brings it up to
// date, holding the folder's lock: missing folders and pictures are made,
// folders the player broke (a file where a folder belongs) are rebuilt with
// the file moved aside, pictures no longer installed go, each list becomes
// the installed list followed by the player's own lines, and a change that a
// killed mozaika-pictures left is finished or undone. Nothing of the player's
// is deleted: a list that cannot be read is left as it is, and said so in the
// warnings returned. Throws GameError with one clear message when the folder
// cannot be made.
QStringList preparePlayerFolder(const QString &library, const QString &folder, Mirror mirror = Mirror::Auto);

// When the game is uninstalled: takes out of the player's folder what
// preparing it put there (the links to the installed pictures, the copies of
// them still as they were made, the installed entries of each list, the
// scratch file) and keeps everything of the player's: their pictures and
// their own list entries. Folders left empty go, the folder itself too when
// nothing of the player's is in it. Throws GameError.
void forgetInstalledLibrary(const QString &library, const QString &folder);

} // namespace mozaika::startup
