// Any bytes as a ".bmp" and as a ".jpg" picture: a decoded picture is opaque
// RGB32 within the size ceiling, and anything else is the decoder's own
// error message, never a crash, hang or other exception.

#include "core/error.h"
#include "core/picture.h"

#include <QRegularExpression>
#include <cstdint>
#include <cstdlib>

using namespace mozaika;

namespace {

void check(QByteArrayView bytes, const QString &extension, const QRegularExpression &allowed)
{
    try {
        const QImage image = decodePicture(bytes, extension);
        if (image.format() != kPictureFormat || image.width() < 1 || image.height() < 1 ||
            image.width() > kMaxPictureSide || image.height() > kMaxPictureSide)
            std::abort();
    } catch (const GameError &e) {
        if (!allowed.match(e.message()).hasMatch())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QRegularExpression bitmapError(QStringLiteral("^Bitmap image is not valid$"));
    static const QRegularExpression jpegError(QStringLiteral("^JPEG error #\\d+$"));
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(bytes, QStringLiteral("bmp"), bitmapError);
    check(bytes, QStringLiteral("jpg"), jpegError);
    return 0;
}
