#pragma once

// The whole 800 x 600 panel on the screen at any display scaling: where the
// factor the system asks for would make the panel larger than the screen, the
// game takes the largest factor that fits (in quarter steps, never above the
// system's, never below 1).

#include <QSize>
#include <optional>

namespace mozaika::ui::scaling {

// The QT_SCALE_FACTOR to start again with, for a screen of `physical` pixels
// that Qt scales by `deviceRatio` while QT_SCALE_FACTOR is `asked`; nothing
// when the panel fits as it is.
std::optional<double> fittingScaleFactor(QSize physical, double deviceRatio, double asked, QSize panel);

} // namespace mozaika::ui::scaling
