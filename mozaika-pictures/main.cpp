// mozaika-pictures: adds pictures of the player's own to the game's library,
// removes them, and lists a mode's pictures.
//   mozaika-pictures [--library DIR] add MODE NAME PICTURE
//   mozaika-pictures [--library DIR] remove MODE NAME
//   mozaika-pictures [--library DIR] list [MODE]
// Without --library: the installed game's folder of the player's own.
// Exit status: 0 done, 1 refused (nothing changed), 2 wrong usage.

#include "core/error.h"
#include "core/library.h"
#include "core/own_pictures.h"
#include "startup/player_folder.h"
#include "system/system.h"

#include <QCoreApplication>
#include <QLoggingCategory>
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
    "(~/.local/share/mozaika on Linux, %LOCALAPPDATA%\\mozaika on Windows).\n";

int usage(const char *problem = nullptr)
{
    if (problem)
        std::fprintf(stderr, "mozaika-pictures: %s\n", problem);
    std::fputs(kUsage, stderr);
    return 2;
}

void say(const QString &line) { std::printf("%s\n", line.toUtf8().constData()); }
void warn(const QString &line) { std::fprintf(stderr, "mozaika-pictures: %s\n", line.toUtf8().constData()); }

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
    sys::failWritesPastFileSizeLimit();
    sys::useUtf8Console();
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
            if (!installed.isEmpty()) {
                for (const QString &warning : install::preparePlayerFolder(installed, library))
                    warn(warning);
            } else if (sys::kindThroughLinks(Library(library).images()) != sys::Kind::Folder) {
                throw GameError(QStringLiteral("The game is not installed here and %1 holds no picture library; "
                                               "give the folder holding Images with --library")
                                    .arg(library));
            }
        }
        if (command == QLatin1String("add")) {
            const ModeSettings &mode = modeNamed(args.at(0));
            pictures::Writer(library).add(mode, args.at(1), args.at(2));
            say(QStringLiteral("Added \"%1\" to %2.").arg(args.at(1), args.at(0)));
        } else if (command == QLatin1String("remove")) {
            const ModeSettings &mode = modeNamed(args.at(0));
            pictures::Writer(library).remove(mode, args.at(1), installed);
            say(QStringLiteral("Removed \"%1\" from %2.").arg(args.at(1), args.at(0)));
        } else {
            // What a killed change left is recovered first, where the
            // library can be written.
            const QStringList modes = args.size() == 1 ? QStringList{args.at(0)} : pictures::folderNames();
            for (const QString &mode : modes)
                modeNamed(mode);
            const auto writer = pictures::Writer::ifWritable(library);
            for (const QString &mode : modes)
                for (const QString &entry : pictures::entries(library, modeNamed(mode)))
                    say(args.size() == 1 ? entry : mode + QStringLiteral(": ") + entry);
        }
    } catch (const GameError &e) {
        warn(e.message());
        return 1;
    } catch (const std::bad_alloc &) {
        warn(QStringLiteral("out of memory"));
        return 1;
    }
    return 0;
}
