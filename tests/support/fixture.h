#pragma once

// Small fixture trees for the tests: generated pictures with known pixels,
// lists in Windows-1251 and the folders of the Images tree.

#include "core/board.h"
#include "core/error.h"
#include "core/layout.h"
#include "core/picture.h"
#include "core/rotate.h"

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <jpeglib.h>
#include <jerror.h>

#include <ostream>

// Readable test failures for pictures, texts, and modes by their button.
void PrintTo(const QImage &image, std::ostream *os);
void PrintTo(const QString &text, std::ostream *os);
namespace mozaika {
void PrintTo(const ModeRow &row, std::ostream *os);
} // namespace mozaika

namespace mozaika::test {

// A throwaway folder; paths inside it are given with '/'.
class TempTree {
public:
    TempTree();
    QString root() const { return dir_.path(); }
    QString path(const QString &relative) const { return dir_.path() + QLatin1Char('/') + relative; }
    void write(const QString &relative, const QByteArray &bytes) const; // makes the folders too
    QByteArray read(const QString &relative) const;
    void mkdir(const QString &relative) const;
    bool exists(const QString &relative) const;

private:
    QTemporaryDir dir_;
};

// Pixel (x, y) of a picture with seed s: red = x mod 256, green = y mod 256,
// blue holds the high bits of x and y and the seed, so every pixel of every
// picture up to 512 x 512 is told apart.
QRgb coordPixel(int x, int y, int seed = 0);
QImage coordPicture(int width, int height, int seed = 0);
QImage solidPicture(QSize size, QRgb colour);
// A photo of quarters in four colours, 800 x 600: red, green above; blue,
// yellow below, so that any square cut of it shows where it came from.
QImage quarters();

QByteArray bmpBytes(const QImage &image);
// A Windows bitmap with a 40-byte header around the given bit-field masks,
// palette and pixel bytes, written byte by byte.
QByteArray rawBmp(int width, int height, int bitCount, const QByteArray &palette, const QByteArray &pixels,
                  int compression = 0, const QByteArray &masks = {});
// Palette entries (blue, green, red, 0) of the colours.
QByteArray paletteOf(std::initializer_list<QRgb> colours);
QByteArray jpegBytes(const QImage &image, J_COLOR_SPACE space = JCS_RGB, bool progressive = false);
// The photo of quarters (see quarters()) as a JPEG of side x side, written
// row by row: a huge photo of a megabyte or two, without a huge picture in
// the test.
QByteArray quartersJpeg(int side);
// A PNG through Qt's writer.
QByteArray pngBytes(const QImage &image);
// One PNG chunk: length, type, data and CRC.
QByteArray pngChunk(const char *type, const QByteArray &data);
// The PNG with `chunks` put right after its header chunk.
QByteArray withChunksAfterHeader(const QByteArray &png, const QByteArray &chunks);
QByteArray cp1251(const QString &text);
// A small progressive JPEG that says it is 32000 x 32000: libjpeg would keep
// two gigabytes of coefficients for it, however small it were decoded.
QByteArray progressiveJpegBomb();

// The folder of a mode inside the tree, with '/' ("Images/Diruriz/2x2/"),
// its list, and the scratch file of the swaps, as paths inside a tree.
QString folderOf(const ModeSettings &mode);
QString listPathOf(const ModeSettings &mode);
QString scratchPath();

// Writes the mode's list of `names` and, for each name i, a coordinate picture
// with seed i + 1 and a solid sample.
void addPictures(const TempTree &tree, const ModeSettings &mode, const QStringList &names,
                 QSize pictureSize = QSize(kPictureEdge, kPictureEdge));
QRgb sampleColour(int seed);

// Writes the fixed pictures: background JPEG and the three line bitmaps.
void addDecorations(const TempTree &tree);

// The six modes by button name: their settings, and their row.
const ModeSettings &mode(const char *button);
const ModeRow &modeRow(const char *button);

// Piece k (from 1) of the 348 x 348 coordinate picture `seed`, as a tile of the
// mode shows it.
QImage piece(const ModeSettings &mode, int k, int seed);
// Every pixel of a picture is `colour`.
bool isSolid(const QImage &image, QRgb colour);
// Every entry under a folder, by its path inside it: a file's bytes, a link's
// target, "folder"; with `times`, each also with its kind, size and change
// time, which proves that nothing was even rewritten.
QMap<QString, QByteArray> treeSnapshot(const QString &root, bool times = false);

// The message of the GameError an action raises, or "no error".
QString errorOf(const std::function<void()> &action);

// How much more memory the process held at its peak while `action` ran than
// before it (Linux's VmHWM against VmRSS), in bytes; -1 where the system
// cannot tell.
qint64 peakBytesDuring(const std::function<void()> &action);

// Starts a program of ours. Wine now and then fails to create a process under
// load ("Internal error"); the program never ran, so it is started again.
void startProgram(QProcess &process, const QString &program, const QStringList &arguments);

// Whether these tests run under Wine, which shows some of Windows' answers
// only in part.
bool underWine();

} // namespace mozaika::test
