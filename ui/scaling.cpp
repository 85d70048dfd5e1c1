// The display scaling that keeps the panel whole.

#include "ui/scaling.h"

#include <algorithm>
#include <cmath>

namespace mozaika::ui::scaling {

std::optional<double> fittingScaleFactor(QSize physical, double deviceRatio, double asked, QSize panel)
{
    if (physical.isEmpty() || deviceRatio <= 0 || asked <= 0)
        return std::nullopt;
    // Qt's logical screen, rounded down as a window of that size would be.
    const double width = physical.width() / deviceRatio, height = physical.height() / deviceRatio;
    if (width + 0.5 >= panel.width() && height + 0.5 >= panel.height())
        return std::nullopt;
    // The largest quarter step that fits; a screen smaller than the panel
    // itself stays at 1 (the panel is cut there, as without scaling).
    const double fit = std::min(double(physical.width()) / panel.width(), double(physical.height()) / panel.height());
    const double wanted = std::clamp(std::floor(fit * 4) / 4, 1.0, std::max(1.0, deviceRatio));
    if (std::abs(wanted - deviceRatio) < 1e-9)
        return std::nullopt;
    return asked * wanted / deviceRatio;
}

} // namespace mozaika::ui::scaling
