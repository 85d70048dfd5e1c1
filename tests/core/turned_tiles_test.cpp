// The rotation mosaics deal their pictures with every tile turned: on the
// game's own board, each bundled picture becomes its sample only once every
// tile is turned by its count, and not one tile comes dealt upright. The
// plain mosaics deal theirs upright. A photo made into a picture is stored
// the same way.

#include "core/board.h"
#include "core/photos.h"
#include "core/picture.h"
#include "core/rotate.h"
#include "core/turned_tiles.h"
#include "tests/support/fixture.h"

#include <QPainter>
#include <QSet>
#include <gtest/gtest.h>

#include <cmath>

using namespace mozaika;
using namespace mozaika::test;

namespace {

// The mean difference of two pictures of one size, per colour channel.
double difference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

// Seen as small as the sample: the sample is the whole picture scaled so.
QImage atSampleScale(const QImage &picture)
{
    return picture.scaled(kSampleEdge, kSampleEdge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Where piece k lies in the picture, at the picture's scale and the sample's.
QRect placeOf(const ModeSettings &m, int k, int edge)
{
    const int grid = m.GridLast + 1, side = edge / grid;
    return {(k - 1) % grid * side, (k - 1) / grid * side, side, side};
}

// The pieces of the source grid put together where they belong in the
// picture (the deal puts piece k into tile k).
QImage piecesTogether(Board &board)
{
    QImage whole(kPictureEdge, kPictureEdge, QImage::Format_RGB32);
    QPainter painter(&whole);
    for (int k = 1; k <= board.settings.CellCount; ++k)
        painter.drawImage(placeOf(board.settings, k, kPictureEdge).topLeft(), board.tile(k).bitmap);
    return whole;
}

class BundledLibrary : public ::testing::TestWithParam<const char *> {};

INSTANTIATE_TEST_SUITE_P(AllModes, BundledLibrary,
                         ::testing::Values("Im_2x2", "Im_3x3", "Im_4x4", "Im_povorot_2x2", "Im_povorot_3x3",
                                           "Im_povorot_4x4"),
                         [](const auto &info) { return std::string(info.param); });

TEST_P(BundledLibrary, EachPictureIsItsSampleOnceEveryTileIsTurnedByItsCountAndNoTileComesUpright)
{
    Board board(QStringLiteral(MOZAIKA_SOURCE_DIR));
    board.settings = mode(GetParam());
    const ModeSettings &m = board.settings;
    QStringList entries;
    board.listPictures(entries);
    ASSERT_EQ(entries.size(), 3);
    for (const QString &entry : entries) {
        SCOPED_TRACE(entry.toStdString());
        board.Blank();
        board.Deal(entry);
        const QImage sample = board.sample().bitmap;
        ASSERT_EQ(sample.size(), QSize(kSampleEdge, kSampleEdge));
        const QImage asDealt = atSampleScale(piecesTogether(board));
        for (int k = 1; k <= m.CellCount; ++k) {
            EXPECT_EQ(turnsToUpright(m, k) == 0, !m.rotates()) << "piece " << k;
            for (int turn = 0; turn < turnsToUpright(m, k); ++turn)
                board.Turn(board.tile(k));
        }
        const QImage turnedBack = atSampleScale(piecesTogether(board));
        EXPECT_LT(difference(turnedBack, sample), 1.0) << "turned back, the pieces make the sample";
        if (!m.rotates())
            continue;
        for (int k = 1; k <= m.CellCount; ++k) {
            const QRect place = placeOf(m, k, kSampleEdge);
            EXPECT_GT(difference(asDealt.copy(place), sample.copy(place)), 8.0) << "piece " << k << " comes upright";
        }
    }
}

// Every tile needs one to three right-clicks, and no two side by side the same.
TEST(TurnedTiles, EveryTileOfARotationMosaicNeedsTurnsMixedOverTheGrid)
{
    for (const ModeRow &row : modeTable()) {
        const ModeSettings &m = row.settings;
        SCOPED_TRACE(row.button.toStdString());
        const int grid = m.GridLast + 1;
        QSet<int> counts;
        for (int k = 1; k <= m.CellCount; ++k) {
            const int turns = turnsToUpright(m, k);
            if (!m.rotates()) {
                EXPECT_EQ(turns, 0);
                continue;
            }
            counts.insert(turns);
            EXPECT_GE(turns, 1);
            EXPECT_LE(turns, 3);
            if ((k - 1) % grid != grid - 1) {
                EXPECT_NE(turns, turnsToUpright(m, k + 1)) << k << " and the one on its right";
            }
            if (k + grid <= m.CellCount) {
                EXPECT_NE(turns, turnsToUpright(m, k + grid)) << k << " and the one below";
            }
        }
        if (m.rotates()) {
            EXPECT_EQ(counts, (QSet<int>{1, 2, 3}));
        }
        EXPECT_EQ(turnsToUpright(m, 0), 0);
        EXPECT_EQ(turnsToUpright(m, m.CellCount + 1), 0);
    }
}

// A photo made into the modes' pictures: the plain mosaics' upright, each
// rotation mosaic's with every tile turned back by its count, the sample the
// upright square.
TEST(TurnedTiles, APhotoIsStoredTurnedForEachRotationMosaicAndUprightForThePlainOnes)
{
    TempTree tree;
    tree.write(QStringLiteral("photo.bmp"), bmpBytes(coordPicture(kPictureEdge, kPictureEdge, 5)));
    const pictures::NewPicture made = pictures::makePicture(tree.path(QStringLiteral("photo.bmp")));
    const QImage upright = coordPicture(kPictureEdge, kPictureEdge, 5);
    EXPECT_EQ(decodeBmp(made.sample), atSampleScale(upright).convertToFormat(QImage::Format_RGB32));
    for (const ModeRow &row : modeTable()) {
        const ModeSettings &m = row.settings;
        SCOPED_TRACE(row.button.toStdString());
        const QImage stored = decodeBmp(made.pictureFor(m));
        ASSERT_EQ(stored.size(), QSize(kPictureEdge, kPictureEdge));
        for (int k = 1; k <= m.CellCount; ++k) {
            const QRect place = placeOf(m, k, kPictureEdge);
            QImage tile = stored.copy(place);
            for (int turn = 0; turn < turnsToUpright(m, k); ++turn)
                tile = rotateClockwise(tile);
            EXPECT_EQ(tile, upright.copy(place)) << "piece " << k;
            if (m.rotates()) {
                EXPECT_NE(stored.copy(place), upright.copy(place)) << "piece " << k << " is stored upright";
            }
        }
    }
}

} // namespace

namespace {

// The board tells how far each piece lies turned from upright, for a picture
// stored as the game stores them now and for one of the player's stored
// upright before: which of the two it is, its sample tells.
TEST(TurnedTiles, TheBoardTellsHowFarEachPieceLiesTurnedWhicheverWayItsPictureIsStored)
{
    TempTree tree;
    addDecorations(tree);
    const ModeSettings &m = mode("Im_povorot_3x3");
    const QImage upright = coordPicture(kPictureEdge, kPictureEdge, 4);
    const QString folder = folderOf(m);
    tree.write(folder + QStringLiteral("Spisok.txt"), cp1251(QStringLiteral("Новая\r\nСтарая\r\n")));
    tree.write(folder + QStringLiteral("Новая.bmp"), bmpBytes(storedForDealing(upright, m)));
    tree.write(folder + QStringLiteral("Старая.bmp"), bmpBytes(upright));
    for (const char *name : {"Новая_образец.bmp", "Старая_образец.bmp"})
        tree.write(folder + QString::fromUtf8(name), bmpBytes(atSampleScale(upright)));
    Board board(tree.root());
    board.settings = m;
    board.Blank();
    board.Deal(QStringLiteral("Новая"));
    for (int k = 1; k <= m.CellCount; ++k) {
        SCOPED_TRACE(k);
        ASSERT_TRUE(board.pieceAt(board.tile(k)));
        EXPECT_EQ(board.pieceAt(board.tile(k))->number, k);
        EXPECT_EQ(board.pieceAt(board.tile(k))->quarters, 4 - turnsToUpright(m, k));
        for (int turn = 0; turn < turnsToUpright(m, k); ++turn)
            board.Turn(board.tile(k));
        EXPECT_EQ(board.pieceAt(board.tile(k))->quarters, 0);
        EXPECT_EQ(board.tile(k).bitmap, upright.copy(placeOf(m, k, kPictureEdge)));
    }
    EXPECT_FALSE(board.pieceAt(board.cell(1))) << "an empty cell holds no piece";
    board.Deal(QStringLiteral("Старая"));
    for (int k = 1; k <= m.CellCount; ++k)
        EXPECT_EQ(board.pieceAt(board.tile(k))->quarters, 0) << k;
    board.Turn(board.tile(5));
    EXPECT_EQ(board.pieceAt(board.tile(5))->quarters, 1);
}

} // namespace
