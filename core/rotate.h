#pragma once

// The quarter turn of a tile's picture.

#include <QImage>

namespace mozaika {

// Turns a picture a quarter clockwise into `turned`: the old bottom-left pixel
// becomes the top-left one, pixel (x = i, y = j) of the result being pixel
// (x = j, y = H - 1 - i) of the source. `turned` is reused when it already has
// the right size and format and is not shared, so turning tiles allocates
// nothing.
void rotateClockwise(const QImage &source, QImage &turned);

inline QImage rotateClockwise(const QImage &source)
{
    QImage turned;
    rotateClockwise(source, turned);
    return turned;
}

} // namespace mozaika
