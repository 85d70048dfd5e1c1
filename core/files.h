#pragma once

// Whole files in and out: read with a ceiling, written beside their place and
// published in one step (see sys::NewFile), with the framework's words for
// what goes wrong.

#include "system/system.h"

#include <QByteArray>
#include <QString>

namespace mozaika {

struct FilePath;

// Picture files larger than this are refused without being read.
constexpr qint64 kMaxPictureFileBytes = 512ll * 1024 * 1024;

enum class ReadOutcome {
    Whole,    // to the end
    TooLarge, // the ceiling was reached first: `bytes` holds that much
    Failed,   // a read error: `bytes` holds what came before it
};

// Appends the rest of an open file to `bytes`, no more than `ceiling` bytes in all.
ReadOutcome readRest(sys::FileReader &file, QByteArray &bytes, qint64 ceiling);

// The whole content of a library file; throws "Cannot open file <built path>".
// A file over kMaxPictureFileBytes, or one that cannot be read to its end,
// reads as empty (and then fails to decode).
QByteArray readLibraryFile(const FilePath &path);

// Replaces a file's content in one step, on the disk before it is in place
// (sys::NewFile). Throws "Cannot create file <shown>" when the new file cannot
// be made or put in place, and "Stream write error" when writing fails
// part-way; the old file is then left as it was.
void replaceFile(const QString &path, const QByteArray &bytes, const QString &shown);
// The same for the scratch file of the swaps, named in messages as the game
// builds its path. It is read back at once and worth no trip to the disk.
void writeLibraryFile(const FilePath &path, const QByteArray &bytes);

} // namespace mozaika
