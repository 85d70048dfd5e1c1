// The decoders: bitmaps of every depth and layout, JPEG colour spaces and
// damage, PNG with and without extras, the ceilings, and pictures decoded no
// larger than their window shows them.

#include "core/board.h"
#include "tests/support/fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>

using namespace mozaika;
using namespace mozaika::test;

namespace {

// Feeds the bitmap, JPEG and PNG decoders, and the loaders that pick between them by file name,
// with input mostly built in memory, and checks either the pixels that come back or the error
// thrown. Good input is compared with a picture drawn or computed here, with a tolerance where
// JPEG loses detail. Bad input goes through errorOf, which turns the exception into its message,
// so a decoder has to fail by throwing and with the wording of its format. Some PNG tests drive
// pngPixelChunks directly through a callback, to see how much it reads and what it keeps. Tests
// share no state: folders and byte arrays are local to each.
void put16(QByteArray &b, int at, quint16 v) { qToLittleEndian(v, b.data() + at); }
void put32(QByteArray &b, int at, quint32 v) { qToLittleEndian(v, b.data() + at); }

// Sizes are compared first, so the loops never read outside b. Red, green and blue may each differ
// by up to tolerance, the limit included; alpha and the image format are not compared, so pictures
// of different formats can match.
bool samePixels(const QImage &a, const QImage &b, int tolerance = 0)
{
    if (a.size() != b.size())
        return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            if (std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                std::abs(qBlue(p) - qBlue(q)) > tolerance)
                return false;
        }
    return true;
}

TEST(Bitmap, DecodesTheDepthsAndLayoutsWeMeet)
{
    // An odd width on purpose: 13 pixels of 24 bits take 39 bytes, and a bitmap pads each row to a
    // multiple of 4, here 40. A decoder that forgot the padding would shear the picture.
    const QImage coords = coordPicture(13, 7, 5);
    // 2 x 2 in 8-bit palette, rows bottom-up, each padded to 4 bytes.
    const QByteArray pal8 = paletteOf({qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)});
    const QByteArray px8("\x02\x00\x00\x00\x00\x01\x00\x00", 8);
    // The first stored row, 02 00, is the bottom one: blue, red. The second, 00 01, is the top:
    // red, green. Reading the rows in file order would swap them.
    QImage expected8(2, 2, QImage::Format_RGB32);
    expected8.setPixel(0, 0, qRgb(255, 0, 0));
    expected8.setPixel(1, 0, qRgb(0, 255, 0));
    expected8.setPixel(0, 1, qRgb(0, 0, 255));
    expected8.setPixel(1, 1, qRgb(255, 0, 0));
    // 3 x 1 in 1-bit: 1 0 1.
    const QByteArray px1("\xA0\x00\x00\x00", 4);
    // The highest bit is the leftmost pixel: A0 is 1010 0000, so the indices are 1, 0, 1. Index 1
    // is the palette's second entry, (9, 9, 9).
    QImage expected1(3, 1, QImage::Format_RGB32);
    expected1.setPixel(0, 0, qRgb(9, 9, 9));
    expected1.setPixel(1, 0, qRgb(200, 100, 50));
    expected1.setPixel(2, 0, qRgb(9, 9, 9));
    // 2 x 1 in 16-bit 5-6-5 bit fields: full red, full blue (5 bits widen to 248, as GDI does).
    const QByteArray masks565("\x00\xF8\x00\x00\xE0\x07\x00\x00\x1F\x00\x00\x00", 12);
    const QByteArray px565("\x00\xF8\x1F\x00", 4);
    // The first pixel is 0xF800 in little-endian order: five red bits, all set, 31 x 8 = 248. A
    // decoder that stretched 31 to 255 would fail here, since bitmaps are compared without
    // tolerance.
    QImage expected565(2, 1, QImage::Format_RGB32);
    expected565.setPixel(0, 0, qRgb(248, 0, 0));
    expected565.setPixel(1, 0, qRgb(0, 0, 248));
    // Top-down rows: the same 8-bit picture with a negative height and rows swapped.
    const QByteArray pxTopDown("\x00\x01\x00\x00\x02\x00\x00\x00", 8);
    // 3 x 1 in 4-bit palette: colours 2, 0, 1.
    const QByteArray px4("\x20\x10\x00\x00", 4);
    // The high half of a byte is the left pixel, so 20 10 gives indices 2, 0, 1 and a fourth that
    // lies past the width and is dropped.
    QImage expected4(3, 1, QImage::Format_RGB32);
    expected4.setPixel(0, 0, qRgb(0, 0, 255));
    expected4.setPixel(1, 0, qRgb(255, 0, 0));
    expected4.setPixel(2, 0, qRgb(0, 255, 0));
    // RLE8, 4 x 2: each row "three of colour 0, one of colour 2", then end of line / of bitmap.
    const QByteArray pxRle8("\x03\x00\x01\x02\x00\x00\x03\x00\x01\x02\x00\x01", 12);
    // RLE4, 4 x 2: each row "four pixels alternating colours 1 and 2".
    const QByteArray pxRle4("\x04\x12\x00\x00\x04\x12\x00\x01", 8);
    // In RLE8 the pair 03 00 repeats index 0 three times; in RLE4 the pair 04 12 writes four
    // pixels taking 1 and 2 in turn. A pair starting with 00 is an escape: 00 00 ends the row, 00
    // 01 the bitmap.
    QImage expectedRle8(4, 2, QImage::Format_RGB32), expectedRle4(4, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            expectedRle8.setPixel(x, y, x < 3 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
            expectedRle4.setPixel(x, y, x % 2 == 0 ? qRgb(0, 255, 0) : qRgb(0, 0, 255));
        }
    // OS/2 core header (12 bytes, 16-bit sides), 24-bit, 2 x 1: white, black.
    QByteArray os2(26, '\0');
    os2[0] = 'B';
    os2[1] = 'M';
    // The pixels start at byte 26: 14 bytes of file header and the 12 of the core header, whose
    // own size stands at 14. Width, height, planes and depth follow as 16-bit values, so the
    // 32-bit offsets used in the next test do not apply here.
    put32(os2, 10, 26);
    put32(os2, 14, 12);
    put16(os2, 18, 2);
    put16(os2, 20, 1);
    put16(os2, 22, 1);
    put16(os2, 24, 24);
    // Two pixels of three bytes make 6, padded to 8.
    os2 += QByteArray("\xFF\xFF\xFF\x00\x00\x00\x00\x00", 8);
    // The file size is filled in last, when the pixels have been appended: 26 + 8 = 34.
    put32(os2, 2, quint32(os2.size()));
    QImage expectedOs2(2, 1, QImage::Format_RGB32);
    expectedOs2.setPixel(0, 0, qRgb(255, 255, 255));
    expectedOs2.setPixel(1, 0, qRgb(0, 0, 0));

    struct Case { const char *name; QByteArray bytes; QImage expected; };
    // The number after the pixels in rawBmp is the bitmap's compression: 1 for RLE8, 2 for RLE4, 3
    // for bit fields, which also need their masks. A negative height marks rows stored top-down,
    // so that case must give the same picture as the bottom-up one.
    const Case cases[] = {
        {"24-bit from Qt's writer", bmpBytes(coords), coords},
        {"32-bit with alpha", bmpBytes(coords.convertToFormat(QImage::Format_ARGB32)), coords},
        {"8-bit palette", rawBmp(2, 2, 8, pal8, px8), expected8},
        {"1-bit palette", rawBmp(3, 1, 1, paletteOf({qRgb(200, 100, 50), qRgb(9, 9, 9)}), px1), expected1},
        {"16-bit bit fields", rawBmp(2, 1, 16, {}, px565, 3, masks565), expected565},
        {"top-down rows", rawBmp(2, -2, 8, pal8, pxTopDown), expected8},
        {"4-bit palette", rawBmp(3, 1, 4, pal8, px4), expected4},
        {"RLE8", rawBmp(4, 2, 8, pal8, pxRle8, 1), expectedRle8},
        {"RLE4", rawBmp(4, 2, 4, pal8, pxRle4, 2), expectedRle4},
        {"OS/2 core header", os2, expectedOs2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image;
        // Stops the test at the first case that throws, as there would be no image to compare.
        ASSERT_NO_THROW(image = decodeBmp(c.bytes));
        // Whatever the depth of the file, the decoder hands out one format, which the rest of the
        // code can rely on.
        EXPECT_EQ(image.format(), kPictureFormat);
        EXPECT_TRUE(samePixels(image, c.expected));
    }
}

TEST(Bitmap, BadFilesAreRefusedWithTheBitmapMessage)
{
    // Each case below damages one property of this file, so that a refusal can be laid to that
    // property. The offsets are those of the 40-byte header: 10 start of the pixels, 14 header
    // size, 18 width, 22 height, 28 bits per pixel.
    const QByteArray good = bmpBytes(coordPicture(40, 30));
    QByteArray lyingOffset = good;
    put32(lyingOffset, 10, quint32(good.size() + 100));
    QByteArray hugeWidth = good;
    put32(hugeWidth, 18, 100000);
    QByteArray hugeButShort = good;
    // Both sides are raised to 8000, which asks for 64 million pixels from a file holding 1200.
    // The decoder has to compare the size of the file with what the header promises.
    put32(hugeButShort, 18, 8000);
    put32(hugeButShort, 22, 8000);
    QByteArray zeroWidth = good;
    put32(zeroWidth, 18, 0);
    QByteArray minHeight = good;
    // The smallest 32-bit integer has no positive counterpart, so a decoder that negates a
    // top-down height must deal with this value before it does so.
    put32(minHeight, 22, 0x80000000u);
    QByteArray oddHeader = good;
    put32(oddHeader, 14, 77);
    QByteArray deepBits = good;
    put16(deepBits, 28, 64);

    const std::pair<const char *, QByteArray> cases[] = {
        {"empty", QByteArray()},
        {"signature only", QByteArray("BM")},
        {"header cut short", good.left(30)},
        {"rows cut short", good.left(good.size() / 2)},
        {"one byte short", good.chopped(1)},
        {"offset past the end", lyingOffset},
        {"width past the ceiling", hugeWidth},
        {"large picture, small file", hugeButShort},
        {"zero width", zeroWidth},
        {"most negative height", minHeight},
        {"unknown header size", oddHeader},
        {"64 bits per pixel", deepBits},
        {"a JPEG", jpegBytes(coordPicture(8, 8))},
        {"text", QByteArray("Cat\r\nHouse\r\n")},
    };
    // One message for all of them: a JPEG or plain text is refused in the same words as a damaged
    // bitmap.
    for (const auto &[name, bytes] : cases)
        EXPECT_EQ(errorOf([&] { decodeBmp(bytes); }), QStringLiteral("Bitmap image is not valid")) << name;
}

TEST(Jpeg, DecodesColourSpacesToTheRightColours)
{
    // A gentle slope without clipping: the channels stay within 40 to 164, 60 to 152 and 138 to
    // 200. Sharp edges would lose more in compression than the tolerance of 6 below allows.
    const QImage smooth = [] {
        QImage image(32, 24, QImage::Format_RGB32);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 32; ++x)
                image.setPixel(x, y, qRgb(40 + x * 4, 60 + y * 4, 200 - x * 2));
        return image;
    }();
    // A greyscale JPEG keeps the luma alone, so the expected picture has that value in all three
    // channels: the corner (40, 60, 200) becomes (40 x 11 + 60 x 16 + 200 x 5) / 32 = 75.
    QImage grey = smooth;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const int g = qGray(grey.pixel(x, y)); // the fixture encodes qGray as the luma
            grey.setPixel(x, y, qRgb(g, g, g));
        }
    struct Case { const char *name; QByteArray bytes; QImage expected; };
    // The last two matter most: libjpeg turns YCCK into CMYK but neither of them into RGB, so that
    // step is the decoder's own. A wrong sign or a missed inversion there gives colours far
    // outside the tolerance.
    const Case cases[] = {
        {"YCbCr baseline", jpegBytes(smooth, JCS_YCbCr), smooth},
        {"YCbCr progressive", jpegBytes(smooth, JCS_YCbCr, true), smooth},
        {"RGB", jpegBytes(smooth, JCS_RGB), smooth},
        {"greyscale", jpegBytes(smooth, JCS_GRAYSCALE), grey},
        {"Adobe CMYK", jpegBytes(smooth, JCS_CMYK), smooth},
        {"Adobe YCCK", jpegBytes(smooth, JCS_YCCK), smooth},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QImage image;
        ASSERT_NO_THROW(image = decodeJpeg(c.bytes));
        EXPECT_EQ(image.format(), kPictureFormat);
        EXPECT_TRUE(samePixels(image, c.expected, 6));
    }
}

// The game holds its built-in JPEGs as the pixels tools/make_artwork decoded
// them into; this platform's decoder must give the very same.
TEST(Jpeg, TheBuiltInPixelsAreTheArtworkAsThisDecoderDecodesIt)
{
    for (const char *name : {"2x2", "3x3", "4x4", "title"}) {
        SCOPED_TRACE(name);
        const QString assets = QStringLiteral(MOZAIKA_SOURCE_DIR "/assets/") + QLatin1String(name);
        QFile jpeg(assets + QStringLiteral(".jpg")), pixels(assets + QStringLiteral(".pixels"));
        ASSERT_TRUE(jpeg.open(QIODevice::ReadOnly) && pixels.open(QIODevice::ReadOnly));
        const QImage decoded = decodeJpeg(jpeg.readAll());
        const QByteArray held = pixels.readAll();
        // The file starts with two 4-byte edges, which edge() reads without checks of its own.
        ASSERT_GE(held.size(), 8);
        // Reads a little-endian 32-bit number, highest byte first: 2C 01 00 00 gives 0x012C = 300.
        // The cast to uchar keeps bytes of 0x80 and more from being widened as negative numbers.
        const auto edge = [&held](int at) {
            int value = 0;
            for (int i = 3; i >= 0; --i)
                value = value << 8 | int(uchar(held.at(at + i)));
            return value;
        };
        const int width = edge(0), height = edge(4);
        ASSERT_EQ(QSize(width, height), decoded.size());
        // Has to come before the image below, which reads the bytes in place and trusts the edges.
        // The product is taken in qsizetype so that it cannot overflow an int.
        ASSERT_EQ(held.size(), 8 + qsizetype(width) * height * 4);
        // This QImage does not copy: it looks into held, past the 8 bytes of the edges, with rows
        // exactly width x 4 bytes apart. The comparison is exact, without the tolerance of the
        // other JPEG tests, because both sides come from the same decoding.
        EXPECT_EQ(QImage(reinterpret_cast<const uchar *>(held.constData()) + 8, width, height, width * 4, kPictureFormat),
                  decoded);
    }
}

TEST(Jpeg, BadFilesGiveTheLibraryErrorCode)
{
    // Baseline, not progressive: the search below looks for FF C0, and a progressive file carries
    // another marker.
    const QByteArray good = jpegBytes(coordPicture(64, 64));
    QByteArray wide = good;
    // Width in the SOF0 segment: marker FF C0, length, precision, height, width.
    const qsizetype sof = wide.indexOf(QByteArray("\xFF\xC0", 2));
    // indexOf gives -1 when the marker is missing, and the writes below would then hit unrelated
    // bytes.
    ASSERT_GT(sof, 0);
    // From the marker on: 2 bytes of marker, 2 of length, 1 of precision, 2 of height, so the
    // width lies at 7 and 8, high byte first. 0xEA60 is 60000, which libjpeg itself would still
    // accept (its limit is 65500), so the refusal comes from the decoder's own ceiling.
    wide[sof + 7] = char(0xEA);
    wide[sof + 8] = char(0x60); // 60000 pixels
    // The codes are taken from libjpeg's header because the message shows their number.
    // JWRN_JPEG_EOF is only a warning to the library, which would fill in the rest of the picture;
    // the decoder must make an error of it.
    const std::tuple<const char *, QByteArray, int> cases[] = {
        {"empty", QByteArray(), JERR_INPUT_EMPTY},
        {"not a JPEG", bmpBytes(coordPicture(4, 4)), JERR_NO_SOI},
        {"truncated", good.left(good.size() / 2), JWRN_JPEG_EOF},
        {"wider than the ceiling", wide, JERR_IMAGE_TOO_BIG},
    };
    for (const auto &[name, bytes, code] : cases)
        EXPECT_EQ(errorOf([&] { decodeJpeg(bytes); }), QStringLiteral("JPEG error #%1").arg(code)) << name;
}

TEST(Jpeg, APictureWhoseDecodingWouldTakeGigabytesIsRefused)
{
    // A progressive JPEG makes libjpeg hold the coefficients of the whole picture until the last
    // scan, so a small file can ask for a great deal of memory.
    const QByteArray bomb = progressiveJpegBomb();
    TempTree tree;
    tree.write("Images/Fon/fon_vivozad.jpg", bomb);
    // The file must lie where kBackground points; otherwise the loads below would report a file
    // that cannot be opened instead of the size.
    const FilePath background = Library(tree.root()).fixed(paths::kBackground);
    const QString tooBig = QStringLiteral("JPEG error #%1").arg(JERR_IMAGE_TOO_BIG);
    // Every way to a decoded JPEG is tried: the plain decoder, the background loader stretched and
    // unstretched, and the photo decoder. Decoding for a small window must not get round the
    // limit.
    EXPECT_EQ(errorOf([&] { decodeJpeg(bomb); }), tooBig);
    EXPECT_EQ(errorOf([&] { loadPictureFor(background, QSize(1024, 768), true); }), tooBig) << "the puzzle window's";
    EXPECT_EQ(errorOf([&] { loadPictureFor(background, QSize(1024, 768), false); }), tooBig) << "the menu's";
    EXPECT_EQ(errorOf([&] { decodePhotoJpeg(bomb, kPictureEdge); }), tooBig);
    // Many scans of a picture within the ceiling decode.
    const QImage large = coordPicture(2000, 1500);
    EXPECT_EQ(decodeJpeg(jpegBytes(large, JCS_RGB, true)).size(), large.size());
}

TEST(Jpeg, AnyDamageIsAJpegErrorNeverACrash)
{
    const QByteArray good = jpegBytes(coordPicture(48, 40), JCS_YCbCr, true);
    const QRegularExpression message(QStringLiteral("^JPEG error #\\d+$"));
    // Every seventh byte is damaged in a fresh copy, one at a time. XOR with a value other than 0
    // always changes the byte: the first, FF, becomes A5, which breaks the start marker.
    for (qsizetype at = 0; at < good.size(); at += 7) {
        QByteArray bad = good;
        bad[at] = char(bad[at] ^ 0x5A);
        try {
            // Decoding without an error is accepted, as a changed byte may only alter colours. Any
            // exception other than GameError leaves the try block and fails the test.
            decodeJpeg(bad);
        } catch (const GameError &e) {
            EXPECT_TRUE(message.match(e.message()).hasMatch()) << e.message().toStdString();
        }
    }
}

// A PNG header chunk of that size, colour type and depth.
QByteArray pngHeader(quint32 width, quint32 height, int depth = 8, int colourType = 2)
{
    // Sides are big-endian, then depth and colour type; the last three bytes, compression, filter
    // and interlacing, stay 0. The values are not checked, so tests can also build headers that
    // PNG forbids.
    QByteArray data(13, '\0');
    qToBigEndian(width, data.data());
    qToBigEndian(height, data.data() + 4);
    data[8] = char(depth);
    data[9] = char(colourType);
    return pngChunk("IHDR", data);
}

// The zlib stream of bytes, as zTXt and iCCP carry it.
QByteArray zlibStream(const QByteArray &bytes) { return qCompress(bytes, 9).mid(4); }

TEST(Png, WhatAPictureCarriesBesideItsPixelsChangesNothing)
{
    const QImage picture = coordPicture(40, 30);
    const QByteArray png = pngBytes(picture);
    // The bare file has to decode first, or a failure below could not be blamed on the added
    // chunk.
    ASSERT_TRUE(samePixels(decodePng(png), picture));
    // A lower-case first letter marks a chunk as one a reader may skip, and all of these names
    // have it. So even a broken profile, an inflating text or a wrong check must leave the picture
    // as it was. Data with zero bytes inside is given with its length, since a C string would end
    // at the first.
    const std::pair<const char *, QByteArray> extras[] = {
        {"text", pngChunk("tEXt", "Comment\0" + QByteArray(100000, 'a'))},
        {"compressed text that inflates to 64 MB", pngChunk("zTXt", QByteArray("Comment\0\0", 9) +
                                                                          zlibStream(QByteArray(64 << 20, 'a')))},
        {"international text", pngChunk("iTXt", QByteArray("Title\0\0\0ru\0\0", 12) + "Кошка")},
        {"a damaged colour profile", pngChunk("iCCP", QByteArray("icc\0\0", 5) + "not zlib")},
        {"Exif", pngChunk("eXIf", "MM\0*junk")},
        {"an animation's control", pngChunk("acTL", QByteArray(8, '\xff'))},
        {"a chunk nobody knows", pngChunk("quIz", QByteArray(5000, 'q'))},
        {"a chunk with a wrong check", pngChunk("tEXt", "a\0b").chopped(1) + 'x'},
    };
    for (const auto &[name, chunk] : extras)
        EXPECT_TRUE(samePixels(decodePng(withChunksAfterHeader(png, chunk)), picture)) << name;
}

TEST(Png, AHugeChunkOfTextIsReadPastNeverHeld)
{
    // 1.5 GB of text made up as it is read: a reader that kept it would
    // need that much memory.
    const QByteArray png = pngBytes(coordPicture(8, 8));
    // Behind the 8-byte signature the header chunk takes 25 bytes: 4 of length, 4 of name, 13 of
    // data and 4 of check. The text goes in at byte 33, straight after it.
    const QByteArray before = png.mid(8, 25), after = png.mid(33);
    // 1,610,612,736 bytes, below the 2^31 - 1 that PNG allows, so the length is legal and the
    // chunk has to be read past, not refused. The ll keeps the shift out of int.
    const qint64 textLength = 1536ll << 20;
    QByteArray textHead(8, '\0');
    qToBigEndian<quint32>(quint32(textLength), textHead.data());
    std::memcpy(textHead.data() + 4, "tEXt", 4);
    const QByteArray head = before + textHead;
    // The 4 is the check of the text chunk. It is not computed: those bytes are filled with 'a'
    // like the text itself.
    const qint64 total = head.size() + textLength + 4 + after.size();
    qint64 at = 0;
    // Acts as a file: gives at most max bytes, moves at forward and returns the count, 0 once the
    // end is reached. Three stretches follow one another: head, made-up text, then the rest of the
    // real PNG.
    const QByteArray kept = pngPixelChunks([&](char *to, qint64 max) {
        const qint64 count = std::min(max, total - at);
        for (qint64 i = 0; i < count; ++i, ++at) {
            if (at < head.size())
                to[i] = head[at];
            else if (at >= total - after.size())
                to[i] = after[at - (total - after.size())];
            else if (count - i > 4096 && at + 4096 < total - after.size()) { // the text, a block at a time
                // Fills a block at once, since going byte by byte through 1.5 GB would be slow.
                // The condition keeps the block inside both the caller's buffer and the text. The
                // counters move by 4095 because the loop adds the last one.
                std::memset(to + i, 'a', 4096);
                at += 4095;
                i += 4095;
            } else {
                to[i] = 'a';
            }
        }
        return count;
    });
    // The pixels come after the text, so stopping early would lose them.
    EXPECT_EQ(at, total) << "read to its end";
    // Starts at 8 because pngPixelChunks expects the stream behind the signature, as in the run
    // above.
    qint64 plainAt = 8;
    const QByteArray plain = pngPixelChunks([&](char *to, qint64 max) {
        const qint64 count = std::min(max, png.size() - plainAt);
        std::memcpy(to, png.constData() + plainAt, size_t(count));
        plainAt += count;
        return count;
    });
    EXPECT_EQ(kept, plain) << "only the chunks of the pixels";
    EXPECT_LT(kept.size(), 1000);
}

TEST(Png, BadFilesAreRefused)
{
    // A 4 x 4 picture, so that the limits which depend on the size of the picture are small.
    const QByteArray png = pngBytes(coordPicture(4, 4));
    const QByteArray signature = png.left(8);
    const QByteArray end = pngChunk("IEND", {});
    const QString invalid = QStringLiteral("PNG image is not valid");
    // Some numbers: the end chunk takes 12 bytes, so chopping 12 removes just that; 40 bytes end 7
    // into the chunk after the header. 80 00 00 00 is 2^31, one more than a chunk may hold. A
    // palette has at most 256 x 3 = 768 bytes. ABCD starts with a capital, which marks a chunk
    // that a reader must understand, so it cannot be skipped like quIz above.
    const std::pair<const char *, QByteArray> cases[] = {
        {"nothing", {}},
        {"the signature alone", signature},
        {"another chunk before the header", signature + pngChunk("tEXt", "a\0b") + png.mid(8)},
        {"no end", png.chopped(12)},
        {"cut inside a chunk", png.left(40)},
        {"a critical chunk nobody knows", withChunksAfterHeader(png, pngChunk("ABCD", "x"))},
        {"a length past 2 GB", withChunksAfterHeader(png, QByteArray("\x80\0\0\0tEXt", 8))},
        {"a palette of 100 kB", withChunksAfterHeader(png, pngChunk("PLTE", QByteArray(100000, 1)))},
        {"more pixel data than 4 x 4 pixels can need",
         withChunksAfterHeader(png, pngChunk("IDAT", QByteArray(200000, 0)))},
        {"a colour type that does not exist", signature + pngHeader(4, 4, 8, 5) + end},
        {"pixels that are not there", signature + pngHeader(4, 4) + end},
        {"no width: damaged, not large", signature + pngHeader(0, 4) + end},
        {"no height", signature + pngHeader(4, 0) + end},
        {"pixel data split by another chunk",
         [&] {
             // The pixels in two IDAT chunks with a text chunk between them.
             const QByteArray stream = zlibStream(QByteArray(4 * (1 + 4 * 3), '\0'));
             // The data itself is complete: 4 rows of a filter byte and 4 RGB pixels, 52 bytes
             // before compression. Only the text chunk between the halves is wrong, as PNG wants
             // its IDAT chunks in one run.
             return signature + pngHeader(4, 4) + pngChunk("IDAT", stream.left(5)) + pngChunk("tEXt", "a\0b") +
                    pngChunk("IDAT", stream.mid(5)) + end;
         }()},
    };
    for (const auto &[name, bytes] : cases)
        EXPECT_EQ(errorOf([&] { decodePng(bytes); }), invalid) << name;

    // Past the ceilings, before anything is allocated for the pixels.
    for (const QByteArray &header : {pngHeader(kMaxPictureSide + 1, 1), pngHeader(1, kMaxPictureSide + 1),
                                     pngHeader(6000, 6000, 16, 6)}) {
        // Needs its own try, since errorOf gives the message and not the kind. The files hold no
        // pixel data at all, so a decoder that looked for it before checking the size would report
        // a damaged file instead. The third header asks for 6000 x 6000 pixels of 8 bytes, 288 MB.
        try {
            decodePng(signature + header + end);
            ADD_FAILURE() << "decoded";
        } catch (const GameError &e) {
            EXPECT_EQ(e.kind(), GameError::Kind::TooLarge) << e.message().toStdString();
        }
    }
}

// A 16-bit picture with one transparent colour (tRNS), which Qt's reader
// alone reads striped and too narrow: the pixels computed here by hand.
// Transparency as libpng takes it: a second tRNS chunk, or one after the
// pixel data, changes nothing (once, a second one brought Qt's misreading of
// a 16-bit picture back: its channels scrambled).
TEST(Png, ASecondOrLateTransparentColourIsLeftOutAsLibpngDoes)
{
    // Repeats the byte in both halves: 200 becomes 51400, which is 0xC8C8.
    const auto wide = [](int v) { return quint16(v * 257); };
    QByteArray raw;
    for (int y = 0; y < 2; ++y) {
        // Each row starts with its filter type, 0 for unfiltered, so that the samples stand in the
        // stream as written.
        raw += '\0';
        for (const QRgb p : {qRgb(10, 20, 30), qRgb(1, 2, 3), qRgb(200, 100, 50)})
            for (const int sample : {qRed(p), qGreen(p), qBlue(p)}) {
                char bytes[2];
                qToBigEndian(wide(sample), bytes);
                raw += QByteArray(bytes, 2);
            }
    }
    // For RGB the transparent colour is three 16-bit big-endian samples, even though it names a
    // single colour. It must be given at the depth of the picture, hence wide().
    const auto keyOf = [&](int r, int g, int b) {
        QByteArray key(6, '\0');
        qToBigEndian(wide(r), key.data());
        qToBigEndian(wide(g), key.data() + 2);
        qToBigEndian(wide(b), key.data() + 4);
        return pngChunk("tRNS", key);
    };
    const QByteArray head = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngHeader(3, 2, 16, 2);
    const QByteArray data = pngChunk("IDAT", zlibStream(raw)), end = pngChunk("IEND", {});
    // Two references, with and without the transparent colour. The checks on pixel (1, 0), stored
    // as (1, 2, 3), prove that they differ; otherwise the comparisons below would say nothing.
    const QImage one = decodePng(head + keyOf(1, 2, 3) + data + end);
    const QImage none = decodePng(head + data + end);
    ASSERT_EQ(one.pixel(1, 0), qRgb(255, 255, 255)) << "the transparent colour, on white";
    ASSERT_EQ(none.pixel(1, 0), qRgb(1, 2, 3));
    // The second key names the colour of pixel (0, 0). Were it applied, that pixel would turn
    // white and the picture would differ from one.
    EXPECT_EQ(decodePng(head + keyOf(1, 2, 3) + keyOf(10, 20, 30) + data + end), one) << "the second left out";
    EXPECT_EQ(decodePng(head + data + keyOf(1, 2, 3) + end), none) << "after the pixels: left out";
}

TEST(Png, SixteenBitPicturesWithATransparentColourReadRight)
{
    // Samples of the form 0xABAB are 0xAB at 8 bits, whatever the rounding.
    const auto wide = [](int v) { return quint16(v * 257); };
    // The transparent colour stands in both rows, in different columns, so a row read too narrow
    // or shifted shows. Its red, 1, occurs nowhere else, which keeps the grey version, made from
    // red alone, just as clear.
    const QList<QList<QRgb>> pixels{{qRgb(10, 20, 30), qRgb(200, 100, 50), qRgb(1, 2, 3)},
                                    {qRgb(1, 2, 3), qRgb(255, 0, 128), qRgb(77, 77, 77)}};
    for (const int colourType : {2, 0}) {
        SCOPED_TRACE(colourType == 2 ? "RGB" : "grey");
        QByteArray raw;
        for (const QList<QRgb> &row : pixels) {
            raw += '\0'; // no filter
            for (const QRgb p : row) {
                const QList<int> samples =
                    colourType == 2 ? QList<int>{qRed(p), qGreen(p), qBlue(p)} : QList<int>{qRed(p)};
                for (const int sample : samples) {
                    char bytes[2];
                    qToBigEndian(wide(sample), bytes);
                    raw += QByteArray(bytes, 2);
                }
            }
        }
        // RGB takes three samples, grey a single one; the 1 written next serves as red or as the
        // grey level.
        QByteArray key(colourType == 2 ? 6 : 2, '\0');
        qToBigEndian(wide(1), key.data());
        if (colourType == 2) {
            qToBigEndian(wide(2), key.data() + 2);
            qToBigEndian(wide(3), key.data() + 4);
        }
        const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + pngHeader(3, 2, 16, colourType) +
                               pngChunk("tRNS", key) + pngChunk("IDAT", zlibStream(raw)) + pngChunk("IEND", {});
        const QImage decoded = decodePng(png);
        ASSERT_EQ(decoded.size(), QSize(3, 2));
        EXPECT_EQ(decoded.format(), kPictureFormat);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x) {
                const QRgb p = pixels[y][x];
                // Compared with the source colour in both runs, as the grey samples are its red
                // channel.
                const QRgb expected = p == qRgb(1, 2, 3) ? qRgb(255, 255, 255) // the transparent colour: on white
                                      : colourType == 2  ? p
                                                         : qRgb(qRed(p), qRed(p), qRed(p));
                EXPECT_EQ(decoded.pixel(x, y), expected) << x << "," << y;
            }
    }
}

// A PNG of many small chunks is read through a buffer: a few reads of the
// system's, not two for every chunk.
TEST(Png, ManySmallChunksAreReadInFewReads)
{
    QByteArray extras;
    // Each chunk carries at least 12 bytes of length, name and check, so the file passes 240,000
    // bytes.
    for (int i = 0; i < 20000; ++i)
        extras += pngChunk("tEXt", "k\0v");
    const QByteArray png = withChunksAfterHeader(pngBytes(coordPicture(4, 4)), extras);
    qsizetype at = 8;
    int reads = 0;
    const QByteArray kept = pngPixelChunks([&](char *to, qint64 max) {
        ++reads;
        const qint64 count = std::min<qint64>(max, png.size() - at);
        std::memcpy(to, png.constData() + at, size_t(count));
        at += count;
        return count;
    });
    // What pngPixelChunks returns is itself a PNG that decodePng takes, and dropping the text has
    // not touched the picture.
    EXPECT_EQ(decodePng(kept), decodePng(pngBytes(coordPicture(4, 4))));
    // One read for each 32 KB, and four to spare for short reads and the end. That is little more
    // than a dozen, where two reads for each chunk would make 40,000.
    EXPECT_LE(reads, png.size() / (32 * 1024) + 4) << png.size() << " bytes";
}

TEST(Png, TransparentPartsStandOnWhite)
{
    // Qt::transparent is black with alpha 0, so merely dropping the alpha would give black, not
    // the white expected below.
    QImage drawing(10, 10, QImage::Format_ARGB32);
    drawing.fill(Qt::transparent);
    drawing.setPixel(3, 4, qRgba(200, 10, 20, 255));
    const QImage decoded = decodePng(pngBytes(drawing));
    EXPECT_EQ(decoded.format(), kPictureFormat);
    EXPECT_EQ(decoded.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(decoded.pixel(3, 4), qRgb(200, 10, 20));
}

TEST(PictureFiles, DecoderFollowsTheExtension)
{
    TempTree tree;
    const QImage picture = coordPicture(20, 10, 3);
    tree.write("a.bmp", bmpBytes(picture));
    tree.write("b.jpg", jpegBytes(solidPicture(QSize(16, 16), qRgb(10, 200, 30))));
    // This and the next file hold the other format than their name says. The extension alone picks
    // the decoder, so each must fail with the message of the format named.
    tree.write("c.bmp", jpegBytes(picture));
    tree.write("d.jpg", bmpBytes(picture));
    tree.mkdir("folder.bmp");
    const Library lib(tree.root());
    EXPECT_TRUE(samePixels(loadPicture(lib.fixed("a.bmp")), picture));
    EXPECT_TRUE(samePixels(loadPicture(lib.fixed("b.jpg")), solidPicture(QSize(16, 16), qRgb(10, 200, 30)), 3));
    EXPECT_EQ(errorOf([&] { loadPicture(lib.fixed("c.bmp")); }), QStringLiteral("Bitmap image is not valid"));
    EXPECT_EQ(errorOf([&] { loadPicture(lib.fixed("d.jpg")); }), QStringLiteral("JPEG error #%1").arg(JERR_NO_SOI));
    // The message repeats the path as it was given, backslashes included, not the path on disk.
    EXPECT_EQ(errorOf([&] { loadPicture(lib.fixed("Images\\Diruriz\\2x2\\none.bmp")); }),
              QStringLiteral("Cannot open file Images\\Diruriz\\2x2\\none.bmp"));
    EXPECT_EQ(errorOf([&] { loadPicture(lib.fixed("folder.bmp")); }), QStringLiteral("Cannot open file folder.bmp"));
    // a.bmp exists, so a name cut at the zero character would open it. The whole name has to be
    // refused and shown in full.
    EXPECT_EQ(errorOf([&] { loadPicture(lib.fixed(QStringLiteral("a.bmp") + QChar(0) + QStringLiteral(".bmp"))); }),
              QStringLiteral("Cannot open file a.bmp") + QChar(0) + QStringLiteral(".bmp"));
}

TEST(PictureFiles, SavedBitmapReadsBackWithTheSamePixels)
{
    TempTree tree;
    // saveBitmap does not make the folder, as the next test shows, so it must be there first.
    tree.mkdir("Images/Diruriz");
    const Library lib(tree.root());
    const QImage picture = coordPicture(87, 87, 9);
    saveBitmap(picture, lib.scratch());
    EXPECT_TRUE(samePixels(loadPicture(lib.scratch()), picture));
    EXPECT_EQ(tree.read(scratchPath()).left(2), QByteArray("BM"));
}

TEST(PictureFiles, ScratchThatCannotBeCreated)
{
    TempTree tree;
    const Library lib(tree.root());
    const QString message = QStringLiteral("Cannot create file Images\\Diruriz\\buf.bmp");
    EXPECT_EQ(errorOf([&] { saveBitmap(coordPicture(4, 4), lib.scratch()); }), message) << "missing folder";
    // The scratch file's own name is now taken by a folder; the message must be the same as for
    // the missing parent.
    tree.mkdir(scratchPath());
    EXPECT_EQ(errorOf([&] { saveBitmap(coordPicture(4, 4), lib.scratch()); }), message) << "a folder in the way";
}

} // namespace

namespace {

TEST(PictureFiles, ABackgroundIsDecodedOnlyAsFarAsTheWindowShowsIt)
{
    TempTree tree;
    const QImage picture = coordPicture(400, 300, 4);
    tree.write("big.jpg", jpegBytes(picture));
    tree.write("progressive.jpg", jpegBytes(picture, JCS_YCbCr, true));
    tree.write("big.bmp", bmpBytes(picture));
    const Library lib(tree.root());
    for (const char *file : {"big.jpg", "progressive.jpg", "big.bmp"}) {
        SCOPED_TRACE(file);
        // The reference comes from the same decoder, so the unscaled comparisons can be exact even
        // for a lossy JPEG.
        const QImage whole = loadPicture(lib.fixed(QString::fromLatin1(file)));
        // Unscaled from the top-left: exactly that corner of the whole picture.
        EXPECT_EQ(loadPictureFor(lib.fixed(QString::fromLatin1(file)), QSize(150, 100), false),
                  whole.copy(0, 0, 150, 100));
        EXPECT_EQ(loadPictureFor(lib.fixed(QString::fromLatin1(file)), QSize(1000, 800), false), whole)
            << "a window larger than the picture shows all of it";
        // Stretched: the whole picture at exactly the window's size.
        const QImage stretched = loadPictureFor(lib.fixed(QString::fromLatin1(file)), QSize(160, 90), true);
        EXPECT_EQ(stretched.size(), QSize(160, 90));
        const QImage expected = whole.scaled(160, 90, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // The largest difference in a single channel, not a mean, so one badly placed patch is
        // enough to fail. The wide limit leaves room for another way of shrinking than Qt's smooth
        // scaling.
        int worst = 0;
        for (int y = 0; y < 90; ++y)
            for (int x = 0; x < 160; ++x)
                worst = std::max({worst, std::abs(qRed(stretched.pixel(x, y)) - qRed(expected.pixel(x, y))),
                                  std::abs(qGreen(stretched.pixel(x, y)) - qGreen(expected.pixel(x, y)))});
        EXPECT_LT(worst, 40) << "the same picture, however it was made smaller";
    }
    // Damage below the part that is shown is found all the same.
    tree.write("cut.jpg", jpegBytes(picture).chopped(2000));
    EXPECT_EQ(errorOf([&] { loadPictureFor(lib.fixed(QStringLiteral("cut.jpg")), QSize(50, 20), false); }),
              errorOf([&] { loadPicture(lib.fixed(QStringLiteral("cut.jpg"))); }));
    // Without this, the comparison above would also hold if neither load noticed the damage.
    EXPECT_NE(errorOf([&] { loadPicture(lib.fixed(QStringLiteral("cut.jpg"))); }), QStringLiteral("no error"));
}

} // namespace
