// The keyboard's place on a panel's two grids, moved as the keys move it.

#include "core/cursor.h"

#include <gtest/gtest.h>

using namespace mozaika;

namespace {

TEST(Cursor, StartsOnTheScrambledGridsTopLeftSlot)
{
    EXPECT_EQ(CursorPlace{}, (CursorPlace{Grid::Source, 0, 0}));
}

// A row of a 3x3 panel from its left edge to its right: the target grid
// on the left, the scrambled one on the right, and the gap between them
// crossed sideways on the same row.
TEST(Cursor, MovesOneSlotAndCrossesBetweenTheGridsOnItsRow)
{
    struct Case {
        const char *name;
        CursorPlace from;
        int dx, dy;
        CursorPlace to;
    };
    const Case cases[] = {
        {"right", {Grid::Source, 1, 0}, 1, 0, {Grid::Source, 1, 1}},
        {"down", {Grid::Source, 1, 1}, 0, 1, {Grid::Source, 2, 1}},
        {"up", {Grid::Target, 1, 2}, 0, -1, {Grid::Target, 0, 2}},
        {"left across the gap", {Grid::Source, 2, 0}, -1, 0, {Grid::Target, 2, 2}},
        {"right across the gap", {Grid::Target, 2, 2}, 1, 0, {Grid::Source, 2, 0}},
        {"stops at the left edge", {Grid::Target, 0, 0}, -1, 0, {Grid::Target, 0, 0}},
        {"stops at the right edge", {Grid::Source, 0, 2}, 1, 0, {Grid::Source, 0, 2}},
        {"stops at the top", {Grid::Source, 0, 1}, 0, -1, {Grid::Source, 0, 1}},
        {"stops at the bottom", {Grid::Target, 2, 1}, 0, 1, {Grid::Target, 2, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cursorMoved(c.from, c.dx, c.dy, 3), c.to);
    }
}

TEST(Cursor, JumpsToItsRowsEndsAndToTheOtherGrid)
{
    const CursorPlace middle{Grid::Target, 1, 2};
    EXPECT_EQ(cursorAtRowEnd(middle, false, 4), (CursorPlace{Grid::Target, 1, 0}));
    EXPECT_EQ(cursorAtRowEnd(middle, true, 4), (CursorPlace{Grid::Target, 1, 3}));
    EXPECT_EQ(cursorInOtherGrid(middle), (CursorPlace{Grid::Source, 1, 2}));
    EXPECT_EQ(cursorInOtherGrid(cursorInOtherGrid(middle)), middle);
}

} // namespace
