// Saves a picture of every screen of the game, played on the bundled library:
// the menu, then each mode blank and after a deal, a swap and (rotation modes) a
// turn, and the error box.
//   QT_QPA_PLATFORM=offscreen screenshots <folder holding Images> <output folder>

#include "ui/game_windows.h"

#include <QApplication>
#include <QTest>
#include <cstdio>

using namespace mozaika;
using namespace mozaika::ui;

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: screenshots <folder holding Images> <output folder>\n");
        return 2;
    }
    QApplication::setQuitOnLastWindowClosed(false);
    setupAppearance();
    const QString root = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');

    const GameWindows windows = makeGameWindows(root);
    MenuWindow &menu = *windows.menu;
    PuzzleWindow &puzzle = *windows.puzzle;
    QTest::qWait(100);
    menu.grab().save(out + "menu.png");

    int picture = 0;
    for (const ModeRow &row : modeTable()) {
        auto *button = menu.component<ImageControl>(row.button);
        button->onClick(button);
        QTest::qWait(50);
        puzzle.grab().save(out + row.button + "_blank.png");
        auto *combo = puzzle.component<ComboBox>(row.settings.ComboName);
        combo->setCurrentIndex(picture++ % std::max(1, combo->count()));
        combo->onChange(combo);
        Board &board = puzzle.board();
        runHandler([&] {
            board.Swap(board.cell(1), board.tile(2));
            if (board.settings.rotates())
                board.Turn(board.cell(1));
        });
        QTest::qWait(20);
        puzzle.grab().save(out + row.button + "_dealt.png");
        puzzle.close();
    }
    // The standard error box, as a failure shows it.
    const auto box = makeErrorBox(QStringLiteral("Cannot open file Images\\Diruriz\\2x2\\Кошка.bmp"));
    box->show();
    QTest::qWait(50);
    box->grab().save(out + "error.png");
    return 0;
}
