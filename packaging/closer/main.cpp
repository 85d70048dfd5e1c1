// mozaika-close: closes the game's programs before the installer changes
// their folder, and never anything else.
//   mozaika-close FOLDER --check   which are running
//   mozaika-close FOLDER           asks them to close and waits a few seconds
//   mozaika-close FOLDER --end     the same, then ends those still running
// Only programs whose file is in FOLDER count (this one excepted), found by
// process, never by a window's title. The game and «Мои картинки» are asked
// through their channel (the window closes its dialog and itself), any
// other as its windows' close buttons would ask it. The exit status tells
// which are (still) running: 1 the game, 2 «Мои картинки», 4 anything else
// of the folder (the picture command); 0 none.

#include "core/error.h"
#include "startup/one_copy.h"
#include "startup/player_folder.h"
#include "system/system.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

using namespace mozaika;

namespace {

constexpr int kClosingMs = 5000;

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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.size() > 2 || (args.size() == 2 && args[1] != QLatin1String("--check") &&
                                              args[1] != QLatin1String("--end")))
        return 64;
    const QString folder = args[0];
    const QString what = args.value(1);
    if (what == QLatin1String("--check") || runningOf(folder) == 0)
        return runningOf(folder);

    askThroughChannels();
    if (!allEnded(folder, kClosingMs)) {
        for (const sys::RunningProgram &program : sys::programsRunningFrom(folder))
            sys::askToClose(program.id);
        allEnded(folder, kClosingMs);
    }
    if (what == QLatin1String("--end")) {
        for (const sys::RunningProgram &program : sys::programsRunningFrom(folder))
            sys::endProgram(program.id);
        allEnded(folder, kClosingMs);
    }
    return runningOf(folder);
}
