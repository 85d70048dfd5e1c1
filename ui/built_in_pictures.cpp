// The built-in pictures: the JPEGs' pixels are built into the program; the
// bitmap is decoded through Qt's reader when it is taken.

#include "ui/built_in_pictures.h"

#include "core/error.h"
#include "core/picture.h"
#include "ui/built_in_pixels.h"

#include <QFile>

namespace mozaika::ui {

namespace {

bool isJpeg(const QString &resource) { return resource.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive); }

QByteArray bytesOf(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw GameError(words::cannotOpenFile(resource));
    return file.readAll();
}

// The pixels the program holds for a built-in JPEG, or null.
const DecodedArtwork *decodedArtworkOf(const QString &resource)
{
    const QString name = resource.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
    for (int i = 0; i < kDecodedArtworkCount; ++i)
        if (name == QLatin1String(kDecodedArtwork[i].name))
            return &kDecodedArtwork[i];
    return nullptr;
}

} // namespace

QImage builtInPicture(const QString &resource)
{
    if (isJpeg(resource)) {
        if (const DecodedArtwork *decoded = decodedArtworkOf(resource))
            // Wrapped, not copied: the program's read-only data.
            return QImage(decoded->pixels, decoded->width, decoded->height, qsizetype(decoded->width) * 4,
                          kPictureFormat);
        return decodeJpeg(bytesOf(resource));
    }
    return decodeBmp(bytesOf(resource));
}

} // namespace mozaika::ui
