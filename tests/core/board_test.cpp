// The game without windows: every mode blanked, dealt, played by swaps and
// turns to the finished picture, and each failure of a file leaving the board
// as the game promises.

#include "core/board.h"
#include "system/system.h"
#include "tests/support/fixture.h"

#include <QDirIterator>
#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace mozaika;
using namespace mozaika::test;

namespace {

// Position matters: the tests expect seed 1 for the first name's picture, 2 for the second and 3
// for the third, so reordering the list breaks the seeds written out below.
const QStringList kNames{QStringLiteral("Кот"), QStringLiteral("Дом"), QStringLiteral("Ракета")};

// A cleared cell: silver one-pixel border, light blue inside.
bool isClearedCell(const QImage &image, int t)
{
    if (image.size() != QSize(t, t))
        return false;
    for (int y = 0; y < t; ++y)
        for (int x = 0; x < t; ++x) {
            // With t = 116 the border is row and column 0 and row and column 115, so the light
            // blue inside measures 114 x 114.
            const bool border = x == 0 || y == 0 || x == t - 1 || y == t - 1;
            if (image.pixel(x, y) != (border ? FrameColour : CellColour))
                return false;
        }
    return true;
}

// Every file under the tree with its size, to prove nothing else is written.
QMap<QString, qint64> filesUnder(const QString &root)
{
    // A QMap is ordered by path, so two snapshots compare equal whatever order the directory walk
    // returned. Sizes are compared, not contents.
    QMap<QString, qint64> files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        files.insert(it.filePath(), it.fileInfo().size());
    }
    return files;
}

// A tree with the fixture pictures of one mode and a board playing that mode.
struct OneMode {
    // The board is not blanked here, so the tests built on this struct also show that Deal works
    // without an earlier Blank.
    explicit OneMode(const char *button) : board(tree.root())
    {
        addDecorations(tree);
        addPictures(tree, mode(button), kNames);
        board.settings = mode(button);
    }
    // Must stay declared before board: members are built in declaration order, and board's
    // initialiser calls tree.root().
    TempTree tree;
    Board board;
};

// Each test runs once per mode, with the mode's button name as the parameter. Tests leave the
// board neither blanked nor dealt by SetUp, so each one chooses its own starting state.
class Game : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        addDecorations(tree);
        // Pictures of every mode are written, not just the one under test, because one test
        // switches to another mode and deals there.
        for (const ModeRow &row : modeTable())
            addPictures(tree, row.settings, kNames);
        board.settings = mode(GetParam());
    }
    // A reference to the live settings, not a copy: once board.settings is assigned, m() describes
    // the new mode.
    const ModeSettings &m() const { return board.settings; }

    TempTree tree;
    Board board{tree.root()};
};

// The lambda puts the button name into the test name. GoogleTest accepts just letters, digits and
// underscores there, so a new parameter must keep to those.
INSTANTIATE_TEST_SUITE_P(AllModes, Game,
                         ::testing::Values("Im_2x2", "Im_3x3", "Im_4x4", "Im_povorot_2x2", "Im_povorot_3x3",
                                           "Im_povorot_4x4"),
                         [](const auto &info) { return std::string(info.param); });

// The comparison covers order as well as content, and it proves that the companion pictures ending
// in _образец are not offered as entries.
TEST_P(Game, ListsTheModesPictures)
{
    QStringList entries;
    board.listPictures(entries);
    EXPECT_EQ(entries, kNames);
}

TEST_P(Game, BlankPaintsEverySlotAndNumbersTheTiles)
{
    // The odd value 77 makes it visible whether Blank touches the Tags of cells; it must still be
    // there afterwards.
    board.cell(1).Tag = 77; // cells keep whatever the last visit left
    board.Blank();
    for (int k = 1; k <= m().CellCount; ++k) {
        EXPECT_TRUE(isSolid(board.cell(k).bitmap, CellColour)) << k;
        EXPECT_TRUE(isSolid(board.tile(k).bitmap, CellColour)) << k;
        EXPECT_EQ(board.cell(k).bitmap.size(), QSize(m().TileSize, m().TileSize));
        // Blank numbers tiles from 1 without TagBase, in rotation modes too. Deal is what adds
        // TagBase later.
        EXPECT_EQ(board.tile(k).Tag, k);
        EXPECT_EQ(board.cell(k).Tag, k == 1 ? 77 : 0);
    }
}

TEST_P(Game, DealCutsThePictureIntoTheTiles)
{
    board.Blank();
    board.Deal(QStringLiteral("Дом"));
    const int seed = 2;
    for (int k = 1; k <= m().CellCount; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(board.tile(k).bitmap, piece(m(), k, seed));
        // TagBase is 0 in plain 3x3, giving tile 7 Tag 7, and 50 in rotation 2x2, giving tile 3
        // Tag 53.
        EXPECT_EQ(board.tile(k).Tag, m().TagBase + k);
        EXPECT_TRUE(isClearedCell(board.cell(k).bitmap, m().TileSize));
        EXPECT_EQ(board.cell(k).Tag, 0);
    }
    // The board also keeps the whole uncut picture, apart from the tiles made from it.
    EXPECT_EQ(board.PictureBitmap, coordPicture(kPictureEdge, kPictureEdge, seed));
    EXPECT_FALSE(board.sample().transparent);
    EXPECT_EQ(board.sample().bitmap, solidPicture(QSize(60, 40), sampleColour(seed)));
}

// The disorder the player sees after a deal: the piece of the picture (its
// number, row by row) that each place of the source grid shows.
TEST_P(Game, ADealShowsTheFixedDisorder)
{
    board.Blank();
    board.Deal(QStringLiteral("Кот"));
    // Grid indexes start at 0, so GridLast is one less than the edge. In 4x4 that is 4 tiles of 87
    // pixels, together 348.
    const int edge = m().GridLast + 1, t = m().TileSize;
    const std::vector<int> &pieces = layoutOf(modeRow(GetParam())).source;
    for (const SlotPlace &place : slotPlaces(modeRow(GetParam()))) {
        if (place.grid != Grid::Source)
            continue;
        // The layout is a flat list, row by row: row 1, column 2 of a 3x3 grid is element 1 * 3 +
        // 2 = 5.
        const int piece = pieces[size_t(place.row * edge + place.col)];
        // Piece numbers start at 1, hence the subtraction. Piece 6 in 3x3 with t = 116 gives
        // column 5 % 3 = 2 and row 5 / 3 = 1, so it is cut at (232, 116).
        QImage expected = coordPicture(kPictureEdge, kPictureEdge, 1).copy((piece - 1) % edge * t, (piece - 1) / edge * t, t, t);
        // A rotation tile is dealt as it lies in the picture, its Tag counting one turn.
        EXPECT_EQ(board.find(place.name)->Tag, m().TagBase + piece);
        EXPECT_EQ(board.find(place.name)->bitmap, expected) << "row " << place.row << ", column " << place.col;
    }
}

// Fills the target grid place by place with the tile whose number belongs there, then joins the
// cells into one image and compares it with the source picture. In rotation modes each piece makes
// one turn before the move and three after it, a full circle.
TEST_P(Game, APlayerRebuildsThePicture)
{
    board.Blank();
    board.Deal(QStringLiteral("Ракета"));
    const int seed = 3, edge = m().GridLast + 1, t = m().TileSize;
    const std::vector<SlotPlace> places = slotPlaces(modeRow(GetParam()));
    const bool rotation = m().rotates();
    for (const SlotPlace &cellPlace : places) {
        if (cellPlace.grid != Grid::Target)
            continue;
        // Target places number the pieces row by row from 1: row 2, column 0 in 3x3 wants tile 2 *
        // 3 + 0 + 1 = 7.
        const int wanted = cellPlace.row * edge + cellPlace.col + 1;
        ImageSlot &source = board.tile(wanted); // tiles have not moved yet for this piece
        if (rotation)
            board.Turn(source); // a wrong turn, mended after the move
        // The first argument is the slot dropped on and the second the slot dragged. The order
        // matters, because the Tag of the second decides whether anything moves.
        board.Swap(*board.find(cellPlace.name), source);
        if (rotation)
            for (int i = 0; i < 3; ++i)
                board.Turn(*board.find(cellPlace.name));
    }
    // A new QImage holds undefined pixels, so the loops below must cover it completely. QImage
    // equality compares the format too, which is why RGB32 is named here.
    QImage assembled(kPictureEdge, kPictureEdge, QImage::Format_RGB32);
    for (const SlotPlace &p : places)
        if (p.grid == Grid::Target)
            for (int y = 0; y < t; ++y)
                for (int x = 0; x < t; ++x)
                    assembled.setPixel(p.col * t + x, p.row * t + y, board.find(p.name)->bitmap.pixel(x, y));
    EXPECT_EQ(assembled, coordPicture(kPictureEdge, kPictureEdge, seed));
    for (int k = 1; k <= m().CellCount; ++k) {
        // Each tile received the cleared picture and the Tag 0 of the cell it was swapped with, so
        // nothing on the source side can be dragged any more.
        EXPECT_TRUE(isClearedCell(board.tile(k).bitmap, t)) << "tile " << k << " is left empty";
        EXPECT_EQ(board.tile(k).Tag, 0);
    }
}

TEST_P(Game, SwapCarriesPictureAndTagBothWays)
{
    board.Blank();
    board.Deal(QStringLiteral("Кот"));
    ImageSlot &tile = board.tile(m().CellCount);
    ImageSlot &cell = board.cell(1);
    // QImage copies share data until one side is changed, so these keep the old pictures while the
    // slots take new ones.
    const QImage tilePicture = tile.bitmap, cellPicture = cell.bitmap;
    const int tileTag = tile.Tag;
    board.Swap(cell, tile);
    EXPECT_EQ(cell.bitmap, tilePicture);
    EXPECT_EQ(cell.Tag, tileTag);
    EXPECT_EQ(tile.bitmap, cellPicture);
    EXPECT_EQ(tile.Tag, 0);
    // And back again, cell onto tile.
    board.Swap(tile, cell);
    EXPECT_EQ(tile.bitmap, tilePicture);
    EXPECT_EQ(tile.Tag, tileTag);
    EXPECT_EQ(cell.Tag, 0);
}

TEST_P(Game, DealingAgainRestartsFromTheFixedArrangement)
{
    board.Blank();
    board.Deal(QStringLiteral("Кот"));
    // Three kinds of disorder for the second deal to undo: a tile moved to a cell, a tile dropped
    // on a tile, and a turn. The numbers stay at 4 or below so that they exist in the 2x2 modes
    // too.
    board.Swap(board.cell(2), board.tile(1));
    board.Swap(board.tile(3), board.tile(2));
    board.Turn(board.tile(4));
    board.Deal(QStringLiteral("Кот"));
    for (int k = 1; k <= m().CellCount; ++k) {
        EXPECT_EQ(board.tile(k).bitmap, piece(m(), k, 1)) << k;
        EXPECT_EQ(board.tile(k).Tag, m().TagBase + k);
        EXPECT_TRUE(isClearedCell(board.cell(k).bitmap, m().TileSize));
        EXPECT_EQ(board.cell(k).Tag, 0);
    }
}

// Every mode's board keeps its pictures and Tags while another mode is
// played: a mode whose list cannot be read shows what it showed before.
TEST_P(Game, AnotherModePlayedLeavesThisModesBoardAsItWas)
{
    // A copy is needed because m() follows board.settings, which is replaced further down; a
    // reference would end up describing the other mode.
    const ModeSettings played = m();
    board.BlankSample();
    board.Blank();
    board.Deal(QStringLiteral("Дом"));
    // The turn and the move give this board a state that neither a blanking nor a fresh deal would
    // produce, so either one reaching it would show.
    board.Turn(board.tile(1));
    board.Swap(board.cell(1), board.tile(2));
    // Keyed by slot address, which works because the board's slots stay where they are when the
    // mode changes. The snapshot takes in the slots of all modes.
    std::map<const ImageSlot *, std::pair<QImage, int>> before;
    for (const auto &slot : board.allSlots())
        before[slot.get()] = {slot->bitmap, slot->Tag};

    // Takes the next row of the mode table, and the remainder brings the last row back to row 0,
    // so the other mode is always a different one.
    const ModeSettings &other = modeTable()[(rowIndex(*findMode(QString::fromLatin1(GetParam()))) + 1) % kModeCount].settings;
    board.settings = other;
    board.BlankSample();
    board.Blank();
    board.Deal(QStringLiteral("Кот"));
    // The played mode must be restored before the comparison, since tile, cell and sample pick
    // their slots by the current settings.
    board.settings = played;
    for (int k = 1; k <= played.CellCount; ++k)
        for (ImageSlot *slot : {&board.tile(k), &board.cell(k)}) {
            EXPECT_EQ(slot->bitmap, before[slot].first) << slot->name.toStdString();
            EXPECT_EQ(slot->Tag, before[slot].second) << slot->name.toStdString();
        }
    EXPECT_EQ(board.sample().bitmap, before[&board.sample()].first);
}

TEST_P(Game, OnlyTheScratchFileIsWritten)
{
    // Taken after SetUp has written its pictures, so a difference later can come just from the
    // blanking, deal, swap and turn below.
    const QMap<QString, qint64> before = filesUnder(tree.root());
    board.Blank();
    board.Deal(QStringLiteral("Кот"));
    board.Swap(board.cell(1), board.tile(1));
    board.Turn(board.cell(1));
    QMap<QString, qint64> after = filesUnder(tree.root());
    EXPECT_TRUE(after.contains(tree.path(scratchPath())));
    // The scratch file is expected, so it is dropped from the second snapshot; what remains must
    // match the first exactly.
    after.remove(tree.path(scratchPath()));
    EXPECT_EQ(after, before);
}

TEST(Board, TopLeftTileOf4x4ShowsPiece14)
{
    OneMode game("Im_4x4");
    Board &board = game.board;
    board.Deal(kNames[0]);
    const SlotPlace topLeft = slotPlaces(modeRow("Im_4x4"))[16]; // the sources follow the 16 targets
    // An assertion that stops the test, because the piece checked below means nothing if index 16
    // is a different slot.
    ASSERT_EQ(topLeft.name, QStringLiteral("Im14_14"));
    ASSERT_EQ(topLeft.rect.topLeft(), QPoint(418, 97));
    // Piece 14 is row 3, column 1 of the picture.
    EXPECT_EQ(board.find(QStringLiteral("im14_14"))->bitmap, coordPicture(kPictureEdge, kPictureEdge, 1).copy(87, 261, 87, 87));
}

TEST(Board, SlotsAreFoundByNameInAnyCase)
{
    // Built without a folder: the slots exist and can be looked up before any mode is chosen or
    // file read.
    Board board;
    EXPECT_EQ(board.find(QStringLiteral("IMP24_16")), board.find(QStringLiteral("ImP24_16")));
    ASSERT_NE(board.find(QStringLiteral("imp_obrazetz3")), nullptr);
    EXPECT_EQ(board.find(QStringLiteral("imp_obrazetz3"))->size, QSize(120, 120));
    EXPECT_EQ(board.find(QStringLiteral("Im12_5")), nullptr);
    // Tiles and cells for 4, 9 and 16 places make 58, twice over for plain and rotation modes
    // makes 116, and one sample for each of the six modes brings it to 122.
    EXPECT_EQ(board.allSlots().size(), size_t(2 * (4 + 9 + 16) * 2 + 6));
}

// Starts each test from a dealt plain 3x3 board, where Tags equal piece numbers and tiles measure
// 116 pixels.
class Plain3x3 : public ::testing::Test {
protected:
    void SetUp() override
    {
        addDecorations(tree);
        addPictures(tree, mode("Im_3x3"), kNames);
        board.settings = mode("Im_3x3");
        board.Blank();
        board.Deal(QStringLiteral("Кот"));
    }
    bool scratchWritten() const { return tree.exists(scratchPath()); }
    // Called before a step whose writing is being tested, so that a file left by an earlier swap
    // cannot be mistaken for a new one. Removing a file that does not exist does no harm.
    void forgetScratch() const { QFile::remove(tree.path(scratchPath())); }

    TempTree tree;
    Board board{tree.root()};
};

TEST_F(Plain3x3, EmptiedSlotCannotBeDraggedAnywhere)
{
    board.Swap(board.cell(5), board.tile(7));
    EXPECT_EQ(board.cell(5).bitmap, piece(board.settings, 7, 1));
    EXPECT_EQ(board.cell(5).Tag, 7);
    EXPECT_TRUE(isClearedCell(board.tile(7).bitmap, 116));
    EXPECT_EQ(board.tile(7).Tag, 0);

    // The swap above wrote the scratch file, so it has to go before its absence can prove
    // anything.
    forgetScratch();
    const QImage tile1 = board.tile(1).bitmap, cell2 = board.cell(2).bitmap;
    board.Swap(board.tile(1), board.tile(7)); // a Tag 0 slot onto a tile
    board.Swap(board.cell(2), board.cell(3)); // a cleared cell onto a cell
    EXPECT_EQ(board.tile(1).bitmap, tile1);
    EXPECT_EQ(board.tile(1).Tag, 1);
    EXPECT_EQ(board.cell(2).bitmap, cell2);
    EXPECT_FALSE(scratchWritten()) << "a Tag 0 drop does not even touch the scratch file";
}

TEST_F(Plain3x3, DropOnItselfChangesNothingButWritesTheScratch)
{
    forgetScratch();
    const QImage before = board.tile(4).bitmap;
    // Source and target are the same slot, and its Tag is 4, not 0, so the swap runs its full
    // course through the file and must still end with the same picture and Tag.
    board.Swap(board.tile(4), board.tile(4));
    EXPECT_EQ(board.tile(4).bitmap, before);
    EXPECT_EQ(board.tile(4).Tag, 4);
    EXPECT_TRUE(scratchWritten());
}

TEST_F(Plain3x3, BlankTilesCanBeSwappedBeforeAnyDeal)
{
    Board fresh(tree.root());
    fresh.settings = mode("Im_3x3");
    fresh.Blank();
    // Blank gave the tile Tag 2, and a Tag other than 0 is all that a drag requires; no picture
    // has to be dealt first.
    fresh.Swap(fresh.cell(1), fresh.tile(2));
    EXPECT_EQ(fresh.cell(1).Tag, 2);
    EXPECT_EQ(fresh.tile(2).Tag, 0);
    EXPECT_TRUE(isSolid(fresh.cell(1).bitmap, CellColour));
}

// Spoils the scratch file in different ways, at its creation and at its reading back, and checks
// that the error reaches the caller while both slots keep picture and Tag. A swap must therefore
// change no slot until the file has been read and accepted.
TEST_F(Plain3x3, ASwapWhoseScratchFileFailsChangesNothing)
{
    const QString cannotCreate = QStringLiteral("Cannot create file Images\\Diruriz\\buf.bmp");
    struct Case {
        const char *name;
        std::function<void()> spoil; // the files, or how the board reads them
        QString message;             // empty: any
    };
    const Case cases[] = {
        {"its folder is missing", [&] { QDir(tree.path("Images/Diruriz")).removeRecursively(); }, cannotCreate},
#ifdef Q_OS_LINUX
        // /proc takes no new files, whoever asks (root included).
        {"its folder is on a read-only file system",
         [&] {
             QDir(tree.path("Images/Diruriz")).removeRecursively();
             sys::makeLink(QStringLiteral("/proc/self"), tree.path("Images/Diruriz"));
         },
         cannotCreate},
#endif
        {"it cannot be read back",
         [&] { board.files.read = [](const FilePath &p) -> QByteArray { throw GameError("Cannot open file " + p.built); }; },
         QStringLiteral("Cannot open file Images\\Diruriz\\buf.bmp")},
        {"it reads back as a smaller picture",
         [&] { board.files.read = [](const FilePath &) { return bmpBytes(coordPicture(10, 10)); }; }, QString()},
        {"it reads back as junk", [&] { board.files.read = [](const FilePath &) { return QByteArray("BM junk"); }; },
         QString()},
    };
    // The cases share one board. Each can expect cell 5 empty and tile 7 with Tag 7 because the
    // failed swap before it changed nothing.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil();
        const QImage cell = board.cell(5).bitmap, tile = board.tile(7).bitmap;
        const QString message = errorOf([&] { board.Swap(board.cell(5), board.tile(7)); });
        // errorOf returns this text when nothing was thrown, so the check also covers the cases
        // that accept any message.
        EXPECT_NE(message, QStringLiteral("no error"));
        if (!c.message.isEmpty()) {
            EXPECT_EQ(message, c.message);
        }
        EXPECT_EQ(board.cell(5).bitmap, cell);
        EXPECT_EQ(board.cell(5).Tag, 0);
        EXPECT_EQ(board.tile(7).bitmap, tile);
        EXPECT_EQ(board.tile(7).Tag, 7);
        // As it was for the next case.
        board.files = PictureFiles();
        // The read-only case leaves a link under the folder's name, which must be gone before a
        // real folder can be made there.
        sys::removeFile(tree.path("Images/Diruriz"));
        tree.mkdir("Images/Diruriz");
    }
}

TEST_F(Plain3x3, SwapTakesWhatTheScratchFileHoldsWhenItReadsBack)
{
    // Whatever the file holds when it is read back is what the source gets.
    const QImage other = coordPicture(116, 116, 9);
    board.files.read = [&](const FilePath &) { return bmpBytes(other); };
    const QImage tile = board.tile(7).bitmap;
    board.Swap(board.cell(5), board.tile(7));
    // The target takes the dragged picture from memory; the file serves just the other direction.
    // The replacement has the tile's own size, 116 x 116, as a picture of another size is refused.
    EXPECT_EQ(board.cell(5).bitmap, tile);
    EXPECT_EQ(board.tile(7).bitmap, other);
    EXPECT_EQ(board.cell(5).Tag, 7);
}

TEST_F(Plain3x3, DealOfAPictureThatFailsChangesNothing)
{
    // One move makes the board differ from a fresh deal, so a failed deal that reset anything
    // would be noticed.
    board.Swap(board.cell(1), board.tile(9));
    // The first 500 bytes are far too few for the pixels of a full picture, so the file opens but
    // cannot be decoded.
    tree.write("Images/Diruriz/3x3/Битая.bmp", bmpBytes(coordPicture(kPictureEdge, kPictureEdge)).left(500));
    const struct {
        const char *entry;
        const char *message;
    } cases[] = {
        {"Нет", "Cannot open file Images\\Diruriz\\3x3\\Нет.bmp"},
        {"", "Cannot open file Images\\Diruriz\\3x3\\.bmp"},
        {"Битая", "Bitmap image is not valid"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry);
        std::vector<std::pair<QImage, int>> before;
        // All slots are recorded, not just those of this mode, and compared by index, which relies
        // on allSlots keeping its order.
        for (const auto &slot : board.allSlots())
            before.emplace_back(slot->bitmap, slot->Tag);
        const QImage picture = board.PictureBitmap;
        EXPECT_EQ(errorOf([&] { board.Deal(QString::fromUtf8(c.entry)); }), QString::fromUtf8(c.message));
        for (size_t i = 0; i < before.size(); ++i) {
            EXPECT_EQ(board.allSlots()[i]->bitmap, before[i].first) << board.allSlots()[i]->name.toStdString();
            EXPECT_EQ(board.allSlots()[i]->Tag, before[i].second) << board.allSlots()[i]->name.toStdString();
        }
        EXPECT_EQ(board.PictureBitmap, picture);
        EXPECT_FALSE(board.sample().transparent);
    }
}

// Unlike a failing main picture, a failing sample is reported after the tiles have been dealt: the
// new game stands, and the sample slot keeps its old bitmap.
TEST_F(Plain3x3, DealWithAMissingSampleStillDealsTheBoard)
{
    // Switches transparency on, so that finding it off afterwards shows that the deal got that
    // far.
    board.BlankSample();
    const QImage blankSample = board.sample().bitmap;
    QFile::remove(tree.path("Images/Diruriz/3x3/Дом_образец.bmp"));
    EXPECT_EQ(errorOf([&] { board.Deal(QStringLiteral("Дом")); }),
              QStringLiteral("Cannot open file Images\\Diruriz\\3x3\\Дом_образец.bmp"));
    for (int k = 1; k <= 9; ++k) {
        EXPECT_EQ(board.tile(k).bitmap, piece(board.settings, k, 2));
        EXPECT_TRUE(isClearedCell(board.cell(k).bitmap, 116));
    }
    EXPECT_FALSE(board.sample().transparent) << "transparency goes off before the sample is read";
    EXPECT_EQ(board.sample().bitmap, blankSample);
}

TEST(Board, PictureSizesOtherThanTheGrid)
{
    TempTree tree;
    const ModeSettings &m = mode("Im_2x2");
    tree.write(folderOf(m) + "big.bmp", bmpBytes(coordPicture(400, 400, 4)));
    tree.write(folderOf(m) + "big_образец.bmp", bmpBytes(solidPicture(QSize(8, 8), Qt::red)));
    tree.write(folderOf(m) + "small.bmp", bmpBytes(coordPicture(200, 100, 4)));
    tree.write(folderOf(m) + "small_образец.bmp", bmpBytes(solidPicture(QSize(8, 8), Qt::red)));
    Board board(tree.root());
    board.settings = m;
    board.Blank();

    board.Deal(QStringLiteral("big"));
    // Pictures are cut at their own scale, never stretched: tile 4 starts at (174, 174), and
    // columns and rows from 348 to 399 are dropped.
    EXPECT_EQ(board.tile(4).bitmap, coordPicture(400, 400, 4).copy(174, 174, 174, 174)) << "only 348 x 348 is used";

    // Dealt over the larger picture on purpose: places the small one does not reach must turn
    // plain and not keep pixels of the earlier deal.
    board.Deal(QStringLiteral("small"));
    const QImage tile1 = board.tile(1).bitmap; // top-left piece: 174 x 100 of picture, the rest plain
    EXPECT_EQ(tile1.pixel(173, 99), coordPixel(173, 99, 4));
    EXPECT_EQ(tile1.pixel(173, 100), CellColour);
    // Tile 2 starts at picture column 174, so the last column, 199, falls on 199 - 174 = 25, and
    // column 26 is already plain.
    EXPECT_EQ(board.tile(2).bitmap.pixel(25, 0), coordPixel(199, 0, 4));
    EXPECT_EQ(board.tile(2).bitmap.pixel(26, 0), CellColour);
    EXPECT_TRUE(isSolid(board.tile(4).bitmap, CellColour));
}

TEST(Board, RotationTagCycleAndPixelMapping)
{
    OneMode game("Im_povorot_2x2");
    Board &board = game.board;
    board.Deal(kNames[0]);
    ImageSlot &tile = board.tile(3);
    const QImage original = tile.bitmap;
    const int t = 174;
    EXPECT_EQ(tile.Tag, 53);
    // A turn adds 50 and the count wraps at 200: 53, 103, 153, then 203 becomes 3, and the fourth
    // turn returns to 53. The piece number 3 survives throughout.
    const int cycle[] = {103, 153, 3, 53};
    for (int i = 0; i < 4; ++i) {
        board.Turn(tile);
        EXPECT_EQ(tile.Tag, cycle[i]);
        // The pixel mapping is checked for one turn; the comparison after the loop covers the full
        // circle. For example, new pixel (11, 13) comes from old pixel (13, 162).
        if (i == 0) {
            // Quarter clockwise: new (x = i, y = j) = old (x = j, y = t - 1 - i).
            for (int y = 0; y < t; y += 13)
                for (int x = 0; x < t; x += 11)
                    ASSERT_EQ(tile.bitmap.pixel(x, y), original.pixel(y, t - 1 - x)) << x << "," << y;
            EXPECT_EQ(tile.bitmap.pixel(0, 0), original.pixel(0, t - 1)) << "old bottom-left is the new top-left";
            EXPECT_EQ(tile.bitmap.pixel(t - 1, 0), original.pixel(0, 0)) << "old top-left is the new top-right";
        }
    }
    EXPECT_EQ(tile.bitmap, original);
}

// A swap looks at the whole Tag, not at the piece number inside it. Turning an empty cell lifts
// its Tag from 0 to 50, and from then on it can be dragged like a piece.
TEST(Board, TurnedClearedCellBecomesDraggable)
{
    OneMode game("Im_povorot_3x3");
    Board &board = game.board;
    board.Deal(kNames[1]);
    ImageSlot &cell = board.cell(4);
    board.Turn(cell);
    EXPECT_EQ(cell.Tag, 50);
    EXPECT_TRUE(isClearedCell(cell.bitmap, 116)) << "a cleared cell looks the same turned";
    board.Swap(board.tile(2), cell);
    EXPECT_EQ(board.tile(2).Tag, 50);
    EXPECT_EQ(cell.Tag, 52);
    for (int i = 0; i < 4; ++i)
        board.Turn(board.tile(2));
    // Four turns take 50 through 100, 150 and 0 back to 50, so the empty picture stays draggable
    // after a full circle.
    EXPECT_EQ(board.tile(2).Tag, 50);
    ImageSlot &other = board.cell(5);
    for (int i = 0; i < 4; ++i)
        board.Turn(other);
    // Starting from 0, the same four turns pass 50, 100 and 150 and end at 0, which makes the cell
    // undraggable again.
    EXPECT_EQ(other.Tag, 0);
}

TEST(Board, BlankSampleCoversPicturesUpTo450)
{
    TempTree tree;
    const ModeSettings &m = mode("Im_4x4");
    tree.write(folderOf(m) + "a.bmp", bmpBytes(coordPicture(kPictureEdge, kPictureEdge)));
    tree.write(folderOf(m) + "a_образец.bmp", bmpBytes(coordPicture(300, 200)));
    tree.write(folderOf(m) + "b.bmp", bmpBytes(coordPicture(kPictureEdge, kPictureEdge)));
    // Larger than 450 both ways, so the limit of the painted area falls inside the picture.
    tree.write(folderOf(m) + "b_образец.bmp", bmpBytes(coordPicture(460, 460, 7)));
    Board board(tree.root());
    board.settings = m;

    board.BlankSample(); // first drawing: a 120 x 120 bitmap of its own
    EXPECT_TRUE(board.sample().transparent);
    EXPECT_EQ(board.sample().bitmap.size(), QSize(120, 120));
    EXPECT_TRUE(isSolid(board.sample().bitmap, SkyBlue));

    board.Deal(QStringLiteral("a"));
    board.BlankSample();
    // An existing sample bitmap is painted over at its own size, not replaced by a new 120 x 120
    // one.
    EXPECT_EQ(board.sample().bitmap.size(), QSize(300, 200));
    EXPECT_TRUE(isSolid(board.sample().bitmap, SkyBlue));

    board.Deal(QStringLiteral("b"));
    board.BlankSample();
    const QImage &big = board.sample().bitmap;
    // The painted square covers 0 to 449 each way, so this is its last pixel and column 450 is the
    // first one left alone.
    EXPECT_EQ(big.pixel(449, 449), SkyBlue);
    EXPECT_EQ(big.pixel(450, 10), coordPixel(450, 10, 7)) << "beyond 450 the old picture stays";
    EXPECT_EQ(big.pixel(0, 459), coordPixel(0, 459, 7));
}

TEST(Board, ChangesAreAnnounced)
{
    OneMode game("Im_2x2");
    Board &board = game.board;
    QStringList told;
    // Each callback owns a copy of its slot's name and appends to the shared list, which is
    // cleared between steps so that each check sees just the latest action.
    for (const auto &slot : board.allSlots())
        slot->changed = [&told, name = slot->name] { told << name; };
    board.Blank();
    EXPECT_TRUE(told.contains("Im22_4") && told.contains("Im12_4"));
    told.clear();
    board.Swap(board.cell(1), board.tile(1));
    EXPECT_TRUE(told.contains("Im22_1") && told.contains("Im12_1"));
    told.clear();
    board.Turn(board.cell(1));
    // The whole list is compared here, so a turn must announce its own slot exactly once and no
    // other.
    EXPECT_EQ(told, QStringList{"Im22_1"});
    told.clear();
    board.BlankSample();
    EXPECT_TRUE(told.contains("Im_Obrazetz2"));
}

} // namespace
