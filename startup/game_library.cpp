// Where the game's picture library is.

#include "startup/game_library.h"

#include "startup/player_folder.h"

#include "core/error.h"
#include "core/library.h"
#include "system/system.h"

#include <QDir>
#include <QFileInfo>

namespace mozaika::startup {

namespace {

using sys::Kind;

// Empty when the system does not tell the program's file; callers must test for that before
// building a path from it.
QString programFolder()
{
    const QString program = sys::programFile();
    return program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
}

} // namespace

QString installedLibrary()
{
    const QString programs = programFolder();
    if (programs.isEmpty())
        return QString();
    const QString data = QDir::cleanPath(programs + QLatin1Char('/') + QLatin1String(MOZAIKA_DATA_FROM_PROGRAM));
    // The mark alone decides whether the program is installed. Without it the answer is empty,
    // even if an Images folder is there; with it, a missing Images is an error.
    if (sys::kindThroughLinks(data + QLatin1Char('/') + QLatin1String(MOZAIKA_INSTALL_MARK)) == Kind::Nothing)
        return QString();
    const QString library = data + QLatin1Char('/') + paths::kImages;
    if (sys::kindThroughLinks(library) != Kind::Folder)
        throw GameError(QStringLiteral("The installed picture library %1 is missing; reinstall the game").arg(library),
                        GameError::Kind::NoLibrary, library);
    return library;
}

// When the program is not installed, warnings and the working directory stay as they were.
QString enterPlayerFolder(QStringList &warnings)
{
    const QString library = installedLibrary();
    if (library.isEmpty())
        return QString();
    const QString folder = playerFolder();
    warnings = preparePlayerFolder(library, folder);
    // Entered only after preparing succeeded, so an exception from there leaves the working
    // directory unchanged.
    if (!sys::enterFolder(folder))
        throw GameError(QStringLiteral("Cannot prepare the game folder %1: cannot enter it").arg(folder));
    return folder;
}

GameLibrary findGameLibrary()
{
    GameLibrary game = whereTheGameLibraryIs();
    prepareGameLibrary(game);
    return game;
}

// Expects game as whereTheGameLibraryIs() filled it: a non-empty installed is what marks an
// installed game, and folder is then the player's.
void prepareGameLibrary(GameLibrary &game)
{
    if (!game.installed.isEmpty())
        game.warnings = preparePlayerFolder(game.installed, game.folder);
}

// An error from installedLibrary() passes straight through, so a damaged installation never falls
// back to the Images beside its programs.
GameLibrary whereTheGameLibraryIs()
{
    GameLibrary game;
    game.installed = installedLibrary();
    if (!game.installed.isEmpty()) {
        // Only the path is worked out here; the folder may not exist until prepareGameLibrary()
        // has run.
        game.folder = playerFolder();
        return game;
    }
    // A copy that is not installed (a portable one, a build) keeps its
    // library beside its programs, and uses no other: a library an
    // uninstalled game left in the player's folder is not this copy's.
    const QString programs = programFolder();
    // The empty test comes first, so no Library is made from an empty path.
    if (programs.isEmpty() || !Library(programs).exists())
        throw GameError(QStringLiteral("No picture library beside the program in %1 (an Images folder); unpack "
                                       "the game again, or give the folder holding Images with --library")
                            .arg(programs),
                        GameError::Kind::NoLibrary, programs);
    game.folder = programs;
    return game;
}

// The last argument names the value, which makes the command-line parser require one after
// --library.
QCommandLineOption libraryOption()
{
    return QCommandLineOption(QStringLiteral("library"),
                              QStringLiteral("The picture library in DIR (the folder that holds Images) instead of "
                                             "the one the game plays in."),
                              QStringLiteral("DIR"));
}

} // namespace mozaika::startup
