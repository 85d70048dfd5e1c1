#pragma once

// The keyboard's place on a panel's two grids: plain data beside the board,
// which knows nothing of it, and the moves the keys make, as pure functions.
// Arrows move it one slot, Left and Right across from one grid to the other
// on the same row; it stops at the outer edges.

#include "core/layout.h"

namespace mozaika {

struct CursorPlace {
    Grid grid = Grid::Source; // the scrambled grid, on the right
    int row = 0, col = 0;
    bool operator==(const CursorPlace &) const = default;
};

// One slot right (dx 1), left, down (dy 1) or up, on grids of edge x edge.
CursorPlace cursorMoved(CursorPlace place, int dx, int dy, int edge);
// The first or last slot of its row in its grid (Home, End).
CursorPlace cursorAtRowEnd(CursorPlace place, bool last, int edge);
// The same row and column of the other grid (Page Up, Page Down).
CursorPlace cursorInOtherGrid(CursorPlace place);

} // namespace mozaika
