// The system interface on Linux and other Unix systems.

#include "system/common.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QStringEncoder>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <algorithm>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace mozaika::sys {

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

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

FileReader::FileReader(const QString &path)
{
    if (path.contains(QChar(0))) {
        failure_ = OpenFailure::NoFile;
        return;
    }
    const QByteArray name = native(path);
    // Look before opening: opening a pipe waits for a writer, and opening a
    // device may do something.
    struct stat info {};
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        failure_ = error == EACCES ? OpenFailure::Denied : missing(path);
        failed(error);
        return;
    }
    // Every failure leaves its own reason for lastError(), never an older one.
    if (S_ISDIR(info.st_mode)) {
        failure_ = OpenFailure::Folder;
        failed(EISDIR);
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        failure_ = OpenFailure::NoFile;
        failed(ENOENT);
        return;
    }
    // Without blocking, and checked again: it may have been swapped meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure_ = errno == ENOENT ? missing(path) : OpenFailure::Denied;
        failed();
        return;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        failure_ = OpenFailure::NoFile;
        failed(ENOENT);
        return;
    }
    handle_ = fd;
    size_ = info.st_size;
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

NewFile::NewFile(const QString &place) : place_(place)
{
    if (place.contains(QChar(0))) {
        failed(EINVAL);
        return;
    }
    // O_EXCL never follows a link: nothing but this new file is written.
    for (int attempt = 0; attempt < 16; ++attempt) {
        path_ = newFileName(place);
        const int fd = ::open(native(path_).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd >= 0) {
            handle_ = fd;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    failed();
    path_.clear();
}

NewFile::~NewFile()
{
    if (isOpen())
        ::close(int(handle_));
    if (!path_.isEmpty())
        ::unlink(native(path_).constData());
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
    if (::rename(native(path_).constData(), native(place_).constData()) != 0)
        return failed();
    path_.clear();
    // The new name on the disk too; a folder that cannot be synced (some
    // file systems) still has the file.
    if (toDisk)
        syncFolderOf(place_);
    return true;
}

// ---- files and folders -----------------------------------------------------

namespace {

Kind kindOf(const struct stat &info)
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

Kind kindAt(const QString &path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0 ? kindOf(info) : Kind::Nothing;
}

Kind kindThroughLinks(const QString &path)
{
    struct stat info {};
    return ::stat(native(path).constData(), &info) == 0 ? kindOf(info) : Kind::Nothing;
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
    const int fd = ::open(native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        failed();
        return;
    }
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

// ---- one copy of a program per player ---------------------------------------

QString userIdentity() { return QString::number(::geteuid()); }

namespace {

// The player's own run-time folder ($XDG_RUNTIME_DIR, or the one Qt makes in
// the temporary folder), only when it is this user's and closed to others.
QString runtimeFolder(QString &problem)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        problem = QStringLiteral("there is no run-time folder of the player's own (XDG_RUNTIME_DIR)");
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

} // namespace

QString privateChannelName(const QString &key, QString &problem)
{
    const QString folder = runtimeFolder(problem);
    if (folder.isEmpty())
        return QString();
    const QString name = folder + QLatin1Char('/') + key;
    if (size_t(native(name).size()) >= sizeof(sockaddr_un::sun_path)) {
        problem = QStringLiteral("the run-time folder's path %1 is too long for a socket").arg(folder);
        return QString();
    }
    return name;
}

ProgramLock::ProgramLock(const QString &key)
{
    const QString folder = runtimeFolder(problem_);
    if (folder.isEmpty())
        return;
    const QString path = folder + QLatin1Char('/') + key + QStringLiteral(".lock");
    const int fd = ::open(native(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        problem_ = QStringLiteral("cannot open %1: %2").arg(path, describeError(errno));
        return;
    }
    handle_ = fd;
}

ProgramLock::~ProgramLock()
{
    if (isOpen())
        ::close(int(handle_)); // lets the lock go
}

bool ProgramLock::tryLock()
{
    if (!locked_ && isOpen())
        locked_ = ::flock(int(handle_), LOCK_EX | LOCK_NB) == 0;
    return locked_;
}

bool peerIsThisUser(qintptr channel, ChannelEnd)
{
    struct ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(channel), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// ---- programs running from a folder ----------------------------------------

QList<RunningProgram> programsRunningFrom(const QString &folder)
{
    const QString inside = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    QList<RunningProgram> programs;
    for (const QString &name : folderEntries(QStringLiteral("/proc"))) {
        bool number = false;
        const qint64 id = name.toLongLong(&number);
        if (!number || id == ::getpid())
            continue;
        const QString file = linkTarget(QStringLiteral("/proc/%1/exe").arg(id));
        if (inside.size() > 1 && file.startsWith(inside))
            programs << RunningProgram{id, file};
    }
    return programs;
}

void askToClose(qint64 id) { ::kill(pid_t(id), SIGTERM); }

bool waitForEnd(qint64 id, int milliseconds)
{
    for (int waited = 0;; waited += 20) {
        if (::kill(pid_t(id), 0) != 0 && errno == ESRCH)
            return true;
        if (waited >= milliseconds)
            return false;
        sleepMs(20);
    }
}

void endProgram(qint64 id) { ::kill(pid_t(id), SIGKILL); }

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

void letOthersComeForward() {}

void useUtf8Console() {}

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

void keepFreedMemory(std::size_t mapThreshold, std::size_t trimThreshold)
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, int(mapThreshold));
    mallopt(M_TRIM_THRESHOLD, int(trimThreshold));
    mallopt(M_ARENA_MAX, 1);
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
