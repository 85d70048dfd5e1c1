// Bytes as a game: mode choices, deals (good, broken, missing pictures and
// samples), swaps of any slot onto any slot, turns, and faults of the scratch
// file. Files live in memory for most games and on the disk for a few. A model
// of every slot's picture and Tag is kept beside the board and compared after
// every step:
//   - a swap exchanges exactly the two slots' pictures and Tags, or nothing;
//   - a turn adds 50 to the Tag and turns the picture (four turns restore it);
//   - a dealt piece stays on exactly one slot until the next deal;
//   - no failure changes a slot.

#include "core/allocator.h"
#include "core/board.h"
#include "tests/support/fixture.h"

#include <QDir>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

using namespace mozaika;

namespace {

test::TempTree *tree = nullptr;
const char *const kEntries[] = {"a", "b", "broken", "missing", "nosample"};

enum class Fault { None, Save, Load, Shrink };
Fault pendingFault = Fault::None;

void makeLibrary()
{
    tree = new test::TempTree;
    test::addDecorations(*tree);
    for (const ModeRow &row : modeTable()) {
        const QString folder = test::folderOf(row.settings);
        // 8-bit pictures decode several times faster than 24-bit ones, and
        // the board treats every picture alike.
        tree->write(folder + "a.bmp",
                    test::bmpBytes(test::coordPicture(kPictureEdge, kPictureEdge, 1).convertToFormat(QImage::Format_Indexed8)));
        tree->write(folder + "a_образец.bmp", test::bmpBytes(test::solidPicture(QSize(30, 20), qRgb(1, 2, 3))));
        tree->write(folder + "b.bmp", test::bmpBytes(test::coordPicture(130, 100, 2))); // smaller than the grid
        tree->write(folder + "b_образец.bmp", test::bmpBytes(test::solidPicture(QSize(8, 8), qRgb(4, 5, 6))));
        tree->write(folder + "broken.bmp", test::bmpBytes(test::coordPicture(kPictureEdge, kPictureEdge, 3)).left(900));
        tree->write(folder + "broken_образец.bmp", test::bmpBytes(test::solidPicture(QSize(8, 8), qRgb(7, 8, 9))));
        tree->write(folder + "nosample.bmp",
                    test::bmpBytes(test::coordPicture(kPictureEdge, kPictureEdge, 4).convertToFormat(QImage::Format_Indexed8)));
    }
}

// The model's pixel loops need no coverage feedback; tracing every compare in
// them would cost more than the game itself.
#define MODEL_LOOP __attribute__((no_sanitize("coverage")))

// The turn one pixel at a time: new (x = i, y = j) =
// old (x = j, y = H - 1 - i).
MODEL_LOOP QImage turnedSlowly(const QImage &old)
{
    const int w = old.width(), h = old.height();
    QImage turned(h, w, old.format());
    for (int j = 0; j < w; ++j) {
        auto *row = reinterpret_cast<QRgb *>(turned.scanLine(j));
        for (int i = 0; i < h; ++i)
            row[i] = reinterpret_cast<const QRgb *>(old.constScanLine(h - 1 - i))[j];
    }
    return turned;
}

MODEL_LOOP QImage makeClearedCell(int t)
{
    QImage image = test::solidPicture(QSize(t, t), FrameColour);
    for (int y = 1; y < t - 1; ++y)
        for (int x = 1; x < t - 1; ++x)
            image.setPixel(x, y, CellColour);
    return image;
}

// Plain and cleared slots of each size, made once and shared.
const QImage &plainCell(int t)
{
    static std::map<int, QImage> made;
    auto found = made.find(t);
    return found != made.end() ? found->second : made.emplace(t, test::solidPicture(QSize(t, t), CellColour)).first->second;
}

const QImage &clearedCell(int t)
{
    static std::map<int, QImage> made;
    auto found = made.find(t);
    return found != made.end() ? found->second : made.emplace(t, makeClearedCell(t)).first->second;
}

// The square of a picture at (x0, y0); what lies outside a small picture stays
// in the plain cell colour.
MODEL_LOOP QImage pieceOf(const QImage &picture, int x0, int y0, int t)
{
    QImage piece = test::solidPicture(QSize(t, t), CellColour);
    for (int y = 0; y < t && y0 + y < picture.height(); ++y)
        for (int x = 0; x < t && x0 + x < picture.width(); ++x)
            reinterpret_cast<QRgb *>(piece.scanLine(y))[x] = reinterpret_cast<const QRgb *>(picture.constScanLine(y0 + y))[x0 + x];
    return piece;
}

struct Expected {
    QImage picture; // null: never drawn on
    int tag = 0;
    bool known = true; // false: left by an earlier game, not checked until drawn again
};

// Library files as read once from the disk: the name of a missing one maps to
// nothing.
const std::optional<QByteArray> &fileOnce(const FilePath &path)
{
    static std::map<QString, std::optional<QByteArray>> files;
    auto found = files.find(path.native);
    if (found == files.end()) {
        std::optional<QByteArray> bytes;
        try {
            bytes = readLibraryFile(path);
        } catch (const GameError &) {
        }
        found = files.emplace(path.native, std::move(bytes)).first;
    }
    return found->second;
}

// A library picture decoded once, or the error its decoding gave, again.
QImage decodedOnce(const FilePath &path)
{
    struct Decoded {
        QImage picture;
        QString error;
    };
    static std::map<QString, Decoded> decoded;
    auto found = decoded.find(path.native);
    if (found == decoded.end()) {
        Decoded once;
        try {
            const std::optional<QByteArray> &bytes = fileOnce(path);
            if (!bytes)
                throw GameError(words::cannotOpenFile(path.built));
            once.picture = decodePicture(*bytes, QStringLiteral("bmp"));
        } catch (const GameError &e) {
            once.error = e.message();
        }
        found = decoded.emplace(path.native, once).first;
    }
    if (!found->second.error.isEmpty())
        throw GameError(found->second.error);
    return found->second.picture;
}

// A picture of the library as a deal should cut it; null for those that
// cannot be read.
QImage pictureOf(const Library &library, const ModeSettings &mode, const QString &entry)
{
    try {
        return decodedOnce(library.picture(mode.PictureFolder, entry));
    } catch (const GameError &) {
        return QImage();
    }
}

class Game {
public:
    Game() : board(tree->root())
    {
        board.files.write = [this](const FilePath &path, const QByteArray &bytes) {
            if (pendingFault == Fault::Save) {
                pendingFault = Fault::None;
                throw GameError(QStringLiteral("Cannot create file ") + path.built);
            }
            if (onDisk)
                writeLibraryFile(path, bytes);
            else
                written[path.native] = bytes;
        };
        board.files.read = [this](const FilePath &path) {
            const bool scratch = path.built == paths::kScratch;
            if (scratch && pendingFault == Fault::Load) {
                pendingFault = Fault::None;
                throw GameError(QStringLiteral("Cannot open file ") + path.built);
            }
            if (scratch && pendingFault == Fault::Shrink) {
                pendingFault = Fault::None;
                return test::bmpBytes(test::coordPicture(5, 5));
            }
            if (onDisk)
                return readLibraryFile(path);
            if (const auto found = written.find(path.native); found != written.end())
                return found->second;
            const std::optional<QByteArray> &bytes = fileOnce(path);
            if (!bytes)
                throw GameError(QStringLiteral("Cannot open file ") + path.built);
            return *bytes;
        };
        // Games in memory take each picture as decoded once (the decoders
        // have their own fuzzer): a deal's work is the board's, not Qt's.
        board.files.load = [this](const FilePath &path) {
            return onDisk ? loadPicture(path, board.files.read) : decodedOnce(path);
        };
        for (const ModeRow &row : modeTable())
            for (int k = 1; k <= row.settings.CellCount; ++k) {
                model[board.find(numberedName(row.settings.CellPrefix, k))] = Expected{};
                model[board.find(numberedName(row.settings.TilePrefix, k))] = Expected{};
            }
    }

    // One game in sixty-four starts from a board as the program starts with it,
    // and writes and reads its files on the disk. The others keep their files
    // in memory (the scratch file, and the pictures as read once) and start
    // where the last game left the board: its bitmaps are reused instead of
    // made again, and the slots it left are checked once drawn again (their
    // Tags at once, which a blank keeps for the cells).
    void reset(bool fresh)
    {
        onDisk = fresh;
        if (fresh) {
            for (const auto &slot : board.allSlots()) {
                slot->bitmap = QImage();
                slot->Tag = 0;
                slot->transparent = false;
            }
            board.PictureBitmap = QImage();
        }
        for (auto &[slot, expected] : model)
            expected = fresh ? Expected{} : Expected{QImage(), slot->Tag, false};
        board.settings = ModeSettings{};
        written.clear();
        chosen = false;
    }

    void play(const uint8_t *data, size_t size)
    {
        size_t at = 0;
        const auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
        int steps = 0;
        while (at < size && steps++ < 32) {
            // Codes 0 to 3 choose a mode, deal, arm a fault and blank; the
            // other twelve swap and turn, the cheap steps where most of the
            // game's states are (the first four repaint whole grids).
            const uint8_t op = next() % 16;
            // After each step the slots it may have changed are checked, some
            // rows of each; every pixel of the whole board when the game ends.
            if (!chosen || op == 0) {
                chooseMode(next() % 6);
                checkActiveMode();
            } else if (op == 1) {
                deal(kEntries[next() % 5]);
                checkActiveMode();
            } else if (op == 2) {
                pendingFault = Fault(1 + next() % 3);
            } else if (op == 3) {
                blank();
                checkActiveMode();
            } else if (op < 10) {
                ImageSlot &target = slotAt(next()), &source = slotAt(next());
                swap(target, source);
                checkSlot(target);
                checkSlot(source);
            } else {
                ImageSlot &slot = slotAt(next());
                turn(slot);
                checkSlot(slot);
            }
        }
        pendingFault = Fault::None;
        // At the end every slot, every pixel of them in one game of eight:
        // the rows the steps check show any piece misplaced or turned wrong.
        const bool whole = ++games % 8 == 0;
        for (const auto &[slot, expected] : model)
            checkSlot(*slot, whole);
    }

private:
    ImageSlot &slotAt(uint8_t index)
    {
        const int n = board.settings.CellCount;
        const int i = index % (2 * n);
        return i < n ? board.cell(i + 1) : board.tile(i - n + 1);
    }

    void chooseMode(int row)
    {
        board.settings = modeTable()[size_t(row)].settings;
        chosen = true;
        board.BlankSample();
        blank();
    }

    void blank()
    {
        board.Blank();
        const int t = board.settings.TileSize;
        for (int k = 1; k <= board.settings.CellCount; ++k) {
            model[&board.cell(k)].picture = plainCell(t);
            model[&board.cell(k)].known = true;
            model[&board.tile(k)] = {plainCell(t), k};
        }
    }

    void deal(const char *entry)
    {
        const QString name = QString::fromLatin1(entry);
        const ModeSettings &m = board.settings;
        const QImage picture = pictureOf(board.library(), m, name);
        try {
            board.Deal(name);
            if (name == QLatin1String("broken") || name == QLatin1String("missing") || name == QLatin1String("nosample"))
                std::abort();
        } catch (const GameError &e) {
            expectMessage(e.message());
        }
        if (picture.isNull())
            return; // nothing may change
        const int t = m.TileSize, edge = m.GridLast + 1;
        const QImage &cleared = clearedCell(t);
        static std::map<std::pair<QString, int>, QImage> pieces; // cut once per picture, tile size and k
        for (int k = 1; k <= m.CellCount; ++k) {
            const int r = (k - 1) / edge, c = (k - 1) % edge;
            QImage &piece = pieces[{m.PictureFolder + name, t * 100 + k}];
            if (piece.isNull())
                piece = pieceOf(picture, c * t, r * t, t);
            model[&board.cell(k)] = {cleared, 0};
            model[&board.tile(k)] = {piece, m.TagBase + k};
        }
    }

    void swap(ImageSlot &target, ImageSlot &source)
    {
        const bool faulty = pendingFault != Fault::None && source.Tag != 0;
        try {
            board.Swap(target, source);
            if (faulty)
                std::abort();
        } catch (const GameError &e) {
            if (!faulty)
                std::abort();
            expectMessage(e.message());
            return; // all or nothing: the model stays
        }
        if (model[&source].tag == 0)
            return;
        std::swap(model[&target], model[&source]);
    }

    void turn(ImageSlot &slot)
    {
        const int t = board.settings.TileSize;
        board.Turn(slot);
        Expected &e = model[&slot];
        e.tag = (e.tag + 50) % 200;
        if (e.picture.isNull())
            e.picture = test::solidPicture(QSize(t, t), qRgb(255, 255, 255));
        e.picture = turnedOnce(e.picture);
    }

    // The model's pictures never change once made, and games turn the same
    // pieces again and again: each is turned slowly once.
    static QImage turnedOnce(const QImage &picture)
    {
        static std::map<qint64, QImage> turned;
        if (turned.size() > 256)
            turned.clear();
        auto found = turned.find(picture.cacheKey());
        if (found == turned.end())
            found = turned.emplace(picture.cacheKey(), turnedSlowly(picture)).first;
        return found->second;
    }

    static void expectMessage(const QString &message)
    {
        if (!message.startsWith(QLatin1String("Cannot open file ")) &&
            !message.startsWith(QLatin1String("Cannot create file ")) && message != QLatin1String("Bitmap image is not valid"))
            std::abort();
    }

    // Word by word: QImage's own comparison goes pixel by pixel, and memcmp
    // is checked byte by byte under AddressSanitizer.
    MODEL_LOOP __attribute__((no_sanitize("address", "undefined"))) static bool sameRow(const QImage &a,
                                                                                       const QImage &b, int y)
    {
        const auto *p = reinterpret_cast<const quint32 *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const quint32 *>(b.constScanLine(y));
        const int width = a.width();
        quint32 differ = 0;
        for (int x = 0; x < width; ++x)
            differ |= p[x] ^ q[x];
        return differ == 0;
    }

    // Only some rows unless `whole`: the top two, the middle and the bottom
    // two show any misplaced, unturned or repainted picture.
    MODEL_LOOP static bool samePicture(const QImage &a, const QImage &b, bool whole)
    {
        if (a.constBits() == b.constBits())
            return true;
        if (a.size() != b.size() || a.format() != b.format() || a.depth() != 32)
            return a == b;
        const int height = a.height();
        if (!whole) {
            for (int y : {0, 1, height / 2, height - 2, height - 1})
                if (y >= 0 && !sameRow(a, b, y))
                    return false;
            return true;
        }
        for (int y = 0; y < height; ++y)
            if (!sameRow(a, b, y))
                return false;
        return true;
    }

    void checkSlot(const ImageSlot &slot, bool whole = false)
    {
        const Expected &e = model[&slot];
        if (slot.Tag != e.tag)
            std::abort();
        if (!e.known)
            return;
        if (e.picture.isNull() ? !slot.bitmap.isNull() : !samePicture(slot.bitmap, e.picture, whole))
            std::abort();
    }

    void checkActiveMode()
    {
        for (int k = 1; k <= board.settings.CellCount; ++k) {
            checkSlot(board.cell(k));
            checkSlot(board.tile(k));
        }
    }

    Board board;
    std::unordered_map<const ImageSlot *, Expected> model;
    std::map<QString, QByteArray> written; // files written in memory
    unsigned games = 0;
    bool onDisk = false;
    bool chosen = false;
};

// One board for every game, set back to the start before each: making the
// board and its model afresh cost more than most games.
Game *game = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The game's own memory settings (a no-op under AddressSanitizer).
    keepPictureMemory();
    makeLibrary();
    game = new Game;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Which games go to the disk hangs on all their bytes: libFuzzer's inputs
    // gather at a few lengths (its length limits), so the length would send
    // far more than one in sixty-four.
    quint32 hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    game->reset(hash % 64 == 0);
    game->play(data, size);
    return 0;
}
