#pragma once

// Pictures of the player's own: a photograph or drawing (JPEG, PNG or BMP)
// made into a mode's picture and sample, and entered in the mode's list; and
// taken out again. One change at a time (the library's lock), each all or
// nothing even when the program is killed part-way: announced before its
// first step, published by the one rename of the list, and finished or
// undone by whoever takes the lock next. `mozaika-pictures` is the command
// for it.

#include "core/library_lock.h"
#include "core/modes.h"
#include "core/photos.h"

#include <QString>
#include <memory>

namespace mozaika::pictures {

// Finishes or undoes a change that a killed run left in the library at
// `root`, and sweeps the temporary files such runs leave. The caller holds
// the library's lock. Throws GameError.
void recover(const QString &root);

// The one writer of the library at `root`: taking it takes the library's
// lock (see LibraryLock) and recovers what killed runs left. Throws GameError.
class Writer {
public:
    explicit Writer(const QString &root);
    // A writer where the library can be written (so that reading it finds
    // what killed runs left recovered), none where it cannot (a read-only
    // library is read as it is). Throws GameError as the constructor does.
    static std::unique_ptr<Writer> ifWritable(const QString &root);

    // Writes the mode's picture and sample named `name` and enters the name
    // at the end of the mode's list.
    void add(const ModeSettings &mode, const QString &name, const NewPicture &picture);
    // Takes `name` out of the mode's list and deletes its picture and sample.
    // The game's own pictures cannot be removed (see gamesOwnEntries;
    // `installed` is the installed game's Images folder, or empty).
    void remove(const ModeSettings &mode, const QString &name, const QString &installed = QString());

private:
    QString root_;
    std::unique_ptr<LibraryLock> lock_;
};

} // namespace mozaika::pictures
