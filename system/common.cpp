// The parts of the system interface that read the same on every system.

#include "system/common.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

namespace mozaika::sys {

namespace {
// A plain number: MinGW's threads do not survive thread_local objects that
// have destructors.
thread_local long lastFailure = 0;
constexpr QLatin1String kLeftoverEnd(".tmp");
} // namespace

QString lastError() { return describeError(lastFailure); }

void failedWith(long error) { lastFailure = error; }

QString newFileName(const QString &place)
{
    const qsizetype slash = place.lastIndexOf(QLatin1Char('/'));
    // 64 random bits, made unique by an exclusive create.
    const QString unique = QString::number(QRandomGenerator::system()->generate64(), 36);
    return place.left(slash + 1) + QLatin1Char('.') + place.mid(slash + 1) + QLatin1Char('.') + unique +
           kLeftoverEnd;
}

bool isLeftover(const QString &fileName)
{
    if (!fileName.startsWith(QLatin1Char('.')) || !fileName.endsWith(kLeftoverEnd))
        return false;
    // ".<place>.<unique>.tmp": the unique part is base 36.
    const QString stem = fileName.chopped(kLeftoverEnd.size());
    const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
    if (dot <= 1 || stem.size() - dot - 1 < 1 || stem.size() - dot - 1 > 13)
        return false;
    for (const QChar c : stem.mid(dot + 1))
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))))
            return false;
    return true;
}

qint64 secondsSinceChange(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return -1;
    return std::max<qint64>(0, file.lastModified().secsTo(QDateTime::currentDateTime()));
}

QStringList folderEntries(const QString &path)
{
    // Hidden names, and on Unix links that lead nowhere, sockets and pipes.
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                QDir::Unsorted);
}

void sleepMs(int milliseconds) { QThread::msleep(ulong(std::max(milliseconds, 0))); }

} // namespace mozaika::sys
