// Whole files in and out, through the system interface.

#include "core/files.h"

#include "core/error.h"
#include "core/library.h"

#include <algorithm>

namespace mozaika {

ReadOutcome readRest(sys::FileReader &file, QByteArray &bytes, qint64 ceiling)
{
    char buffer[64 * 1024];
    for (;;) {
        const qint64 room = ceiling - bytes.size();
        // One byte past the ceiling tells a file of exactly the ceiling from a longer one.
        const qint64 got = file.read(buffer, std::min<qint64>(sizeof buffer, room + 1));
        if (got < 0)
            return ReadOutcome::Failed;
        if (got == 0)
            return ReadOutcome::Whole;
        if (got > room) {
            bytes.append(buffer, room);
            return ReadOutcome::TooLarge;
        }
        bytes.append(buffer, got);
    }
}

QByteArray readLibraryFile(const FilePath &path)
{
    sys::FileReader file(path.native);
    if (!file.isOpen())
        throw GameError(QStringLiteral("Cannot open file %1").arg(path.built));
    // Nothing we read is this large; refuse it as the format's error.
    if (file.size() > kMaxPictureFileBytes)
        return QByteArray();
    QByteArray bytes;
    bytes.reserve(qsizetype(file.size()));
    return readRest(file, bytes, kMaxPictureFileBytes) == ReadOutcome::Whole ? bytes : QByteArray();
}

namespace {

void publish(const QString &path, const QByteArray &bytes, const QString &shown, bool toDisk)
{
    sys::NewFile file(path);
    if (!file.isOpen())
        throw GameError(QStringLiteral("Cannot create file %1").arg(shown));
    if (!file.write(bytes))
        throw GameError(QStringLiteral("Stream write error"));
    if (!file.publish(toDisk))
        throw GameError(QStringLiteral("Cannot create file %1").arg(shown));
}

} // namespace

void replaceFile(const QString &path, const QByteArray &bytes, const QString &shown)
{
    publish(path, bytes, shown, true);
}

void writeLibraryFile(const FilePath &path, const QByteArray &bytes) { publish(path.native, bytes, path.built, false); }

} // namespace mozaika
