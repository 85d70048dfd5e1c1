// Any bytes as a ".bmp" and as a ".jpg" picture, and as a PNG photo: a
// decoded picture is opaque RGB32 within the size ceiling, and anything else
// is the decoder's own error message, never a crash, hang or other exception.

#include "core/decoders.h"
#include "core/error.h"
#include "core/picture.h"

#include <QRegularExpression>
#include <cstdint>
#include <functional>
#include <cstdlib>

using namespace mozaika;

namespace {

void check(QByteArrayView bytes, const std::function<QImage(QByteArrayView)> &decode, const QRegularExpression &allowed)
{
    try {
        const QImage image = decode(bytes);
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
    static const QRegularExpression pngError(QStringLiteral("^PNG image is (not valid|too large)$"));
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    check(bytes, [](QByteArrayView b) { return decodePicture(b, QStringLiteral("bmp")); }, bitmapError);
    check(bytes, [](QByteArrayView b) { return decodePicture(b, QStringLiteral("jpg")); }, jpegError);
    // The PNG signature in front, so that the fuzzer reaches the chunks.
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(bytes.data(), bytes.size());
    check(png, [](QByteArrayView b) { return decodePng(b); }, pngError);
    return 0;
}
