// The game's two windows, made in the game's order.

#include "ui/game_windows.h"

namespace mozaika::ui {

GameWindows makeGameWindows(const QString &root)
{
    // The puzzle window's background is checked on another core while the
    // menu is made; the puzzle window's creation reports what it found, after
    // the menu's own report, as if it had checked it then.
    std::function<void()> backgroundChecked = PuzzleWindow::backgroundCheck(root);
    GameWindows windows;
    windows.menu = std::make_unique<MenuWindow>(root);
    windows.menu->show();
    windows.puzzle = std::make_unique<PuzzleWindow>(root, std::move(backgroundChecked));
    // What makes its system window, and its panels, once the menu is in view.
    windows.menu->afterAppearing([menu = windows.menu.get(), puzzle = windows.puzzle.get()] {
        menu->own(puzzle);
        puzzle->buildPanels();
    });
    return windows;
}

} // namespace mozaika::ui
