#pragma once

// Pictures in and out: Windows bitmaps and PNG through Qt's readers, BMP out
// through Qt's writer, JPEG through libjpeg; each decoded picture opaque and
// bounded in size.

#include "core/files.h"

#include <QByteArray>
#include <QImage>
#include <functional>

namespace mozaika {

class GameError;

// Pictures wider or taller than this are refused before anything is
// allocated, in every format (a photo's own size counts, however small it
// is decoded): one rule for photos of any kind. Larger than a 108-megapixel
// phone's photo.
constexpr int kMaxPictureSide = 16384;
// No more working memory than this for one decoder (the largest picture's
// pixels fill as much; libjpeg's coefficients of a many-scan file too).
constexpr qint64 kMaxDecodingBytes = 256ll * 1024 * 1024;

// Every decoded picture is opaque 0xffRRGGBB (QImage::Format_RGB32).
constexpr QImage::Format kPictureFormat = QImage::Format_RGB32;

// Reads up to `max` bytes into `buffer`: 0 at the end, -1 on an error.
using ReadSome = std::function<qint64(char *buffer, qint64 max)>;
// Bytes in memory (which must outlive it), as a reader gives them.
ReadSome readerOf(QByteArrayView data);

// Windows bitmap through Qt's own reader; throws "Bitmap image is not valid".
QImage decodeBmp(QByteArrayView data);
// JPEG through libjpeg; throws "JPEG error #<libjpeg message code>".
QImage decodeJpeg(QByteArrayView data);
// A photograph of the player's: decoded smaller by a power of two while its
// shorter side stays at least `shorterSide` (and until it fits the ceiling), and
// turned the way the camera was held (Exif orientation); `photoSize` gets the
// photo's own size, turned the same way. Same errors.
QImage decodePhotoJpeg(QByteArrayView data, int shorterSide, QSize *photoSize = nullptr);
// The same, the file read a piece at a time and never held whole.
QImage decodePhotoJpeg(const ReadSome &read, int shorterSide, QSize *photoSize = nullptr);
// The square of a photograph that `square` names once it is given the
// photo's size (in its pixels as seen, turned as the camera was held; it
// throws when it cannot), decoded alone and no larger than needed to keep
// its side at least `edge`: rows outside it are skipped, columns cropped, so
// that the square of a huge photo takes little memory. Same errors.
QImage decodePhotoJpegSquare(QByteArrayView data, int edge, const std::function<QRect(QSize photo)> &square);
QImage decodePhotoJpegSquare(const ReadSome &read, int edge, const std::function<QRect(QSize photo)> &square);
// PNG through Qt's reader, given only the chunks that make the pixels (see
// pngPixelChunks); transparent parts stand on white. Throws "PNG image is not
// valid", or a GameError of kind TooLarge past the ceilings.
QImage decodePng(QByteArrayView data);
// A PNG's signature and the chunks its pixels need, read from just after its
// signature: the header, palette, transparency, pixel data (no more than a
// picture of its header can need) and end. Everything else (text, profiles,
// animation) is read past and dropped, so it takes no memory. Same errors.
QByteArray pngPixelChunks(const ReadSome &read);
// Lets Qt's readers allocate the largest picture the ceilings allow.
void allowLargestPictures();

// Decodes picture bytes with the decoder of an extension ("bmp", "jpg").
QImage decodePicture(QByteArrayView data, const QString &extension);

// Loads a picture file, choosing the decoder by the extension (".bmp", ".jpg").
// Throws "Cannot open file <built path>" when the file cannot be opened.
QImage loadPicture(const FilePath &path,
                   const std::function<QByteArray(const FilePath &)> &read = readLibraryFile);

// A picture file as far as a window of `window`'s size shows it: its
// top-left corner at its own size, or (`stretched`) the whole picture scaled
// smoothly to exactly that size. A JPEG is decoded no larger than that needs
// (only the corner; or smaller by a power of two), but read whole, so that the
// same damage gives the same error. Same errors as loadPicture.
QImage loadPictureFor(const FilePath &path, QSize window, bool stretched);

// The bytes of a Windows bitmap of the picture, through Qt's writer.
QByteArray encodeBmp(const QImage &image);

// Writes a bitmap file through Qt's writer (see writeLibraryFile): the
// benchmarks set the swap's own file I/O beside it.
void saveBitmap(const QImage &image, const FilePath &path);

} // namespace mozaika
