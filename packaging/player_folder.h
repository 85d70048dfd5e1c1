#pragma once

// The installed game's folder of the player's own. The game reads its picture
// library from the Images tree in its working directory and writes its scratch
// file there, and an installed library is read-only; so an installed game
// plays in $XDG_DATA_HOME/mozaika (~/.local/share/mozaika): an Images tree of
// real, writable folders whose pictures are links to the installed ones, and
// whose lists are the installed lists followed by the player's own entries.
// Started from a build tree or from any folder of its own, the game plays where
// it is started, as always.

#include <QString>

namespace mozaika::install {

// The installed Images tree beside the program (<program folder>/<its path to
// the data folder>/Images), or an empty string when the program is not an
// installed one. Throws GameError when the data folder is there but its
// library is not.
QString installedLibrary();

// $XDG_DATA_HOME/mozaika, or $HOME/.local/share/mozaika. Throws GameError when
// there is no home folder to put it in.
QString playerFolder();

// Builds the player's folder from the installed library, or brings it up to
// date: missing folders and links are made, folders the player broke (a file
// where a folder belongs) are rebuilt with the file moved aside, links to
// pictures no longer installed go, and each list becomes the installed list
// followed by the player's own entries. Nothing of the player's is deleted.
// Throws GameError with one clear message when it cannot be done.
void preparePlayerFolder(const QString &library, const QString &folder);

// For an installed program: prepares the player's folder and makes it the
// working directory. Returns the folder, or an empty string when the program
// is not installed (nothing is done then). Throws GameError.
QString enterPlayerFolder();

} // namespace mozaika::install
