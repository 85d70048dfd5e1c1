// The rotation mosaics' pictures with their tiles turned.

#include "core/turned_tiles.h"

#include "core/picture.h"
#include "core/rotate.h"

#include <QPainter>

#include <functional>

namespace mozaika {

namespace {

// The turns of the finest grid, as a puzzle maker would set them: no two
// tiles side by side alike, and the 2 x 2 and 3 x 3 corners at its top left
// (the coarser grids' turns) each mixing all three.
constexpr int kTurns[4][4] = {
    {1, 3, 2, 1},
    {3, 2, 1, 3},
    {2, 1, 3, 2},
    {3, 2, 1, 3},
};

// The square of kPictureEdge with each of the mode's tiles turned clockwise
// `turns(piece)` times.
QImage withEachTileTurned(const QImage &picture, const ModeSettings &mode, const std::function<int(int piece)> &turns)
{
    QImage turned = picture.convertToFormat(kPictureFormat).copy(0, 0, kPictureEdge, kPictureEdge);
    const int edge = mode.GridLast + 1, size = mode.TileSize;
    QPainter painter(&turned);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (int piece = 1; piece <= mode.CellCount; ++piece) {
        const QRect square(((piece - 1) % edge) * size, ((piece - 1) / edge) * size, size, size);
        QImage tile = turned.copy(square);
        for (int turn = 0; turn < turns(piece); ++turn)
            tile = rotateClockwise(tile);
        painter.drawImage(square.topLeft(), tile);
    }
    return turned;
}

// How far apart two pictures of one size are: the sum of their colours' differences.
qint64 distance(const QImage &a, const QImage &b)
{
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(qRed(p[x]) - qRed(q[x])) + std::abs(qGreen(p[x]) - qGreen(q[x])) +
                   std::abs(qBlue(p[x]) - qBlue(q[x]));
    }
    return sum;
}

} // namespace

int turnsToUpright(const ModeSettings &mode, int piece)
{
    if (!mode.rotates() || piece < 1 || piece > mode.CellCount)
        return 0;
    const int edge = mode.GridLast + 1;
    return kTurns[(piece - 1) / edge][(piece - 1) % edge];
}

QImage storedForDealing(const QImage &upright, const ModeSettings &mode)
{
    if (!mode.rotates())
        return upright;
    // Turned the rest of the way round: the player's turns finish it.
    return withEachTileTurned(upright, mode, [&](int piece) { return 4 - turnsToUpright(mode, piece); });
}

QImage uprightFromStored(const QImage &stored, const ModeSettings &mode)
{
    if (!mode.rotates())
        return stored;
    return withEachTileTurned(stored, mode, [&](int piece) { return turnsToUpright(mode, piece); });
}

bool isStoredTurned(const QImage &picture, const QImage &sample, const ModeSettings &mode)
{
    if (!mode.rotates() || picture.isNull() || sample.isNull())
        return false;
    // Compared small: the sample is the whole picture shown stretched.
    constexpr int kSide = 48;
    const auto small = [](const QImage &image) {
        return image.scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(kPictureFormat);
    };
    const QImage asStored = picture.convertToFormat(kPictureFormat).copy(0, 0, kPictureEdge, kPictureEdge);
    const QImage turnedBack = uprightFromStored(asStored, mode);
    const QImage target = small(sample);
    return distance(small(turnedBack), target) < distance(small(asStored), target);
}

} // namespace mozaika
