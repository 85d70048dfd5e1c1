#include "picture.h"

#include "error.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace mozaika {

namespace {

[[noreturn]] void invalidBitmap() { throw GameError(QStringLiteral("Bitmap image is not valid")); }
[[noreturn]] void jpegError(int code) { throw GameError(QStringLiteral("JPEG error #%1").arg(code)); }

bool sideAllowed(qint64 side) { return side >= 1 && side <= kMaxPictureSide; }

// Checks what Qt's reader would otherwise trust: the dimensions (before any
// allocation) and, for uncompressed pixels, that the file really holds the rows
// its header promises at the offset it gives.
void checkBmpHeader(QByteArrayView data)
{
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(data.data() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(data.data() + at); };
    const auto i32 = [&](qsizetype at) { return qFromLittleEndian<qint32>(data.data() + at); };

    if (data.size() < 26 || data[0] != 'B' || data[1] != 'M')
        invalidBitmap();
    const qint64 offset = u32(10);
    const qint64 headerSize = u32(14);
    qint64 width = 0, height = 0, bitCount = 0, compression = 0;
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
    checkBmpHeader(data);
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
    QImage image = reader.read();
    if (image.isNull() || !sideAllowed(image.width()) || !sideAllowed(image.height()))
        invalidBitmap();
    return asPicture(std::move(image));
}

QImage decodeJpeg(QByteArrayView data)
{
    jpeg_decompress_struct info{};
    JpegErrorManager errors{};
    jpeg_progress_mgr progress{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onJpegError;
    errors.pub.emit_message = onJpegMessage;
    progress.progress_monitor = onJpegProgress;

    QImage image;
    std::vector<JSAMPLE> cmykRow;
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
    jpeg_read_header(&info, TRUE);
    if (!sideAllowed(info.image_width) || !sideAllowed(info.image_height)) {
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
    image = QImage(int(info.output_width), int(info.output_height), kPictureFormat);
    if (image.isNull()) {
        info.err->msg_code = JERR_OUT_OF_MEMORY;
        onJpegError(reinterpret_cast<j_common_ptr>(&info));
    }
    if (cmyk)
        cmykRow.resize(size_t(info.output_width) * 4);
    while (info.output_scanline < info.output_height) {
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
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return image;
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

#ifdef Q_OS_UNIX
// Plain system calls: a swap writes and reads the scratch file every time, and
// QFile adds system calls of its own (metadata queries, a read to find the end).
namespace {

struct Descriptor {
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QByteArray readLibraryFile(const FilePath &path)
{
    const QByteArray name = QFile::encodeName(path.native);
    Descriptor file{path.native.contains(QChar(0)) ? -1 : ::open(name.constData(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode))
        throw GameError(QStringLiteral("Cannot open file %1").arg(path.built));
    // Nothing we read is this large; refuse it as the format's error below.
    if (info.st_size > kMaxPictureFileBytes)
        return QByteArray();
    QByteArray bytes(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return QByteArray(); // shorter than it was a moment ago
        done += got;
    }
    return bytes;
}

void writeLibraryFile(const FilePath &path, const QByteArray &bytes)
{
    const QByteArray name = QFile::encodeName(path.native);
    Descriptor file{path.native.contains(QChar(0)) ? -1
                                                   : ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)};
    if (file.fd < 0)
        throw GameError(QStringLiteral("Cannot create file %1").arg(path.built));
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(file.fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            throw GameError(QStringLiteral("Stream write error"));
        done += put;
    }
    const int fd = std::exchange(file.fd, -1);
    if (::close(fd) != 0)
        throw GameError(QStringLiteral("Stream write error"));
}
#else
QByteArray readLibraryFile(const FilePath &path)
{
    QFile file(path.native);
    if (path.native.contains(QChar(0)) || !file.open(QIODevice::ReadOnly))
        throw GameError(QStringLiteral("Cannot open file %1").arg(path.built));
    const qint64 size = file.size();
    if (size > kMaxPictureFileBytes)
        return QByteArray();
    QByteArray bytes = file.readAll();
    if (bytes.size() != size)
        return QByteArray();
    return bytes;
}

void writeLibraryFile(const FilePath &path, const QByteArray &bytes)
{
    QFile file(path.native);
    if (path.native.contains(QChar(0)) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw GameError(QStringLiteral("Cannot create file %1").arg(path.built));
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw GameError(QStringLiteral("Stream write error"));
    file.close();
    if (file.error() != QFileDevice::NoError)
        throw GameError(QStringLiteral("Stream write error"));
}
#endif

QImage loadPicture(const FilePath &path, const std::function<QByteArray(const FilePath &)> &read)
{
    const QString ext = extensionOf(path.built);
    checkExtension(ext);
    return decodePicture(read(path), ext);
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
