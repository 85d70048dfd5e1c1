// Prepares a player's folder as an installed game's start does, for the tests
// that run it as a player without privileges.
//   prepare_player_folder LIBRARY FOLDER [links|hardlinks|copies]

#include "core/error.h"
#include "startup/player_folder.h"
#include "tests/support/mirror_names.h"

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
    const mozaika::startup::Mirror mirror = mozaika::test::mirrorNamed(args.value(3));
    try {
        for (const QString &warning : mozaika::startup::preparePlayerFolder(args.at(1), args.at(2), mirror))
            std::fprintf(stderr, "%s\n", qPrintable(warning));
    } catch (const mozaika::GameError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
