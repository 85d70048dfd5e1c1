// The player's photos read by their content, and made into pictures.

#include "core/photos.h"

#include "core/modes.h"
#include "core/picture.h"
#include "core/player_file.h"

#include <algorithm>
#include <limits>

namespace mozaika::pictures {

using Kind = GameError::Kind;

Photo readPhoto(const QString &path, int shorterSide)
{
    const QString &what = kPhotoFile.what;
    const auto refused = [&](const QString &why, Kind kind = Kind::PictureUnreadable) -> Photo {
        refuse(QStringLiteral("%1 %2: %3").arg(what, path, why), kind);
    };
    // Told by their first bytes, whatever the file is called.
    sys::FileReader file(path);
    refuseUnopened(file.failure(), path, kPhotoFile);
    if (file.size() > kMaxPictureFileBytes)
        refused(QStringLiteral("the file is too large"), Kind::TooLarge);
    QByteArray head(8, '\0');
    qint64 got = 0;
    for (qint64 n = 1; n > 0 && got < head.size(); got += n) {
        n = file.read(head.data() + got, head.size() - got);
        if (n < 0)
            refused(QStringLiteral("it cannot be read whole (%1)").arg(sys::lastError()));
    }
    head.truncate(got);
    bool readFailed = false;
    try {
        if (head.startsWith("\x89PNG\r\n\x1a\n")) {
            // Read chunk by chunk: what a PNG carries besides its pixels is
            // passed over, never held.
            const QImage image = decodePng(pngPixelChunks([&](char *to, qint64 max) {
                const qint64 n = file.read(to, max);
                readFailed = readFailed || n < 0;
                return n;
            }));
            return {image, image.size()};
        }
        // The rest from the file already open, after the bytes that told its kind.
        QByteArray bytes = head;
        bytes.reserve(qsizetype(file.size()));
        refuseShortRead(readRest(file, bytes, kMaxPictureFileBytes), path, kPhotoFile);
        if (bytes.startsWith("\xFF\xD8\xFF")) {
            Photo photo;
            photo.image = decodePhotoJpeg(bytes, shorterSide > 0 ? shorterSide : std::numeric_limits<int>::max(),
                                          &photo.size);
            return photo;
        }
        if (bytes.startsWith("BM")) {
            const QImage image = decodeBmp(bytes);
            return {image, image.size()};
        }
    } catch (const GameError &e) {
        if (readFailed)
            return refused(QStringLiteral("it cannot be read whole (%1)").arg(sys::lastError()));
        if (e.message().startsWith(what))
            throw;
        if (e.kind() == GameError::Kind::TooLarge)
            return refused(QStringLiteral("the picture is too large (over %1 pixels on a side, or over %2 MiB to "
                                          "decode)")
                               .arg(kMaxPictureSide)
                               .arg(kMaxDecodingBytes / (1024 * 1024)),
                           Kind::TooLarge);
        return refused(QStringLiteral("the picture is damaged (%1)").arg(e.message()));
    }
    return refused(QStringLiteral("it is not a JPEG, PNG or BMP picture"));
}

QRect centredSquare(QSize photo)
{
    const int side = std::min(photo.width(), photo.height());
    return {(photo.width() - side) / 2, (photo.height() - side) / 2, side, side};
}

QImage cutSquare(const Photo &photo, const QRect &square, int edge)
{
    if (square.width() != square.height() || square.isEmpty() || !QRect(QPoint(), photo.size).contains(square))
        refuse(QStringLiteral("The square %1,%2,%3 is not inside the picture (%4 x %5)")
                   .arg(square.x())
                   .arg(square.y())
                   .arg(square.width())
                   .arg(photo.size.width())
                   .arg(photo.size.height()));
    // The photo may have been decoded smaller than it is.
    const double scale = double(photo.image.width()) / photo.size.width();
    const QRectF in(square.x() * scale, square.y() * scale, square.width() * scale, square.height() * scale);
    const QRect pixels = in.toAlignedRect().intersected(photo.image.rect());
    return photo.image.copy(pixels)
        .scaled(edge, edge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(kPictureFormat);
}

NewPicture makePicture(const QString &path, const std::optional<QRect> &square)
{
    // A square of the player's choosing may be small: the photo at its own
    // size keeps it sharp. The centred one needs no more than twice the picture.
    const Photo photo = readPhoto(path, square ? 0 : 2 * kPictureEdge);
    const QImage picture = cutSquare(photo, square.value_or(centredSquare(photo.size)), kPictureEdge);
    return {encodeBmp(picture),
            encodeBmp(picture.scaled(kSampleEdge, kSampleEdge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))};
}

} // namespace mozaika::pictures
