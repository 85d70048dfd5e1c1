#pragma once

// The game's two windows, made as the game starts, with the game's name and
// icon for task bars: the menu first (shown at once, transparent until its
// first tick), then the puzzle window (hidden).
// What their creation cannot load is reported in that order, both before the
// menu turns opaque. The puzzle window's panels are built once the menu is
// in view, or when a mode is chosen before that: nothing of them shows sooner.

#include "ui/puzzle_window.h"
#include "ui/menu_window.h"

#include <memory>

namespace mozaika::ui {

struct GameWindows {
    std::unique_ptr<MenuWindow> menu;
    std::unique_ptr<PuzzleWindow> puzzle;
};

// `root` holds the Images tree; empty means the working directory.
GameWindows makeGameWindows(const QString &root = QString());

} // namespace mozaika::ui
