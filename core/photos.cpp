// The player's photos read by their content, and made into pictures.

#include "core/photos.h"

#include "core/decoders.h"
#include "core/modes.h"
#include "core/picture.h"
#include "core/player_file.h"
#include "core/turned_tiles.h"

#include <QtEndian>

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <limits>

namespace mozaika::pictures {

using Kind = GameError::Kind;

namespace {

// A square inside a photo of that size, or the refusal that says it is not.
QRect requireInside(const QRect &square, QSize photo)
{
    if (square.width() != square.height() || square.isEmpty() || !QRect(QPoint(), photo).contains(square))
        refuse(QStringLiteral("The square %1,%2,%3 is not inside the picture (%4 x %5)")
                   .arg(square.x())
                   .arg(square.y())
                   .arg(square.width())
                   .arg(photo.width())
                   .arg(photo.height()));
    return square;
}

// The pixels a bitmap's header promises, for the ceilings: its sides as it
// says them, (0, 0) when it says nothing readable.
QSize bmpDeclaredSize(const QByteArray &bytes)
{
    // The first 26 bytes copied out, so that every read below is inside an
    // array of known size.
    std::array<uchar, 26> head{};
    if (bytes.size() < qsizetype(head.size()))
        return QSize();
    std::memcpy(head.data(), bytes.constData(), head.size());
    const quint32 header = qFromLittleEndian<quint32>(head.data() + 14);
    if (header == 12)
        return QSize(qFromLittleEndian<quint16>(head.data() + 18), qFromLittleEndian<quint16>(head.data() + 20));
    return QSize(std::abs(qFromLittleEndian<qint32>(head.data() + 18)),
                 std::abs(qFromLittleEndian<qint32>(head.data() + 22)));
}

// The bytes that told a file's kind (none where the decoder reads on after
// them), then the rest of the file open, a piece at a time; `failed` is set
// when the file cannot be read.
ReadSome headThenRest(QByteArrayView head, sys::FileReader &file, bool &failed)
{
    return [fromHead = readerOf(head), &file, &failed](char *to, qint64 max) -> qint64 {
        if (const qint64 n = fromHead(to, max); n > 0)
            return n;
        const qint64 n = file.read(to, max);
        failed = failed || n < 0;
        return n;
    };
}

} // namespace

Photo readPhoto(const QString &path, int shorterSide, const std::optional<QRect> &square)
{
    const QString &what = kPhotoFile.what;
    const auto refused = [&](const QString &why, Kind kind = Kind::PictureUnreadable) -> Photo {
        refuse(QStringLiteral("%1 %2: %3").arg(what, path, why), kind);
    };
    const auto tooLarge = [&] {
        return refused(QStringLiteral("the picture is too large (over %1 pixels on a side, or over %2 MiB to decode)")
                           .arg(kMaxPictureSide)
                           .arg(kMaxDecodingBytes / (1024 * 1024)),
                       Kind::TooLarge);
    };
    // A whole picture; the square asked for must be inside it.
    const auto whole = [&](const QImage &image) {
        if (square)
            requireInside(*square, image.size());
        return Photo{image, image.size(), image.rect()};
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
            return whole(decodePng(pngPixelChunks(headThenRest({}, file, readFailed))));
        }
        if (head.startsWith("\xFF\xD8\xFF")) {
            // Read a piece at a time as it is decoded, never held whole: the
            // bytes that told its kind, then the rest from the file open.
            const ReadSome read = headThenRest(head, file, readFailed);
            Photo photo;
            if (square) {
                photo.image = decodePhotoJpegSquare(read, std::max(1, shorterSide), [&](QSize size) {
                    photo.size = size;
                    return photo.shown = requireInside(*square, size);
                });
                return photo;
            }
            photo.image = decodePhotoJpeg(read, shorterSide > 0 ? shorterSide : std::numeric_limits<int>::max(),
                                          &photo.size);
            photo.shown = QRect(QPoint(), photo.size);
            return photo;
        }
        // The rest from the file already open, after the bytes that told its kind.
        QByteArray bytes = head;
        bytes.reserve(qsizetype(file.size()));
        refuseShortRead(readRest(file, bytes, kMaxPictureFileBytes), path, kPhotoFile);
        if (bytes.startsWith("BM")) {
            // The same ceilings as for the other formats, said the same way.
            const QSize declared = bmpDeclaredSize(bytes);
            if (declared.width() > kMaxPictureSide || declared.height() > kMaxPictureSide ||
                qint64(declared.width()) * declared.height() * 4 > kMaxDecodingBytes)
                return tooLarge();
            return whole(decodeBmp(bytes));
        }
    } catch (const GameError &e) {
        if (readFailed)
            return refused(QStringLiteral("it cannot be read whole (%1)").arg(sys::lastError()));
        if (e.message().startsWith(what) || e.message().startsWith(QLatin1String("The square")))
            throw;
        if (e.kind() == GameError::Kind::TooLarge)
            return tooLarge();
        return refused(QStringLiteral("the picture is damaged (%1)").arg(e.message()));
    }
    return refused(QStringLiteral("it is not a JPEG, PNG or BMP picture"));
}

qint64 readingBytes(const QString &path, int shorterSide)
{
    // The ceilings' worth: the pixels twice over, the file, the coefficients.
    constexpr qint64 kMost = 2 * kMaxDecodingBytes + kMaxPictureFileBytes + kMaxDecodingBytes;
    sys::FileReader file(path);
    if (!file.isOpen())
        return kMost;
    QByteArray head(30, '\0');
    const qint64 got = file.read(head.data(), head.size());
    if (got < 0)
        return kMost;
    head.truncate(qsizetype(got));
    qint64 pixels = -1, bytesPerPixel = 4, held = 0;
    if (head.startsWith("\x89PNG\r\n\x1a\n") && head.size() >= 26) {
        pixels = qint64(qFromBigEndian<quint32>(head.constData() + 16)) * qFromBigEndian<quint32>(head.constData() + 20);
        bytesPerPixel = quint8(head[24]) == 16 ? 8 : 4;
        held = file.size(); // its pixel data, compressed, is gathered before it is decoded
    } else if (head.startsWith("BM")) {
        const QSize size = bmpDeclaredSize(head);
        pixels = qint64(size.width()) * size.height();
        held = file.size(); // read whole, then decoded
    } else if (head.startsWith("\xFF\xD8\xFF")) {
        // Read a piece at a time; a file of several scans is held whole in
        // libjpeg as coefficients, however small it is decoded.
        try {
            QSize full;
            JpegRequest header;
            header.fullSize = &full;
            header.coefficientBytes = &held;
            header.headerOnly = true;
            bool failed = false;
            decodeJpegWith(headThenRest(head, file, failed), header);
            // Decoded smaller by a power of two while the shorter side keeps
            // what is asked, as readPhoto does.
            int d = 1;
            while (d < 8 && std::min(full.width(), full.height()) / (2 * d) >= shorterSide)
                d *= 2;
            pixels = qint64((full.width() + d - 1) / d) * ((full.height() + d - 1) / d);
        } catch (const GameError &) {
        }
    }
    if (pixels < 0)
        return kMost;
    return std::min(kMost, 2 * pixels * bytesPerPixel + held);
}

QRect centredSquare(QSize photo)
{
    const int side = std::min(photo.width(), photo.height());
    return {(photo.width() - side) / 2, (photo.height() - side) / 2, side, side};
}

QImage cutSquare(const Photo &photo, const QRect &square, int edge)
{
    requireInside(square, photo.size);
    // The pixels may be of a part of the photo, decoded smaller than it is.
    const double scale = double(photo.image.width()) / photo.shown.width();
    const QRectF in((square.x() - photo.shown.x()) * scale, (square.y() - photo.shown.y()) * scale,
                    square.width() * scale, square.height() * scale);
    const QRect pixels = in.toAlignedRect().intersected(photo.image.rect());
    // Scaled from a view of those pixels, not from a copy of them.
    const QImage part = asPicture(photo.image);
    const QImage view(part.constBits() + qsizetype(pixels.y()) * part.bytesPerLine() + pixels.x() * 4, pixels.width(),
                      pixels.height(), part.bytesPerLine(), kPictureFormat);
    return view.scaled(edge, edge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(kPictureFormat);
}

namespace {

NewPicture makePictureHere(const QString &path, const std::optional<QRect> &square)
{
    // A square of the player's choosing may be small: the photo at its own
    // size keeps it sharp. The centred one needs no more than twice the picture.
    const Photo photo = readPhoto(path, square ? kPictureEdge : 2 * kPictureEdge, square);
    const QImage picture = cutSquare(photo, square.value_or(centredSquare(photo.size)), kPictureEdge);
    NewPicture made{encodeBmp(picture),
                    encodeBmp(picture.scaled(kSampleEdge, kSampleEdge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)),
                    {}};
    for (const ModeRow &row : modeTable())
        if (row.settings.rotates())
            made.turned.insert(row.settings.GridLast, encodeBmp(storedForDealing(picture, row.settings)));
    return made;
}

// How long a thread of the pool may take to start before the system is
// taken to let none start.
constexpr int kThreadStartMs = 10000;

} // namespace

NewPicture makePicture(const QString &path, const std::optional<QRect> &square)
{
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread()))
        return makePictureHere(path, square);
    // Shared with the work, which may still start after this has given up.
    struct Work {
        QSemaphore started, done;
        NewPicture picture;
        std::exception_ptr failure;
    };
    auto work = std::make_shared<Work>();
    pool->start([work, path, square] {
        work->started.release();
        try {
            work->picture = makePictureHere(path, square);
        } catch (...) {
            work->failure = std::current_exception();
        }
        work->done.release();
    });
    if (!work->started.tryAcquire(1, kThreadStartMs))
        refuse(QStringLiteral("%1 %2: the system lets no more threads start (this account's limit of processes is "
                              "reached); close some programs and try again")
                   .arg(kPhotoFile.what, path),
               Kind::NoThread);
    work->done.acquire();
    if (work->failure)
        std::rethrow_exception(work->failure);
    return work->picture;
}

} // namespace mozaika::pictures
