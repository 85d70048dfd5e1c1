// JPEG through libjpeg: the library's error code becomes "JPEG error #<code>";
// pictures are decoded no larger than needed, within a memory ceiling, and
// photographs are turned the way the camera was held (Exif).

#include "core/decoders.h"

#include "core/error.h"
#include "system/jump.h"
#include "system/system.h"

#include <QTransform>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace mozaika {

namespace {

[[noreturn]] void jpegError(int code)
{
    // These three say the picture is past the ceilings, not damaged.
    const bool tooLarge = code == JERR_IMAGE_TOO_BIG || code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE;
    throw GameError(QStringLiteral("JPEG error #%1").arg(code),
                    tooLarge ? GameError::Kind::TooLarge : GameError::Kind::Other);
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

[[noreturn]] void fail(j_decompress_ptr info, int code)
{
    info->err->msg_code = code;
    onJpegError(reinterpret_cast<j_common_ptr>(info));
}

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

// A picture's pixels, those of a large one in huge pages where the system
// offers them: a screen-sized background otherwise costs a page fault for
// every 4 KiB on its first drawing.
QImage largePicture(int width, int height)
{
    const size_t bytes = size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * 4;
    void *memory = bytes >= 2 * 1024 * 1024 ? sys::allocateLarge(bytes) : nullptr;
    if (!memory)
        return QImage(width, height, kPictureFormat); // null when that fails too
    return QImage(static_cast<uchar *>(memory), width, height, qsizetype(width) * 4, kPictureFormat, sys::freeLarge,
                  memory);
}

// What libjpeg keeps besides the output: a file of several scans is held
// whole as coefficients, however small it is decoded; two bytes each.
qint64 coefficientBytes(const jpeg_decompress_struct &info)
{
    if (!jpeg_has_multiple_scans(const_cast<j_decompress_ptr>(&info)))
        return 0;
    qint64 blocks = 0;
    for (int i = 0; i < info.num_components; ++i)
        blocks += qint64(info.comp_info[i].width_in_blocks) * info.comp_info[i].height_in_blocks;
    return blocks * DCTSIZE2 * qint64(sizeof(JCOEF));
}

// The smallest power-of-two reduction that still gives what is asked for.
void chooseScale(jpeg_decompress_struct &info, const JpegRequest &request, const QRect &region)
{
    unsigned denominator = 1;
    const auto side = [](JDIMENSION length, unsigned d) { return (length + d - 1) / d; };
    // Within the ceiling: the largest picture's pixels fill it.
    const auto fitsMemory = [&](JDIMENSION width, JDIMENSION height, unsigned d) {
        return qint64(side(width, d)) * side(height, d) * 4 <= kMaxDecodingBytes;
    };
    if (request.regionEdge > 0) {
        const JDIMENSION width = JDIMENSION(region.width()), height = JDIMENSION(region.height());
        const auto longEnough = [&](unsigned d) {
            return side(std::min(width, height), d) >= unsigned(request.regionEdge);
        };
        while (denominator < 8 && (!fitsMemory(width, height, denominator) || longEnough(denominator * 2)))
            denominator *= 2;
    } else if (request.shorterSide > 0) {
        const auto fits = [&](unsigned d) {
            return sideAllowed(side(info.image_width, d)) && sideAllowed(side(info.image_height, d)) &&
                   fitsMemory(info.image_width, info.image_height, d);
        };
        const auto longEnough = [&](unsigned d) {
            return side(std::min(info.image_width, info.image_height), d) >= unsigned(request.shorterSide);
        };
        while (denominator < 8 && (!fits(denominator) || longEnough(denominator * 2)))
            denominator *= 2;
    } else if (request.atLeast.isValid()) {
        const auto bigEnough = [&](unsigned d) {
            return side(info.image_width, d) >= unsigned(request.atLeast.width()) &&
                   side(info.image_height, d) >= unsigned(request.atLeast.height());
        };
        while (denominator < 8 && bigEnough(denominator * 2))
            denominator *= 2;
    }
    info.scale_num = 1;
    info.scale_denom = denominator;
    jpeg_calc_output_dimensions(&info);
}

// Decodes rows `first` to `end` - 1 into `image` (from its top row), through
// `cmykRow` for CMYK files.
void readRows(jpeg_decompress_struct &info, QImage &image, JDIMENSION first, JDIMENSION end,
              std::vector<JSAMPLE> &cmykRow)
{
    const bool cmyk = info.out_color_space == JCS_CMYK;
    if (cmyk)
        cmykRow.resize(size_t(info.output_width) * 4);
    while (info.output_scanline < end) {
        uchar *line = image.scanLine(int(info.output_scanline - first));
        JSAMPROW row = cmyk ? cmykRow.data() : line;
        // The memory source never suspends: no row means no more data.
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
            fail(&info, JWRN_JPEG_EOF);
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
}

// Reads the rows that are not kept, so that damage there is found too.
void readRemainingRows(jpeg_decompress_struct &info, std::vector<JSAMPLE> &scratchRow)
{
    if (info.output_scanline >= info.output_height)
        return;
    // Skipping rows still reads their data, but libjpeg skips to the very
    // end without reading anything: stop one row short and read that.
    if (info.output_height - info.output_scanline > 1)
        jpeg_skip_scanlines(&info, info.output_height - info.output_scanline - 1);
    scratchRow.resize(size_t(info.output_width) * 4);
    JSAMPROW row = scratchRow.data();
    if (jpeg_read_scanlines(&info, &row, 1) != 1)
        fail(&info, JWRN_JPEG_EOF);
}

// The picture's left `width` columns, in view of its pixels without a copy.
QImage leftPart(QImage image, int width)
{
    if (image.width() <= width)
        return image;
    auto *whole = new QImage(std::move(image));
    return QImage(whole->bits(), width, whole->height(), whole->bytesPerLine(), kPictureFormat,
                  [](void *owner) { delete static_cast<QImage *>(owner); }, whole);
}

// Decodes the rectangle `region` (in the picture's own pixels) of a
// decompression just started, at its scale, into `image`: only its columns
// (and a margin) are decoded, the rows above it skipped, those below read
// past. Returns where in `image` the rectangle is.
QRect decodeRegion(jpeg_decompress_struct &info, const QRect &region, QImage &image, std::vector<JSAMPLE> &cmykRow,
                   std::vector<JSAMPLE> &scratchRow)
{
    const unsigned d = info.scale_denom;
    const JDIMENSION x0 = JDIMENSION(region.left()) / d, y0 = JDIMENSION(region.top()) / d;
    const JDIMENSION x1 = std::min(info.output_width, (JDIMENSION(region.left() + region.width()) + d - 1) / d);
    const JDIMENSION y1 = std::min(info.output_height, (JDIMENSION(region.top() + region.height()) + d - 1) / d);
    if (x1 <= x0 || y1 <= y0)
        fail(&info, JERR_IMAGE_TOO_BIG);
    // To whole blocks, a block more on either side where there is one: next
    // to a crop's edge the colour upsampling has no neighbour.
    const JDIMENSION margin = 16;
    JDIMENSION x = x0 > margin ? x0 - margin : 0;
    JDIMENSION width = std::min(info.output_width, x1 + margin) - x;
    if (width < info.output_width)
        jpeg_crop_scanline(&info, &x, &width);
    if (y0 > 0)
        jpeg_skip_scanlines(&info, y0);
    image = largePicture(int(info.output_width), int(y1 - y0));
    if (image.isNull())
        fail(&info, JERR_OUT_OF_MEMORY);
    readRows(info, image, y0, y1, cmykRow);
    readRemainingRows(info, scratchRow);
    return QRect(int(x0 - x), 0, int(x1 - x0), int(y1 - y0));
}

// A file's bytes, read a piece at a time as libjpeg asks for them.
struct ReaderSource {
    jpeg_source_mgr pub{};
    const ReadSome *read = nullptr;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(64 * 1024);
    qint64 total = 0;
};

void startReading(j_decompress_ptr) {}
void endReading(j_decompress_ptr) {}

boolean readMore(j_decompress_ptr info)
{
    auto *source = reinterpret_cast<ReaderSource *>(info->src);
    const qint64 n = (*source->read)(reinterpret_cast<char *>(source->buffer.data()), qint64(source->buffer.size()));
    // The data ending before the picture does is damage, as in memory; a
    // file that grows past the ceiling while it is read is too large.
    if (n <= 0)
        fail(info, JWRN_JPEG_EOF);
    source->total += n;
    if (source->total > kMaxPictureFileBytes)
        fail(info, JERR_IMAGE_TOO_BIG);
    source->pub.next_input_byte = source->buffer.data();
    source->pub.bytes_in_buffer = size_t(n);
    return TRUE;
}

void skipBytes(j_decompress_ptr info, long count)
{
    jpeg_source_mgr &source = *info->src;
    while (count > long(source.bytes_in_buffer)) {
        count -= long(source.bytes_in_buffer);
        readMore(info);
    }
    if (count > 0) {
        source.next_input_byte += count;
        source.bytes_in_buffer -= size_t(count);
    }
}

// Decodes from the source `useSource` gives libjpeg.
QImage decodeFrom(const std::function<void(j_decompress_ptr)> &useSource, const JpegRequest &request)
{
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    jpeg_progress_mgr progress{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onJpegError;
    errors.pub.emit_message = onJpegMessage;
    progress.progress_monitor = onJpegProgress;

    // Everything with a destructor lives outside the jump.
    QImage image;
    QRect kept, region = request.region;
    int orientation = 1;
    std::vector<JSAMPLE> cmykRow, scratchRow;
    if (MOZAIKA_SETJMP(errors.jump)) {
        const int code = errors.pub.msg_code;
        jpeg_destroy_decompress(&info);
        jpegError(code);
    }
    jpeg_create_decompress(&info);
    info.progress = &progress;
    // Whatever else a file asks for, libjpeg takes no more than this.
    info.mem->max_memory_to_use = long(kMaxDecodingBytes);
    useSource(&info);
    const bool turned = request.orientation || request.regionOf;
    if (turned)
        jpeg_save_markers(&info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&info, TRUE);
    if (turned)
        orientation = exifOrientation(info.marker_list);
    if (request.orientation)
        *request.orientation = orientation;
    if (request.fullSize)
        *request.fullSize = QSize(int(info.image_width), int(info.image_height));
    // The picture's own size, as for every format, whatever it is decoded at.
    if (!sideAllowed(info.image_width) || !sideAllowed(info.image_height))
        fail(&info, JERR_IMAGE_TOO_BIG);
    if (request.coefficientBytes)
        *request.coefficientBytes = coefficientBytes(info);
    if (request.headerOnly) {
        jpeg_destroy_decompress(&info);
        return QImage();
    }
    // A small progressive file of a huge picture would take gigabytes.
    if (coefficientBytes(info) > kMaxDecodingBytes)
        fail(&info, JERR_IMAGE_TOO_BIG);
    if (request.regionOf) {
        try {
            region = request.regionOf(QSize(int(info.image_width), int(info.image_height)), orientation);
        } catch (...) {
            jpeg_destroy_decompress(&info);
            throw;
        }
    }
    chooseScale(info, request, region);
    if (!sideAllowed(info.output_width) || !sideAllowed(info.output_height))
        fail(&info, JERR_IMAGE_TOO_BIG);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
#else
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_ARGB;
#endif
    // A memory ceiling for every picture, as for every format.
    if (request.regionEdge == 0 &&
        qint64(info.output_width) * info.output_height * 4 > kMaxDecodingBytes && !request.topLeft.isValid())
        fail(&info, JERR_IMAGE_TOO_BIG);
    jpeg_start_decompress(&info);
    if (request.regionEdge > 0) {
        kept = decodeRegion(info, region, image, cmykRow, scratchRow);
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        return image.copy(kept);
    }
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
    if (image.isNull())
        fail(&info, JERR_OUT_OF_MEMORY);
    readRows(info, image, 0, rows, cmykRow);
    readRemainingRows(info, scratchRow);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    // The columns beyond are left out of view, not copied away.
    return leftPart(std::move(image), keptWidth);
}

} // namespace

QImage decodeJpegWith(QByteArrayView data, const JpegRequest &request)
{
    if (data.size() > kMaxPictureFileBytes)
        jpegError(JERR_IMAGE_TOO_BIG);
    return decodeFrom(
        [data](j_decompress_ptr info) {
            jpeg_mem_src(info, reinterpret_cast<const unsigned char *>(data.data()),
                         static_cast<unsigned long>(data.size()));
        },
        request);
}

QImage decodeJpegWith(const ReadSome &read, const JpegRequest &request)
{
    ReaderSource source;
    source.read = &read;
    source.pub.init_source = startReading;
    source.pub.fill_input_buffer = readMore;
    source.pub.skip_input_data = skipBytes;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = endReading;
    return decodeFrom([&source](j_decompress_ptr info) { info->src = &source.pub; }, request);
}

QTransform asShotTransform(QSize stored, int orientation)
{
    // (x, y) of the stored picture, W x H, lands at these coordinates.
    const qreal w = stored.width(), h = stored.height();
    switch (orientation) {
    case 2: return QTransform(-1, 0, 0, 1, w, 0);  // (W - x, y)
    case 3: return QTransform(-1, 0, 0, -1, w, h); // (W - x, H - y)
    case 4: return QTransform(1, 0, 0, -1, 0, h);  // (x, H - y)
    case 5: return QTransform(0, 1, 1, 0, 0, 0);   // (y, x)
    case 6: return QTransform(0, 1, -1, 0, h, 0);  // (H - y, x)
    case 7: return QTransform(0, -1, -1, 0, h, w); // (H - y, W - x)
    case 8: return QTransform(0, -1, 1, 0, 0, w);  // (y, W - x)
    default: return QTransform();
    }
}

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

QImage decodeJpeg(QByteArrayView data) { return decodeJpegWith(data, {}); }

namespace {

// Orientations 5 to 8 stand the picture on its side.
QSize seenSize(QSize stored, int orientation)
{
    return orientation >= 5 && orientation <= 8 ? stored.transposed() : stored;
}


} // namespace

ReadSome readerOf(QByteArrayView data)
{
    return [data, at = qsizetype(0)](char *to, qint64 max) mutable {
        const qint64 n = std::min<qint64>(max, data.size() - at);
        if (n <= 0)
            return qint64(0); // nothing left, or no bytes at all (a null view)
        std::memcpy(to, data.data() + at, size_t(n));
        at += qsizetype(n);
        return n;
    };
}

QImage decodePhotoJpeg(const ReadSome &read, int shorterSide, QSize *photoSize)
{
    int orientation = 1;
    QSize full;
    JpegRequest request;
    request.shorterSide = std::max(1, shorterSide);
    request.orientation = &orientation;
    request.fullSize = &full;
    const QImage image = decodeJpegWith(read, request);
    if (photoSize)
        *photoSize = seenSize(full, orientation);
    return asShot(image, orientation);
}

QImage decodePhotoJpeg(QByteArrayView data, int shorterSide, QSize *photoSize)
{
    return decodePhotoJpeg(readerOf(data), shorterSide, photoSize);
}

QImage decodePhotoJpegSquare(const ReadSome &read, int edge, const std::function<QRect(QSize photo)> &square)
{
    int orientation = 1;
    JpegRequest request;
    request.orientation = &orientation;
    // The square as the photo is seen, back in its pixels as stored.
    request.regionOf = [&square](QSize full, int turn) {
        const QRect seen = square(seenSize(full, turn));
        return asShotTransform(full, turn).inverted().mapRect(QRectF(seen)).toAlignedRect();
    };
    request.regionEdge = std::max(1, edge);
    const QImage image = decodeJpegWith(read, request);
    return asShot(image, orientation);
}

QImage decodePhotoJpegSquare(QByteArrayView data, int edge, const std::function<QRect(QSize photo)> &square)
{
    return decodePhotoJpegSquare(readerOf(data), edge, square);
}

} // namespace mozaika
