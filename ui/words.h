#pragma once

// The game's own words for the player that are not on its pictures: what a
// screen reader says of the modes.

#include "core/modes.h"

#include <QString>

namespace mozaika::ui {

// "Мозаика 2×2", ..., "Мозаика с поворотами 4×4".
inline QString modeWords(const ModeSettings &mode)
{
    const int edge = mode.GridLast + 1;
    return QStringLiteral("Мозаика %1%2×%3")
        .arg(mode.rotates() ? QStringLiteral("с поворотами ") : QString())
        .arg(edge)
        .arg(edge);
}

} // namespace mozaika::ui
