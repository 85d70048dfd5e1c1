// The system interface on Linux and other Unix systems.

#include "system/common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/sysmacros.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mozaika::sys {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

namespace {

// Records errno's reason and returns false, for one-line failures.
bool failed(int error = errno)
{
    failedWith(error);
    return false;
}

} // namespace

QString describeError(long error) { return QString::fromLocal8Bit(std::strerror(int(error))); }

namespace {

OpenFailure missing(const QString &path)
{
    return QFileInfo(path).absoluteDir().exists() ? OpenFailure::NoFile : OpenFailure::NoFolder;
}

// A file's bytes reach the disk; and so does its new name, through its folder.
bool syncFolderOf(const QString &path)
{
    const int fd = ::open(native(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

// ---- reading ---------------------------------------------------------------

namespace {

// A regular file opened for reading at `name` in the folder `dir` (AT_FDCWD:
// a path of its own), following a link there or not; -1 with `failure` set
// otherwise.
int openRegular(int dir, const QByteArray &name, bool followLinks, OpenFailure &failure, qint64 &size,
                const QString &shown)
{
    const int noFollow = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    // Look before opening: opening a pipe waits for a writer, and opening a
    // device may do something.
    struct stat info {};
    if (::fstatat(dir, name.constData(), &info, noFollow) != 0) {
        const int error = errno;
        failure = error == EACCES ? OpenFailure::Denied : dir == AT_FDCWD ? missing(shown) : OpenFailure::NoFile;
        failed(error);
        return -1;
    }
    // Every failure leaves its own reason for lastError(), never an older one.
    if (S_ISDIR(info.st_mode)) {
        failure = OpenFailure::Folder;
        failed(EISDIR);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        failure = OpenFailure::NoFile;
        failed(ENOENT);
        return -1;
    }
    // Without blocking, and checked again: it may have been swapped meanwhile.
    const int fd = ::openat(dir, name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        const int error = errno;
        failure = error != ENOENT ? OpenFailure::Denied : dir == AT_FDCWD ? missing(shown) : OpenFailure::NoFile;
        if (error == ELOOP)
            failure = OpenFailure::NoFile;
        failed(error);
        return -1;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        failure = OpenFailure::NoFile;
        failed(ENOENT);
        return -1;
    }
    size = info.st_size;
    return fd;
}

// A name directly in a folder: one part of a path.
bool isOneName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

} // namespace

FileReader::FileReader(const QString &path)
{
    if (path.contains(QChar(0))) {
        failure_ = OpenFailure::NoFile;
        return;
    }
    const int fd = openRegular(AT_FDCWD, native(path), true, failure_, size_, path);
    if (fd >= 0)
        handle_ = fd;
}

FileReader::FileReader(const Folder &folder, const QString &name)
{
    if (!folder.isOpen() || !isOneName(name)) {
        failure_ = OpenFailure::NoFile;
        failed(ENOENT);
        return;
    }
    const int fd = openRegular(int(folder.handle_), native(name), false, failure_, size_, name);
    if (fd >= 0)
        handle_ = fd;
}

FileReader::~FileReader()
{
    if (isOpen())
        ::close(int(handle_));
}

qint64 FileReader::read(char *buffer, qint64 max)
{
    if (!isOpen())
        return -1;
    for (;;) {
        const ssize_t got = ::read(int(handle_), buffer, size_t(max));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failed();
        return got;
    }
}

// ---- writing ---------------------------------------------------------------

namespace {

// A new file of a name of its own beside `place` in the folder `dir`; its
// name in `path`. O_EXCL never follows a link: nothing but this new file is
// written.
int createBeside(int dir, const QString &place, QString &path)
{
    for (int attempt = 0; attempt < 16; ++attempt) {
        path = newFileName(place);
        const int fd = ::openat(dir, native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0)
            return fd;
        if (errno != EEXIST)
            break;
    }
    failed();
    path.clear();
    return -1;
}

} // namespace

NewFile::NewFile(const QString &place) : place_(place)
{
    if (place.contains(QChar(0))) {
        failed(EINVAL);
        return;
    }
    if (const int fd = createBeside(AT_FDCWD, place, path_); fd >= 0)
        handle_ = fd;
}

NewFile::NewFile(const Folder &folder, const QString &name) : place_(name), folder_(&folder)
{
    if (!folder.isOpen() || !isOneName(name)) {
        failed(EINVAL);
        return;
    }
    if (const int fd = createBeside(int(folder.handle_), name, path_); fd >= 0)
        handle_ = fd;
}

NewFile::~NewFile()
{
    if (isOpen())
        ::close(int(handle_));
    if (!path_.isEmpty())
        ::unlinkat(folder_ ? int(folder_->handle_) : AT_FDCWD, native(path_).constData(), 0);
}

bool NewFile::write(const QByteArray &bytes)
{
    if (!isOpen())
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(int(handle_), bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return failed(put < 0 ? errno : ENOSPC);
        done += put;
    }
    return true;
}

bool NewFile::publish(bool toDisk)
{
    if (!isOpen())
        return false;
    const int fd = int(handle_);
    handle_ = kClosed;
    const bool synced = !toDisk || ::fsync(fd) == 0 || failed();
    if (::close(fd) != 0 && synced)
        return failed();
    if (!synced)
        return false;
    const int dir = folder_ ? int(folder_->handle_) : AT_FDCWD; // or paths of their own
    if (::renameat(dir, native(path_).constData(), dir, native(place_).constData()) != 0)
        return failed();
    path_.clear();
    // The new name on the disk too; a folder that cannot be synced (some
    // file systems) still has the file.
    if (toDisk) {
        if (folder_)
            ::fsync(dir);
        else
            syncFolderOf(place_);
    }
    return true;
}

// ---- files and folders -----------------------------------------------------

namespace {

Kind kindOfStat(const struct stat &info)
{
    if (S_ISDIR(info.st_mode))
        return Kind::Folder;
    if (S_ISLNK(info.st_mode))
        return Kind::Link;
    if (S_ISREG(info.st_mode))
        return Kind::File;
    return Kind::Other;
}

} // namespace

// ---- a folder held open ------------------------------------------------------

Folder::Folder(const QString &path) : path_(path)
{
    const int fd = path.contains(QChar(0)) ? -1
                                           : ::open(native(path.isEmpty() ? QStringLiteral(".") : path).constData(),
                                                    O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        found_ = kindThroughLinks(path);
        failed();
        return;
    }
    handle_ = fd;
}

Folder::Folder(const Folder &parent, const QString &name) : path_(parent.path_ + QLatin1Char('/') + name)
{
    found_ = Kind::Nothing;
    if (!parent.isOpen() || !isOneName(name)) {
        failed(ENOENT);
        return;
    }
    // O_NOFOLLOW: a link at the place is refused, never followed.
    const int fd = ::openat(int(parent.handle_), native(name).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        found_ = parent.kindOf(name);
        failed(error);
        return;
    }
    handle_ = fd;
    found_ = Kind::Folder;
}

Folder::~Folder()
{
    if (isOpen())
        ::close(int(handle_));
}

Kind Folder::kindOf(const QString &name) const
{
    struct stat info {};
    if (!isOpen() || !isOneName(name) ||
        ::fstatat(int(handle_), native(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::Nothing;
    return kindOfStat(info);
}

bool Folder::makeFolder(const QString &name) const
{
    if (!isOpen() || !isOneName(name))
        return failed(EINVAL);
    if (::mkdirat(int(handle_), native(name).constData(), 0777) == 0)
        return true;
    const int error = errno;
    return (error == EEXIST && kindOf(name) == Kind::Folder) || failed(error);
}

bool Folder::rename(const QString &from, const QString &to) const
{
    if (!isOpen() || !isOneName(from) || !isOneName(to))
        return failed(EINVAL);
    return ::renameat(int(handle_), native(from).constData(), int(handle_), native(to).constData()) == 0 || failed();
}

bool Folder::removeFile(const QString &name) const
{
    if (!isOpen() || !isOneName(name))
        return failed(EINVAL);
    return ::unlinkat(int(handle_), native(name).constData(), 0) == 0 || failed();
}

QStringList Folder::entries() const
{
    QStringList names;
    // A description of its own: reading moves its position.
    const int fd = isOpen() ? ::openat(int(handle_), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (fd < 0)
        return names;
    DIR *listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return names;
    }
    while (const struct dirent *entry = ::readdir(listing)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names << name;
    }
    ::closedir(listing);
    return names;
}

Kind kindAt(const QString &path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0 ? kindOfStat(info) : Kind::Nothing;
}

Kind kindThroughLinks(const QString &path)
{
    struct stat info {};
    return ::stat(native(path).constData(), &info) == 0 ? kindOfStat(info) : Kind::Nothing;
}

bool makeFolder(const QString &path)
{
    if (::mkdir(native(path).constData(), 0777) == 0)
        return true;
    const int error = errno;
    return (error == EEXIST && kindThroughLinks(path) == Kind::Folder) || failed(error);
}

bool makePrivateFolder(const QString &path)
{
    if (::mkdir(native(path).constData(), 0700) == 0)
        return true;
    const int error = errno;
    struct stat info {};
    if (error != EEXIST || ::stat(native(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return failed(error);
    // Made open to others by an earlier version: closed to them now.
    if (info.st_uid == ::geteuid() && (info.st_mode & 077) != 0 &&
        ::chmod(native(path).constData(), info.st_mode & 07700) != 0)
        return failed();
    return true;
}

bool rename(const QString &from, const QString &to)
{
    return ::rename(native(from).constData(), native(to).constData()) == 0 || failed();
}

bool removeFile(const QString &path) { return ::unlink(native(path).constData()) == 0 || failed(); }

bool makeLink(const QString &target, const QString &link)
{
    return ::symlink(native(target).constData(), native(link).constData()) == 0 || failed();
}

bool makeHardLink(const QString &target, const QString &link)
{
    return ::link(native(target).constData(), native(link).constData()) == 0 || failed();
}

bool sameFile(const QString &a, const QString &b)
{
    struct stat one {}, other {};
    return ::stat(native(a).constData(), &one) == 0 && ::stat(native(b).constData(), &other) == 0 &&
           one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

QString linkTarget(const QString &path)
{
    QByteArray buffer(PATH_MAX, '\0');
    const ssize_t length = ::readlink(native(path).constData(), buffer.data(), size_t(buffer.size()));
    return length < 0 ? QString() : QFile::decodeName(buffer.left(length));
}

QString realPath(const QString &path)
{
    char *resolved = ::realpath(native(path).constData(), nullptr);
    if (!resolved)
        return failed(), QString();
    const QString real = QFile::decodeName(resolved);
    ::free(resolved);
    return real;
}

Stamp stampOf(const QString &path)
{
    struct stat info {};
    if (::stat(native(path).constData(), &info) != 0)
        return {};
    return {qint64(info.st_size), qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool enterFolder(const QString &path) { return ::chdir(native(path).constData()) == 0 || failed(); }

bool fitsFileName(const QString &name) { return native(name).size() <= NAME_MAX; }

// ---- one writer at a time --------------------------------------------------

FileLock::FileLock(const QString &path)
{
    const QByteArray name = native(path);
    int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // Another account's lock file, in a folder both may write: it can still
    // be locked where it can be read (flock needs no write access).
    if (fd < 0 && errno == EACCES)
        fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        failed();
        return;
    }
    // As private as its folder: where other accounts may write the folder
    // (a portable copy in a shared folder), they may open the lock to take
    // turns with the player; elsewhere it is the player's alone (an earlier
    // build's open lock file is closed to others).
    mode_t wanted = S_IRUSR | S_IWUSR;
    struct stat folder {};
    if (::stat(native(QFileInfo(path).absolutePath()).constData(), &folder) == 0) {
        if (folder.st_mode & S_IWGRP)
            wanted |= S_IRGRP;
        if (folder.st_mode & S_IWOTH)
            wanted |= S_IROTH;
    }
    struct stat info {};
    if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 0777) != wanted)
        ::fchmod(fd, wanted);
    handle_ = fd;
}

FileLock::~FileLock()
{
    if (isOpen())
        ::close(int(handle_)); // lets the lock go
}

bool FileLock::tryLock()
{
    // flock: a lock belongs to the open file, so two in one process exclude
    // each other as two processes do.
    if (!locked_ && isOpen())
        locked_ = ::flock(int(handle_), LOCK_EX | LOCK_NB) == 0 || failed();
    return locked_;
}

QByteArray procFile(const QString &path)
{
    QByteArray bytes;
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0 && bytes.size() < 4 * 1024 * 1024;)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

FileLock::Holder FileLock::holder() const
{
    Holder holder;
    struct stat info {};
    if (!isOpen() || ::fstat(int(handle_), &info) != 0)
        return holder;
    // /proc/locks: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", the
    // device in hexadecimal; a waiting one has "->" after its number.
    const QByteArray file = QByteArray::number(major(info.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(minor(info.st_dev), 16).rightJustified(2, '0') + ':' +
                            QByteArray::number(qulonglong(info.st_ino));
    for (const QByteArray &line : procFile(QStringLiteral("/proc/locks")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 8 || fields[1] != "FLOCK" || fields[5] != file)
            continue;
        holder.process = fields[4].toLongLong();
        if (holder.process == ::getpid())
            continue;
        holder.known = holder.process > 0;
        break;
    }
    if (!holder.known)
        return holder;
    uid_t owner = uid_t(-1);
    for (const QByteArray &line : procFile(QStringLiteral("/proc/%1/status").arg(holder.process)).split('\n'))
        if (line.startsWith("Uid:"))
            owner = uid_t(line.mid(4).simplified().split(' ').value(1).toULong()); // the effective id
    holder.thisUser = owner == ::geteuid();
    if (holder.thisUser) {
        holder.program = QFileInfo(linkTarget(QStringLiteral("/proc/%1/exe").arg(holder.process))).fileName();
        if (holder.program.isEmpty())
            holder.program = QString::fromLocal8Bit(procFile(QStringLiteral("/proc/%1/comm").arg(holder.process)).trimmed());
    } else {
        holder.account = QString::number(owner);
        if (const struct passwd *entry = ::getpwuid(owner))
            holder.account = QString::fromLocal8Bit(entry->pw_name);
    }
    return holder;
}

// ---- one copy of a program per player ---------------------------------------

QString userIdentity() { return QString::number(::geteuid()); }

QString systemRunFolder(QString &problem)
{
    // Not Qt's stand-in (/tmp/runtime-<user>): another account may have made
    // it first, and then it is not the player's.
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder)) {
        problem = QStringLiteral("XDG_RUNTIME_DIR is not set");
        return QString();
    }
    struct stat info {};
    if (::lstat(native(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
        (info.st_mode & 077) != 0) {
        problem = QStringLiteral("the run-time folder %1 is not the player's alone").arg(folder);
        return QString();
    }
    return folder;
}

QString privateChannelName(const QString &folder, const QString &key, QString &problem)
{
    const QString name = folder + QLatin1Char('/') + key;
    if (size_t(native(name).size()) < sizeof(sockaddr_un::sun_path))
        return name;
    // A long home folder (the player's folder stands in for a run-time folder
    // of the system's): a name of the system's abstract namespace, which any
    // account can reach, so both ends check the other's account, as they do.
#ifdef Q_OS_LINUX
    if (size_t(native(key).size()) + 1 < sizeof(sockaddr_un::sun_path))
        return kAbstractChannelMark + key;
#endif
    problem = QStringLiteral("the path of the folder %1 is too long for a socket").arg(folder);
    return QString();
}

ProgramLock::ProgramLock(const QString &folder, const QString &key)
    : file_(std::make_unique<FileLock>(folder + QLatin1Char('/') + key + QStringLiteral(".lock")))
{
    if (!file_->isOpen())
        problem_ = QStringLiteral("cannot open %1/%2.lock: %3").arg(folder, key, lastError());
}

ProgramLock::~ProgramLock() = default;

bool ProgramLock::isOpen() const { return file_->isOpen(); }

bool ProgramLock::tryLock() { return file_->tryLock(); }

QString peerIdentity(qintptr channel, ChannelEnd)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(channel), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0)
        return QString();
    return QString::number(peer.uid);
}

bool peerIsThisUser(qintptr channel, ChannelEnd peer) { return peerIdentity(channel, peer) == userIdentity(); }

bool isSuperuser(const QString &identity) { return identity == QLatin1String("0"); }

// ---- the program -----------------------------------------------------------

QString programFile() { return linkTarget(QStringLiteral("/proc/self/exe")); }

QString programFileName(const QString &name) { return name; }

QString userDataFolder(QString &problem)
{
    // A relative XDG_DATA_HOME is to be ignored, as the XDG specification says.
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return QDir::cleanPath(dataHome);
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home)) {
        problem = QStringLiteral("there is no home folder (HOME is not set)");
        return QString();
    }
    if (kindThroughLinks(home) != Kind::Folder) {
        problem = QStringLiteral("the home folder %1 does not exist").arg(home);
        return QString();
    }
    return QDir::cleanPath(home) + QStringLiteral("/.local/share");
}

bool hasGraphicalSession()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QStringList programArguments(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void letOthersComeForward() {}

void useUtf8Console() {}

void writeForInstaller(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void failWritesPastFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

// ---- text ------------------------------------------------------------------

namespace {
constexpr char kCyrillic[] = "windows-1251";
} // namespace

QString fromWindows1251(QByteArrayView bytes)
{
    // Opening a converter costs more than a line: one for the thread.
    thread_local QStringDecoder decoder(kCyrillic);
    decoder.resetState();
    return decoder.decode(bytes);
}

std::optional<QByteArray> toWindows1251(const QString &text)
{
    QStringEncoder encoder(kCyrillic);
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError() || !encoder.isValid())
        return std::nullopt;
    return bytes;
}

// ---- tuning ----------------------------------------------------------------

void oneHeapForAllThreads()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void keepFreedMemory(std::size_t mapThreshold, std::size_t trimThreshold)
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(mapThreshold));
    mallopt(M_TRIM_THRESHOLD, int(trimThreshold));
#else
    (void)mapThreshold;
    (void)trimThreshold;
#endif
}

void *allocateLarge(std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    constexpr std::size_t kHuge = 2 * 1024 * 1024;
    void *memory = nullptr;
    if (posix_memalign(&memory, kHuge, bytes) != 0)
        return nullptr;
    // Huge pages for the whole ones only: a last one partly used would
    // hold up to 2 MiB that nothing uses.
    if (const std::size_t whole = bytes / kHuge * kHuge)
        madvise(memory, whole, MADV_HUGEPAGE);
    return memory;
#else
    (void)bytes;
    return nullptr;
#endif
}

void freeLarge(void *memory) { std::free(memory); }

bool hasAvx2()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

} // namespace mozaika::sys
