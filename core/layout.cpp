// The fixed starting arrangements of the six modes and where their slots are.

#include "core/layout.h"

namespace mozaika {

namespace {

// In the order of modeTable(), a row for every mode: its length is checked.
const auto kLayouts = std::to_array<BoardLayout>({
    {{4, 3, 2, 1}, {1, 2, 3, 4}},
    {{9, 4, 7, 2, 8, 5, 3, 1, 6}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    {{14, 10, 6, 3, 8, 15, 12, 16, 5, 2, 4, 13, 7, 1, 11, 9},
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
    // The rotation targets carry the row-major numbering turned a quarter
    // counter-clockwise: cell 1 bottom-left, cell GridLast + 1 top-left.
    {{4, 3, 2, 1}, {2, 4, 1, 3}},
    {{9, 4, 6, 2, 8, 7, 3, 1, 5}, {3, 6, 9, 2, 5, 8, 1, 4, 7}},
    {{16, 9, 8, 7, 2, 11, 5, 4, 12, 13, 15, 14, 10, 6, 3, 1},
     {4, 8, 12, 16, 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13}},
});
static_assert(std::tuple_size_v<decltype(kLayouts)> == kModeCount, "a layout for every mode");

} // namespace

const BoardLayout &layoutOf(const ModeRow &row) { return kLayouts.at(rowIndex(row)); }

QPoint slotOrigin(Grid grid, int row, int col, int tileSize)
{
    const QRect frame = grid == Grid::Target ? kTargetFrame : kSourceFrame;
    return {frame.x() + 1 + col * tileSize, frame.y() + 1 + row * tileSize};
}

std::vector<SlotPlace> slotPlaces(const ModeRow &modeRow)
{
    std::vector<SlotPlace> places;
    const BoardLayout &layout = layoutOf(modeRow);
    const ModeSettings &mode = modeRow.settings;
    const int edge = mode.GridLast + 1;
    const int t = mode.TileSize;
    for (Grid grid : {Grid::Target, Grid::Source}) {
        const std::vector<int> &numbers = grid == Grid::Target ? layout.target : layout.source;
        const QString &prefix = grid == Grid::Target ? mode.CellPrefix : mode.TilePrefix;
        for (int i = 0; i < int(numbers.size()) && i < edge * edge; ++i) {
            const int row = i / edge, col = i % edge;
            places.push_back({numberedName(prefix, numbers[i]), grid, numbers[i], row, col,
                              QRect(slotOrigin(grid, row, col, t), QSize(t, t))});
        }
    }
    return places;
}

} // namespace mozaika
