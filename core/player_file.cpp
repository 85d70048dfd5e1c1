// Reading a file of the player's, and the words of its refusals.

#include "core/player_file.h"

namespace mozaika::pictures {

using Kind = GameError::Kind;

// Turns the result of opening and reading a file into either its bytes or a thrown GameError. Both
// readWholeOrRefuse forms read first and pass the result to wholeOrRefused, which checks the
// opening, then the reading. The Reading argument supplies the first words of the message and the
// error's kind.
void refuseUnopened(sys::OpenFailure failure, const QString &path, const Reading &reading)
{
    switch (failure) {
    case sys::OpenFailure::None:
        return;
    case sys::OpenFailure::NoFile:
    case sys::OpenFailure::NoFolder:
        // refuse never returns, so no case falls through. Both texts go into one arg call, which
        // leaves a "%2" inside a path alone.
        refuse(QStringLiteral("%1 %2: no such file").arg(reading.what, path), reading.kind);
    case sys::OpenFailure::Folder:
        refuse(QStringLiteral("%1 %2: it is a folder").arg(reading.what, path), reading.kind);
    case sys::OpenFailure::Denied:
        break;
    }
    refuse(QStringLiteral("%1 %2: %3").arg(reading.what, path, sys::lastError()), reading.kind);
}

void refuseShortRead(ReadOutcome outcome, const QString &path, const Reading &reading)
{
    switch (outcome) {
    case ReadOutcome::Whole:
        return;
    case ReadOutcome::TooLarge:
        // Only a picture's refusal changes kind here; a list that is too large stays
        // ListUnreadable.
        refuse(QStringLiteral("%1 %2: the file is too large").arg(reading.what, path),
               reading.kind == Kind::PictureUnreadable ? Kind::TooLarge : reading.kind);
    case ReadOutcome::Failed:
        break;
    }
    refuse(QStringLiteral("%1 %2: it cannot be read whole (%3)").arg(reading.what, path, sys::lastError()),
           reading.kind);
}

namespace {

QByteArray wholeOrRefused(const WholeFile &file, const QString &path, const Reading &reading)
{
    refuseUnopened(file.failure, path, reading);
    refuseShortRead(file.outcome, path, reading);
    return file.bytes;
}

} // namespace

QByteArray readWholeOrRefuse(const QString &path, qint64 ceiling, const Reading &reading)
{
    return wholeOrRefused(readWhole(path, ceiling), path, reading);
}

QByteArray readWholeOrRefuse(const sys::Folder &folder, const QString &name, qint64 ceiling, const Reading &reading)
{
    // The joined path serves only the message; the reading itself goes through the open folder.
    return wholeOrRefused(readWhole(folder, name, ceiling), folder.path() + QLatin1Char('/') + name, reading);
}

} // namespace mozaika::pictures
