#pragma once

// The six puzzle modes as data: everything a mode does differently is a value
// of its row.

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstddef>

namespace mozaika {

// The square of a picture that the grids show (a 350 x 350 frame less its
// border; TileSize * (GridLast + 1) for every mode), and the square a sample is
// shown stretched into.
constexpr int kPictureEdge = 348;
constexpr int kSampleEdge = 120;

// Everything that differs between the six puzzle modes. The menu stores one row
// on the puzzle window; every routine after that reads only these values.
struct ModeSettings {
    quint8 GridLast = 0;   // last row/column index of both grids (edge - 1)
    quint8 CellCount = 0;  // tiles in the source grid = cells in the target grid
    quint8 TileSize = 0;   // edge of one tile or cell, pixels
    quint8 TagBase = 0;    // added to a tile's number when a picture is dealt
    QString LinesPrefix;   // separator-line images: prefix + "1".."5"
    QString PanelName;
    QString SampleName;
    QString TilePrefix;    // source-grid slots: prefix + k
    QString CellPrefix;    // target-grid slots: prefix + k
    QString ComboName;
    QString PictureFolder; // relative, ends in a backslash

    // The rotation mosaics, whose tiles also turn: those that deal with a Tag base.
    bool rotates() const { return TagBase != 0; }
    bool operator==(const ModeSettings &) const = default;
};

// One menu button and the row it stores.
struct ModeRow {
    QString button;
    ModeSettings settings;
    bool operator==(const ModeRow &) const = default;
};

// The six modes, in menu order: three plain mosaics, then three rotation
// mosaics. Every other table of the modes has this many rows, in this order.
constexpr std::size_t kModeCount = 6;
const std::array<ModeRow, kModeCount> &modeTable();

// The row stored by the menu button of that name (case-insensitive), or nullptr.
const ModeRow *findMode(const QString &button);
// Where a row of modeTable() (or a copy of one) stands in it: the index of
// the mode's row in every other table of the modes.
std::size_t rowIndex(const ModeRow &row);

// Component name made of a prefix and a decimal number without leading zeros.
inline QString numberedName(const QString &prefix, int k) { return prefix + QString::number(k); }

} // namespace mozaika
