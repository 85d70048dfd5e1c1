// Fixture pictures and trees for the tests.

#include "tests/support/fixture.h"

#include "system/system.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageWriter>
#include <QStringEncoder>
#include <QtEndian>
#include <stdexcept>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void PrintTo(const QString &text, std::ostream *os) { *os << '"' << text.toStdString() << '"'; }

void PrintTo(const QImage &image, std::ostream *os)
{
    *os << "QImage " << image.width() << "x" << image.height();
    // A null picture has no pixel to read, so only its size is printed then. The stream goes back
    // to decimal at the end, or later numbers in the same message would come out in hex.
    if (!image.isNull())
        *os << " top-left #" << std::hex << image.pixel(0, 0) << " bottom-right #"
            << image.pixel(image.width() - 1, image.height() - 1) << std::dec;
}

void mozaika::PrintTo(const ModeRow &row, std::ostream *os) { *os << row.button.toStdString(); }

namespace mozaika::test {

TempTree::TempTree()
{
    // Throwing here keeps a test from writing to paths built on a folder that was never made.
    if (!dir_.isValid())
        throw std::runtime_error("cannot make a temporary folder");
}

void TempTree::write(const QString &relative, const QByteArray &bytes) const
{
    // Through the game's own files, which take any name for a file's, on
    // Windows "NUL.bmp" too.
    const QString full = path(relative);
    // Parents already there are fine too, so a test may write its files in any order.
    QDir().mkpath(QFileInfo(full).absolutePath());
    sys::NewFile file(full);
    if (!file.write(bytes) || !file.publish(false))
        throw std::runtime_error("cannot write " + full.toStdString());
}

QByteArray TempTree::read(const QString &relative) const
{
    sys::FileReader file(path(relative));
    QByteArray bytes;
    // A file that cannot be opened gives empty bytes, the same as an empty file; use exists()
    // where the difference matters.
    if (file.isOpen())
        readRest(file, bytes, kMaxPictureFileBytes);
    return bytes;
}

void TempTree::mkdir(const QString &relative) const { QDir().mkpath(path(relative)); }

bool TempTree::exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }

QRgb coordPixel(int x, int y, int seed)
{
    // Pixel (300, 10) with seed 1 has red 44, green 10 and blue 1 | 0 | 4 = 5. Six bits of the
    // seed are kept, so seeds 64 apart give the same picture, as do columns or rows 512 apart.
    return qRgb(x & 255, y & 255, ((x >> 8) & 1) | (((y >> 8) & 1) << 1) | ((seed & 63) << 2));
}

QImage coordPicture(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Writing rows as QRgb relies on Format_RGB32 holding 32 bits a pixel; another format in
        // the line above would break this cast.
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = coordPixel(x, y, seed);
    }
    return image;
}

QImage solidPicture(QSize size, QRgb colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QImage quarters()
{
    QImage image(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            image.setPixel(x, y, y < 300 ? (x < 400 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                                         : (x < 400 ? qRgb(0, 0, 255) : qRgb(255, 255, 0)));
    return image;
}

QByteArray bmpBytes(const QImage &image) { return encodeBmp(image); }

QByteArray rawBmp(int width, int height, int bitCount, const QByteArray &palette, const QByteArray &pixels,
                  int compression, const QByteArray &masks)
{
    // The 14-byte file header and the 40-byte info header, all zero at first, so fields not set
    // below (reserved, image size apart, resolution) stay zero.
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    // The pixels start after headers, masks and palette: two palette colours and no masks give 54
    // + 0 + 8 = 62.
    const int offset = 54 + int(masks.size()) + int(palette.size());
    qToLittleEndian<quint32>(quint32(offset + pixels.size()), b.data() + 2);
    qToLittleEndian<quint32>(quint32(offset), b.data() + 10);
    qToLittleEndian<quint32>(40, b.data() + 14);
    // Sizes are written as given and never checked against the pixel bytes. The caller pads rows
    // to four bytes and orders them, and may pass a negative height for rows stored top down.
    qToLittleEndian<qint32>(width, b.data() + 18);
    qToLittleEndian<qint32>(height, b.data() + 22);
    qToLittleEndian<quint16>(1, b.data() + 26);
    qToLittleEndian<quint16>(quint16(bitCount), b.data() + 28);
    qToLittleEndian<quint32>(quint32(compression), b.data() + 30);
    qToLittleEndian<quint32>(quint32(pixels.size()), b.data() + 34);
    // Four bytes an entry. An empty palette writes 0, which the format reads as the full number of
    // colours for the bit depth.
    qToLittleEndian<quint32>(quint32(palette.size() / 4), b.data() + 46); // colours used
    return b + masks + palette + pixels;
}

QByteArray paletteOf(std::initializer_list<QRgb> colours)
{
    QByteArray p;
    for (QRgb c : colours) {
        const char quad[4] = {char(qBlue(c)), char(qGreen(c)), char(qRed(c)), 0};
        p += QByteArray(quad, 4);
    }
    return p;
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The format must be named, as a buffer has no file name to take it from.
    image.save(&buffer, "png");
    return bytes;
}

QByteArray pngChunk(const char *type, const QByteArray &data)
{
    // The CRC-32 of the type and data, as PNG and zlib compute it.
    const QByteArray covered = QByteArray(type, 4) + data;
    // The register starts as all ones and is inverted again when stored. For each bit, 0 - (crc &
    // 1) is either all ones or zero, so the polynomial is applied just when the bit shifted out is
    // 1.
    quint32 crc = 0xffffffffu;
    for (const char byte : covered) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
    }
    QByteArray chunk(4, '\0');
    // The length counts the data alone, without the four type bytes, though the CRC covers both.
    // An empty chunk is thus 12 bytes long with length 0.
    qToBigEndian<quint32>(quint32(data.size()), chunk.data());
    chunk += covered;
    QByteArray check(4, '\0');
    qToBigEndian<quint32>(crc ^ 0xffffffffu, check.data());
    return chunk + check;
}

QByteArray withChunksAfterHeader(const QByteArray &png, const QByteArray &chunks)
{
    constexpr int kHeaderEnd = 8 + 4 + 4 + 13 + 4; // signature, IHDR
    // The cut at byte 33 puts the new chunks ahead of the palette and the image data.
    return png.left(kHeaderEnd) + chunks + png.mid(kHeaderEnd);
}

namespace {

// A JPEG of width x height written row by row: `fill` writes row y's samples
// (input_components of them a pixel) into the row it is given.
QByteArray jpegOfRows(int width, int height, J_COLOR_SPACE space, int quality, bool progressive,
                      const std::function<void(int y, JSAMPLE *row)> &fill)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler must be in place before the compressor is created, since creating it can
    // already report errors. The standard handler ends the process on a fatal error, so no failure
    // returns to the caller.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    // With a null pointer and size 0, libjpeg allocates the buffer itself and grows it as needed;
    // it is ours to free afterwards.
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    // These describe the rows that `fill` supplies, not the file: for YCCK the rows are CMYK and
    // libjpeg converts them.
    info.input_components = space == JCS_GRAYSCALE ? 1 : cmyk ? 4 : 3;
    info.in_color_space = space == JCS_GRAYSCALE ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // Order matters: the defaults depend on the input colour space and overwrite the file's colour
    // space and quality, so both are set after them. The progressive scan script in turn depends
    // on the file's colour space and comes last.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, space);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // Four samples a pixel fit the widest case, CMYK; narrower rows use just the front part.
    std::vector<JSAMPLE> row(size_t(width) * 4);
    // jpeg_write_scanlines moves next_scanline on, which is what ends this loop.
    while (info.next_scanline < info.image_height) {
        fill(int(info.next_scanline), row.data());
        JSAMPROW rowPointer = row.data();
        jpeg_write_scanlines(&info, &rowPointer, 1);
    }
    // Finishing flushes the last bytes and sets `out` and `outSize`, so it comes before the copy;
    // the copy in turn comes before the buffer is freed.
    jpeg_finish_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(out), qsizetype(outSize));
    jpeg_destroy_compress(&info);
    std::free(out);
    return bytes;
}

} // namespace

QByteArray quartersJpeg(int side)
{
    // Not progressive on purpose of memory: a sequential JPEG is coded as rows arrive, while a
    // progressive one would keep all coefficients. With an odd side the right and lower quarters
    // are one pixel larger.
    return jpegOfRows(side, side, JCS_RGB, 50, false, [side](int y, JSAMPLE *row) {
        const bool top = y < side / 2;
        for (int x = 0; x < side; ++x) {
            const QRgb p = top ? (x < side / 2 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                               : (x < side / 2 ? qRgb(0, 0, 255) : qRgb(255, 255, 0));
            JSAMPLE *q = row + size_t(x) * 3;
            q[0] = JSAMPLE(qRed(p));
            q[1] = JSAMPLE(qGreen(p));
            q[2] = JSAMPLE(qBlue(p));
        }
    });
}

QByteArray jpegBytes(const QImage &source, J_COLOR_SPACE space, bool progressive)
{
    // A fixed 32-bit format lets the rows be read as QRgb below, whatever format the source has.
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const bool cmyk = space == JCS_CMYK || space == JCS_YCCK;
    return jpegOfRows(image.width(), image.height(), space, 100, progressive, [&](int y, JSAMPLE *row) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = line[x];
            if (space == JCS_GRAYSCALE) {
                row[size_t(x)] = JSAMPLE(qGray(p));
            } else if (cmyk) {
                // Adobe's inverted CMYK with no black ink: stored values = r, g, b, 255.
                JSAMPLE *q = row + size_t(x) * 4;
                q[0] = JSAMPLE(qRed(p));
                q[1] = JSAMPLE(qGreen(p));
                q[2] = JSAMPLE(qBlue(p));
                q[3] = 255;
            } else {
                JSAMPLE *q = row + size_t(x) * 3;
                q[0] = JSAMPLE(qRed(p));
                q[1] = JSAMPLE(qGreen(p));
                q[2] = JSAMPLE(qBlue(p));
            }
        }
    });
}

QByteArray progressiveJpegBomb()
{
    QByteArray bomb = jpegBytes(coordPicture(64, 64), JCS_GRAYSCALE, true);
    // Inside coded image data an FF byte is followed by a stuffed zero or a restart marker, so
    // scan data cannot be taken for this marker.
    const qsizetype sof = bomb.indexOf(QByteArray("\xFF\xC2", 2)); // start of a progressive frame
    if (sof < 0)
        throw std::runtime_error("no progressive frame");
    // After the marker come two length bytes and one of precision, which puts the height at +5 and
    // the width at +7, high byte first. Only the header changes; the coded data still belongs to a
    // 64 x 64 picture.
    bomb[sof + 5] = bomb[sof + 7] = char(0x7D); // height and width 0x7D00 = 32000
    bomb[sof + 6] = bomb[sof + 8] = char(0x00);
    return bomb;
}

QByteArray cp1251(const QString &text)
{
    const std::optional<QByteArray> bytes = sys::toWindows1251(text);
    // A character the code page lacks stops the test here instead of reaching the list as
    // something else.
    if (!bytes)
        throw std::runtime_error("not Windows-1251: " + text.toStdString());
    return *bytes;
}

QString folderOf(const ModeSettings &mode)
{
    QString folder = mode.PictureFolder;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return folder;
}

// Library decides this path, while addPictures joins its own from folderOf and a file name; the
// two must keep meaning the same file.
QString listPathOf(const ModeSettings &mode) { return Library().list(mode.PictureFolder).native; }

QString scratchPath() { return Library().scratch().native; }

// Seed 1 gives red 30. Red fits a byte up to seed 12 (250) and wraps from 13 on (270 becomes 14).
QRgb sampleColour(int seed) { return qRgb(10 + seed * 20, 200, 40); }

void addPictures(const TempTree &tree, const ModeSettings &mode, const QStringList &names, QSize pictureSize)
{
    // File names are appended directly, so the mode's folder has to end in a separator.
    const QString folder = folderOf(mode);
    tree.write(folder + QStringLiteral("Spisok.txt"), cp1251(names.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    for (int i = 0; i < names.size(); ++i) {
        // Seeds count from 1, so these pictures differ from coordPicture's default seed 0 until
        // the 64th name, where the six seed bits wrap. The sample below takes the same number,
        // which ties it to its picture.
        tree.write(folder + names[i] + QStringLiteral(".bmp"),
                   bmpBytes(coordPicture(pictureSize.width(), pictureSize.height(), i + 1)));
        tree.write(folder + names[i] + QStringLiteral("_образец.bmp"),
                   bmpBytes(solidPicture(QSize(60, 40), sampleColour(i + 1))));
    }
}

void addDecorations(const TempTree &tree)
{
    // JPEG is lossy, so the background's pixels may come back slightly off this colour; the
    // bitmaps below keep theirs exactly, each with its own grey.
    tree.write(QStringLiteral("Images/Fon/fon_vivozad.jpg"), jpegBytes(solidPicture(QSize(64, 48), qRgb(20, 30, 120))));
    tree.write(QStringLiteral("Images/lines1.bmp"), bmpBytes(solidPicture(QSize(577, 1), qRgb(250, 250, 250))));
    tree.write(QStringLiteral("Images/lines2.bmp"), bmpBytes(solidPicture(QSize(754, 1), qRgb(240, 240, 240))));
    tree.write(QStringLiteral("Images/lines3.bmp"), bmpBytes(solidPicture(QSize(1, 120), qRgb(230, 230, 230))));
    tree.mkdir(QStringLiteral("Images/Diruriz"));
}

const ModeRow &modeRow(const char *button)
{
    const ModeRow *row = findMode(QString::fromLatin1(button));
    // An unknown button raises an error naming it, rather than a null row being dereferenced;
    // mode() relies on this too.
    if (!row)
        throw std::runtime_error(std::string("no mode ") + button);
    return *row;
}

const ModeSettings &mode(const char *button) { return modeRow(button).settings; }

QImage piece(const ModeSettings &m, int k, int seed)
{
    const int edge = m.GridLast + 1, t = m.TileSize;
    // Pieces run row by row. With 3 tiles an edge of 116 pixels each, piece 5 gives column 4 % 3 =
    // 1 and row 4 / 3 = 1, so its corner is (116, 116).
    return coordPicture(kPictureEdge, kPictureEdge, seed).copy((k - 1) % edge * t, (k - 1) / edge * t, t, t);
}

bool isSolid(const QImage &image, QRgb colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != colour)
                return false;
    // A null picture skips the loops, so it is refused here instead of passing as solid.
    return !image.isNull();
}

QMap<QString, QByteArray> treeSnapshot(const QString &root, bool times)
{
    QMap<QString, QByteArray> all;
    // Hidden and system entries are listed so that stray files show up, and links are not
    // followed, so what they point to stays out of the snapshot.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray entry;
        const sys::Kind kind = sys::kindAt(path);
        // Links get their target alone; the change times below are left off them even with
        // `times`.
        if (kind == sys::Kind::Link) {
            entry = "link " + sys::linkTarget(path).toUtf8();
        } else if (kind == sys::Kind::Folder) {
            entry = "folder";
        } else {
            QFile file(path);
            entry = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        }
        if (times && kind != sys::Kind::Link) {
            const sys::Stamp stamp = sys::stampOf(path);
            entry += QStringLiteral(" [%1 %2 %3]").arg(int(kind)).arg(stamp.size).arg(stamp.modified).toUtf8();
        }
        // Keys keep the leading slash ("/Images/lines1.bmp") when the root has none at its end,
        // and without the root two different trees can be compared.
        all.insert(path.mid(root.size()), entry);
    }
    return all;
}

QString errorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const GameError &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

namespace {

qint64 statusBytes(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

} // namespace

qint64 peakBytesDuring(const std::function<void()> &action)
{
    // Writing 5 there sets the peak back to what the process holds now.
    QFile peak(QStringLiteral("/proc/self/clear_refs"));
    const bool reset = peak.open(QIODevice::WriteOnly) && peak.write("5") == 1;
    // QFile buffers the byte, so closing is what hands it to the kernel; it must happen before the
    // first reading and before the action.
    peak.close();
    const qint64 before = statusBytes("VmRSS:");
    action();
    const qint64 after = statusBytes("VmHWM:");
    // Without the reset an earlier peak could be counted as the action's, so any failed step gives
    // -1. Growth is measured in resident pages: memory the action reuses from what the process
    // already holds does not show.
    return reset && before >= 0 && after >= 0 ? after - before : -1;
}

void startProgram(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.start(program, arguments);
#ifdef Q_OS_WIN
    // At most three starts in all, repeated just for a failure to start, not for a timeout. The
    // third start is not waited for, so callers still have to wait for the process themselves.
    for (int attempt = 1; attempt < 3 && !process.waitForStarted(60000) && process.error() == QProcess::FailedToStart;
         ++attempt)
        process.start(program, arguments);
#endif
}

bool underWine()
{
#ifdef Q_OS_WIN
    const HMODULE system = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports this function and Windows' own does not. The module handle is not
    // counted, so nothing has to be released.
    return system && GetProcAddress(system, "wine_get_version");
#else
    return false;
#endif
}

} // namespace mozaika::test
