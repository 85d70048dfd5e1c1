// The system interface on Windows: wide (UTF-16) calls only, on absolute
// paths in the "\\?\" form, which also keeps device names (CON, NUL, COM1)
// from meaning devices.

#include "system/common.h"
#include "system/win32_common.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>
#include <aclapi.h>
#include <sddl.h>
#include <tlhelp32.h>
#include <winioctl.h>

namespace mozaika::sys {

namespace {

// The "\\?\" form switches off the system's own handling of '/', "." and "..", so the path is made
// absolute, cleaned and given backslashes first. A relative path is taken from the working
// directory. "C:/data/../a.txt" becomes "\\?\C:\a.txt".
std::wstring wide(const QString &path)
{
    QString absolute = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // This test has to come before the next one, because an already prefixed path also begins with
    // two backslashes and would be taken for a network path.
    if (absolute.startsWith(QLatin1String("\\\\?\\")))
        return absolute.toStdWString();
    // A network path loses its two leading backslashes to the longer prefix: "\\server\share\x"
    // becomes "\\?\UNC\server\share\x".
    if (absolute.startsWith(QLatin1String("\\\\")))
        absolute = QLatin1String("\\\\?\\UNC\\") + absolute.mid(2);
    else
        absolute = QLatin1String("\\\\?\\") + absolute;
    return absolute.toStdWString();
}

} // namespace

QString fromWide(const wchar_t *text, qsizetype length)
{
    QString path = length < 0 ? QString::fromWCharArray(text) : QString::fromWCharArray(text, length);
    if (path.startsWith(QLatin1String("\\\\?\\UNC\\")))
        path = QLatin1String("\\\\") + path.mid(8);
    else if (path.startsWith(QLatin1String("\\\\?\\")) || path.startsWith(QLatin1String("\\??\\")))
        path = path.mid(4);
    return QDir::fromNativeSeparators(path);
}

QString imageFileOf(HANDLE process)
{
    std::wstring name(32768, L'\0');
    DWORD size = DWORD(name.size());
    if (!QueryFullProcessImageNameW(process, 0, name.data(), &size))
        return QString();
    return fromWide(name.c_str(), size);
}

namespace {

// Records the system's reason for the last error and returns false.
bool failed(DWORD error = GetLastError())
{
    // The default argument is evaluated where failed() is called, so the call must directly follow
    // the one that failed. Where cleanup comes in between, callers save the code in a local and
    // pass it in.
    failedWith(long(error));
    SetLastError(error);
    return false;
}

HANDLE handleOf(std::intptr_t value) { return reinterpret_cast<HANDLE>(value); }

// A reparse point that is a link: a symbolic link or a junction (others, like
// cloud placeholders, are what they hold).
bool isLinkTag(const std::wstring &path)
{
    WIN32_FIND_DATAW found{};
    // The search reads the folder's entry for the name, so it describes the link itself and does
    // not follow it.
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    FindClose(search);
    // The tag in dwReserved0 means something only when the reparse attribute is set, so that
    // attribute is tested first.
    return (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           (found.dwReserved0 == IO_REPARSE_TAG_SYMLINK || found.dwReserved0 == IO_REPARSE_TAG_MOUNT_POINT);
}

// Renames over a file; a junction (a folder link) at the new name is taken
// away first. Antivirus and indexers hold new files for a moment: try again
// a few times.
bool renameOver(const std::wstring &from, const std::wstring &to)
{
    // Attempts 0 to 10 make at most eleven tries, with ten pauses of 10 ms between them, so a file
    // that stays held costs about a tenth of a second before this gives up.
    for (int attempt = 0;; ++attempt) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        // Saved at once, because the attribute query below sets an error code of its own.
        const DWORD error = GetLastError();
        const DWORD attributes = GetFileAttributesW(to.c_str());
        // RemoveDirectoryW on a junction takes away only the junction. The isLinkTag test matters:
        // without it an empty real folder at the new name would be deleted as well. After the
        // removal the rename is tried again without a pause.
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
            (attributes & FILE_ATTRIBUTE_DIRECTORY) && isLinkTag(to) && RemoveDirectoryW(to.c_str()))
            continue;
        // Only these two codes can pass with time; a missing folder or a full disk is reported at
        // the first try.
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || attempt >= 10)
            return failed(error);
        Sleep(10);
    }
}

// A sharing violation counts as Denied because the file is there, but another program keeps it to
// itself. Codes without a case of their own, the plain "file not found" among them, end up as
// NoFile.
OpenFailure openFailureOf(DWORD error)
{
    switch (error) {
    case ERROR_PATH_NOT_FOUND:
        return OpenFailure::NoFolder;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return OpenFailure::Denied;
    default:
        return OpenFailure::NoFile;
    }
}

// The path an open file is at, every link and junction on the way resolved.
QString finalPathOf(HANDLE file)
{
    std::vector<wchar_t> buffer(MAX_PATH);
    DWORD length = GetFinalPathNameByHandleW(file, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
    if (length >= buffer.size()) {
        buffer.resize(length + 1);
        length = GetFinalPathNameByHandleW(file, buffer.data(), DWORD(buffer.size()), FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= buffer.size())
        return failed(), QString();
    return fromWide(buffer.data(), qsizetype(length));
}

// A name directly in a folder: one part of a path, and no stream of a file
// ("name:stream").
bool isOneName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) && !name.contains(QLatin1Char(':')) &&
           !name.contains(QChar(0));
}

// What an open file is, told by the handle itself: a link (a symbolic link
// or a junction; other reparse points, like cloud placeholders, are what
// they hold), a folder or a file.
Kind kindOfHandle(HANDLE file)
{
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag))
        return Kind::Other;
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT))
        return Kind::Link;
    return tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Folder : Kind::File;
}

// A folder opened so that it stays where it is while held: without
// FILE_SHARE_DELETE in the sharing, nobody can rename, move or delete it
// meanwhile. A link or junction there is opened itself, never followed,
// unless `followLinks`.
HANDLE holdFolder(const QString &path, bool followLinks)
{
    return CreateFileW(wide(path).c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                       nullptr);
}

} // namespace

QString describeError(long error)
{
    // The system allocates the text itself, hence the LocalFree below. Inserts are ignored because
    // there are no arguments to fill a message's placeholders. System messages end in a line
    // break, which trimmed() removes; a code without a message gives, for example, "error 12345".
    wchar_t *text = nullptr;
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, DWORD(error), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    const QString why =
        length ? QString::fromWCharArray(text, length).trimmed() : QStringLiteral("error %1").arg(error);
    if (text)
        LocalFree(text);
    return why;
}

// ---- reading ---------------------------------------------------------------

FileReader::FileReader(const QString &path)
{
    // The system takes zero-terminated names, so a path with a zero character inside would be cut
    // there and open a different file.
    if (path.contains(QChar(0))) {
        failure_ = OpenFailure::NoFile;
        return;
    }
    const std::wstring name = wide(path);
    // Asked before opening, because CreateFileW without the backup flag refuses a folder with
    // "access denied", and the caller would be told Denied instead of Folder.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        failure_ = openFailureOf(GetLastError());
        failed();
        return;
    }
    // Every failure leaves its own reason for lastError(), never an older one.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        failure_ = OpenFailure::Folder;
        failed(ERROR_DIRECTORY); // "The directory name is invalid": a folder, not a file
        return;
    }
    // Sharing everything lets other programs write, rename or delete the file while it is being
    // read. The size taken below is therefore that of the moment of opening, and the end of the
    // file is known only from read() returning 0.
    const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure_ = openFailureOf(GetLastError());
        failed();
        return;
    }
    LARGE_INTEGER size{};
    // Some names open something other than a disk file, and a failed size query is treated the
    // same way. The code is given to failed() explicitly, since CloseHandle comes before it and
    // may change the last error.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        failure_ = OpenFailure::NoFile;
        failed(ERROR_FILE_NOT_FOUND);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = size.QuadPart;
}

FileReader::FileReader(const Folder &folder, const QString &name)
{
    if (!folder.isOpen() || !isOneName(name)) {
        failure_ = OpenFailure::NoFile;
        failed(ERROR_FILE_NOT_FOUND);
        return;
    }
    const QString path = folder.reached_ + QLatin1Char('/') + name;
    // The link itself is opened, never what it leads to, and refused.
    const HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        failure_ = openFailureOf(GetLastError());
        failed();
        return;
    }
    const Kind kind = kindOfHandle(file);
    LARGE_INTEGER size{};
    if (kind != Kind::File || GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        failure_ = kind == Kind::Folder ? OpenFailure::Folder : OpenFailure::NoFile;
        failed(kind == Kind::Folder ? ERROR_DIRECTORY : ERROR_FILE_NOT_FOUND);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = size.QuadPart;
}

FileReader::~FileReader()
{
    if (isOpen())
        CloseHandle(handleOf(handle_));
}

qint64 FileReader::read(char *buffer, qint64 max)
{
    if (!isOpen())
        return -1;
    DWORD got = 0;
    // ReadFile takes a 32-bit count, so one call asks for at most 1 GiB. A request for 3 GiB
    // returns no more than 1 GiB, and the caller goes on reading until 0. `max` must not be
    // negative.
    const DWORD wanted = DWORD(std::min<qint64>(max, 1 << 30));
    if (!ReadFile(handleOf(handle_), buffer, wanted, &got, nullptr)) {
        failed();
        return -1;
    }
    return got;
}

// ---- writing ---------------------------------------------------------------

namespace {

// A new file of a name of its own beside `place`; its name in `path`.
HANDLE createBeside(const QString &place, QString &path)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = newFileName(QDir::fromNativeSeparators(place));
        // CREATE_NEW never opens what is there, a link included.
        const HANDLE file =
            CreateFileW(wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    failed();
    path.clear();
    return INVALID_HANDLE_VALUE;
}

} // namespace

NewFile::NewFile(const QString &place) : place_(place)
{
    if (place.contains(QChar(0))) {
        failed(ERROR_INVALID_NAME);
        return;
    }
    if (const HANDLE file = createBeside(place, path_); file != INVALID_HANDLE_VALUE)
        handle_ = reinterpret_cast<std::intptr_t>(file);
}

// The folders on the way are held (see Folder): the path keeps leading there.
NewFile::NewFile(const Folder &folder, const QString &name) : folder_(&folder)
{
    if (!folder.isOpen() || !isOneName(name)) {
        failed(ERROR_INVALID_NAME);
        return;
    }
    place_ = folder.reached_ + QLatin1Char('/') + name;
    if (const HANDLE file = createBeside(place_, path_); file != INVALID_HANDLE_VALUE)
        handle_ = reinterpret_cast<std::intptr_t>(file);
}

NewFile::~NewFile()
{
    // Closing comes first: the handle shares nothing, so the file could not be deleted while it is
    // open. A path_ that is still set means the file was not published, which includes a publish()
    // that failed after closing the handle.
    if (isOpen())
        CloseHandle(handleOf(handle_));
    if (!path_.isEmpty())
        DeleteFileW(wide(path_).c_str());
}

bool NewFile::write(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        // WriteFile also takes a 32-bit count, so large data goes out in pieces: 2.5 GiB is
        // written as 1, 1 and 0.5 GiB. When a later piece fails, the earlier ones stay in the
        // file, and the caller must not publish it.
        const DWORD chunk = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        if (!WriteFile(handleOf(handle_), bytes.constData() + done, chunk, &put, nullptr))
            return failed();
        // A success that wrote nothing would keep this loop running for ever, so it is taken as a
        // full disk.
        if (put == 0)
            return failed(ERROR_DISK_FULL);
        done += put;
    }
    return true;
}

bool NewFile::publish(bool toDisk)
{
    if (!isOpen())
        return false;
    const HANDLE file = handleOf(handle_);
    // The handle is given up before any step can fail, so that the destructor does not close it a
    // second time and a later write() or publish() returns false.
    handle_ = kClosed;
    // failed() returns false, so a flush that went wrong leaves `flushed` false, and its reason is
    // recorded before CloseHandle can replace it.
    const bool flushed = !toDisk || FlushFileBuffers(file) || failed();
    // CloseHandle stands on the left so that it runs in every case; its own error is recorded only
    // if the flush has not already left one.
    if (!CloseHandle(file) && flushed)
        return failed();
    // The rename has to wait for the close, as the handle did not share the right to delete or
    // rename. On failure path_ stays set, and the destructor removes the new file.
    if (!flushed || !renameOver(wide(path_), wide(place_)))
        return false;
    // The file now belongs to its place; clearing the name keeps the destructor away from the old
    // one.
    path_.clear();
    return true;
}

// ---- a folder held open ------------------------------------------------------

Folder::Folder(const QString &path) : path_(path)
{
    const QString named = path.isEmpty() ? QStringLiteral(".") : path;
    const HANDLE folder = path.contains(QChar(0)) ? INVALID_HANDLE_VALUE : holdFolder(named, true);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        found_ = kindThroughLinks(named);
        failed(error);
        return;
    }
    reached_ = kindOfHandle(folder) == Kind::Folder ? finalPathOf(folder) : QString();
    if (reached_.isEmpty()) {
        CloseHandle(folder);
        found_ = Kind::File;
        failed(ERROR_DIRECTORY);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(folder);
}

Folder::Folder(const Folder &parent, const QString &name) : path_(parent.path_ + QLatin1Char('/') + name)
{
    found_ = Kind::Nothing;
    if (!parent.isOpen() || !isOneName(name)) {
        failed(ERROR_INVALID_NAME);
        return;
    }
    const QString place = parent.reached_ + QLatin1Char('/') + name;
    const HANDLE folder = holdFolder(place, false);
    if (folder == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        found_ = parent.kindOf(name);
        failed(error);
        return;
    }
    found_ = kindOfHandle(folder);
    if (found_ != Kind::Folder) {
        CloseHandle(folder);
        failed(found_ == Kind::Link ? ERROR_CANT_RESOLVE_FILENAME : ERROR_DIRECTORY);
        return;
    }
    // Every folder on the way stays held as long as this one, so that the
    // path that reaches it keeps leading here.
    QList<std::intptr_t> way = parent.way_;
    way << parent.handle_;
    for (const std::intptr_t held : std::as_const(way)) {
        HANDLE copy = nullptr;
        if (DuplicateHandle(GetCurrentProcess(), handleOf(held), GetCurrentProcess(), &copy, 0, FALSE,
                            DUPLICATE_SAME_ACCESS))
            way_ << reinterpret_cast<std::intptr_t>(copy);
    }
    if (way_.size() != way.size()) {
        CloseHandle(folder);
        failed();
        return;
    }
    reached_ = place;
    handle_ = reinterpret_cast<std::intptr_t>(folder);
}

Folder::~Folder()
{
    if (isOpen())
        CloseHandle(handleOf(handle_));
    for (const std::intptr_t held : std::as_const(way_))
        CloseHandle(handleOf(held));
}

Kind Folder::kindOf(const QString &name) const
{
    return isOpen() && isOneName(name) ? kindAt(reached_ + QLatin1Char('/') + name) : Kind::Nothing;
}

bool Folder::makeFolder(const QString &name) const
{
    if (!isOpen() || !isOneName(name))
        return failed(ERROR_INVALID_NAME);
    return sys::makeFolder(reached_ + QLatin1Char('/') + name);
}

bool Folder::rename(const QString &from, const QString &to) const
{
    if (!isOpen() || !isOneName(from) || !isOneName(to))
        return failed(ERROR_INVALID_NAME);
    return renameOver(wide(reached_ + QLatin1Char('/') + from), wide(reached_ + QLatin1Char('/') + to));
}

bool Folder::removeFile(const QString &name) const
{
    if (!isOpen() || !isOneName(name))
        return failed(ERROR_INVALID_NAME);
    return sys::removeFile(reached_ + QLatin1Char('/') + name);
}

QStringList Folder::entries() const { return isOpen() ? folderEntries(reached_) : QStringList(); }

// ---- files and folders -----------------------------------------------------

Kind kindAt(const QString &path)
{
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return Kind::Nothing;
    // The attributes are those of the entry itself, not of what a link leads to. Reparse points
    // that are not links go on to be reported as an ordinary folder or file.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) && isLinkTag(name))
        return Kind::Link;
    return attributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Folder : Kind::File;
}

Kind kindThroughLinks(const QString &path)
{
    // Opening follows links; no access is asked for, so nothing is read.
    const HANDLE file = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A link whose target is gone cannot be opened, so it is Nothing here while kindAt() calls it
    // a Link. The backup flag above is what allows a folder to be opened at all.
    if (file == INVALID_HANDLE_VALUE)
        return Kind::Nothing;
    BY_HANDLE_FILE_INFORMATION info{};
    Kind kind = Kind::Other;
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &info))
        kind = info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? Kind::Folder : Kind::File;
    CloseHandle(file);
    return kind;
}

bool makeFolder(const QString &path)
{
    if (CreateDirectoryW(wide(path).c_str(), nullptr))
        return true;
    const DWORD error = GetLastError();
    // The system gives the same code when a file stands at the path, so the kind is checked too. A
    // link to a folder passes. Only the last part of the path is made; a missing folder above it
    // is a failure.
    return (error == ERROR_ALREADY_EXISTS && kindThroughLinks(path) == Kind::Folder) || failed(error);
}

std::vector<BYTE> sidBytes(PSID sid)
{
    std::vector<BYTE> bytes;
    if (sid && IsValidSid(sid)) {
        bytes.resize(GetLengthSid(sid));
        CopySid(DWORD(bytes.size()), bytes.data(), sid);
    }
    return bytes;
}

std::vector<BYTE> userSidOf(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    const bool known = size && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    if (!known)
        return {};
    return sidBytes(reinterpret_cast<TOKEN_USER *>(user.data())->User.Sid);
}

namespace {

// Asked of the system once and kept for the life of the process. The reference is not const
// because the Windows calls take a SID through a non-const pointer.
std::vector<BYTE> &ownSid()
{
    static std::vector<BYTE> sid = userSidOf(GetCurrentProcess());
    return sid;
}

} // namespace

bool makePrivateFolder(const QString &path)
{
    // This account, the system and administrators; nothing inherited from
    // the folder above.
    const QString sddl = QStringLiteral("D:P(A;OICI;FA;;;%1)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)").arg(userIdentity());
    // In the text above, P shuts out entries inherited from the parent, OICI passes each entry on
    // to the files and folders made inside, and FA is full access. SY is the system's account and
    // BA the administrators.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (userIdentity().isEmpty() ||
        !ConvertStringSecurityDescriptorToSecurityDescriptorW(reinterpret_cast<LPCWSTR>(sddl.utf16()), SDDL_REVISION_1,
                                                              &descriptor, nullptr))
        return makeFolder(path);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    const bool made = CreateDirectoryW(wide(path).c_str(), &attributes);
    // Saved before LocalFree, which may change the last error.
    const DWORD error = GetLastError();
    LocalFree(descriptor);
    return made || (error == ERROR_ALREADY_EXISTS && kindThroughLinks(path) == Kind::Folder) || failed(error);
}

bool rename(const QString &from, const QString &to) { return renameOver(wide(from), wide(to)); }

bool removeFile(const QString &path)
{
    // A real folder is never removed here: it goes to DeleteFileW, which refuses it. When the
    // attributes cannot be read, DeleteFileW is tried as well, and its error becomes the reason.
    const std::wstring name = wide(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    // A link to a folder is removed as a folder, without touching what it holds.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return RemoveDirectoryW(name.c_str()) || failed();
    return DeleteFileW(name.c_str()) || failed();
}

bool makeLink(const QString &target, const QString &link)
{
    // Without administrator rights only where Developer Mode allows it.
    constexpr DWORD kUnprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    // The target is stored as given, without a prefix and without being made absolute, so a
    // relative target is resolved from the link's own folder. The flags do not include the one for
    // folders, so the link made is one to a file.
    const std::wstring to = QDir::toNativeSeparators(target).toStdWString();
    if (!CreateSymbolicLinkW(wide(link).c_str(), to.c_str(), kUnprivileged))
        return failed();
    // Some systems say yes and make something else: only a real link counts.
    if (kindAt(link) != Kind::Link || linkTarget(link) != QDir::fromNativeSeparators(target)) {
        // A caller that gets false relies on nothing being left at the path. failed() comes after
        // the removal so that its reason is the one that stays.
        removeFile(link);
        return failed(ERROR_NOT_SUPPORTED);
    }
    return true;
}

bool makeHardLink(const QString &target, const QString &link)
{
    // No special rights, only the same NTFS volume.
    return CreateHardLinkW(wide(link).c_str(), wide(target).c_str(), nullptr) || failed();
}

namespace {

// The volume and index that make a file itself, whatever its name.
bool fileIdentity(const QString &path, BY_HANDLE_FILE_INFORMATION &info)
{
    // Asking for the attributes alone is enough to identify a file whose contents this account may
    // not read. Links are followed, so a link and its target have one identity.
    const HANDLE file = CreateFileW(wide(path).c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failed();
    const bool known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    return known || failed();
}

} // namespace

bool sameFile(const QString &a, const QString &b)
{
    // The 64-bit index, returned in two halves, is unique only within one volume, so the volume's
    // serial number has to match too. If either path cannot be opened the answer is false.
    BY_HANDLE_FILE_INFORMATION one{}, other{};
    return fileIdentity(a, one) && fileIdentity(b, other) && one.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
           one.nFileIndexHigh == other.nFileIndexHigh && one.nFileIndexLow == other.nFileIndexLow;
}

namespace {

// The documented layout of a symbolic link's or junction's reparse data.
struct ReparseData {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    // The header is 16 bytes long. Offsets and lengths count bytes, not characters, and offsets
    // start where the names do. The substitute name is the one the system follows; the print name
    // is meant for display.
    USHORT substituteOffset;
    USHORT substituteLength;
    USHORT printOffset;
    USHORT printLength;
};

} // namespace

QString linkTarget(const QString &path)
{
    const HANDLE file = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                    nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return QString();
    // Aligned because the bytes are read below as a ReparseData, which begins with a ULONG.
    alignas(ULONG) char buffer[MAXIMUM_REPARSE_DATA_BUFFER_SIZE];
    DWORD got = 0;
    const bool read = DeviceIoControl(file, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer, sizeof buffer, &got, nullptr);
    CloseHandle(file);
    if (!read || got < sizeof(ReparseData))
        return QString();
    const auto *data = reinterpret_cast<const ReparseData *>(buffer);
    // Symbolic links carry a flags word before their names; junctions do not.
    qsizetype names = sizeof(ReparseData);
    if (data->tag == IO_REPARSE_TAG_SYMLINK)
        names += sizeof(ULONG);
    else if (data->tag != IO_REPARSE_TAG_MOUNT_POINT)
        return QString();
    const qsizetype at = data->printLength ? names + data->printOffset : names + data->substituteOffset;
    const qsizetype length = data->printLength ? data->printLength : data->substituteLength;
    if (at + length > qsizetype(got))
        return QString();
    // The name has no terminating zero, so its length is passed on, converted from bytes to
    // characters.
    return fromWide(reinterpret_cast<const wchar_t *>(buffer + at), length / qsizetype(sizeof(wchar_t)));
}

QString realPath(const QString &path)
{
    // Opening follows links and junctions; the handle's final path is where
    // they led.
    const HANDLE file = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return failed(), QString();
    const QString real = finalPathOf(file);
    const DWORD error = GetLastError();
    CloseHandle(file);
    if (real.isEmpty())
        failed(error);
    return real;
}

Stamp stampOf(const QString &path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(wide(path).c_str(), GetFileExInfoStandard, &data))
        return {};
    // Each pair of 32-bit halves is joined into one number: high 1 and low 5 give 4294967301. The
    // time is in Windows' own units of 100 nanoseconds, good for comparing two stamps but not for
    // use as seconds.
    return {qint64(data.nFileSizeHigh) << 32 | data.nFileSizeLow,
            qint64(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime};
}

bool enterFolder(const QString &path)
{
    // The working directory takes a plain path, never the "\\?\" form.
    const std::wstring plain = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    // This changes the whole process: relative paths given to wide() afterwards start from the new
    // folder.
    return SetCurrentDirectoryW(plain.c_str()) || failed();
}

// NTFS counts UTF-16 units; a name that also fits in 255 bytes of UTF-8 fits
// the shares and Wine folders that keep names as UTF-8 too.
bool fitsFileName(const QString &name) { return name.size() <= 255 && name.toUtf8().size() <= 255; }

// ---- one writer at a time --------------------------------------------------

namespace {

// The account a SID names, and what kind of account it is; nothing when the
// system does not know it.
std::optional<std::pair<QString, SID_NAME_USE>> accountOf(PSID sid)
{
    wchar_t name[256], domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use;
    if (!sid || !LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use))
        return std::nullopt;
    return std::make_pair(QString::fromWCharArray(name, int(nameSize)), use);
}

// The owner of a file or kernel object, as its SID; empty when it cannot be
// read.
std::vector<BYTE> ownerOf(HANDLE object, SE_OBJECT_TYPE type)
{
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(object, type, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &descriptor) !=
        ERROR_SUCCESS)
        return {};
    std::vector<BYTE> copy = sidBytes(owner);
    LocalFree(descriptor);
    return copy;
}

} // namespace

bool isAnotherUser(const std::vector<BYTE> &owner)
{
    if (owner.empty() || ownSid().empty() || EqualSid(PSID(const_cast<BYTE *>(owner.data())), ownSid().data()))
        return false;
    const auto account = accountOf(PSID(const_cast<BYTE *>(owner.data())));
    return account && account->second == SidTypeUser;
}

namespace {

// Whether a kernel object was made by another user's account.
bool madeByAnotherUser(HANDLE object) { return isAnotherUser(ownerOf(object, SE_KERNEL_OBJECT)); }

// Whether an access list lets a SID add files: an allowed entry for it that
// grants it, and no denying one. Entries only for what the folder holds
// (inherit-only) do not count.
bool letsAddFiles(const ACL *list, PSID sid)
{
    constexpr ACCESS_MASK kAdding = FILE_ADD_FILE | GENERIC_WRITE | GENERIC_ALL;
    bool allowed = false;
    for (DWORD i = 0; i < list->AceCount; ++i) {
        ACE_HEADER *entry = nullptr;
        if (!GetAce(const_cast<ACL *>(list), i, reinterpret_cast<void **>(&entry)) ||
            (entry->AceFlags & INHERIT_ONLY_ACE))
            continue;
        if (entry->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            const auto *allow = reinterpret_cast<ACCESS_ALLOWED_ACE *>(entry);
            if ((allow->Mask & kAdding) && EqualSid(PSID(&allow->SidStart), sid))
                allowed = true;
        } else if (entry->AceType == ACCESS_DENIED_ACE_TYPE) {
            const auto *deny = reinterpret_cast<ACCESS_DENIED_ACE *>(entry);
            if ((deny->Mask & kAdding) && EqualSid(PSID(&deny->SidStart), sid))
                return false;
        }
    }
    return allowed;
}

// The lock file's access list, as private as its folder: this account (and
// the system's and administrators') may do anything with it; the accounts
// and groups that may add files to the folder (a portable copy in a shared
// folder) may open it to take turns with the player, never change it.
QString lockFileAccess(const QString &folder)
{
    QString sddl = QStringLiteral("D:P(A;;FA;;;%1)(A;;FA;;;SY)(A;;FA;;;BA)").arg(userIdentity());
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(wide(folder).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              &list, nullptr, &descriptor) != ERROR_SUCCESS)
        return sddl;
    QStringList others;
    for (DWORD i = 0; list && i < list->AceCount; ++i) {
        ACE_HEADER *entry = nullptr;
        if (!GetAce(list, i, reinterpret_cast<void **>(&entry)) || entry->AceType != ACCESS_ALLOWED_ACE_TYPE)
            continue;
        const PSID sid = PSID(&reinterpret_cast<ACCESS_ALLOWED_ACE *>(entry)->SidStart);
        const QString text = sidText(sidBytes(sid));
        if (text.isEmpty() || text == userIdentity() || text == QLatin1String("S-1-5-18") ||
            text == QLatin1String("S-1-5-32-544") || others.contains(text) || !letsAddFiles(list, sid))
            continue;
        others << text;
        sddl += QStringLiteral("(A;;FR;;;%1)").arg(text);
    }
    LocalFree(descriptor);
    return sddl;
}

// Where the holder of a lock file says who it is: a named memory block of
// the login session, named after the file's real path (every link on the
// way resolved, in one case, as NTFS compares names), so that every way to
// the file finds the same block. It lives while its holder keeps it open
// and goes with it, however the program ends. Programs of another login
// session (another account switched to) do not see it: for them the holder
// stays unknown.
std::wstring holderNoteName(HANDLE file)
{
    const QString real = finalPathOf(file);
    if (real.isEmpty())
        return std::wstring();
    const QByteArray digest = QCryptographicHash::hash(real.toLower().toUtf8(), QCryptographicHash::Sha1).toHex();
    return (QStringLiteral("Local\\mozaika-lock-holder-") + QString::fromLatin1(digest)).toStdWString();
}

} // namespace

FileLock::FileLock(const QString &path)
{
    const QString sddl = lockFileAccess(QFileInfo(path).absolutePath());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!userIdentity().isEmpty())
        ConvertStringSecurityDescriptorToSecurityDescriptorW(reinterpret_cast<LPCWSTR>(sddl.utf16()), SDDL_REVISION_1,
                                                             &descriptor, nullptr);
    SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
    constexpr DWORD kSharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC, kSharing,
                              descriptor ? &attributes : nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD error = GetLastError();
    // Another account's lock file, in a folder both may write: it can still
    // be locked where it can be read (LockFileEx needs read or write access).
    if (file == INVALID_HANDLE_VALUE && error == ERROR_ACCESS_DENIED) {
        file = CreateFileW(wide(path).c_str(), GENERIC_READ, kSharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        error = GetLastError();
    } else if (file != INVALID_HANDLE_VALUE && error == ERROR_ALREADY_EXISTS && descriptor) {
        // The player's own, made earlier (perhaps before its folder was
        // shared, or by an earlier build): its access follows the folder now.
        BOOL present = FALSE, defaulted = FALSE;
        PACL list = nullptr;
        if (ownerOf(file, SE_FILE_OBJECT) == ownSid() &&
            GetSecurityDescriptorDacl(descriptor, &present, &list, &defaulted) && present)
            SetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, list, nullptr);
    }
    if (descriptor)
        LocalFree(descriptor);
    if (file == INVALID_HANDLE_VALUE) {
        failed(error);
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

FileLock::~FileLock()
{
    if (holderNote_ != kClosed)
        CloseHandle(handleOf(holderNote_));
    if (isOpen())
        CloseHandle(handleOf(handle_)); // lets the lock go
}

bool FileLock::tryLock()
{
    // A byte-range lock belongs to its handle: two in one process exclude
    // each other as two processes do.
    if (!locked_ && isOpen()) {
        OVERLAPPED at{};
        locked_ = LockFileEx(handleOf(handle_), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) ||
                  failed();
        if (locked_)
            sayWhoHolds();
    }
    return locked_;
}

void FileLock::sayWhoHolds()
{
    // Windows tells nobody who holds a range of a file, and the lock file
    // keeps nothing that could say it (the library stays byte for byte as it
    // was): the holder's number goes into the session's note instead.
    const std::wstring name = holderNoteName(handleOf(handle_));
    if (name.empty())
        return;
    const HANDLE note = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(DWORD), name.c_str());
    if (!note)
        return;
    // One that another account made first under the name says nothing of ours.
    if (GetLastError() == ERROR_ALREADY_EXISTS && madeByAnotherUser(note)) {
        CloseHandle(note);
        return;
    }
    if (void *view = MapViewOfFile(note, FILE_MAP_WRITE, 0, 0, sizeof(DWORD))) {
        const DWORD process = GetCurrentProcessId();
        CopyMemory(view, &process, sizeof process);
        UnmapViewOfFile(view);
        holderNote_ = reinterpret_cast<std::intptr_t>(note);
    } else {
        CloseHandle(note);
    }
}

FileLock::Holder FileLock::holder() const
{
    Holder holder;
    if (!isOpen())
        return holder;
    const std::wstring name = holderNoteName(handleOf(handle_));
    const HANDLE note = name.empty() ? nullptr : OpenFileMappingW(FILE_MAP_READ | READ_CONTROL, FALSE, name.c_str());
    if (!note)
        return holder;
    DWORD process = 0;
    if (const void *view = MapViewOfFile(note, FILE_MAP_READ, 0, 0, sizeof(DWORD))) {
        CopyMemory(&process, view, sizeof process);
        UnmapViewOfFile(view);
    }
    const std::vector<BYTE> owner = ownerOf(note, SE_KERNEL_OBJECT);
    CloseHandle(note);
    if (!process || process == GetCurrentProcessId())
        return holder;
    const HANDLE running = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process);
    std::vector<BYTE> account = running ? userSidOf(running) : std::vector<BYTE>();
    // A note another user made is theirs, whatever process it names.
    if (isAnotherUser(owner))
        account = owner;
    if (!account.empty()) {
        holder.known = true;
        holder.process = process;
        holder.thisUser = !isAnotherUser(account);
        if (holder.thisUser)
            holder.program = QFileInfo(imageFileOf(running)).fileName();
        else
            holder.account = accountNameOf(account);
    }
    if (running)
        CloseHandle(running);
    return holder;
}

// ---- one copy of a program per player ---------------------------------------

QString userIdentity()
{
    if (ownSid().empty())
        return QString();
    LPWSTR text = nullptr;
    if (!ConvertSidToStringSidW(ownSid().data(), &text))
        return QString();
    const QString identity = QString::fromWCharArray(text);
    LocalFree(text);
    return identity;
}

QString systemRunFolder(QString &problem)
{
    problem = QStringLiteral("Windows gives no run-time folder");
    return QString();
}

QString privateChannelName(const QString &, const QString &key, QString &problem)
{
    // A pipe name is seen by every account; the pipe made under it admits
    // only this one (QLocalServer::UserAccessOption), and each end checks
    // who holds the other.
    if (userIdentity().isEmpty()) {
        problem = QStringLiteral("the account running the game is unknown");
        return QString();
    }
    // The folder plays no part here. Qt puts the system's pipe prefix before the name, so the key
    // alone is enough.
    return key;
}

ProgramLock::ProgramLock(const QString &, const QString &key)
{
    // A mutex of this login session, under a name made from the account.
    // The session's own namespace (Local\ names) keeps other users' sessions
    // out, but not a program another account runs in this same session
    // ("Запуск от имени", runas), which may make one under the name first:
    // then it is not this account's lock, the game plays without it and is
    // never stopped.
    const std::wstring name = (QStringLiteral("Local\\") + key).toStdWString();
    // FALSE means the mutex is made or opened but not yet taken; that is left to tryLock().
    // Failure is a null handle here, not INVALID_HANDLE_VALUE, so handle_ is set only at the end.
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (!mutex) {
        problem_ = QStringLiteral("cannot make the lock %1: %2").arg(QString::fromStdWString(name), describeError(long(GetLastError())));
        return;
    }
    // CreateMutexW also succeeds when the mutex exists and says so only through the last error,
    // which must be read before any other call. Finding one made by this account is the normal
    // case of a second copy, and the handle is kept.
    if (GetLastError() == ERROR_ALREADY_EXISTS && madeByAnotherUser(mutex)) {
        CloseHandle(mutex);
        problem_ = QStringLiteral("another account made the lock %1 first").arg(QString::fromStdWString(name));
        return;
    }
    handle_ = reinterpret_cast<std::intptr_t>(mutex);
}

ProgramLock::~ProgramLock()
{
    if (!isOpen())
        return;
    // A mutex belongs to the thread that took it, and only that thread can release it, so this
    // object has to be destroyed on the thread that called tryLock().
    if (locked_)
        ReleaseMutex(handleOf(handle_));
    CloseHandle(handleOf(handle_));
}

bool ProgramLock::isOpen() const { return handle_ != kClosed; }

bool ProgramLock::tryLock()
{
    // A mutex whose holder ended without letting it go comes back abandoned:
    // it is taken all the same.
    if (!locked_ && isOpen()) {
        // A wait of 0 ms only asks. A thread that holds a mutex can take it again, so this keeps
        // programs and threads apart, not two locks on one thread; locked_ keeps the takes matched
        // by one release.
        const DWORD waited = WaitForSingleObject(handleOf(handle_), 0);
        locked_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
    }
    return locked_;
}

QString sidText(const std::vector<BYTE> &sid)
{
    LPWSTR text = nullptr;
    if (sid.empty() || !ConvertSidToStringSidW(PSID(const_cast<BYTE *>(sid.data())), &text))
        return QString();
    const QString identity = QString::fromWCharArray(text);
    LocalFree(text);
    return identity;
}

QString accountNameOf(const std::vector<BYTE> &sid)
{
    const auto account = sid.empty() ? std::nullopt : accountOf(PSID(const_cast<BYTE *>(sid.data())));
    return account ? account->first : sidText(sid);
}


QString peerIdentity(qintptr channel, ChannelEnd peer)
{
    ULONG id = 0;
    const HANDLE pipe = reinterpret_cast<HANDLE>(channel);
    // `peer` names the end held by the other program, so its process id is asked for, and from
    // that process its account. If any step is refused the answer is empty.
    if (!(peer == ChannelEnd::Server ? GetNamedPipeServerProcessId(pipe, &id) : GetNamedPipeClientProcessId(pipe, &id)))
        return QString();
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!process)
        return QString();
    const std::vector<BYTE> theirs = userSidOf(process);
    CloseHandle(process);
    return sidText(theirs);
}

bool peerIsThisUser(qintptr channel, ChannelEnd peer)
{
    const QString theirs = peerIdentity(channel, peer);
    // Both identities can be empty when unknown and would then compare equal, so an empty one is
    // refused first.
    return !theirs.isEmpty() && theirs == userIdentity();
}

bool isSuperuser(const QString &identity) { return identity == QLatin1String("S-1-5-18"); }

// ---- the program -----------------------------------------------------------

QString programFileName(const QString &name) { return name + QStringLiteral(".exe"); }

QString programFile()
{
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    // A name that does not fit is cut off and the buffer's full size returned, so that length
    // means failure too.
    if (length == 0 || length >= buffer.size())
        return QString();
    return fromWide(buffer.c_str(), length);
}

QString userDataFolder(QString &problem)
{
    const QString local = qEnvironmentVariable("LOCALAPPDATA");
    // A relative value would lead to a different folder whenever the working directory changes, so
    // it is treated as if none were set.
    if (local.isEmpty() || !QDir::isAbsolutePath(local)) {
        problem = QStringLiteral("there is no folder for programs' data (LOCALAPPDATA is not set)");
        return QString();
    }
    if (kindThroughLinks(local) != Kind::Folder) {
        problem = QStringLiteral("the folder for programs' data %1 does not exist").arg(local);
        return QString();
    }
    return QDir::cleanPath(QDir::fromNativeSeparators(local));
}

bool hasGraphicalSession() { return true; }

QStringList programArguments(int, char **)
{
    QStringList arguments;
    int count = 0;
    wchar_t **wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide)
        return arguments;
    for (int i = 0; i < count; ++i)
        arguments << QString::fromWCharArray(wide[i]);
    LocalFree(wide);
    return arguments;
}

// Windows honours this only from a program that may itself take the foreground, so it has to be
// called before the work is handed over, while that still holds.
void letOthersComeForward() { AllowSetForegroundWindow(ASFW_ANY); }

void useUtf8Console() { SetConsoleOutputCP(CP_UTF8); }

void writeForInstaller(const QString &line)
{
    // Straight to the handle: the C library would turn each "\n" byte of
    // the UTF-16 into two.
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE)
        return;
    static bool marked = false;
    // The first line alone carries the byte order mark that shows the text to be UTF-16. "ok" goes
    // out first as 1 + 2 + 2 = 5 units, 10 bytes, and later as 8 bytes.
    const QString text = (marked ? QString() : QString(QChar(0xFEFF))) + line + QStringLiteral("\r\n");
    marked = true;
    DWORD written = 0;
    WriteFile(out, text.utf16(), DWORD(text.size() * 2), &written, nullptr);
}

void failWritesPastFileSizeLimit() {}

// ---- text ------------------------------------------------------------------

namespace {
// Named outright, so the result does not depend on the code page the system is set to.
constexpr UINT kCyrillic = 1251;
} // namespace

QString fromWindows1251(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return QString();
    const int size = int(bytes.size());
    // The first call only counts the characters and the second fills the text. An empty input was
    // answered above because the system treats a size of 0 as an error.
    const int length = MultiByteToWideChar(kCyrillic, 0, bytes.data(), size, nullptr, 0);
    std::wstring text(size_t(std::max(length, 0)), L'\0');
    MultiByteToWideChar(kCyrillic, 0, bytes.data(), size, text.data(), length);
    return QString::fromStdWString(text);
}

std::optional<QByteArray> toWindows1251(const QString &text)
{
    // Empty text is a valid result with no bytes, unlike nullopt; the system call would report a
    // length of 0 as an error.
    if (text.isEmpty())
        return QByteArray();
    const std::wstring from = text.toStdWString();
    // Set by the system when a character had to be replaced. Without WC_NO_BEST_FIT_CHARS a letter
    // such as "é" could quietly become "e" and the loss would go unnoticed.
    BOOL lossy = FALSE;
    const int length = WideCharToMultiByte(kCyrillic, WC_NO_BEST_FIT_CHARS, from.c_str(), int(from.size()), nullptr,
                                           0, nullptr, &lossy);
    if (length <= 0 || lossy)
        return std::nullopt;
    QByteArray bytes(length, '\0');
    WideCharToMultiByte(kCyrillic, WC_NO_BEST_FIT_CHARS, from.c_str(), int(from.size()), bytes.data(), length,
                        nullptr, &lossy);
    if (lossy)
        return std::nullopt;
    return bytes;
}

// ---- tuning ----------------------------------------------------------------

void oneHeapForAllThreads() {}
void keepFreedMemory(std::size_t, std::size_t) {}

// nullptr sends every caller to its normal allocation. That memory must be freed the normal way,
// since freeLarge() does nothing here.
void *allocateLarge(std::size_t) { return nullptr; }

void freeLarge(void *) {}

bool hasAvx2() { return false; }

} // namespace mozaika::sys
