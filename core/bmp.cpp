// Windows bitmaps: Qt's own reader and writer, behind a check of what the
// reader would otherwise trust.

#include "core/decoders.h"

#include "core/error.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

namespace mozaika {

namespace {

[[noreturn]] void invalidBitmap() { throw GameError(words::bitmapNotValid()); }

// What the header check learns about a bitmap.
struct BmpLayout {
    int width = 0;
    int height = 0; // rows, whichever way they run
    bool rle = false;
};

// Steps through a run-length stream the way Qt's reader does, byte for byte,
// without writing pixels. Returns false when the data ends inside a command:
// Qt's reader would then use bytes it never read. Data that ends between
// commands (no end-of-bitmap marker) is fine; the pixels it does not reach
// are left as they were before the read.
bool rleStreamComplete(QByteArrayView data, qsizetype at, qint64 width, qint64 height, bool fourBit)
{
    // Qt writes into an 8-bit image with rows padded to 4 bytes, bottom row
    // first, and clamps every run to the end of the bottom row (endp).
    const qint64 bpl = (width + 3) & ~qint64(3);
    const qint64 endp = (height - 1) * bpl + width;
    qint64 p = (height - 1) * bpl;
    qint64 x = 0, y = 0;
    const auto get = [&](quint8 &b) {
        if (at >= data.size())
            return false;
        b = quint8(data[at++]);
        return true;
    };
    const auto clamped = [&](qint64 count) { return p + count > endp ? endp - p : count; };
    while (y < height) {
        quint8 b = 0;
        if (!get(b))
            return true;
        if (b != 0) { // a run of one colour (two alternating ones in RLE4)
            const qint64 count = clamped(b);
            quint8 colour = 0;
            if (!get(colour))
                return false;
            x += count;
            p += count;
            continue;
        }
        quint8 escape = 0;
        if (!get(escape) || escape == 1)
            return true; // end of bitmap
        if (escape == 0) { // end of line
            x = 0;
            ++y;
            p = (height - y - 1) * bpl;
        } else if (escape == 2) { // delta
            quint8 dx = 0, dy = 0;
            if (!get(dx) || !get(dy))
                return false;
            x += dx;
            y += dy;
            if (quint64(x) >= quint64(width))
                x = width - 1;
            if (quint64(y) >= quint64(height))
                y = height - 1;
            p = (height - y - 1) * bpl + x;
        } else { // absolute: `escape` pixels follow, padded to a word
            const qint64 count = clamped(escape);
            const qint64 bytes = fourBit ? (count + 1) / 2 : count;
            if (at + bytes > data.size())
                return false;
            at += bytes;
            const bool padded = fourBit ? (((count & 3) + 1) & 2) == 2 : (count & 1) == 1;
            if (padded && at < data.size())
                ++at;
            x += count;
            p += count;
        }
    }
    return true;
}

// Checks what Qt's reader would otherwise trust: the dimensions (before any
// allocation), for uncompressed pixels that the file really holds the rows its
// header promises at the offset it gives, and for run-length pixels that no
// command is cut off by the end of the file.
BmpLayout checkBmpHeader(QByteArrayView data)
{
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(data.data() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(data.data() + at); };
    const auto i32 = [&](qsizetype at) { return qFromLittleEndian<qint32>(data.data() + at); };

    if (data.size() < 26 || data[0] != 'B' || data[1] != 'M')
        invalidBitmap();
    const qint64 offset = u32(10);
    const qint64 headerSize = u32(14);
    qint64 width = 0, height = 0, bitCount = 0, compression = 0, coloursUsed = 0;
    if (headerSize == 12) { // OS/2 core header
        width = u16(18);
        height = u16(20);
        bitCount = u16(24);
    } else if (headerSize >= 40 && headerSize <= 124) {
        if (data.size() < 14 + 40)
            invalidBitmap();
        width = i32(18);
        height = i32(22);
        bitCount = u16(28);
        compression = u32(30);
        coloursUsed = u32(46);
    } else {
        invalidBitmap();
    }
    height = height < 0 ? -height : height;
    if (!sideAllowed(width) || !sideAllowed(height))
        invalidBitmap();
    if (offset < 14 + headerSize || offset >= data.size())
        invalidBitmap();
    const bool packed = compression == 0 || compression == 3 || compression == 6;
    if (packed) {
        const qint64 rowBytes = ((width * bitCount + 31) / 32) * 4;
        if (rowBytes <= 0 || offset + rowBytes * height > data.size())
            invalidBitmap();
    }
    const bool rle = (compression == 1 && bitCount == 8) || (compression == 2 && bitCount == 4);
    if (rle) {
        // Where Qt starts reading pixels: after its colour table, or at the
        // offset when that lies further on.
        const qint64 colours = coloursUsed ? coloursUsed : qint64(1) << bitCount;
        const qint64 tableEnd = 14 + (headerSize >= 108 ? 40 : headerSize) + colours * 4;
        if (!rleStreamComplete(data, qsizetype(std::max(offset, tableEnd)), width, height, bitCount == 4))
            invalidBitmap();
    }
    return {int(width), int(height), rle};
}

} // namespace

QImage decodeBmp(QByteArrayView data)
{
    const BmpLayout layout = checkBmpHeader(data);
    QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    allowLargestPictures();
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    QImage image;
    const uchar *prepared = nullptr;
    if (layout.rle) {
        // A run-length stream may leave pixels untouched; Qt's reader fills the
        // image it is given when the size and format match, so hand it one
        // that is all palette index 0.
        image = QImage(layout.width, layout.height, QImage::Format_Indexed8);
        if (image.isNull())
            invalidBitmap();
        image.fill(0);
        prepared = image.constBits();
    }
    if (!reader.read(&image) || image.isNull() || !sideAllowed(image.width()) || !sideAllowed(image.height()))
        invalidBitmap();
    // Should the reader ever allocate its own, the untouched pixels would be
    // whatever memory held: refuse rather than show that.
    if (prepared && image.constBits() != prepared)
        invalidBitmap();
    return asPicture(std::move(image));
}

QByteArray encodeBmp(const QImage &image)
{
    QByteArray bytes;
    // Room for the whole file at once (a 40-byte header after the 14-byte
    // file header, rows of three bytes a pixel padded to four): no growing
    // copy after copy as the writer goes.
    bytes.reserve(54 + qsizetype(image.height()) * ((qsizetype(image.width()) * 3 + 3) & ~qsizetype(3)));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        throw GameError(words::streamWriteError(), GameError::Kind::WriteFailed);
    return bytes;
}

} // namespace mozaika
