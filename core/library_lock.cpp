// The lock of a picture library and the record of a change in progress.

#include "core/library_lock.h"

#include "core/error.h"
#include "core/files.h"
#include "core/library.h"

namespace mozaika {

namespace {

QString lockFile(const QString &root) { return root + QLatin1Char('/') + paths::kLockName; }
QString recordFile(const QString &root) { return root + QLatin1Char('/') + paths::kChangeRecordName; }

constexpr QLatin1String kRecordHeading("mozaika change 1\n");
// A record names one change of one list entry; more than this is no record.
constexpr qint64 kMaxRecordBytes = 64 * 1024;

// Who keeps the library busy, as far as the system tells: a program of the
// player's, or one of another account (whose lock file this is not).
[[noreturn]] void refuseBusy(const QString &root, const sys::FileLock::Holder &holder)
{
    if (holder.known && !holder.thisUser)
        throw GameError(QStringLiteral("The picture library %1 is busy: a program of another account (%2) holds "
                                       "its lock, not one of yours; ask them to close it")
                            .arg(root, holder.account),
                        GameError::Kind::HeldByAnotherAccount, holder.account);
    // A program's name is data: its characters never read as arguments, and
    // a newline or another control character in it never reaches the terminal.
    QString program = holder.program;
    for (QChar &c : program)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QChar(0xFFFD);
    const QString who = holder.known ? QStringLiteral("%1 (process %2)").arg(program, QString::number(holder.process))
                                     : QStringLiteral("another program");
    throw GameError(QStringLiteral("The picture library %1 is busy: %2 is changing it; try again when it has "
                                   "finished")
                        .arg(root, who),
                    GameError::Kind::Busy, holder.known ? program : QString());
}

} // namespace

LibraryLock::LibraryLock(const QString &root) : lock_(std::make_unique<sys::FileLock>(lockFile(root)))
{
    if (!lock_->isOpen())
        throw GameError(QStringLiteral("Cannot lock the picture library %1: %2").arg(root, sys::lastError()),
                        GameError::Kind::CannotLock, root);
    // Polled: both systems' waiting locks would wait without a bound.
    constexpr int kStepMs = 20;
    for (int waited = 0; !lock_->tryLock(); waited += kStepMs) {
        if (waited >= kLockWaitMs)
            refuseBusy(root, lock_->holder());
        sys::sleepMs(kStepMs);
    }
}

bool LibraryLock::canLock(const QString &root) { return sys::FileLock(lockFile(root)).isOpen(); }

std::optional<Intent> pendingChange(const QString &root)
{
    const WholeFile file = readWhole(recordFile(root), kMaxRecordBytes);
    if (!file.opened()) {
        if (sys::kindAt(recordFile(root)) == sys::Kind::Nothing)
            return std::nullopt;
        // A folder sets no error of the system's: name it, not a stale one.
        const QString why = file.failure == sys::OpenFailure::Folder ? QStringLiteral("it is a folder; remove it by hand")
                                                                     : sys::lastError();
        throw GameError(QStringLiteral("Cannot read %1: %2").arg(recordFile(root), why), GameError::Kind::ChangeRecord,
                        recordFile(root));
    }
    const QByteArray &bytes = file.bytes;
    const QList<QByteArray> lines = bytes.mid(kRecordHeading.size()).split('\n');
    // A renaming names the new name on a line of its own.
    const bool renaming = lines.value(0) == "rename";
    if (!file.whole() || !bytes.startsWith(kRecordHeading) || lines.size() != (renaming ? 5 : 4) ||
        !lines.last().isEmpty())
        throw GameError(QStringLiteral("Cannot read %1: it is damaged; remove it by hand").arg(recordFile(root)),
                        GameError::Kind::ChangeRecord, recordFile(root));
    return Intent{QString::fromUtf8(lines[0]), QString::fromUtf8(lines[1]), QByteArray::fromHex(lines[2]),
                  renaming ? QByteArray::fromHex(lines[3]) : QByteArray()};
}

void announceChange(const QString &root, const Intent &intent)
{
    // The entry in hexadecimal: a list line may hold any byte but LF. A
    // full disk says so (the system's reason goes with the message).
    Publishing how;
    how.withReason = true;
    replaceFile(recordFile(root),
                kRecordHeading.toString().toUtf8() + intent.action.toUtf8() + '\n' + intent.mode.toUtf8() + '\n' +
                    intent.entry.toHex() + '\n' +
                    (intent.action == QLatin1String("rename") ? intent.renamedTo.toHex() + '\n' : QByteArray()),
                recordFile(root), how);
}

void forgetChange(const QString &root)
{
    if (sys::kindAt(recordFile(root)) != sys::Kind::Nothing && !sys::removeFile(recordFile(root)))
        throw GameError(words::cannotRemove(recordFile(root)), GameError::Kind::WriteFailed);
}

void removeLeftovers(const QString &folder, int minimumAgeSeconds)
{
    removeLeftovers(sys::Folder(folder), minimumAgeSeconds);
}

void removeLeftovers(const sys::Folder &folder, int minimumAgeSeconds)
{
    for (const QString &name : folder.entries()) {
        if (!sys::isLeftover(name) || folder.kindOf(name) != sys::Kind::File)
            continue;
        const QString path = folder.path() + QLatin1Char('/') + name;
        if (minimumAgeSeconds > 0 && sys::secondsSinceChange(path) < minimumAgeSeconds)
            continue;
        if (!folder.removeFile(name))
            throw GameError(words::cannotRemove(path), GameError::Kind::WriteFailed);
    }
}

} // namespace mozaika
