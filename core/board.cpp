// The tile operations of the board.

#include "core/board.h"

#include "core/turned_tiles.h"

#include "core/error.h"
#include "core/picture.h"
#include "core/rotate.h"

#include <QPainter>

#include <cstring>

namespace mozaika {

namespace {
constexpr int kSampleBlankEdge = 450; // covers every sample picture up to 450 x 450
} // namespace

void ensureBitmap(ImageSlot &slot)
{
    if (slot.bitmap.isNull()) {
        slot.bitmap = QImage(slot.size, kPictureFormat);
        slot.bitmap.fill(Qt::white);
    }
}

void drawRectangle(ImageSlot &slot, int right, int bottom, QRgb pen, QRgb brush)
{
    QImage &bitmap = slot.bitmap;
    if (bitmap.isNull() && right >= slot.size.width() && bottom >= slot.size.height())
        bitmap = QImage(slot.size, kPictureFormat); // painted over whole just below
    ensureBitmap(slot);
    if (bitmap.format() != kPictureFormat)
        bitmap.convertTo(kPictureFormat);
    // Plain row fills: this runs for every slot each time the window is shown,
    // and a painter costs more than the pixels.
    const int w = std::min(right, bitmap.width()), h = std::min(bottom, bitmap.height());
    const auto row = [&](int y, int from, int to, QRgb colour) {
        if (y >= 0 && y < h && from < to)
            std::fill(reinterpret_cast<QRgb *>(bitmap.scanLine(y)) + from,
                      reinterpret_cast<QRgb *>(bitmap.scanLine(y)) + to, colour);
    };
    if (w == bitmap.width() && h == bitmap.height()) {
        bitmap.fill(brush);
    } else {
        for (int y = 0; y < h; ++y)
            row(y, 0, w, brush);
    }
    if (pen != brush && w > 0 && h > 0) {
        row(0, 0, w, pen);
        row(bottom - 1, 0, w, pen);
        for (int y = 0; y < h; ++y) {
            auto *line = reinterpret_cast<QRgb *>(bitmap.scanLine(y));
            line[0] = pen;
            if (right - 1 < w)
                line[right - 1] = pen;
        }
    }
    slot.notify();
}

Board::Board(QString root) : library_(std::move(root))
{
    for (const ModeRow &row : modeTable()) {
        const ModeSettings &mode = row.settings;
        const QSize tileSize(mode.TileSize, mode.TileSize);
        for (int k = 1; k <= mode.CellCount; ++k) {
            byPrefix_[mode.CellPrefix].push_back(&add(numberedName(mode.CellPrefix, k), tileSize));
            byPrefix_[mode.TilePrefix].push_back(&add(numberedName(mode.TilePrefix, k), tileSize));
        }
        add(mode.SampleName, QSize(kSampleEdge, kSampleEdge));
    }
}

ImageSlot &Board::add(const QString &name, QSize size)
{
    auto slot = std::make_unique<ImageSlot>();
    slot->name = name;
    slot->size = size;
    ImageSlot &ref = *slot;
    byName_.insert(name.toLower(), &ref);
    slots_.push_back(std::move(slot));
    return ref;
}

ImageSlot *Board::find(const QString &name) { return byName_.value(name.toLower(), nullptr); }

ImageSlot &Board::named(const QString &name)
{
    if (ImageSlot *slot = find(name))
        return *slot;
    throw GameError(words::componentNotFound(name));
}

ImageSlot &Board::numbered(const QString &prefix, int k)
{
    const auto found = byPrefix_.constFind(prefix);
    if (found != byPrefix_.cend() && k >= 1 && size_t(k) <= found->size())
        return *(*found)[size_t(k - 1)];
    return named(numberedName(prefix, k)); // another spelling, or a name that is not there
}

void Board::listPictures(QStringList &entries) const { library_.readList(settings.PictureFolder, entries); }

void Board::drawPlainSquare(ImageSlot &slot, QRgb pen, QRgb brush)
{
    const int t = settings.TileSize;
    const QSize square(t, t);
    if (slot.size != square ||
        (!slot.bitmap.isNull() && (slot.bitmap.size() != square || slot.bitmap.format() != kPictureFormat))) {
        drawRectangle(slot, t, t, pen, brush); // a bitmap of another shape keeps its shape
        return;
    }
    QImage &shared = plainSquares_[{t, pen, brush}];
    if (shared.isNull()) {
        ImageSlot model;
        model.size = square;
        drawRectangle(model, t, t, pen, brush);
        shared = model.bitmap;
    }
    slot.bitmap = shared;
    slot.notify();
}

void Board::Blank()
{
    for (int k = 1; k <= settings.CellCount; ++k) {
        drawPlainSquare(cell(k), CellColour, CellColour);
        ImageSlot &tileK = tile(k);
        drawPlainSquare(tileK, CellColour, CellColour);
        tileK.Tag = k;
    }
}

void Board::Deal(const QString &entry)
{
    const int t = settings.TileSize;
    const int edge = settings.GridLast + 1;
    const FilePath picturePath = library_.picture(settings.PictureFolder, entry);
    const FilePath samplePath = library_.sample(settings.PictureFolder, entry);

    // Load first: a picture that cannot be read must leave the board untouched.
    QImage picture = files.load ? files.load(picturePath) : loadPicture(picturePath, files.read);

    for (int k = 1; k <= settings.CellCount; ++k)
        drawPlainSquare(cell(k), FrameColour, CellColour);
    PictureBitmap = std::move(picture);

    // The pieces are cut from 32-bit rows; a picture given in another format
    // is converted once here, not once for every tile.
    const QImage source =
        PictureBitmap.format() == kPictureFormat ? PictureBitmap : PictureBitmap.convertToFormat(kPictureFormat);
    const QRect whole = source.rect();
    int k = 0;
    for (int r = 0; r < edge; ++r) {
        for (int c = 0; c < edge; ++c) {
            ++k;
            ImageSlot &tileK = tile(k);
            tileK.Tag = settings.TagBase + k;
            cell(k).Tag = 0;
            const int x0 = c * t, y0 = r * t; // where the piece lies in the picture
            ensureBitmap(tileK);
            QImage &bitmap = tileK.bitmap;
            if (bitmap.format() != kPictureFormat || bitmap.size() != QSize(t, t)) {
                // A bitmap some other code left in another shape: painted as it is.
                QPainter painter(&bitmap);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.fillRect(QRect(0, 0, t, t), QColor(CellColour));
                painter.drawImage(QPoint(0, 0), source, QRect(x0, y0, t, t));
                tileK.notify();
                continue;
            }
            // Into the tile's own bitmap, row by row: no new picture for every
            // tile of every deal. A tile sharing a plain square gets a bitmap
            // of its own, every pixel written below. A picture smaller than
            // the grid leaves the rest of a tile in the plain cell colour.
            if (!bitmap.isDetached())
                bitmap = QImage(t, t, kPictureFormat);
            const QRect part = QRect(x0, y0, t, t) & whole;
            if (part.size() != bitmap.size())
                bitmap.fill(CellColour);
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::memcpy(bitmap.scanLine(y - y0), source.constScanLine(y) + part.left() * sizeof(QRgb),
                            size_t(part.width()) * sizeof(QRgb));
            tileK.notify();
        }
    }

    ImageSlot &sampleImage = sample();
    sampleImage.transparent = false;
    sampleImage.notify();
    // Without a sample to tell, the picture is taken to be stored as the
    // game stores its pictures.
    dealtSample_ = QImage();
    dealtTurned_ = settings.rotates();
    sampleImage.bitmap = files.load ? files.load(samplePath) : loadPicture(samplePath, files.read);
    sampleImage.notify();
    dealtSample_ = sampleImage.bitmap;
    dealtTurned_.reset();
}

std::optional<Board::Piece> Board::pieceAt(const ImageSlot &slot) const
{
    // A piece's Tag is its number plus 50 for each quarter turn; 0, or a
    // multiple of 50, is an empty slot.
    if (slot.Tag % 50 == 0)
        return std::nullopt;
    const int number = slot.Tag % 50;
    if (!settings.rotates())
        return Piece{number, 0};
    if (!dealtTurned_)
        dealtTurned_ = isStoredTurned(PictureBitmap, dealtSample_, settings);
    // Dealt with one turn counted already, lying as its picture stores it.
    const int turnsMade = (slot.Tag / 50 + 3) % 4;
    const int asDealt = *dealtTurned_ ? (4 - turnsToUpright(settings, number)) % 4 : 0;
    return Piece{number, (asDealt + turnsMade) % 4};
}

void Board::Swap(ImageSlot &target, ImageSlot &source)
{
    if (source.Tag == 0)
        return;
    ensureBitmap(target);
    const FilePath scratch = library_.scratch();
    const QByteArray written = encodeBmp(target.bitmap);
    files.write(scratch, written);
    const QByteArray read = files.read(scratch);
    // Bytes that come back as written decode to the target's own pixels (the
    // bitmap format is lossless for our opaque pictures): take them without
    // decoding again. Anything else goes through the reader.
    QImage back = read == written && target.bitmap.format() == kPictureFormat ? target.bitmap : decodeBmp(read);
    if (back.size() != target.bitmap.size())
        throw GameError(words::bitmapNotValid());
    // The target's picture is safe in `back`: only now do both slots change.
    target.bitmap = source.bitmap;
    source.bitmap = std::move(back);
    std::swap(target.Tag, source.Tag);
    target.notify();
    if (&source != &target)
        source.notify();
}

void Board::Turn(ImageSlot &slot)
{
    slot.Tag = (slot.Tag + 50) % 200;
    ensureBitmap(slot);
    rotateClockwise(slot.bitmap, turnBuffer_);
    const int t = settings.TileSize;
    if (turnBuffer_.size() == slot.bitmap.size() && turnBuffer_.width() == t) {
        // The turned square is the whole slot: exchange the buffers instead of copying.
        std::swap(slot.bitmap, turnBuffer_);
    } else {
        QPainter painter(&slot.bitmap);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), turnBuffer_, QRect(0, 0, t, t));
    }
    slot.notify();
}

void Board::BlankSample()
{
    ImageSlot &sampleImage = sample();
    drawRectangle(sampleImage, kSampleBlankEdge, kSampleBlankEdge, SkyBlue, SkyBlue);
    sampleImage.transparent = true;
    sampleImage.notify();
}

} // namespace mozaika
