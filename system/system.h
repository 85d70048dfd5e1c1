#pragma once

// What the operating system does differently, in one small interface with one
// body per system (posix.cpp, win32.cpp); nothing else in the tree calls the
// system. Paths are QStrings with '/' or the system's own separators; on
// Windows they reach the system as UTF-16, so Cyrillic names work whatever
// the ANSI code page.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace mozaika::sys {

// Why the last call of this interface that failed did so, in the system's own
// words ("Permission denied"); for the messages the player reads.
QString lastError();

// What stands at a path, without following a link there (a Windows junction
// counts as a link).
enum class Kind { Nothing, Folder, Link, File, Other };

// ---- a folder held open ------------------------------------------------------

// A folder opened once, for changes inside it. Every operation names a file
// directly in this folder as it was opened, never a path looked up again:
// where another account may write (a shared library), a folder swapped for
// a link after it was checked is not followed, so no change lands outside.
class Folder {
public:
    // The folder at `path`, links on the way followed: the one a player named.
    explicit Folder(const QString &path);
    // The folder `name` directly inside `parent`, opened only where it is a
    // real folder: a link at its place is not followed (found() says Link).
    Folder(const Folder &parent, const QString &name);
    ~Folder();
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool isOpen() const { return handle_ != kClosed; }
    // What stood at its place when it could not be opened.
    Kind found() const { return found_; }
    // Where it is, for messages.
    const QString &path() const { return path_; }

    // What stands at `name` in it, without following a link.
    Kind kindOf(const QString &name) const;
    // Makes the folder `name` in it; true when there is one afterwards.
    bool makeFolder(const QString &name) const;
    // Renames a file or link in it, replacing a file or link at `to`.
    bool rename(const QString &from, const QString &to) const;
    // Removes a file or a link in it (never what a link points to).
    bool removeFile(const QString &name) const;
    // The names in it (hidden ones too), in no set order.
    QStringList entries() const;

private:
    friend class FileReader;
    friend class NewFile;
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    Kind found_ = Kind::Folder;
    QString path_;
#ifdef Q_OS_WIN
    // The folders on the way here, held open so that none can be renamed or
    // replaced while this one is used; and the path that reaches them.
    QList<std::intptr_t> way_;
    QString reached_;
#endif
};

// ---- reading ---------------------------------------------------------------

// Why a file could not be opened for reading.
enum class OpenFailure {
    None,
    NoFolder, // the folder it should be in does not exist
    NoFile,   // no such file, or something that is not a file (pipe, device, socket)
    Folder,   // a folder stands at its place
    Denied,   // it exists but cannot be read
};

// A regular file open for reading. Opening never waits: a named pipe, a device
// or a socket is refused as missing, so is anything that is not a disk file.
class FileReader {
public:
    explicit FileReader(const QString &path);
    // The file `name` in `folder`; a link there is refused as no file.
    FileReader(const Folder &folder, const QString &name);
    ~FileReader();
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;

    bool isOpen() const { return handle_ != kClosed; }
    OpenFailure failure() const { return failure_; }
    qint64 size() const { return size_; }
    // Up to `max` bytes; 0 at the end, -1 on a read error.
    qint64 read(char *buffer, qint64 max);

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    qint64 size_ = 0;
    OpenFailure failure_ = OpenFailure::None;
};

// ---- writing ---------------------------------------------------------------

// A new file written beside its place and then put there in one step. The
// new file has a name of its own that nobody else uses (see isLeftover);
// publishing flushes it to the disk and renames it over the place, replacing
// whatever stands there (a link or junction is replaced, never followed), so
// that a reader sees the old file or the new one and a power cut cannot
// publish an empty one. Unless published, the new file goes with this object.
class NewFile {
public:
    explicit NewFile(const QString &place);
    // The same for the file `name` in `folder`, which must outlive it.
    NewFile(const Folder &folder, const QString &name);
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    bool isOpen() const { return handle_ != kClosed; }
    // Writes all the bytes, or fails (a full disk, a file size limit).
    bool write(const QByteArray &bytes);
    // Closes and renames over the place; flushed to the disk first unless
    // `toDisk` is false (a scratch file that is read back at once).
    bool publish(bool toDisk = true);

private:
    static constexpr std::intptr_t kClosed = -1;
    QString place_;
    QString path_;
    std::intptr_t handle_ = kClosed;
    const Folder *folder_ = nullptr; // where place_ and path_ are, when not paths of their own
};

// A name beside `place` that nobody else uses and that isLeftover knows,
// for a temporary file or link made some other way.
QString newFileName(const QString &place);
// A temporary file of a NewFile that was never published (its writer was
// killed): "." + the place's name + "." + a unique part + ".tmp".
bool isLeftover(const QString &fileName);
// How much longer a NewFile's name can be than its place's name.
constexpr int kNewFileNameExtra = 1 + 1 + 13 + 4;

// ---- files and folders -----------------------------------------------------

// What stands at a path (see Kind).
Kind kindAt(const QString &path);
// The same through links: what a program opening the path would find.
Kind kindThroughLinks(const QString &path);

// Makes a folder; true when there is one at the path afterwards, also when
// another process made it a moment before.
bool makeFolder(const QString &path);
// Makes a folder only this user can open (as makeFolder otherwise), or takes
// away other users' access to such a folder of this user's that was made
// open to them.
bool makePrivateFolder(const QString &path);
// Renames a file, link or folder, replacing a file or link at the new name.
bool rename(const QString &from, const QString &to);
// Removes a file or a link (never what it points to).
bool removeFile(const QString &path);

// Symbolic links, where the system lets a program make them without special
// rights; false elsewhere, and then nothing is made.
bool makeLink(const QString &target, const QString &link);
// A second name for a file (a hard link), on the file's own volume; false
// where the volume or the system refuses it, and then nothing is made.
bool makeHardLink(const QString &target, const QString &link);
// Whether two paths name one and the same file (hard links of it).
bool sameFile(const QString &a, const QString &b);
// Where a link points, or an empty string.
QString linkTarget(const QString &path);
// The absolute path of what a path leads to, every link (and junction) on
// the way resolved; empty when nothing is there.
QString realPath(const QString &path);
// A file's size and last change, to tell whether it changed; -1 and 0 when
// there is none.
struct Stamp {
    qint64 size = -1;
    qint64 modified = 0;
    bool operator==(const Stamp &) const = default;
};
Stamp stampOf(const QString &path);
// How many seconds ago a file last changed (following links); -1 when there
// is none.
qint64 secondsSinceChange(const QString &path);
// The names in a folder (hidden ones too, not "." and ".."), in no set
// order; empty when it cannot be read.
QStringList folderEntries(const QString &path);
// Makes a folder the working directory.
bool enterFolder(const QString &path);
// Whether a name fits in one part of a path on this system.
bool fitsFileName(const QString &name);

// ---- one writer at a time --------------------------------------------------

// An exclusive lock on a file, held until destroyed. Two locks on one file
// exclude each other also within one process. The file is made when missing,
// as private as its folder (a lock file anyone can open, anyone can hold):
// only this user may open it, and where other accounts may add files to the
// folder they may open it to take turns, never change it. One of this
// user's that says otherwise is put right.
class FileLock {
public:
    explicit FileLock(const QString &path);
    ~FileLock();
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // False when the lock file cannot be opened (see lastError).
    bool isOpen() const { return handle_ != kClosed; }
    // Takes the lock if nobody holds it; never waits.
    bool tryLock();

    // Who holds the lock now, as far as the system tells.
    struct Holder {
        bool known = false;     // nothing is known (it was let go, or is held from another login session)
        bool thisUser = false;  // a program of this user's, else another account's
        qint64 process = 0;
        QString program;        // its file's name, for this user's
        QString account;        // the other account's name or number
    };
    Holder holder() const;

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    bool locked_ = false;
#ifdef Q_OS_WIN
    // Windows tells nobody who holds a range of a file: the holder says it
    // in a note of its login session, kept while it holds the lock.
    void sayWhoHolds();
    std::intptr_t holderNote_ = kClosed;
#endif
};

// ---- one copy of a program per player ---------------------------------------

// Who runs this program: the user id on Unix, the account's SID on Windows.
QString userIdentity();

// Whether the lock and channel below are kept in a folder of the player's
// (Unix); Windows keeps them in the login session and needs none.
#ifdef Q_OS_WIN
constexpr bool kChannelsNeedAFolder = false;
#else
constexpr bool kChannelsNeedAFolder = true;
#endif
// The run-time folder the system gives this user ($XDG_RUNTIME_DIR on Unix),
// when it is this user's alone; empty, with the reason in `problem`, when
// there is none such.
QString systemRunFolder(QString &problem);

// The name of a local channel (QLocalServer, QLocalSocket) for `key` that
// only this user's programs can reach: a socket in `folder` (a private
// folder of the player's, which nobody else can enter) on Unix, a pipe name
// on Windows (the pipe itself is made for this user only). Empty, with the
// reason in `problem`, when there is no such name.
QString privateChannelName(const QString &folder, const QString &key, QString &problem);
// A channel's name so marked is in Linux's abstract namespace (where the
// folder's path is too long for a socket): QLocalServer and QLocalSocket
// take it without the mark, with their AbstractNamespaceOption.
inline const QString kAbstractChannelMark = QStringLiteral("@");

// Held by one program of this user at a time for `key`, until destroyed; the
// system lets it go when the program ends, however it ends. Kept where no
// other account can open it: a lock file in the private `folder` on Unix, a
// mutex of the login session on Windows.
class ProgramLock {
public:
    ProgramLock(const QString &folder, const QString &key);
    ~ProgramLock();
    ProgramLock(const ProgramLock &) = delete;
    ProgramLock &operator=(const ProgramLock &) = delete;

    // False when the lock cannot be made (see problem()).
    bool isOpen() const;
    QString problem() const { return problem_; }
    // Takes the lock if no program holds it; never waits.
    bool tryLock();

private:
#ifdef Q_OS_WIN
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
    bool locked_ = false;
#else
    std::unique_ptr<FileLock> file_;
#endif
    QString problem_;
};

// Which end of a local channel the other program holds.
enum class ChannelEnd { Server, Client };
// The account of the program at the other end of a connected local channel
// (a socket descriptor or pipe handle), as userIdentity() words it; empty
// when the system does not tell.
QString peerIdentity(qintptr channel, ChannelEnd peer);
// The program at the other end runs as this user.
bool peerIsThisUser(qintptr channel, ChannelEnd peer);
// The system's own account, which may end any program anyway (root on Unix,
// LocalSystem on Windows).
bool isSuperuser(const QString &identity);

// ---- the program -----------------------------------------------------------

// Waits, doing nothing else.
void sleepMs(int milliseconds);

// The program's arguments, its own name first, as the system gave them: on
// Windows from the wide command line (a name outside the system's code page,
// "Café.jpg", arrives whole), elsewhere from argv.
QStringList programArguments(int argc, char **argv);
// The running program's own file, with links resolved; empty when unknown.
QString programFile();
// The file name of the program called `name` on this system ("mozaika.exe"
// on Windows).
QString programFileName(const QString &name);
// Where programs keep their players' data: $XDG_DATA_HOME or ~/.local/share
// on Unix, %LOCALAPPDATA% on Windows. Empty when there is none, with the
// reason in `problem`.
QString userDataFolder(QString &problem);
// A screen the player can answer an error box on: on Windows always, on Unix
// an X or Wayland display.
bool hasGraphicalSession();
// A program about to hand its work to a running copy of itself lets that
// copy bring its window to the front (Windows otherwise refuses it).
void letOthersComeForward();
// Text written to a console reaches it as UTF-8.
void useUtf8Console();
// Writes a line for the installer that runs this program to read (and show
// on its page): UTF-8 on Unix, UTF-16 on Windows, where the installer's log
// takes it so.
void writeForInstaller(const QString &line);
// A file size limit (ulimit -f) makes a write fail instead of killing the
// program, so that a change part-way is undone.
void failWritesPastFileSizeLimit();

// ---- text ------------------------------------------------------------------

// Windows-1251, the single-byte code page of the picture lists.
QString fromWindows1251(QByteArrayView bytes);
// The bytes, or nothing when Windows-1251 cannot hold every character.
std::optional<QByteArray> toWindows1251(const QString &text);

// ---- tuning that only some systems have --------------------------------------

// One heap for every thread (glibc's allocator): a helper thread's short
// work keeps no heap of its own; nothing elsewhere.
void oneHeapForAllThreads();
// Keeps freed picture memory in the process (glibc's allocator) instead of
// mapping fresh pages for every picture; nothing elsewhere.
void keepFreedMemory(std::size_t mapThreshold, std::size_t trimThreshold);
// Memory for a large picture, in huge pages where the system offers them;
// nullptr where it does not (allocate normally then). Freed with freeLarge.
void *allocateLarge(std::size_t bytes);
void freeLarge(void *memory);
// The processor runs AVX2 instructions (and the system saves their state).
bool hasAvx2();

} // namespace mozaika::sys
