// mozaika-helper: what the Windows installer asks of the game's own code.
//   mozaika-helper running FOLDER   which of the game's programs run from FOLDER
//   mozaika-helper close FOLDER     asks them to close and waits a few seconds
//   mozaika-helper end FOLDER       the same, then ends those still running
//   mozaika-helper forget-copies    takes the installed pictures out of the
//                                   player's folder, keeping the player's own
// Only programs whose file is in FOLDER count (this one excepted), found by
// process, never by a window's title. The game and «Мои картинки» are asked
// through their channel (the window closes its dialog and itself), any other
// as its windows' close buttons would ask it. The exit status of the first
// three tells which are (still) running: 1 the game, 2 «Мои картинки», 4
// anything else of the folder (the picture command); 0 none. forget-copies
// ends with 0, or 1 when the folder could not be tidied (said on stderr).

#include "core/error.h"
#include "startup/one_copy.h"
#include "startup/player_folder.h"
#include "system/system.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

using namespace mozaika;

namespace {

constexpr int kClosingMs = 5000;
constexpr int kUsage = 64;

int runningOf(const QString &folder)
{
    int running = 0;
    for (const sys::RunningProgram &program : sys::programsRunningFrom(folder)) {
        const QString name = QFileInfo(program.file).completeBaseName().toLower();
        running |= name == QLatin1String("mozaika") ? 1 : name == QLatin1String("mozaika-pictures-gui") ? 2 : 4;
    }
    return running;
}

// The installed game and its window play in the player's folder: asked there
// to close through their channels.
void askThroughChannels()
{
    try {
        if (install::installedLibrary().isEmpty())
            return;
        const QString library = install::playerFolder();
        install::Request close;
        close.kind = install::Request::Kind::Close;
        for (const char *program : {"game", "pictures-window"}) {
            install::OneCopy one(QLatin1String(program), library);
            QString problem;
            one.start(close, problem); // a program not running: nothing to ask
        }
    } catch (const GameError &) {
        // No player's folder: no game of this player's runs there.
    }
}

bool allEnded(const QString &folder, int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    for (const sys::RunningProgram &program : sys::programsRunningFrom(folder))
        if (!sys::waitForEnd(program.id, std::max(0, milliseconds - int(waited.elapsed()))))
            return false;
    return true;
}

int close(const QString &folder, bool end)
{
    if (runningOf(folder) == 0)
        return 0;
    askThroughChannels();
    if (!allEnded(folder, kClosingMs)) {
        for (const sys::RunningProgram &program : sys::programsRunningFrom(folder))
            sys::askToClose(program.id);
        allEnded(folder, kClosingMs);
    }
    if (end) {
        for (const sys::RunningProgram &program : sys::programsRunningFrom(folder))
            sys::endProgram(program.id);
        allEnded(folder, kClosingMs);
    }
    return runningOf(folder);
}

int forgetCopies()
{
    try {
        const QString library = install::installedLibrary();
        if (library.isEmpty())
            return 0;
        install::forgetInstalledLibrary(library, install::playerFolder());
        return 0;
    } catch (const GameError &e) {
        std::fprintf(stderr, "mozaika-helper: %s\n", qPrintable(e.message()));
        return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    if (command == QLatin1String("forget-copies") && args.size() == 1)
        return forgetCopies();
    if (args.size() != 2)
        return kUsage;
    if (command == QLatin1String("running"))
        return runningOf(args[1]);
    if (command == QLatin1String("close") || command == QLatin1String("end"))
        return close(args[1], command == QLatin1String("end"));
    return kUsage;
}
