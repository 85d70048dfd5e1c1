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
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace mozaika::pictures {

// The mode whose picture folder has this name ("2x2", ..., "Povorot_4x4"),
// or nullptr.
const ModeSettings *modeOfFolder(const QString &folderName);
// The names of the six mode folders, in menu order.
QStringList folderNames();

// A picture's name as the player typed it, with the spaces at either end
// gone: "Кошка Челси " is "Кошка Челси".
QString tidyName(const QString &typed);

// Why a name cannot be a picture's name. One rule on every system, since a
// library is copied between systems and onto memory sticks: what Windows
// cannot hold in a file name is refused on Linux too.
enum class NameFault {
    None,
    Empty,      // nothing, or only spaces
    Dots,       // "." or "..", names of folders
    Separator,  // '/' or '\'
    Reserved,   // one of : * ? " < > |, which Windows file names cannot hold
    Control,    // control characters
    EdgeSpace,  // a space at either end
    TrailingDot,// a dot at the end, which Windows drops from a file name
    Device,     // CON, PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension
    Encoding,   // letters the list's encoding (Windows-1251) has not
    TooLong,    // its files' names would not fit the file system
};
NameFault nameFault(const QString &name);
// Two names of one picture where case is not told apart (Windows, memory
// sticks): "Дача" and "ДАЧА".
bool sameName(const QString &a, const QString &b);
// The same in words ("the name is empty", ...), or an empty string when the
// name can be used.
QString nameProblem(const QString &name);

// The pictures of the mode that came with the game, which cannot be removed:
// those of the game's own list in the library at `root`, and the entries of
// the mode's list in the installed library `installedImages` (an Images
// folder; none when it is empty).
QStringList gamesOwnEntries(const QString &root, const QString &installedImages, const ModeSettings &mode);

// A photograph of the player's as read: its pixels, perhaps decoded smaller
// than the photo is, and the photo's own size; both turned as its camera was
// held.
struct Photo {
    QImage image;
    QSize size;
};

// Reads a picture file of the player's, by its content: JPEG (turned as its
// camera says), PNG or BMP. A JPEG is decoded smaller by a power of two while
// its shorter side keeps at least `shorterSide` pixels (0: at its own size, as
// far as the ceilings allow). Throws GameError("Cannot read the picture
// <path>: <why>").
Photo readPhoto(const QString &path, int shorterSide = 0);

// The largest square in the middle of a photo of that size.
QRect centredSquare(QSize photo);
// The square of the photo (in the photo's own pixels), scaled smoothly to
// edge x edge. Throws GameError when the square is not inside the photo.
QImage cutSquare(const Photo &photo, const QRect &square, int edge);

// A photo made into a mode's picture and its sample, as bitmap bytes.
struct NewPicture {
    QByteArray picture; // kPictureEdge x kPictureEdge
    QByteArray sample;  // kSampleEdge x kSampleEdge
};
// Reads the photo and cuts `square` of it (the centred one when none is
// given) into a picture and sample. Slow for a large photo; needs no lock.
// Throws GameError ("Cannot read the picture ...", a square not inside).
NewPicture makePicture(const QString &photo, const std::optional<QRect> &square = std::nullopt);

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
