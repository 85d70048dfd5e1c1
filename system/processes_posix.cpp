// The game's programs found by process, asked to close and ended: Linux.

#include "system/processes.h"

#include "system/common.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace mozaika::sys {

namespace {

QString accountName(uid_t id)
{
    const struct passwd *entry = ::getpwuid(id);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(id);
}

} // namespace

namespace {

// The file a running program was started from. One whose file was replaced
// while it runs (an update) is still the one started from there: Linux adds
// " (deleted)" to its name.
QString programFileOf(qint64 id)
{
    QString file = linkTarget(QStringLiteral("/proc/%1/exe").arg(id));
    if (file.endsWith(QLatin1String(" (deleted)")))
        file.chop(10);
    return file;
}

} // namespace

QList<RunningProgram> programsRunningFrom(const QString &folder)
{
    const QString real = realPath(folder);
    const QString inside = real + QLatin1Char('/');
    QList<RunningProgram> programs;
    if (real.isEmpty() || real == QLatin1String("/"))
        return programs;
    for (const QString &name : folderEntries(QStringLiteral("/proc"))) {
        bool number = false;
        const qint64 id = name.toLongLong(&number);
        if (!number || id == ::getpid())
            continue;
        const QString file = programFileOf(id);
        if (!file.startsWith(inside))
            continue;
        struct stat info {};
        if (::stat(native(QStringLiteral("/proc/%1").arg(id)).constData(), &info) != 0)
            continue;
        programs << RunningProgram{id, file, QString::number(info.st_uid), accountName(info.st_uid)};
    }
    return programs;
}

namespace {

// Whether the socket at `path` is one program `id` listens on: asked of the
// socket itself, by connecting, without waiting: a socket whose queue is
// full (a program that never takes a connection) says no at once.
bool listensAt(const QString &path, qint64 id)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = native(path);
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    struct ucred peer {};
    socklen_t size = sizeof peer;
    const bool theirs = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0 &&
                        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.pid == pid_t(id);
    ::close(fd);
    return theirs;
}

} // namespace

QString listeningChannelOf(qint64 id, const QString &namePrefix)
{
    // Its listening sockets, by inode, in /proc/net/unix ("Num RefCount
    // Protocol Flags Type St Inode Path", listening flagged 00010000). The
    // path is where it was bound; a server that binds beside its name and
    // renames (Qt's, closed to others) is found among the sockets there.
    QSet<QByteArray> sockets;
    for (const QString &fd : folderEntries(QStringLiteral("/proc/%1/fd").arg(id))) {
        const QString target = linkTarget(QStringLiteral("/proc/%1/fd/%2").arg(id).arg(fd));
        if (target.startsWith(QLatin1String("socket:[")))
            sockets.insert(target.mid(8).chopped(1).toLatin1());
    }
    for (const QByteArray &line : procFile(QStringLiteral("/proc/net/unix")).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 8 || fields[3] != "00010000" || !sockets.contains(fields[6]) || !fields[7].startsWith('/'))
            continue;
        const QString bound = QFile::decodeName(fields[7]);
        QStringList candidates;
        if (QFileInfo(bound).fileName().startsWith(namePrefix))
            candidates << bound;
        // Only the names a channel of ours can have: no other program's
        // socket (D-Bus, Wayland, PipeWire) is ever connected to.
        for (const QString &folder : {QFileInfo(bound).path(), QFileInfo(QFileInfo(bound).path()).path()})
            for (const QString &name : folderEntries(folder))
                if (name.startsWith(namePrefix))
                    candidates << folder + QLatin1Char('/') + name;
        for (const QString &candidate : std::as_const(candidates)) {
            struct stat info {};
            if (::lstat(native(candidate).constData(), &info) == 0 && S_ISSOCK(info.st_mode) && listensAt(candidate, id))
                return candidate;
        }
    }
    return QString();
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

bool endProgram(const RunningProgram &program)
{
    // The handle pins the process: if its number goes to another program
    // meanwhile, the signal reaches nobody.
    const int handle = int(::syscall(SYS_pidfd_open, pid_t(program.id), 0));
    const QString file = programFileOf(program.id);
    bool ended = false;
    if (file == program.file) {
        ended = handle >= 0 ? ::syscall(SYS_pidfd_send_signal, handle, SIGKILL, nullptr, 0) == 0
                            : ::kill(pid_t(program.id), SIGKILL) == 0; // a kernel before 5.3
    }
    if (handle >= 0)
        ::close(handle);
    return ended;
}

} // namespace mozaika::sys
