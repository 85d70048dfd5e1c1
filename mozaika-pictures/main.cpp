// mozaika-pictures: adds pictures of the player's own to the game's library,
// removes them, and lists a mode's pictures.
//   mozaika-pictures [--library DIR] add MODE NAME PICTURE
//   mozaika-pictures [--library DIR] remove MODE NAME
//   mozaika-pictures [--library DIR] list [MODE]
// Without --library: the installed game's folder of the player's own.
// Exit status: 0 done, 1 refused (nothing changed), 2 wrong usage.

#include "error.h"
#include "own_pictures.h"
#include "player_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <csignal>
#include <cstdio>

using namespace mozaika;

namespace {

const char kUsage[] =
    "usage: mozaika-pictures [--library DIR] add MODE NAME PICTURE\n"
    "       mozaika-pictures [--library DIR] remove MODE NAME\n"
    "       mozaika-pictures [--library DIR] list [MODE]\n"
    "\n"
    "Adds a picture of your own (JPEG, PNG or BMP) to a mode of Mozaika, removes\n"
    "one, or lists a mode's pictures. MODE is one of 2x2, 3x3, 4x4, Povorot_2x2,\n"
    "Povorot_3x3, Povorot_4x4. DIR is the folder that holds the game's Images\n"
    "folder; without it, the installed game's folder of your own\n"
    "(~/.local/share/mozaika).\n";

int usage(const char *problem = nullptr)
{
    if (problem)
        std::fprintf(stderr, "mozaika-pictures: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

void say(const QString &line) { std::printf("%s\n", line.toUtf8().constData()); }

const ModeSettings &modeNamed(const QString &name)
{
    if (const ModeSettings *mode = pictures::modeOfFolder(name))
        return *mode;
    throw GameError(QStringLiteral("Unknown mode \"%1\": the modes are %2")
                        .arg(name, pictures::folderNames().join(QStringLiteral(", "))));
}

} // namespace

int main(int argc, char **argv)
{
    // A limit on file sizes (a full disk, ulimit -f) makes a write fail, which
    // is then undone, instead of killing the command half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    QCoreApplication app(argc, argv);
    // Qt's image readers talk about colour profiles and such; a player needs
    // only our own words.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    if (args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    QString library;
    if (args.first() == QLatin1String("--library")) {
        if (args.size() < 2)
            return usage("--library needs a folder");
        library = args.at(1);
        args = args.mid(2);
    } else if (args.first().startsWith(QLatin1String("--library="))) {
        library = args.takeFirst().mid(int(sizeof("--library=") - 1));
    }
    if (args.isEmpty())
        return usage("no command");
    const QString command = args.takeFirst();
    const bool fits = (command == QLatin1String("add") && args.size() == 3) ||
                      (command == QLatin1String("remove") && args.size() == 2) ||
                      (command == QLatin1String("list") && args.size() <= 1);
    if (!fits) {
        const bool known = command == QLatin1String("add") || command == QLatin1String("remove") ||
                           command == QLatin1String("list");
        return usage(known ? "wrong number of arguments" : "unknown command");
    }

    try {
        QString installed;
        if (library.isEmpty()) {
            // The installed game's folder, made or brought up to date first,
            // as the game itself does when it starts.
            installed = install::installedLibrary();
            library = install::playerFolder();
            if (!installed.isEmpty())
                install::preparePlayerFolder(installed, library);
            else if (!QFileInfo(library + QStringLiteral("/Images")).isDir())
                throw GameError(QStringLiteral("The game is not installed here and %1 holds no picture library; "
                                               "give the folder holding Images with --library")
                                    .arg(library));
        }
        if (command == QLatin1String("add")) {
            pictures::add(library, modeNamed(args.at(0)), args.at(1), args.at(2));
            say(QStringLiteral("Added \"%1\" to %2.").arg(args.at(1), args.at(0)));
        } else if (command == QLatin1String("remove")) {
            pictures::remove(library, modeNamed(args.at(0)), args.at(1), installed);
            say(QStringLiteral("Removed \"%1\" from %2.").arg(args.at(1), args.at(0)));
        } else if (args.size() == 1) {
            for (const QString &entry : pictures::entries(library, modeNamed(args.at(0))))
                say(entry);
        } else {
            for (const QString &mode : pictures::folderNames())
                for (const QString &entry : pictures::entries(library, modeNamed(mode)))
                    say(mode + QStringLiteral(": ") + entry);
        }
    } catch (const GameError &e) {
        std::fprintf(stderr, "mozaika-pictures: %s\n", e.message().toUtf8().constData());
        return 1;
    } catch (const std::bad_alloc &) {
        std::fprintf(stderr, "mozaika-pictures: out of memory\n");
        return 1;
    }
    return 0;
}
