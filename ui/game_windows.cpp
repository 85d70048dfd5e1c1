// The game's two windows, made in the game's order.

#include "ui/game_windows.h"

namespace mozaika::ui {

GameWindows makeGameWindows(const QString &root)
{
    GameWindows windows;
    windows.menu = std::make_unique<TFm_Vivozad>(root);
    windows.menu->show();
    windows.puzzle = std::make_unique<TFm_Diruriz_4x4>(root);
    windows.menu->own(windows.puzzle.get());
    windows.menu->afterAppearing([puzzle = windows.puzzle.get()] { puzzle->buildPanels(); });
    return windows;
}

} // namespace mozaika::ui
