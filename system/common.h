#pragma once

// Shared by the bodies of the system interface; not for the rest of the tree.

#include "system/system.h"

namespace mozaika::sys {

// Remembers why the call that is failing failed (errno, or Windows's error
// code), for lastError().
void failedWith(long error);
// The system's words for an error code.
QString describeError(long error);

#ifndef Q_OS_WIN
// A path as the system's calls take it.
QByteArray native(const QString &path);
// A small file of /proc, whole; empty when it cannot be read.
QByteArray procFile(const QString &path);
#endif

} // namespace mozaika::sys
