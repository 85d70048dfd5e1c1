// PNG through Qt's reader, fed only the chunks that make the pixels: text,
// colour profiles, animation and every other extra are dropped before the
// reader sees them, so that a picture's extras cannot take memory or time.
// The transparent colour of a 16-bit picture, which Qt's reader misreads, is
// applied here.

#include "core/decoders.h"

#include "core/error.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <optional>

namespace mozaika {

namespace {

[[noreturn]] void invalidPng() { throw GameError(QStringLiteral("PNG image is not valid")); }

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qsizetype kSignatureSize = 8;

enum class ChunkUse { Keep, Skip, Refuse };

ChunkUse useOf(const char type[4])
{
    // The critical chunks, and transparency, which the pixels need.
    for (const char *kept : {"IHDR", "PLTE", "IDAT", "IEND", "tRNS"})
        if (std::memcmp(type, kept, 4) == 0)
            return ChunkUse::Keep;
    // A critical chunk the reader does not know makes the file unreadable.
    return (type[0] & 0x20) == 0 ? ChunkUse::Refuse : ChunkUse::Skip;
}

// Kept chunks other than the pixel data are small: a palette of 256
// colours, their transparency, the header.
constexpr quint32 kMaxSmallChunk = 4096;

// The most compressed pixel data a picture of this header can need: deflate
// never grows data by more than a little, so anything past this is not
// pixels but work (a stream that inflates without end).
qint64 pixelDataBound(const char header[13])
{
    const qint64 width = qFromBigEndian<quint32>(header);
    const qint64 height = qFromBigEndian<quint32>(header + 4);
    if (width == 0 || height == 0)
        invalidPng(); // a damaged header, not a large picture
    const int depth = quint8(header[8]);
    const int colourType = quint8(header[9]);
    int channels = 0;
    switch (colourType) {
    case 0: channels = 1; break; // grey
    case 2: channels = 3; break; // RGB
    case 3: channels = 1; break; // palette
    case 4: channels = 2; break; // grey and alpha
    case 6: channels = 4; break; // RGBA
    default: invalidPng();
    }
    if (depth < 1 || depth > 16)
        invalidPng();
    // Qt reads 16-bit pictures into 8 bytes a pixel, others into at most 4.
    if (!sideAllowed(width) || !sideAllowed(height) || width * height * (depth == 16 ? 8 : 4) > kMaxDecodingBytes)
        throw GameError(QStringLiteral("PNG image is too large"), GameError::Kind::TooLarge);
    const qint64 rowBytes = (width * channels * depth + 7) / 8;
    // An interlaced picture has up to seven passes, each row with its filter byte.
    const qint64 raw = height * (rowBytes + 1) + 7 * (height + 1);
    return raw + raw / 64 + 64 * 1024;
}

} // namespace

QByteArray pngPixelChunks(const ReadSome &read)
{
    // Read through a buffer of its own: a file of many small chunks costs
    // one read of the system's for many chunks, not two for each.
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    qint64 buffered = 0, taken = 0;
    const auto readExactly = [&](char *to, qint64 count) {
        while (count > 0) {
            if (taken == buffered) {
                buffered = read(buffer.data(), buffer.size());
                taken = 0;
                if (buffered <= 0)
                    return false;
            }
            const qint64 n = std::min(count, buffered - taken);
            if (to) {
                std::memcpy(to, buffer.constData() + taken, size_t(n));
                to += n;
            }
            taken += n;
            count -= n;
        }
        return true;
    };
    QByteArray kept(kSignature, kSignatureSize);
    qint64 pixelData = 0;
    qint64 pixelDataLimit = 0;
    bool pixelDataEnded = false; // the IDAT chunks come one after another
    bool palette = false, transparency = false;
    int colourType = 0;
    for (;;) {
        char head[8];
        if (!readExactly(head, sizeof head))
            invalidPng(); // every PNG ends with IEND
        const quint32 length = qFromBigEndian<quint32>(head);
        const char *type = head + 4;
        if (length > 0x7fffffffu)
            invalidPng();
        const bool first = kept.size() == kSignatureSize;
        if (first != (std::memcmp(type, "IHDR", 4) == 0) || (first && length != 13))
            invalidPng();
        const qint64 withCrc = qint64(length) + 4;
        const ChunkUse use = useOf(type);
        if (use == ChunkUse::Refuse)
            invalidPng();
        const bool isPixelData = std::memcmp(type, "IDAT", 4) == 0;
        if (isPixelData && pixelDataEnded)
            invalidPng();
        // Transparency as libpng takes it: the first chunk, before the pixel
        // data (after the palette, for a palette picture), and not for a
        // picture with an alpha channel; any other is left out.
        if (std::memcmp(type, "tRNS", 4) == 0) {
            const bool takes = !transparency && pixelData == 0 && (colourType != 3 || palette) && colourType != 4 &&
                               colourType != 6;
            transparency = true;
            if (!takes) {
                if (!readExactly(nullptr, withCrc))
                    invalidPng();
                continue;
            }
        }
        palette = palette || std::memcmp(type, "PLTE", 4) == 0;
        if (!isPixelData && pixelData > 0)
            pixelDataEnded = true;
        if (use == ChunkUse::Skip) {
            if (!readExactly(nullptr, withCrc))
                invalidPng();
            continue;
        }
        if (isPixelData) {
            pixelData += length;
            if (pixelData > pixelDataLimit)
                invalidPng();
        } else if (length > kMaxSmallChunk) {
            invalidPng();
        }
        const qsizetype at = kept.size();
        kept.resize(at + sizeof head + withCrc);
        std::memcpy(kept.data() + at, head, sizeof head);
        if (!readExactly(kept.data() + at + sizeof head, withCrc))
            invalidPng();
        if (first) {
            pixelDataLimit = pixelDataBound(kept.constData() + at + sizeof head);
            colourType = quint8(kept[at + sizeof head + 9]);
        }
        if (std::memcmp(type, "IEND", 4) == 0)
            return kept;
    }
}

namespace {

// The transparent colour of a 16-bit grey or RGB picture, taken out of the
// chunks (Qt's reader misreads such a picture: striped and too narrow); none
// for any other picture.
std::optional<QRgba64> takeOutWideTransparentColour(QByteArray &chunks)
{
    const char *header = chunks.constData() + kSignatureSize + 8;
    const int depth = quint8(header[8]), colourType = quint8(header[9]);
    if (depth != 16 || (colourType != 0 && colourType != 2))
        return std::nullopt;
    for (qsizetype at = kSignatureSize; at + 12 <= chunks.size();) {
        const quint32 length = qFromBigEndian<quint32>(chunks.constData() + at);
        if (std::memcmp(chunks.constData() + at + 4, "tRNS", 4) != 0) {
            at += 12 + qsizetype(length);
            continue;
        }
        const auto sample = [&](int i) { return qFromBigEndian<quint16>(chunks.constData() + at + 8 + 2 * i); };
        if (length != (colourType == 0 ? 2u : 6u))
            invalidPng();
        const QRgba64 key = colourType == 0 ? QRgba64::fromRgba64(sample(0), sample(0), sample(0), 0xffff)
                                            : QRgba64::fromRgba64(sample(0), sample(1), sample(2), 0xffff);
        chunks.remove(at, 12 + qsizetype(length));
        return key;
    }
    return std::nullopt;
}

} // namespace

QImage decodePng(QByteArrayView data)
{
    if (data.size() < kSignatureSize || std::memcmp(data.data(), kSignature, kSignatureSize) != 0)
        invalidPng();
    qsizetype at = kSignatureSize;
    QByteArray bytes = pngPixelChunks([&](char *to, qint64 max) {
        const qint64 count = std::min<qint64>(max, data.size() - at);
        std::memcpy(to, data.data() + at, size_t(count));
        at += count;
        return count;
    });
    const std::optional<QRgba64> transparent = takeOutWideTransparentColour(bytes);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    allowLargestPictures();
    QImageReader reader(&buffer, "png");
    reader.setDecideFormatFromContent(false);
    QImage image = reader.read();
    if (image.isNull())
        invalidPng();
    if (transparent) {
        // Every pixel of exactly that colour is transparent: white, as below.
        image.convertTo(QImage::Format_RGBX64);
        const quint64 key = *transparent;
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgba64 *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if (quint64(line[x]) == key)
                    line[x] = QRgba64::fromRgba64(0xffff, 0xffff, 0xffff, 0xffff);
        }
        return asPicture(image);
    }
    if (!image.hasAlphaChannel())
        return asPicture(image);
    // A drawing with transparent parts stands on white.
    QImage opaque(image.size(), kPictureFormat);
    if (opaque.isNull())
        throw GameError(QStringLiteral("PNG image is too large"), GameError::Kind::TooLarge);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    painter.end();
    return opaque;
}

} // namespace mozaika
