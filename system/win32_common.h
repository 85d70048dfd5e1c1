#pragma once

// Shared by the Windows bodies of the system interface; not for the rest of
// the tree.

#include <QString>

#include <vector>
#include <windows.h>

namespace mozaika::sys {

// A path as Windows gave it, with "\\?\" and the like taken off, in '/' form.
QString fromWide(const wchar_t *text, qsizetype length = -1);
// The file a process was started from; empty when the system does not tell.
QString imageFileOf(HANDLE process);
// The account a process runs as, as its SID; empty when unknown.
std::vector<BYTE> userSidOf(HANDLE process);
// A SID as userIdentity() words it, and the account's name for people (the
// SID's words where the system knows no name).
QString sidText(const std::vector<BYTE> &sid);
QString accountNameOf(const std::vector<BYTE> &sid);

} // namespace mozaika::sys
