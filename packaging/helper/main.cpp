// mozaika-helper: what the Windows installer asks of the game's own code.
//   mozaika-helper running FOLDER   which of the game's programs run from FOLDER
//   mozaika-helper close FOLDER     asks them to close and waits a few seconds
//   mozaika-helper end FOLDER       the same, then ends those still running
//   mozaika-helper forget-copies    takes the installed pictures out of the
//                                   player's folder, keeping the player's own
// Only the game's own programs directly in FOLDER count (mozaika,
// mozaika-pictures-gui, mozaika-pictures), found by process, never by a
// window's title; any other program there is never named, asked or ended.
// The game and «Мои картинки» are asked through their channel (the window
// closes its dialog and itself). Another account's copies are asked through
// the channel each listens on where the system tells it (Linux, by their
// sockets); Windows does not tell which pipe a process serves, so there they
// are asked as the system asks. What does not close is asked so (its
// windows' close buttons, SIGTERM), and then ended.
// close and end say on stdout, a line each, which were closed and whose.
// The exit status of the first three tells which are (still) running: 1 the
// game, 2 «Мои картинки», 4 the picture command; 0 none. forget-copies ends
// with 0, or 1 when the folder could not be tidied (said on stderr).

#include "core/error.h"
#include "startup/one_copy.h"
#include "startup/game_library.h"
#include "startup/player_folder.h"
#include "system/processes.h"
#include "system/system.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

using namespace mozaika;

namespace {

constexpr int kClosingMs = 5000;
constexpr int kUsage = 64;

// The game's own programs, by the bit of the exit status that says one runs.
struct GameProgram {
    const char *name;
    int bit;
    const char *closed; // for the installer's page
};
constexpr GameProgram kGamePrograms[] = {
    {"mozaika", 1, "Закрыта игра «Мозаика»"},
    {"mozaika-pictures-gui", 2, "Закрыто окно «Мои картинки»"},
    {"mozaika-pictures", 4, "Закрыта программа «mozaika-pictures»"},
};

const GameProgram *gameProgramOf(const sys::RunningProgram &program)
{
    const QString name = QFileInfo(program.file).completeBaseName().toLower();
    for (const GameProgram &known : kGamePrograms)
        if (name == QLatin1String(known.name))
            return &known;
    return nullptr;
}

// The game's programs running from the folder itself: any other program
// there (a copy of another one, this helper, the uninstaller) is not the
// game's and is never named, asked or ended.
QList<sys::RunningProgram> gameProgramsIn(const QString &folder)
{
    QList<sys::RunningProgram> programs;
    const QString real = sys::realPath(folder);
    for (const sys::RunningProgram &program : sys::programsRunningFrom(folder))
        if (gameProgramOf(program) && QFileInfo(program.file).path().compare(real, Qt::CaseInsensitive) == 0)
            programs << program;
    return programs;
}

int runningOf(const QString &folder)
{
    int running = 0;
    for (const sys::RunningProgram &program : gameProgramsIn(folder))
        running |= gameProgramOf(program)->bit;
    return running;
}

// The installed game and its window play in the player's folder: asked there
// to close through their channels.
void askThroughChannels()
{
    try {
        if (startup::installedLibrary().isEmpty())
            return;
        // Asked only: nothing is made for it (an account with no run-time
        // folder of the system's would find folders and locks in its home).
        const QString library = startup::playerFolder();
        for (const char *program : {"game", "pictures-window"}) {
            const QString channel = startup::OneCopy::channelOf(QLatin1String(program), library);
            QString problem;
            if (!channel.isEmpty())
                startup::OneCopy::askToClose(channel, sys::userIdentity(), problem); // none listening: nothing to ask
        }
    } catch (const GameError &) {
        // No player's folder: no game of this player's runs there.
    }
}

// Every copy, another account's too (an uninstall for everyone), asked
// through the channel it listens on, before anything ends it.
void askThroughTheirChannels(const QList<sys::RunningProgram> &programs)
{
    for (const sys::RunningProgram &program : programs) {
        const QString channel = sys::listeningChannelOf(program.id, startup::kChannelNamePrefix);
        QString problem;
        if (!channel.isEmpty())
            startup::OneCopy::askToClose(channel, program.owner, problem);
    }
}

bool allEnded(const QString &folder, int milliseconds)
{
    QElapsedTimer waited;
    waited.start();
    for (const sys::RunningProgram &program : gameProgramsIn(folder))
        if (!sys::waitForEnd(program.id, std::max(0, milliseconds - int(waited.elapsed()))))
            return false;
    return true;
}

// Tells the installer's page whose programs were closed, a line each.
void sayClosed(const QList<sys::RunningProgram> &before, const QString &folder)
{
    QList<qint64> left;
    for (const sys::RunningProgram &program : gameProgramsIn(folder))
        left << program.id;
    for (const sys::RunningProgram &program : before) {
        if (left.contains(program.id))
            continue;
        const QString closed = QString::fromUtf8(gameProgramOf(program)->closed);
        sys::writeForInstaller(program.owner == sys::userIdentity()
                                   ? closed + QLatin1Char('.')
                                   : QStringLiteral("%1 пользователя %2.").arg(closed, program.ownerName));
    }
}

int close(const QString &folder, bool end)
{
    const QList<sys::RunningProgram> before = gameProgramsIn(folder);
    if (before.isEmpty())
        return 0;
    askThroughChannels();
    askThroughTheirChannels(before);
    if (!allEnded(folder, kClosingMs)) {
        for (const sys::RunningProgram &program : gameProgramsIn(folder))
            sys::askToClose(program.id);
        allEnded(folder, kClosingMs);
    }
    if (end) {
        for (const sys::RunningProgram &program : gameProgramsIn(folder))
            sys::endProgram(program);
        allEnded(folder, kClosingMs);
    }
    sayClosed(before, folder);
    return runningOf(folder);
}

int forgetCopies()
{
    try {
        const QString library = startup::installedLibrary();
        if (library.isEmpty())
            return 0;
        startup::forgetInstalledLibrary(library, startup::playerFolder());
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
