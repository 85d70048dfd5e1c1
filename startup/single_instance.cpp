// One running copy of a program per library folder, and the requests later
// starts leave for it.

#include "startup/single_instance.h"

#include "core/error.h"
#include "core/files.h"
#include "core/picture_list.h"

namespace mozaika::install {

namespace {

// The requests in the inbox: each start's lines in UTF-8, ended by a line
// "--end--", so that a request of no lines still counts.
constexpr char kEnd[] = "--end--";

// The inbox is changed under a lock of its own, held for a moment only.
std::unique_ptr<sys::FileLock> lockInbox(const QString &path)
{
    auto lock = std::make_unique<sys::FileLock>(path);
    if (!lock->isOpen())
        return nullptr;
    for (int waited = 0; !lock->tryLock(); waited += 10) {
        if (waited >= 5000)
            return nullptr;
        sys::sleepMs(10);
    }
    return lock;
}

QByteArray readInbox(const QString &path) { return readWhole(path, list::kMaxBytes).bytes; }

} // namespace

SingleInstance::SingleInstance(const QString &folder, const QString &name)
    : inbox_(folder + QStringLiteral("/.mozaika-%1-requests").arg(name)),
      inboxLock_(folder + QStringLiteral("/.mozaika-%1-requests-lock").arg(name)),
      running_(std::make_unique<sys::FileLock>(folder + QStringLiteral("/.mozaika-%1-running").arg(name)))
{
    // A folder that cannot hold the lock has no one copy to speak of.
    first_ = !running_->isOpen() || running_->tryLock();
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::send(const QStringList &lines)
{
    const auto lock = lockInbox(inboxLock_);
    if (!lock)
        return false;
    QByteArray bytes = readInbox(inbox_);
    for (const QString &line : lines)
        bytes += line.toUtf8() + '\n';
    bytes += QByteArray(kEnd) + '\n';
    try {
        replaceFile(inbox_, bytes, inbox_);
    } catch (const GameError &) {
        return false;
    }
    return true;
}

QList<QStringList> SingleInstance::receive()
{
    if (sys::kindAt(inbox_) == sys::Kind::Nothing)
        return {};
    const auto lock = lockInbox(inboxLock_);
    if (!lock)
        return {};
    const QByteArray bytes = readInbox(inbox_);
    sys::removeFile(inbox_);
    QList<QStringList> requests;
    QStringList current;
    for (const QByteArray &line : bytes.split('\n')) {
        if (line == kEnd) {
            requests << current;
            current.clear();
        } else if (!line.isEmpty()) {
            current << QString::fromUtf8(line);
        }
    }
    return requests;
}

} // namespace mozaika::install
