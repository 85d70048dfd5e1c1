#pragma once

// Pictures of the player's own: a photograph or drawing (JPEG, PNG or BMP)
// made into a mode's picture and sample, and entered in the mode's list; and
// taken out again. Each change is all or nothing: new files are written beside
// and renamed, the list is rewritten through a temporary file, and a failure
// part-way leaves the library as it was. `mozaika-pictures` is the command
// for it.

#include "modes.h"

#include <QImage>
#include <QString>
#include <QStringList>

namespace mozaika::pictures {

// A mode's picture is this square; its sample is that square made small.
constexpr int kPictureEdge = 348;
constexpr int kSampleEdge = 120;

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

// The list of a mode in the library at `root` (the folder holding Images).
QStringList entries(const QString &root, const ModeSettings &mode);

// Makes `picture` into the mode's picture and sample named `name`, and enters
// the name at the end of the mode's list, in the line end the list uses.
void add(const QString &root, const ModeSettings &mode, const QString &name, const QString &picture);

// Takes `name` out of the mode's list and deletes its picture and sample.
// `installed` is the installed game's library, whose pictures (linked from the
// player's folder) cannot be removed; empty when there is none.
void remove(const QString &root, const ModeSettings &mode, const QString &name, const QString &installed = QString());

// The list's bytes with one more entry, or with every line of an entry taken
// out; other lines stay byte for byte.
QByteArray listWith(const QByteArray &list, const QByteArray &entry);
QByteArray listWithout(const QByteArray &list, const QByteArray &entry);

} // namespace mozaika::pictures
