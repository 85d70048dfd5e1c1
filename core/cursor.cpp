// The keyboard's place on a panel's two grids.

#include "core/cursor.h"

#include <algorithm>

namespace mozaika {

CursorPlace cursorMoved(CursorPlace place, int dx, int dy, int edge)
{
    place.row = std::clamp(place.row + dy, 0, edge - 1);
    // Sideways across the gap between the grids, on the same row: the
    // target grid is on the left, the scrambled one on the right.
    int col = place.col + dx;
    if (col < 0 && place.grid == Grid::Source) {
        place.grid = Grid::Target;
        col = edge - 1;
    } else if (col >= edge && place.grid == Grid::Target) {
        place.grid = Grid::Source;
        col = 0;
    }
    place.col = std::clamp(col, 0, edge - 1);
    return place;
}

CursorPlace cursorAtRowEnd(CursorPlace place, bool last, int edge)
{
    place.col = last ? edge - 1 : 0;
    return place;
}

CursorPlace cursorInOtherGrid(CursorPlace place)
{
    place.grid = place.grid == Grid::Source ? Grid::Target : Grid::Source;
    return place;
}

} // namespace mozaika
