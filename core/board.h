#pragma once

// The board of every mode: its grid slots and samples, and the operations on
// the active mode's board that blank, deal, swap and turn them. A whole game
// plays through a Board without a display; the windows only show its slots.

#include "core/files.h"
#include "core/library.h"
#include "core/modes.h"

#include <QHash>
#include <QImage>
#include <QRgb>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

namespace mozaika {

constexpr QRgb CellColour = qRgb(122, 174, 233);   // plain cell, light blue
constexpr QRgb FrameColour = qRgb(192, 192, 192);  // border of a cleared cell, silver
constexpr QRgb SkyBlue = qRgb(166, 202, 240);      // combo boxes and the blanked sample

// What an image control holds: a bitmap, its Tag and whether it is shown
// transparently. Grid slots and sample images live here so that the game can be
// played without windows; the windows only show them.
struct ImageSlot {
    QString name;
    QSize size;            // the control's size; a bitmap first drawn on gets it
    QImage bitmap;         // null until first drawn on or loaded
    int Tag = 0;           // the framework's integer on every control: here the piece and its turns
    bool transparent = false;
    std::function<void()> changed; // told after each change of bitmap or transparency

    void notify() const
    {
        if (changed)
            changed();
    }
};

// Gives a slot that has none a bitmap of its own size.
void ensureBitmap(ImageSlot &slot);

// The rectangle from (0, 0) to (right, bottom), exclusive: a one-pixel outline
// in `pen`, the inside in `brush`, clipped to the bitmap.
void drawRectangle(ImageSlot &slot, int right, int bottom, QRgb pen, QRgb brush);

// How the board reads and writes library files; tests put faults in here.
// `load`, when set, gives a deal its decoded pictures instead of decoding what
// `read` gives (the board fuzzer decodes each picture once).
struct PictureFiles {
    std::function<QByteArray(const FilePath &)> read = readLibraryFile;
    std::function<void(const FilePath &, const QByteArray &)> write = writeLibraryFile;
    std::function<QImage(const FilePath &)> load;
};

class Board {
public:
    // `root` is the folder holding the Images tree; empty means the working directory.
    explicit Board(QString root = QString());
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    ModeSettings settings;  // the active mode, stored by the menu
    QImage PictureBitmap;   // the whole picture of the last deal
    PictureFiles files;

    const Library &library() const { return library_; }

    // Every grid slot and sample image of the six panels, found by name
    // regardless of letter case; nullptr when there is no such component.
    ImageSlot *find(const QString &name);
    const std::vector<std::unique_ptr<ImageSlot>> &allSlots() const { return slots_; }

    // Slots of the active mode, named through its row's prefixes.
    ImageSlot &tile(int k) { return numbered(settings.TilePrefix, k); }
    ImageSlot &cell(int k) { return numbered(settings.CellPrefix, k); }
    ImageSlot &sample() { return named(settings.SampleName); }

    // Appends the active mode's picture list to `entries` (see Library::readList).
    void listPictures(QStringList &entries) const;

    // The four operations of the game, and the menu's blanking of the sample,
    // carry the game's own names.
    // Paints every slot plain light blue; tiles get Tags 1..n, cells keep theirs.
    void Blank();
    // Clears the target grid, cuts the picture `entry` into the source tiles in
    // the fixed arrangement and loads its sample. A picture that fails to load
    // changes nothing; a sample that fails leaves the board dealt.
    void Deal(const QString &entry);
    // Exchanges the pictures and Tags of two slots through the scratch file.
    // Nothing happens when the source holds no piece (Tag 0); any failure leaves
    // both slots as they were.
    void Swap(ImageSlot &target, ImageSlot &source);
    // Turns a slot a quarter clockwise and adds 50 to its Tag, modulo 200.
    void Turn(ImageSlot &slot);
    // Paints the active mode's sample sky blue and makes it transparent, so
    // nothing of it shows.
    void BlankSample();

    // What a slot of the active mode holds, told from its Tag and the last
    // deal: the piece's number and how far it lies turned clockwise from
    // upright, in quarter turns (a rotation mosaic's picture is stored with
    // its pieces turned, see core/turned_tiles.h); nothing for a slot that
    // holds no piece. A blank tile, before any deal, has a number too.
    struct Piece {
        int number = 0;
        int quarters = 0;
    };
    std::optional<Piece> pieceAt(const ImageSlot &slot) const;

private:
    ImageSlot &named(const QString &name);
    ImageSlot &numbered(const QString &prefix, int k);
    ImageSlot &add(const QString &name, QSize size);
    // Draws the square of the active mode's tile size on a slot. Slots that
    // show the same plain square share one bitmap (a slot drawn on later gets
    // a copy of its own): every mode's board is kept, and most of its slots
    // are blank or cleared.
    void drawPlainSquare(ImageSlot &slot, QRgb pen, QRgb brush);

    Library library_;
    // The plain squares slots share, by edge, pen and brush.
    std::map<std::tuple<int, QRgb, QRgb>, QImage> plainSquares_;
    QImage turnBuffer_; // the last turned-out bitmap, reused by the next turn
    // The last deal's sample, and whether its picture was stored turned:
    // told from the two when first asked.
    QImage dealtSample_;
    mutable std::optional<bool> dealtTurned_;
    std::vector<std::unique_ptr<ImageSlot>> slots_;
    QHash<QString, ImageSlot *> byName_; // keys in lower case
    // Each mode's cells and tiles in order, by prefix: every step of a game
    // asks for them, and building "prefix + k" for each would cost more
    // than the step.
    QHash<QString, std::vector<ImageSlot *>> byPrefix_;
};

} // namespace mozaika
