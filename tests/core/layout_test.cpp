// Where each mode's slots are and how they are numbered, checked against
// the frames and the rules of the arrangements rather than copied tables.

#include "core/board.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace mozaika;
using mozaika::test::mode;
using mozaika::test::modeRow;

namespace {

// Slot number at (row, col) of one grid of a mode.
int numberAt(const ModeRow &m, Grid grid, int row, int col)
{
    // Scans the whole layout for one grid square. Slot numbers start at 1, so the -1 for a square
    // without a slot cannot equal an expected number.
    for (const SlotPlace &p : slotPlaces(m))
        if (p.grid == grid && p.row == row && p.col == col)
            return p.k;
    return -1;
}

// With an edge of 3, the square at row 2, column 0 must be 2 * 3 + 0 + 1 = 7 in a plain mode, but
// 0 * 3 + (3 - 1 - 2) + 1 = 1 in a rotation mode.
TEST(Layout, EveryGridHoldsEachNumberOnceUnderItsOwnName)
{
    for (const ModeRow &row : modeTable()) {
        SCOPED_TRACE(row.button.toStdString());
        const ModeSettings &m = row.settings;
        // GridLast is the last zero-based row or column, so the side is one more.
        const int edge = m.GridLast + 1;
        const std::vector<SlotPlace> places = slotPlaces(row);
        // One vector holds both grids, hence twice CellCount.
        ASSERT_EQ(places.size(), size_t(2 * m.CellCount));
        std::set<QString> names;
        for (Grid grid : {Grid::Target, Grid::Source}) {
            std::set<int> numbers;
            for (const SlotPlace &p : places) {
                if (p.grid != grid)
                    continue;
                numbers.insert(p.k);
                // Lower case makes two names that differ only in their letter case count as one,
                // which the size check after the grids would show.
                names.insert(p.name.toLower());
                EXPECT_EQ(p.name, numberedName(grid == Grid::Target ? m.CellPrefix : m.TilePrefix, p.k));
            }
            // A set drops duplicates, so CellCount numbers with a smallest of 1 and a largest of
            // CellCount can only be 1 to CellCount without a gap.
            EXPECT_EQ(numbers.size(), size_t(m.CellCount));
            EXPECT_EQ(*numbers.begin(), 1);
            EXPECT_EQ(*numbers.rbegin(), m.CellCount);
        }
        EXPECT_EQ(names.size(), places.size()) << "every slot has its own name";
        // The targets are numbered row by row; in the rotation modes that
        // numbering is turned a quarter counter-clockwise (cell 1 bottom-left).
        for (int r = 0; r < edge; ++r)
            for (int c = 0; c < edge; ++c)
                EXPECT_EQ(numberAt(row, Grid::Target, r, c), m.rotates() ? c * edge + (edge - 1 - r) + 1 : r * edge + c + 1)
                    << "row " << r << ", column " << c;
    }
}

TEST(Layout, NamedCornersOfTheGrids)
{
    const auto placeOf = [](const ModeRow &m, const QString &name) {
        for (const SlotPlace &p : slotPlaces(m))
            if (p.name == name)
                return p;
        return SlotPlace{};
    };
    const SlotPlace topLeft3 = placeOf(modeRow("Im_3x3"), QStringLiteral("Im13_9"));
    EXPECT_EQ(topLeft3.grid, Grid::Source);
    // QPoint takes x first, so the column goes before the row.
    EXPECT_EQ(QPoint(topLeft3.col, topLeft3.row), QPoint(0, 0));
    const SlotPlace topLeft4 = placeOf(modeRow("Im_4x4"), QStringLiteral("Im14_14"));
    EXPECT_EQ(topLeft4.rect.topLeft(), QPoint(418, 97));
    const SlotPlace bottomLeft = placeOf(modeRow("Im_povorot_3x3"), QStringLiteral("ImP23_1"));
    EXPECT_EQ(bottomLeft.grid, Grid::Target);
    EXPECT_EQ(QPoint(bottomLeft.col, bottomLeft.row), QPoint(0, 2));
}

TEST(Layout, GridsFillTheirFramesWithinTheBorder)
{
    for (const ModeRow &row : modeTable()) {
        // Both rectangles start null, and uniting a null QRect with a slot gives that slot, so no
        // starting value distorts the result.
        QRect target, source;
        for (const SlotPlace &p : slotPlaces(row))
            (p.grid == Grid::Target ? target : source) |= p.rect;
        // The union is the bounding rectangle of the slots. It must stop one pixel inside the
        // frame on each side, where the border is drawn.
        EXPECT_EQ(target, kTargetFrame.adjusted(1, 1, -1, -1)) << row.button.toStdString();
        EXPECT_EQ(source, kSourceFrame.adjusted(1, 1, -1, -1)) << row.button.toStdString();
    }
}

} // namespace
