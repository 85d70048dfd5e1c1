#pragma once

// The question before a picture goes: which of the modes it is in, all
// ticked; «Оставить», the safe answer, is the default.

#include "core/modes.h"

#include <QString>
#include <array>
#include <optional>

class QWidget;

namespace mozaika::window {

// The modes to remove `name` from, of those it is `in`; nothing when the
// player keeps it.
std::optional<std::array<bool, kModeCount>> askWhichModesToRemove(QWidget *parent, const QString &name,
                                                                  const std::array<bool, kModeCount> &in);

} // namespace mozaika::window
