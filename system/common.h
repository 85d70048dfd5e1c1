#pragma once

// Shared by the bodies of the system interface; not for the rest of the tree.

#include "system/system.h"

namespace mozaika::sys {

// Remembers why the call that is failing failed, for lastError().
void failedBecause(const QString &why);

} // namespace mozaika::sys
