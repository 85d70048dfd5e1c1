#include "picture.h"

#include "error.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QTransform>
#include <QtEndian>

#include <csetjmp>
#include <cstdlib>
#include <sys/mman.h>
#include <cstring>
#include <cstdio>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>


namespace mozaika {

namespace {

[[noreturn]] void invalidBitmap() { throw GameError(QStringLiteral("Bitmap image is not valid")); }
[[noreturn]] void jpegError(int code) { throw GameError(QStringLiteral("JPEG error #%1").arg(code)); }

bool sideAllowed(qint64 side) { return side >= 1 && side <= kMaxPictureSide; }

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

QImage asPicture(QImage image)
{
    if (image.format() != kPictureFormat)
        image.convertTo(kPictureFormat);
    return image;
}

struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void onJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrorManager *>(info->err)->jump, 1);
}

// Warnings mean damaged data (a truncated file, a bad marker): treat them as
// errors rather than show a half-grey picture.
void onJpegMessage(j_common_ptr info, int level)
{
    if (level < 0)
        onJpegError(info);
}

// A progressive file can hold thousands of scans, each a full pass over the
// picture; real encoders write about ten.
constexpr int kMaxJpegScans = 256;

void onJpegProgress(j_common_ptr info)
{
    auto *d = reinterpret_cast<j_decompress_ptr>(info);
    if (d->input_scan_number > kMaxJpegScans) {
        info->err->msg_code = JERR_BAD_PROGRESSION;
        onJpegError(info);
    }
}

} // namespace

QImage decodeBmp(QByteArrayView data)
{
    const BmpLayout layout = checkBmpHeader(data);
    QByteArray bytes = QByteArray::fromRawData(data.data(), data.size());
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The header check above already bounds the size; Qt's default 256 MB limit
    // would refuse the largest pictures we accept.
    static const bool limitRaised = [] {
        QImageReader::setAllocationLimit(512);
        return true;
    }();
    Q_UNUSED(limitRaised);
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

namespace {

// Tag 0x0112 of the first image directory of an Exif block: how the camera was
// held (1 to 8), or 1 when the block says nothing readable.
int exifOrientation(const jpeg_saved_marker_ptr markers)
{
    for (jpeg_saved_marker_ptr m = markers; m; m = m->next) {
        if (m->marker != JPEG_APP0 + 1 || m->data_length < 14 || std::memcmp(m->data, "Exif\0\0", 6) != 0)
            continue;
        const uchar *tiff = m->data + 6;
        const size_t size = m->data_length - 6;
        const bool little = tiff[0] == 'I' && tiff[1] == 'I';
        if (!little && !(tiff[0] == 'M' && tiff[1] == 'M'))
            return 1;
        const auto u16 = [&](size_t at) -> quint32 {
            return at + 2 > size ? 0 : little ? qFromLittleEndian<quint16>(tiff + at) : qFromBigEndian<quint16>(tiff + at);
        };
        const auto u32 = [&](size_t at) -> quint32 {
            return at + 4 > size ? 0 : little ? qFromLittleEndian<quint32>(tiff + at) : qFromBigEndian<quint32>(tiff + at);
        };
        const size_t directory = u32(4);
        const quint32 count = u16(directory);
        for (quint32 i = 0; i < count; ++i) {
            const size_t entry = directory + 2 + size_t(i) * 12;
            if (entry + 12 > size)
                break;
            if (u16(entry) == 0x0112) {
                const quint32 value = u16(entry + 8);
                return value >= 1 && value <= 8 ? int(value) : 1;
            }
        }
        return 1;
    }
    return 1;
}

// The picture as the camera saw it, from how it was held (Exif orientation).
QImage asShot(const QImage &image, int orientation)
{
    QTransform turn;
    switch (orientation) {
    case 2:
        return image.mirrored(true, false);
    case 3:
        return image.transformed(turn.rotate(180));
    case 4:
        return image.mirrored(false, true);
    case 5:
        return image.transformed(turn.rotate(90)).mirrored(true, false);
    case 6:
        return image.transformed(turn.rotate(90));
    case 7:
        return image.transformed(turn.rotate(90)).mirrored(false, true);
    case 8:
        return image.transformed(turn.rotate(270));
    default:
        return image;
    }
}

// A picture's pixels, those of a large one in huge pages where the system
// offers them: a screen-sized background otherwise costs a page fault for
// every 4 KiB on its first drawing.
QImage largePicture(int width, int height)
{
    constexpr size_t kHuge = 2 * 1024 * 1024;
    const size_t bytes = size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4;
    if (bytes < kHuge)
        return QImage(width, height, kPictureFormat);
    const size_t rounded = (bytes + kHuge - 1) / kHuge * kHuge;
    void *memory = nullptr;
    if (posix_memalign(&memory, kHuge, rounded) != 0)
        return QImage(width, height, kPictureFormat); // null when that fails too
    madvise(memory, rounded, MADV_HUGEPAGE);
    return QImage(static_cast<uchar *>(memory), width, height, qsizetype(width) * 4, kPictureFormat, std::free, memory);
}

// What of a JPEG is wanted, beyond the whole picture at its own size.
struct JpegRequest {
    // A photograph of the player's: decoded smaller by a power of two while
    // its shorter side stays at least this long (and until it fits the
    // ceiling); its Exif orientation goes to `orientation`.
    int shorterSide = 0;
    int *orientation = nullptr;
    // Decoded smaller by a power of two while it stays at least this big.
    QSize atLeast;
    // Only this much of the top-left corner, at full size; the rest is read
    // (so damage anywhere is still found) but not decoded into pixels.
    QSize topLeft;
};

QImage decodeJpegWith(QByteArrayView data, const JpegRequest &request)
{
    const int shorterSide = request.shorterSide;
    int *const orientation = request.orientation;
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    jpeg_progress_mgr progress{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onJpegError;
    errors.pub.emit_message = onJpegMessage;
    progress.progress_monitor = onJpegProgress;

    // Everything with a destructor lives outside the jump.
    QImage image;
    std::vector<JSAMPLE> cmykRow, scratchRow;
    if (setjmp(errors.jump)) {
        const int code = errors.pub.msg_code;
        jpeg_destroy_decompress(&info);
        jpegError(code);
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    if (data.size() > kMaxPictureFileBytes) {
        info.err->msg_code = JERR_IMAGE_TOO_BIG;
        onJpegError(reinterpret_cast<j_common_ptr>(&info));
    }
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.data()), static_cast<unsigned long>(data.size()));
    if (orientation)
        jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    if (orientation)
        *orientation = exifOrientation(info.marker_list);
    if (shorterSide > 0) {
        const auto fits = [&](unsigned denominator) {
            const unsigned w = (info.image_width + denominator - 1) / denominator;
            const unsigned h = (info.image_height + denominator - 1) / denominator;
            return sideAllowed(w) && sideAllowed(h);
        };
        const auto longEnough = [&](unsigned denominator) {
            return (std::min(info.image_width, info.image_height) + denominator - 1) / denominator >= unsigned(shorterSide);
        };
        unsigned denominator = 1;
        while (denominator < 8 && (!fits(denominator) || longEnough(denominator * 2)))
            denominator *= 2;
        info.scale_num = 1;
        info.scale_denom = denominator;
        jpeg_calc_output_dimensions(&info);
    } else if (request.atLeast.isValid()) {
        const auto bigEnough = [&](unsigned denominator) {
            return (info.image_width + denominator - 1) / denominator >= unsigned(request.atLeast.width()) &&
                   (info.image_height + denominator - 1) / denominator >= unsigned(request.atLeast.height());
        };
        unsigned denominator = 1;
        while (denominator < 8 && bigEnough(denominator * 2))
            denominator *= 2;
        info.scale_num = 1;
        info.scale_denom = denominator;
        jpeg_calc_output_dimensions(&info);
    } else {
        info.output_width = info.image_width;
        info.output_height = info.image_height;
    }
    if (!sideAllowed(info.output_width) || !sideAllowed(info.output_height)) {
        info.err->msg_code = JERR_IMAGE_TOO_BIG;
        onJpegError(reinterpret_cast<j_common_ptr>(&info));
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
#else
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_ARGB;
#endif
    jpeg_start_decompress(&info);
    JDIMENSION rows = info.output_height;
    int keptWidth = int(info.output_width);
    if (request.topLeft.isValid()) {
        rows = std::min(rows, JDIMENSION(std::max(1, request.topLeft.height())));
        keptWidth = std::min(keptWidth, std::max(1, request.topLeft.width()));
        // A block more than is kept: next to a crop's edge the colour
        // upsampling has no neighbour and would differ a little.
        JDIMENSION x = 0, width = JDIMENSION(keptWidth) + 16;
        if (width < info.output_width)
            jpeg_crop_scanline(&info, &x, &width); // to a whole number of blocks: at least as wide
    }
    image = largePicture(int(info.output_width), int(rows));
    if (image.isNull()) {
        info.err->msg_code = JERR_OUT_OF_MEMORY;
        onJpegError(reinterpret_cast<j_common_ptr>(&info));
    }
    if (cmyk)
        cmykRow.resize(size_t(info.output_width) * 4);
    while (info.output_scanline < rows) {
        uchar *line = image.scanLine(int(info.output_scanline));
        JSAMPROW row = cmyk ? cmykRow.data() : line;
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            // The memory source never suspends: no row means no more data.
            info.err->msg_code = JWRN_JPEG_EOF;
            onJpegError(reinterpret_cast<j_common_ptr>(&info));
        }
        if (cmyk) {
            // Adobe writes CMYK inverted; like most readers, assume it.
            auto *out = reinterpret_cast<QRgb *>(line);
            for (JDIMENSION x = 0; x < info.output_width; ++x) {
                const JSAMPLE *p = &cmykRow[size_t(x) * 4];
                const int k = p[3];
                out[x] = qRgb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
            }
        }
    }
    if (info.output_scanline < info.output_height) {
        // Skipping rows still reads their data, but libjpeg skips to the very
        // end without reading anything: stop one row short and read that.
        if (info.output_height - info.output_scanline > 1)
            jpeg_skip_scanlines(&info, info.output_height - info.output_scanline - 1);
        scratchRow.resize(size_t(info.output_width) * 4);
        JSAMPROW row = scratchRow.data();
        if (jpeg_read_scanlines(&info, &row, 1) != 1) {
            info.err->msg_code = JWRN_JPEG_EOF;
            onJpegError(reinterpret_cast<j_common_ptr>(&info));
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (image.width() > keptWidth) {
        // The columns beyond are left out of view, not copied away.
        auto *whole = new QImage(std::move(image));
        image = QImage(whole->bits(), keptWidth, whole->height(), whole->bytesPerLine(), kPictureFormat,
                       [](void *owner) { delete static_cast<QImage *>(owner); }, whole);
    }
    return image;
}


} // namespace

QImage decodeJpeg(QByteArrayView data) { return decodeJpegWith(data, {}); }

QImage decodePhotoJpeg(QByteArrayView data, int shorterSide)
{
    int orientation = 1;
    const QImage image = decodeJpegWith(data, {std::max(1, shorterSide), &orientation, {}, {}});
    return asShot(image, orientation);
}

namespace {

QString extensionOf(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : path.mid(dot + 1).toLower();
}

void checkExtension(const QString &ext)
{
    if (ext != QLatin1String("bmp") && ext != QLatin1String("jpg") && ext != QLatin1String("jpeg"))
        throw GameError(QStringLiteral("Unknown picture file extension (.%1)").arg(ext));
}

} // namespace

QImage decodePicture(QByteArrayView data, const QString &extension)
{
    const QString ext = extension.toLower();
    checkExtension(ext);
    return ext == QLatin1String("bmp") ? decodeBmp(data) : decodeJpeg(data);
}

QImage loadPicture(const FilePath &path, const std::function<QByteArray(const FilePath &)> &read)
{
    const QString ext = extensionOf(path.built);
    checkExtension(ext);
    return decodePicture(read(path), ext);
}

QImage loadPictureFor(const FilePath &path, QSize window, bool stretched)
{
    const QString ext = extensionOf(path.built);
    checkExtension(ext);
    const QByteArray bytes = readLibraryFile(path);
    if (ext == QLatin1String("bmp")) {
        const QImage picture = decodeBmp(bytes);
        return stretched ? picture.scaled(window, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         : picture.copy(QRect(QPoint(0, 0), window).intersected(picture.rect()));
    }
    JpegRequest request;
    (stretched ? request.atLeast : request.topLeft) = window;
    const QImage picture = decodeJpegWith(bytes, request);
    if (stretched && picture.size() != window)
        return picture.scaled(window, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

QByteArray encodeBmp(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image))
        throw GameError(QStringLiteral("Stream write error"));
    return bytes;
}

void saveBitmap(const QImage &image, const FilePath &path) { writeLibraryFile(path, encodeBmp(image)); }

} // namespace mozaika
