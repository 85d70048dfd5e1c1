// The game's two windows, made in the game's order.

#include "ui/game_windows.h"

#include <QGuiApplication>
#include <QScreen>

namespace mozaika::ui {

GameWindows makeGameWindows(const QString &root)
{
    // The puzzle window's background is decoded on another core while the
    // menu is made, for the screen the window will cover; the puzzle window's
    // creation reports what failed, after the menu's own report, as if it had
    // decoded it then.
    const QScreen *screen = QGuiApplication::primaryScreen();
    PuzzleWindow::PendingDecode background =
        PuzzleWindow::backgroundDecode(root, screen ? screen->geometry().size() : QSize(800, 600));
    GameWindows windows;
    windows.menu = std::make_unique<MenuWindow>(root);
    windows.menu->show();
    windows.puzzle = std::make_unique<PuzzleWindow>(root, std::move(background));
    // Its system window is made once the menu is in view.
    windows.menu->afterAppearing([menu = windows.menu.get(), puzzle = windows.puzzle.get()] { menu->own(puzzle); });
    return windows;
}

} // namespace mozaika::ui
