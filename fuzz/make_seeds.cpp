// Writes the seed inputs of the fuzz targets: small valid and broken picture
// lists, libraries with lines and records leading out of them, bitmaps of
// every depth and layout we read, JPEGs of every colour space, and a few
// scripted games.
//   make_seeds <output folder>   (makes list/, picture/, library/ and board/ in it)

#include "tests/support/fixture.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <cstdio>

using namespace mozaika;
using namespace mozaika::test;

namespace {

QString out;

void seed(const char *kind, const QString &name, const QByteArray &bytes)
{
    const QString dir = out + QLatin1Char('/') + QLatin1String(kind);
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

QByteArray palette(int colours)
{
    QByteArray p;
    for (int i = 0; i < colours; ++i)
        p += QByteArray(1, char(i * 40)) + QByteArray(1, char(255 - i * 30)) + QByteArray(1, char(i * 17)) + '\0';
    return p;
}

void pictures()
{
    const QImage small = coordPicture(16, 12, 5);
    seed("picture", "rgb24.bmp", bmpBytes(small));
    seed("picture", "argb32.bmp", bmpBytes(small.convertToFormat(QImage::Format_ARGB32)));
    seed("picture", "indexed8.bmp", bmpBytes(small.convertToFormat(QImage::Format_Indexed8)));
    seed("picture", "mono.bmp", bmpBytes(small.convertToFormat(QImage::Format_Mono)));
    seed("picture", "pal4.bmp", rawBmp(5, 2, 4, palette(16), QByteArray("\x01\x23\x40\x00\x56\x78\x90\x00", 8)));
    // RLE8: two rows of "3 x colour 1, 1 x colour 2", end of line, end of bitmap.
    seed("picture", "rle8.bmp",
         rawBmp(4, 2, 8, palette(4), QByteArray("\x03\x01\x01\x02\x00\x00\x03\x01\x01\x02\x00\x01", 12), 1));
    seed("picture", "rle4.bmp", rawBmp(4, 2, 4, palette(4), QByteArray("\x04\x12\x00\x00\x04\x21\x00\x01", 8), 2));
    // Run-length streams that leave pixels out, and one cut off mid-command.
    seed("picture", "rle8-no-end.bmp", rawBmp(4, 3, 8, palette(4), QByteArray("\x02\x01", 2), 1));
    seed("picture", "rle8-early-end.bmp", rawBmp(4, 3, 8, palette(4), QByteArray("\x04\x02\x00\x01", 4), 1));
    seed("picture", "rle8-delta-past.bmp",
         rawBmp(4, 3, 8, palette(4), QByteArray("\x01\x01\x00\x02\x02\x09\x01\x02\x00\x01", 10), 1));
    seed("picture", "rle4-no-end.bmp", rawBmp(4, 3, 4, palette(4), QByteArray("\x02\x11", 2), 2));
    seed("picture", "rle4-cut.bmp", rawBmp(4, 3, 4, palette(4), QByteArray("\x00\x06\x12", 3), 2));
    QByteArray topDown = bmpBytes(small);
    qToLittleEndian<qint32>(-12, topDown.data() + 22);
    seed("picture", "topdown.bmp", topDown);
    seed("picture", "truncated.bmp", bmpBytes(small).left(100));
    QByteArray lying = bmpBytes(small);
    qToLittleEndian<quint32>(5000, lying.data() + 10);
    seed("picture", "lying-offset.bmp", lying);

    seed("picture", "baseline.jpg", jpegBytes(small));
    seed("picture", "progressive.jpg", jpegBytes(small, JCS_YCbCr, true));
    seed("picture", "grey.jpg", jpegBytes(small, JCS_GRAYSCALE));
    seed("picture", "cmyk.jpg", jpegBytes(small, JCS_CMYK));
    seed("picture", "ycck.jpg", jpegBytes(small, JCS_YCCK));
    seed("picture", "rgb.jpg", jpegBytes(small, JCS_RGB));
    seed("picture", "truncated.jpg", jpegBytes(small).left(200));
    // PNGs without their signature, which the fuzzer puts in front.
    seed("picture", "rgb.png-body", pngBytes(small).mid(8));
    seed("picture", "rgba.png-body", pngBytes(small.convertToFormat(QImage::Format_ARGB32)).mid(8));
    seed("picture", "grey16.png-body", pngBytes(small.convertToFormat(QImage::Format_Grayscale16)).mid(8));
}

void lists()
{
    seed("list", "crlf.txt", cp1251(QStringLiteral("Кошка\r\nДом\r\nРакета\r\n")));
    seed("list", "lf-no-end.txt", QByteArray("Cat\nHouse"));
    seed("list", "lone-cr.txt", QByteArray("Ca\rt\r\n\r\rHouse\r"));
    seed("list", "ctrl-z.txt", QByteArray("A\r\n\x1a" "B\r\n"));
    seed("list", "empty-lines.txt", QByteArray("\n\n \n"));
    seed("list", "empty.txt", QByteArray());
    seed("list", "long-line.txt", QByteArray(20000, '\xE0') + "\r\nx");
}

// A library's list and change record, as library_fuzzer reads them: a byte
// of choices, the list, a zero byte, the recorded entry. The library sits in
// base/library and the player's photos in base/home.
void libraries()
{
    const auto input = [](int choices, const QString &list, const QString &entry) {
        return QByteArray(1, char(choices)) + cp1251(list) + '\0' + cp1251(entry);
    };
    const QString outside = QStringLiteral("../../../../home/Фото/отпуск");
    seed("library", "record-add-outside", input(0, QStringLiteral("a\r\n"), outside));
    seed("library", "record-remove-outside", input(4, outside + QStringLiteral("\r\n"), outside));
    seed("library", "line-outside", input(8, QStringLiteral("a\r\n") + outside + QStringLiteral("\r\n"), QString()));
    seed("library", "line-other-mode", input(8, QStringLiteral("../3x3/Кот\r\n..\r\n.\r\n"), QString()));
    seed("library", "linked-inside", input(1, outside + QStringLiteral("\r\n"), QStringLiteral("../../../../../home/отпуск")));
    seed("library", "linked-to-photos", input(2, QStringLiteral("отпуск\r\nКот\r\n"), QStringLiteral("отпуск")));
    seed("library", "linked-to-photos-removing", input(6, QStringLiteral("Кот\r\n"), QStringLiteral("отпуск")));
    seed("library", "own", input(0, QStringLiteral("a\r\nb\r\n"), QStringLiteral("a")));
}

void games()
{
    // op, argument(s): 0 mode, 1 deal, 2 fault, 3 blank, 4 swap target source, 10 turn.
    seed("board", "plain-2x2.bin", QByteArray("\x00\x00\x01\x00\x04\x00\x07\x04\x01\x06\x0a\x00", 12));
    seed("board", "rotation-4x4.bin", QByteArray("\x00\x05\x01\x01\x0a\x10\x0a\x10\x04\x00\x10\x0a\x00\x0a\x00", 15));
    seed("board", "faults.bin", QByteArray("\x00\x01\x01\x00\x02\x00\x04\x00\x05\x02\x01\x04\x01\x06\x02\x02\x04\x02\x07", 19));
    seed("board", "bad-deals.bin", QByteArray("\x00\x02\x01\x02\x01\x03\x01\x04\x01\x00\x03\x00\x03", 13));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds <output folder>\n");
        return 2;
    }
    out = QString::fromLocal8Bit(argv[1]);
    pictures();
    lists();
    libraries();
    games();
    return 0;
}
