// The lock of a picture library and the record of a change in progress.

#include "core/library_lock.h"

#include "core/error.h"
#include "core/files.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <cstdlib>

namespace mozaika {

namespace {

QString lockFile(const QString &root) { return root + QStringLiteral("/.mozaika-lock"); }
QString recordFile(const QString &root) { return root + QStringLiteral("/.mozaika-change"); }

constexpr QLatin1String kRecordHeading("mozaika change 1\n");

} // namespace

LibraryLock::LibraryLock(const QString &root) : lock_(std::make_unique<sys::FileLock>(lockFile(root)))
{
    if (!lock_->isOpen())
        throw GameError(QStringLiteral("Cannot lock the picture library %1: %2").arg(root, sys::lastError()));
    // Polled: both systems' waiting locks would wait without a bound.
    constexpr int kStepMs = 20;
    for (int waited = 0; !lock_->tryLock(); waited += kStepMs) {
        if (waited >= kLockWaitMs)
            throw GameError(QStringLiteral("The picture library %1 is busy: another program is changing it; try "
                                           "again when it has finished")
                                .arg(root));
        QThread::msleep(kStepMs);
    }
}

bool LibraryLock::canLock(const QString &root) { return sys::FileLock(lockFile(root)).isOpen(); }

std::optional<Intent> pendingChange(const QString &root)
{
    sys::FileReader file(recordFile(root));
    if (!file.isOpen()) {
        if (sys::kindAt(recordFile(root)) == sys::Kind::Nothing)
            return std::nullopt;
        throw GameError(QStringLiteral("Cannot read %1: %2").arg(recordFile(root), sys::lastError()));
    }
    QByteArray bytes;
    const bool read = readRest(file, bytes, 64 * 1024) == ReadOutcome::Whole;
    const QList<QByteArray> lines = bytes.mid(kRecordHeading.size()).split('\n');
    if (!read || !bytes.startsWith(kRecordHeading) || lines.size() != 4 || !lines[3].isEmpty())
        throw GameError(QStringLiteral("Cannot read %1: it is damaged; remove it by hand").arg(recordFile(root)));
    return Intent{QString::fromUtf8(lines[0]), QString::fromUtf8(lines[1]), QByteArray::fromHex(lines[2])};
}

void announceChange(const QString &root, const Intent &intent)
{
    // The entry in hexadecimal: a list line may hold any byte but LF.
    replaceFile(recordFile(root),
                kRecordHeading.toString().toUtf8() + intent.action.toUtf8() + '\n' + intent.mode.toUtf8() + '\n' +
                    intent.entry.toHex() + '\n',
                recordFile(root));
}

void forgetChange(const QString &root)
{
    if (sys::kindAt(recordFile(root)) != sys::Kind::Nothing && !sys::removeFile(recordFile(root)))
        throw GameError(QStringLiteral("Cannot remove %1: %2").arg(recordFile(root), sys::lastError()));
}

namespace {

// The temporary names of version 1.0, which had no ending of their own: a
// picture's, the scratch file's or a list's name and 32 random bits.
bool isOldLeftover(const QString &name)
{
    static const QRegularExpression old(QStringLiteral("^\\.(.+\\.bmp|Spisok\\.txt)\\.[0-9a-z]{1,7}$"));
    return old.match(name).hasMatch();
}

} // namespace

void removeLeftovers(const QString &folder, int minimumAgeSeconds)
{
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-minimumAgeSeconds);
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files)
        if ((sys::isLeftover(file.fileName()) || isOldLeftover(file.fileName())) &&
            (minimumAgeSeconds == 0 || file.lastModified().toUTC() < before) &&
            !sys::removeFile(file.filePath()))
            throw GameError(QStringLiteral("Cannot remove %1: %2").arg(file.filePath(), sys::lastError()));
}

void stepReached(const char *step)
{
    static const QByteArray stopAt = qgetenv("MOZAIKA_STOP_AT");
    if (!stopAt.isEmpty() && stopAt == step)
        std::_Exit(9);
}

} // namespace mozaika
