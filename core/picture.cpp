// Pictures by their file: the decoder chosen by the extension, the shared
// rules of every decoded picture.

#include "core/decoders.h"

#include "core/error.h"

#include <QImageReader>

namespace mozaika {

QImage asPicture(QImage image)
{
    // The parameter is this function's own QImage, so converting it in place leaves the caller's
    // image as it was. Code that steps through rows at four bytes a pixel, as cutSquare does,
    // needs this format.
    if (image.format() != kPictureFormat)
        image.convertTo(kPictureFormat);
    return image;
}

void allowLargestPictures()
{
    // Qt refuses images over 256 MiB by default; ours are bounded by their
    // sides before any reader allocates, and the largest fills 256 MiB.
    static const bool raised = [] {
        // The limit is given in MiB, so this comes to 512. The static's initialiser runs once,
        // even when several threads call together.
        QImageReader::setAllocationLimit(int(2 * kMaxDecodingBytes / (1024 * 1024)));
        return true;
    }();
    Q_UNUSED(raised);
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
    // Checked before the read, so an unknown extension gives its own error whether or not the file
    // can be opened.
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
        // The intersection keeps copy from padding: an 800 x 600 picture for a 1024 x 768 window
        // comes back as 800 x 600.
        return stretched ? picture.scaled(window, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         : picture.copy(QRect(QPoint(0, 0), window).intersected(picture.rect()));
    }
    JpegRequest request;
    (stretched ? request.atLeast : request.topLeft) = window;
    const QImage picture = decodeJpegWith(bytes, request);
    // Decoding smaller by powers of two seldom lands on the window's exact size, so the rest of
    // the scaling, which may change the proportions, is done here.
    if (stretched && picture.size() != window)
        return picture.scaled(window, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

void saveBitmap(const QImage &image, const FilePath &path) { writeLibraryFile(path, encodeBmp(image)); }

} // namespace mozaika
