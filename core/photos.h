#pragma once

// A photograph or drawing of the player's (JPEG, PNG or BMP) read, and a
// square of it made into a mode's picture and sample.

#include "core/modes.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

namespace mozaika::pictures {

// A photograph of the player's as read: its pixels (perhaps decoded smaller
// than the photo is, perhaps of a part of it only), the photo's own size, and
// the part of the photo the pixels show (the whole photo, or a square asked
// for); all turned as its camera was held.
struct Photo {
    QImage image;
    QSize size;
    QRect shown;
};

// Reads a picture file of the player's, by its content: JPEG (turned as its
// camera says), PNG or BMP. A JPEG is decoded smaller by a power of two while
// its shorter side keeps at least `shorterSide` pixels (0: at its own size, as
// far as the ceilings allow). Given a square, a JPEG is decoded only there,
// while the square keeps `shorterSide` pixels a side; other formats whole.
// Throws GameError("Cannot read the picture <path>: <why>"), and the words
// of cutSquare for a square not inside the photo.
Photo readPhoto(const QString &path, int shorterSide = 0, const std::optional<QRect> &square = std::nullopt);

// The most memory reading a photo with readPhoto(path, shorterSide) may take,
// told from its header: its pixels as decoded, twice over (a conversion's
// copy), what the decoder holds besides (a JPEG of several scans: all its
// coefficients) and the file where it is read whole first (BMP, PNG; a JPEG
// is decoded as it is read); the ceilings' worth when it says nothing readable.
qint64 readingBytes(const QString &path, int shorterSide);

// The largest square in the middle of a photo of that size.
QRect centredSquare(QSize photo);
// The square of the photo (in the photo's own pixels), scaled smoothly to
// edge x edge. Throws GameError when the square is not inside the photo.
QImage cutSquare(const Photo &photo, const QRect &square, int edge);

// A photo made into the modes' pictures and their sample, as bitmap bytes.
struct NewPicture {
    QByteArray picture; // kPictureEdge x kPictureEdge, upright: the plain mosaics'
    QByteArray sample;  // kSampleEdge x kSampleEdge, upright: every mode's
    // The rotation mosaics' pictures, their tiles turned (see
    // storedForDealing), by their grids' GridLast.
    QHash<int, QByteArray> turned;
    // The picture `mode` stores.
    const QByteArray &pictureFor(const ModeSettings &mode) const
    {
        return mode.rotates() ? *turned.constFind(mode.GridLast) : picture;
    }
};
// Reads the photo and cuts `square` of it (the centred one when none is
// given) into a picture and sample. Slow for a large photo; needs no lock.
// The work is done on a thread of Qt's pool, where Qt's own picture
// operations stay in that one thread instead of fanning out to more (which,
// where the system lets no thread start, would wait for ever); this waits
// for it. Throws GameError ("Cannot read the picture ...", a square not
// inside, and of kind NoThread when no thread starts within seconds: the
// program should then end without waiting for Qt's pool).
NewPicture makePicture(const QString &photo, const std::optional<QRect> &square = std::nullopt);

} // namespace mozaika::pictures
