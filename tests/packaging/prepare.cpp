// Prepares a player's folder as an installed game's start does, for the tests
// that run it as a player without privileges.
//   prepare_player_folder LIBRARY FOLDER [links|hardlinks|copies]

#include "core/error.h"
#include "startup/player_folder.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3 && args.size() != 4) {
        std::fprintf(stderr, "usage: prepare_player_folder LIBRARY FOLDER [links|hardlinks|copies]\n");
        return 2;
    }
    using mozaika::install::Mirror;
    const QString way = args.value(3);
    const Mirror mirror = way == QLatin1String("links")       ? Mirror::Links
                          : way == QLatin1String("hardlinks") ? Mirror::HardLinks
                          : way == QLatin1String("copies")    ? Mirror::Copies
                                                              : Mirror::Auto;
    try {
        for (const QString &warning : mozaika::install::preparePlayerFolder(args.at(1), args.at(2), mirror))
            std::fprintf(stderr, "%s\n", qPrintable(warning));
    } catch (const mozaika::GameError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
