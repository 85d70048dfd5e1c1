#pragma once

// Where each mode's slots are: the two grids of a panel and the fixed
// starting arrangement of the tiles.

#include "core/modes.h"

#include <QRect>
#include <QString>
#include <array>
#include <vector>

namespace mozaika {

// The frames of the two grids, the same on all six panels, in pixels relative
// to the panel; the slots fill each frame less its one-pixel border.
constexpr QRect kTargetFrame{33, 96, 350, 350};  // left grid, filled by the player
constexpr QRect kSourceFrame{417, 96, 350, 350}; // right grid, receives the cut picture

enum class Grid { Target, Source };

// The fixed starting arrangement of one mode: the slot number k at each grid
// position, rows top to bottom, columns left to right. There is no shuffle in
// the game; this table is the disorder the player sees.
struct BoardLayout {
    std::vector<int> source;
    std::vector<int> target;
};

// The layout of a row of modeTable().
const BoardLayout &layoutOf(const ModeRow &row);

// One slot of a mode's board: its name, grid, place and rectangle on the panel.
struct SlotPlace {
    QString name;
    Grid grid;
    int k;
    int row;
    int col;
    QRect rect;
};

// Every slot of the mode of a row of modeTable(): targets first, then sources.
std::vector<SlotPlace> slotPlaces(const ModeRow &row);

// Top-left corner of the slot in row r, column c of a grid, relative to the panel.
QPoint slotOrigin(Grid grid, int row, int col, int tileSize);

} // namespace mozaika
