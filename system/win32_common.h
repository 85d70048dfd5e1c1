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
// A SID's bytes, to keep; empty for none.
std::vector<BYTE> sidBytes(PSID sid);
// The account a process runs as, as its SID; empty when unknown.
std::vector<BYTE> userSidOf(HANDLE process);
// A SID as userIdentity() words it, and the account's name for people (the
// SID's words where the system knows no name).
QString sidText(const std::vector<BYTE> &sid);
QString accountNameOf(const std::vector<BYTE> &sid);
// Whether the owner of an object (its SID) is a user other than this one:
// one who may have made it first under the name we wanted. A group (the
// administrators own what an elevated program makes), the system's
// accounts, or an owner that cannot be read are taken as this account's:
// only another user squats.
bool isAnotherUser(const std::vector<BYTE> &owner);

} // namespace mozaika::sys
