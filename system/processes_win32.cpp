// The game's programs found by process, asked to close and ended: Windows.

#include "system/processes.h"

#include "system/common.h"
#include "system/win32_common.h"

#include <QFileInfo>

#include <algorithm>
#include <tlhelp32.h>

namespace mozaika::sys {

QList<RunningProgram> programsRunningFrom(const QString &folder)
{
    // Case-folded with a closing slash, so "c:/games/mozaika/" matches
    // "c:/games/mozaika/bin/a.exe" but not "c:/games/mozaika2/a.exe". A folder that does not exist
    // has an empty canonical path and leaves only "/", the size 1 tested below.
    const QString inside = QFileInfo(folder).canonicalFilePath().toCaseFolded() + QLatin1Char('/');
    QList<RunningProgram> programs;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE || inside.size() == 1)
        return programs;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless the size is filled in beforehand.
    entry.dwSize = sizeof entry;
    for (bool more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == GetCurrentProcessId())
            continue;
        // The limited right is enough for both the image path and the owner's SID; a process that
        // refuses even this is left out of the list.
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (!process)
            continue;
        if (const QString image = imageFileOf(process); !image.isEmpty()) {
            const QString file = QFileInfo(image).canonicalFilePath();
            if (file.toCaseFolded().startsWith(inside)) {
                const std::vector<BYTE> owner = userSidOf(process);
                programs << RunningProgram{qint64(entry.th32ProcessID), file, sidText(owner), accountNameOf(owner)};
            }
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return programs;
}

// Windows does not tell which named pipe a process serves: another account's
// copy is asked to close as the system asks (its windows' close buttons).
QString listeningChannelOf(qint64, const QString &) { return QString(); }

namespace {

BOOL CALLBACK closeWindowOf(HWND window, LPARAM id)
{
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // The process id travels through EnumWindows as the LPARAM. Hidden windows get no message.
    if (owner == DWORD(id) && IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    // TRUE keeps the enumeration going, since one program may have several windows.
    return TRUE;
}

} // namespace

// The messages are posted, not sent, so this returns without waiting for an answer; waitForEnd
// tells whether the program went.
void askToClose(qint64 id) { EnumWindows(closeWindowOf, LPARAM(id)); }

bool waitForEnd(qint64 id, int milliseconds)
{
    const HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(id));
    if (!process)
        return true; // gone already
    // A negative wait becomes 0, a single check: -1 as a DWORD would be INFINITE.
    const bool ended = WaitForSingleObject(process, DWORD(std::max(milliseconds, 0))) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
}

bool endProgram(const RunningProgram &program)
{
    // Opened before the file is checked: while the handle is held the id cannot pass to another
    // process, so the one checked is the one ended.
    const HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(program.id));
    if (!process)
        return false;
    const QString image = imageFileOf(process);
    // Compared in the canonical form that programsRunningFrom stores in `file`.
    const bool same = !image.isEmpty() &&
                      QFileInfo(image).canonicalFilePath().compare(program.file, Qt::CaseInsensitive) == 0;
    const bool ended = same && TerminateProcess(process, 1);
    CloseHandle(process);
    return ended;
}

} // namespace mozaika::sys
