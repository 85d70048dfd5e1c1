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

#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>

namespace mozaika::pictures {

// The mode whose picture folder has this name ("2x2", ..., "Povorot_4x4"),
// or nullptr.
const ModeSettings *modeOfFolder(const QString &folderName);
// The names of the six mode folders, in menu order.
QStringList folderNames();

// Why a name cannot be a picture's name ("the name is empty", ...), or an
// empty string when it can.
QString nameProblem(const QString &name);

// Reads a picture file of the player's, by its content: JPEG (turned as its
// camera says, and decoded smaller when it is huge), PNG or BMP. Throws
// GameError("Cannot read the picture <path>: <why>").
QImage readPicture(const QString &path);

// The picture scaled smoothly to cover edge x edge, keeping its proportions,
// and its middle square cut out.
QImage coverSquare(const QImage &picture, int edge);

// The list of a mode in the library at `root` (the folder holding Images),
// as it is: reading needs no lock, every file being replaced in one step.
QStringList entries(const QString &root, const ModeSettings &mode);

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

    // Makes `picture` into the mode's picture and sample named `name`, and
    // enters the name at the end of the mode's list.
    void add(const ModeSettings &mode, const QString &name, const QString &picture);
    // Takes `name` out of the mode's list and deletes its picture and sample.
    // `installed` is the installed game's Images folder, whose pictures cannot
    // be removed; empty when there is none.
    void remove(const ModeSettings &mode, const QString &name, const QString &installed = QString());

private:
    QString root_;
    std::unique_ptr<LibraryLock> lock_;
};

} // namespace mozaika::pictures
