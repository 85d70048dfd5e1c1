// Hostile files and users for the tests, on each system.

#include "tests/support/hostile.h"

#include "system/system.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#ifdef Q_OS_WIN
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mozaika::test {

#ifdef Q_OS_WIN

// Gives the tests one set of calls for pipes, links, permissions and unprivileged runs, with a
// separate implementation for Windows and for other systems. On Windows pipes, devices and
// ownership changes are stubs, so tests ask hasPipes() or check device() for an empty string
// first. Elsewhere privileged() decides whether giveToPlayer() and asPlayer() have anything to do.
bool hasPipes() { return false; }
bool makePipe(const QString &) { return false; }
void releasePipe(const QString &) {}
QString device() { return QString(); }
bool privileged() { return false; }
void makeUnreadable(const QString &path) { QFile::setPermissions(path, {}); }
void makeReadable(const QString &path) { QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }
void giveToPlayer(const QString &) {}
QStringList asPlayer(const QString &program, const QStringList &arguments) { return QStringList{program} + arguments; }

#else

namespace {
constexpr uid_t kPlayer = 65534; // nobody
QByteArray native(const QString &path) { return QFile::encodeName(path); }
} // namespace

bool hasPipes() { return true; }

bool makePipe(const QString &path)
{
    // mkfifo() fails if the name exists.
    QFile::remove(path);
    return ::mkfifo(native(path).constData(), 0600) == 0;
}

void releasePipe(const QString &path)
{
    // Opening for writing completes a reader's waiting open, and closing gives it end of file.
    // Without a reader, O_NONBLOCK makes the open fail instead of hanging.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0)
        ::close(fd);
}

QString device() { return QStringLiteral("/dev/zero"); }

bool privileged() { return ::geteuid() == 0; }

void makeUnreadable(const QString &path) { ::chmod(native(path).constData(), 0); }

void makeReadable(const QString &path) { ::chmod(native(path).constData(), 0644); }

void giveToPlayer(const QString &root)
{
    if (!privileged())
        return;
    ::lchown(native(root).constData(), kPlayer, kPlayer);
    // The iterator does not list the root itself, which is why it is changed above. lchown()
    // changes a link, not its target.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        ::lchown(native(it.next()).constData(), kPlayer, kPlayer);
}

QStringList asPlayer(const QString &program, const QStringList &arguments)
{
    if (!privileged())
        return QStringList{program} + arguments;
    // The helper does not search PATH, so `program` must be a path.
    return QStringList{QStringLiteral(MOZAIKA_AS_PLAYER), program} + arguments;
}

#endif

bool makesLinks()
{
    static const bool makes = [] {
        QTemporaryDir probe;
        return probe.isValid() &&
               sys::makeLink(probe.filePath(QStringLiteral("nowhere")), probe.filePath(QStringLiteral("link")));
    }();
    return makes;
}

bool linkAt(const QString &path, const QString &target)
{
    // kindAt() also reports a link whose target is missing.
    if (sys::kindAt(path) != sys::Kind::Nothing)
        sys::removeFile(path);
    return sys::makeLink(target, path);
}

} // namespace mozaika::test
