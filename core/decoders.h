#pragma once

// Shared by the picture decoders (bmp.cpp, jpeg.cpp, picture.cpp); the rest of
// the tree uses core/picture.h.

#include "core/picture.h"

#include <QRect>
#include <QSize>
#include <QTransform>
#include <functional>

namespace mozaika {

inline bool sideAllowed(qint64 side) { return side >= 1 && side <= kMaxPictureSide; }

// The picture in kPictureFormat.
QImage asPicture(QImage image);

// What of a JPEG is wanted, beyond the whole picture at its own size.
struct JpegRequest {
    // A photograph of the player's: decoded smaller by a power of two while
    // its shorter side stays at least this long (and until it fits the
    // ceiling); its Exif orientation goes to `orientation`.
    int shorterSide = 0;
    int *orientation = nullptr;
    // The picture's own size, before any reduction.
    QSize *fullSize = nullptr;
    // Decoded smaller by a power of two while it stays at least this big.
    QSize atLeast;
    // Only this much of the top-left corner, at full size; the rest is read
    // (so damage anywhere is still found) but not decoded into pixels.
    QSize topLeft;
    // Only this rectangle of the picture (in its own pixels, as stored),
    // decoded smaller by a power of two while its shorter side stays at
    // least `regionEdge`; the rest is skipped, not decoded.
    QRect region;
    int regionEdge = 0;
    // Only the header: the sizes and orientation above, and no picture.
    bool headerOnly = false;
    // The rectangle `region`, named once the header gave the picture's own
    // size and orientation (instead of a region given beforehand). It may
    // throw; nothing more is read then.
    std::function<QRect(QSize full, int orientation)> regionOf;
    // What libjpeg holds besides the pixels: a file of several scans is
    // kept whole as coefficients, however small it is decoded.
    qint64 *coefficientBytes = nullptr;
};

QImage decodeJpegWith(QByteArrayView data, const JpegRequest &request);
// The same, the file read a piece at a time and never held whole.
QImage decodeJpegWith(const ReadSome &read, const JpegRequest &request);

// The picture as the camera saw it, from how it was held (Exif orientation 1 to 8).
QImage asShot(const QImage &image, int orientation);
// Where a point of a picture of `stored` size lands once it is turned so.
QTransform asShotTransform(QSize stored, int orientation);

} // namespace mozaika
