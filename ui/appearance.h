#pragma once

// The colours and the panel size of both windows (the board's own colours
// are in core/board.h).

#include <QRgb>

namespace mozaika::ui {

constexpr QRgb WindowColour = qRgb(31, 50, 165);
constexpr QRgb PanelColour = qRgb(90, 126, 220);

// Every window's content: one panel of this size, centred on the screen.
constexpr int kPanelWidth = 800;
constexpr int kPanelHeight = 600;

} // namespace mozaika::ui
