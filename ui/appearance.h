#pragma once

// The colours of both windows (the board's own are in core/board.h).

#include <QRgb>

namespace mozaika::ui {

constexpr QRgb WindowColour = qRgb(31, 50, 165);
constexpr QRgb PanelColour = qRgb(90, 126, 220);

} // namespace mozaika::ui
