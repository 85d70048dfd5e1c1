#pragma once

// Where the game's picture library is: an installed game plays in the
// player's own folder (startup/player_folder.h), prepared from the installed
// library; a portable copy or a build plays in the folder of its programs,
// beside which its Images are. The picture programs find the same library.

#include <QCommandLineOption>
#include <QString>
#include <QStringList>

namespace mozaika::startup {

// The installed Images tree beside the program, or an empty string when the
// program is not an installed one.
QString installedLibrary();

// For an installed program: prepares the player's folder and makes it the
// working directory. Returns the folder, or an empty string when the program
// is not installed (nothing is done then). Throws GameError.
QString enterPlayerFolder(QStringList &warnings);

// The library the game plays in, for the programs that change it.
struct GameLibrary {
    QString folder;      // the folder holding Images
    QString installed;   // the installed game's Images, or empty
    QStringList warnings; // what preparing the player's folder had to say
};
// Installed: the player's folder, prepared as the game prepares it.
// Otherwise (a portable copy, a build) the folder of the program, which holds
// Images. Throws GameError when there is none.
GameLibrary findGameLibrary();
// The same folder, found without preparing anything: a start that hands its
// request to a running copy touches no library.
GameLibrary whereTheGameLibraryIs();
// Prepares the player's folder of an installed game (nothing otherwise),
// filling in `game.warnings`. Throws GameError.
void prepareGameLibrary(GameLibrary &game);

// The picture programs' option naming another library: --library DIR
// (or --library=DIR), DIR being the folder that holds Images.
QCommandLineOption libraryOption();

} // namespace mozaika::startup
