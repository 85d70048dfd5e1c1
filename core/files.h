#pragma once

// Whole files in and out: the one reader (a regular file, read whole up to a
// ceiling, or the reason it could not be) and the one publisher (a new file
// written beside its place and put there in one step, see sys::NewFile), with
// the framework's words for what goes wrong; and the named steps of a change
// where the tests stop a program.

#include "system/system.h"

#include <QByteArray>
#include <QString>

namespace mozaika {

// A library path twice over: as the game builds it (shown in messages) and as it
// is opened on this file system.
struct FilePath {
    QString built;
    QString native;
};

// Picture files larger than this are refused without being read.
constexpr qint64 kMaxPictureFileBytes = 512ll * 1024 * 1024;

enum class ReadOutcome {
    Whole,    // to the end
    TooLarge, // the ceiling was reached first
    Failed,   // a read error
};

// Appends the rest of an open file to `bytes`, no more than `ceiling` bytes in
// all; what came before a failure or the ceiling stays appended.
ReadOutcome readRest(sys::FileReader &file, QByteArray &bytes, qint64 ceiling);

// A file read whole, or why it was not: it could not be opened (`failure`;
// the system's reason in sys::lastError()), or reading stopped short.
struct WholeFile {
    QByteArray bytes;
    sys::OpenFailure failure = sys::OpenFailure::None;
    ReadOutcome outcome = ReadOutcome::Whole;
    bool opened() const { return failure == sys::OpenFailure::None; }
    bool whole() const { return opened() && outcome == ReadOutcome::Whole; }
};
// What of a file larger than the ceiling is read: nothing (it is too large,
// and reading it would only take time), or as much as fits (a list, whose
// first entries are worth having).
enum class PastCeiling { ReadNothing, KeepWhatFits };
WholeFile readWhole(const QString &path, qint64 ceiling, PastCeiling past = PastCeiling::ReadNothing);
// The same for the file `name` in a folder held open (a link there is no file).
WholeFile readWhole(const sys::Folder &folder, const QString &name, qint64 ceiling);

// The whole content of a library file; throws "Cannot open file <built path>".
// A file over kMaxPictureFileBytes, or one that cannot be read to its end,
// reads as empty (and then fails to decode).
QByteArray readLibraryFile(const FilePath &path);

// How a new file is published.
struct Publishing {
    bool toDisk = true;               // flushed to the disk before it is put in place
    bool withReason = false;          // the system's reason in the message
    const char *written = nullptr;    // the step once it is written, not yet in place
    const char *published = nullptr;  // the step once it is in place
};
// Replaces a file's content in one step. Throws "Cannot create file <shown>"
// when the new file cannot be made or put in place, and "Stream write error"
// when writing fails part-way (a GameError of kind WriteFailed); the old file
// is then left as it was.
void replaceFile(const QString &path, const QByteArray &bytes, const QString &shown, const Publishing &how = {});
// The same for the file `name` in a folder held open.
void replaceFile(const sys::Folder &folder, const QString &name, const QByteArray &bytes, const QString &shown,
                 const Publishing &how = {});
// The same for the scratch file of the swaps, named in messages as the game
// builds its path. It is read back at once and worth no trip to the disk.
void writeLibraryFile(const FilePath &path, const QByteArray &bytes);

// A named step of a change or of preparing a folder, where the tests stop a
// program as a kill would (see tests/support/step_hooks.cpp). The programs
// players get have no hook: nothing happens there.
using StepHook = void (*)(const char *step);
void setStepHook(StepHook hook);
void stepReached(const char *step);

} // namespace mozaika
