#pragma once

// A file of the player's read for a picture or a list: whole, or refused
// with words that say which file and why.

#include "core/error.h"
#include "core/files.h"

#include <QByteArray>
#include <QString>

namespace mozaika::pictures {

[[noreturn]] inline void refuse(const QString &why, GameError::Kind kind = GameError::Kind::Other,
                                const QString &detail = QString())
{
    throw GameError(why, kind, detail);
}

inline bool somethingAt(const QString &path) { return sys::kindAt(path) != sys::Kind::Nothing; }

// What a file of the player's is, for the words of its refusals.
struct Reading {
    QString what; // "Cannot read the picture"
    GameError::Kind kind;
};
inline const Reading kPhotoFile{QStringLiteral("Cannot read the picture"), GameError::Kind::PictureUnreadable};
inline const Reading kListFile{QStringLiteral("Cannot read the list"), GameError::Kind::ListUnreadable};

// Refuses a file of the player's that could not be opened, saying why.
void refuseUnopened(sys::OpenFailure failure, const QString &path, const Reading &reading);
// Refuses a file of the player's that was not read to its end, saying why.
void refuseShortRead(ReadOutcome outcome, const QString &path, const Reading &reading);
// A file of the player's, whole, or a refusal that says why.
QByteArray readWholeOrRefuse(const QString &path, qint64 ceiling, const Reading &reading);
// The same for the file `name` in a folder held open.
QByteArray readWholeOrRefuse(const sys::Folder &folder, const QString &name, qint64 ceiling, const Reading &reading);

} // namespace mozaika::pictures
