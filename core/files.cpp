// Whole files in and out, through the system interface.

#include "core/files.h"

#include "core/error.h"

#include <algorithm>

namespace mozaika {

// Reads files whole under a byte ceiling and replaces them through sys::NewFile. The path and
// folder forms of reading share one routine, which ends in this loop, and both forms of replacing
// share publish. Read problems come back as values in WholeFile until readLibraryFile turns a
// failed open into a GameError, while write problems throw at once. The step hook is state of the
// whole program, called by publish between its stages.
ReadOutcome readRest(sys::FileReader &file, QByteArray &bytes, qint64 ceiling)
{
    char buffer[64 * 1024];
    for (;;) {
        // With a ceiling of 10 and nothing read yet, up to 11 bytes are asked for: a 10-byte file
        // gives 10, then a request for 1 byte gives 0 and the result is Whole; if 11 bytes arrive,
        // 10 are kept and the result is TooLarge.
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

namespace {

WholeFile readWhole(sys::FileReader &file, qint64 ceiling, PastCeiling past)
{
    WholeFile whole;
    if (!file.isOpen()) {
        whole.failure = file.failure();
        return whole;
    }
    if (file.size() > ceiling && past == PastCeiling::ReadNothing) {
        whole.outcome = ReadOutcome::TooLarge;
        return whole;
    }
    // The size only guides the allocation. readRest finds the real end, so a file that grows past
    // the ceiling after the check above still comes back TooLarge, holding the bytes that fit.
    whole.bytes.reserve(qsizetype(std::min(file.size(), ceiling)));
    whole.outcome = readRest(file, whole.bytes, ceiling);
    return whole;
}

} // namespace

WholeFile readWhole(const QString &path, qint64 ceiling, PastCeiling past)
{
    sys::FileReader file(path);
    return readWhole(file, ceiling, past);
}

WholeFile readWhole(const sys::Folder &folder, const QString &name, qint64 ceiling)
{
    sys::FileReader file(folder, name);
    return readWhole(file, ceiling, PastCeiling::ReadNothing);
}

QByteArray readLibraryFile(const FilePath &path)
{
    const WholeFile file = readWhole(path.native, kMaxPictureFileBytes);
    if (!file.opened())
        throw GameError(words::cannotOpenFile(path.built));
    // Nothing we read is that large: refused as the format's error.
    return file.whole() ? file.bytes : QByteArray();
}

namespace {

void publish(sys::NewFile &file, const QByteArray &bytes, const QString &shown, const Publishing &how)
{
    // The reason is fetched only here, so nothing that could change sys::lastError() may come
    // between a failed step and this call.
    const auto fail = [&](const QString &words) {
        throw GameError(how.withReason ? QStringLiteral("%1 (%2)").arg(words, sys::lastError()) : words,
                        GameError::Kind::WriteFailed);
    };
    if (!file.isOpen())
        fail(words::cannotCreateFile(shown));
    if (!file.write(bytes))
        fail(words::streamWriteError());
    if (how.written)
        stepReached(how.written);
    if (!file.publish(how.toDisk))
        fail(words::cannotCreateFile(shown));
    if (how.published)
        stepReached(how.published);
}

} // namespace

void replaceFile(const QString &path, const QByteArray &bytes, const QString &shown, const Publishing &how)
{
    sys::NewFile file(path);
    publish(file, bytes, shown, how);
}

void replaceFile(const sys::Folder &folder, const QString &name, const QByteArray &bytes, const QString &shown,
                 const Publishing &how)
{
    sys::NewFile file(folder, name);
    publish(file, bytes, shown, how);
}

void writeLibraryFile(const FilePath &path, const QByteArray &bytes)
{
    Publishing scratch;
    scratch.toDisk = false;
    replaceFile(path.native, bytes, path.built, scratch);
}

QString words::cannotRemove(const QString &path)
{
    // Call this straight after the failed removal, while sys::lastError() still tells of it.
    return QStringLiteral("Cannot remove %1: %2").arg(path, sys::lastError());
}

namespace {
StepHook stepHook = nullptr;
} // namespace

void setStepHook(StepHook hook) { stepHook = hook; }

void stepReached(const char *step)
{
    if (stepHook)
        stepHook(step);
}

} // namespace mozaika
