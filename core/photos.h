#pragma once

// A photograph or drawing of the player's (JPEG, PNG or BMP) read, and a
// square of it made into a mode's picture and sample.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <optional>

namespace mozaika::pictures {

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

} // namespace mozaika::pictures
