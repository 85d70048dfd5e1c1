// Draws the built-in pictures of the windows: the three mode pictures, the menu
// title and the back button, in glossy blue letters; and the picture beside the
// Windows installer's first and last pages, in the same letters and colours.
// Each JPEG is then decoded by the game's own decoder into <name>.pixels
// beside it, which the game holds as read-only data instead of decoding the
// JPEG at every start: the width and the height (4 bytes each, little-endian),
// then the rows in the game's picture format, 4 bytes a pixel.
//   make_artwork <assets folder> [<installer picture .bmp>]

#include "core/board.h"
#include "core/picture.h"
#include "ui/appearance.h"

#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

using namespace mozaika;
using mozaika::ui::PanelColour;

namespace {

// Letters filled with a deep-blue gradient, a white gloss over their upper
// half, a dark outline and a soft shadow.
void drawGlossyText(QPainter &p, const QRectF &box, const QString &text, int pixelSize, bool light = false)
{
    // The letters' shapes come from this font; where it is not installed, Qt takes another and the
    // pictures look different.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(true);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF bounds = path.boundingRect();
    // Text is laid out from its baseline at (0, 0), so it is centred by the outline of its actual
    // letters, not by the font's line height. In a box of 78 x 50 their middle lands on (39, 25).
    path.translate(box.center() - bounds.center());
    // Measured again after the move, because the gradients below need the final place.
    const QRectF r = path.boundingRect();

    p.setRenderHint(QPainter::Antialiasing);
    // Drawn first, so that the letters cover all but a rim at the lower right.
    p.fillPath(path.translated(1.5, 1.5), QColor(0, 0, 40, 110));

    QLinearGradient body(r.topLeft(), r.bottomLeft());
    // The light letters are for dark blue grounds, the deep-blue ones for the panel's colour.
    if (light) {
        body.setColorAt(0, QColor(255, 255, 255));
        body.setColorAt(0.55, QColor(205, 228, 255));
        body.setColorAt(1, QColor(150, 190, 250));
    } else {
        body.setColorAt(0, QColor(120, 185, 255));
        body.setColorAt(0.5, QColor(20, 80, 215));
        body.setColorAt(1, QColor(5, 30, 130));
    }
    p.fillPath(path, body);

    // The clip keeps the gloss inside the letters and must be lifted again: under it the outline
    // would lose its outer half.
    p.save();
    p.setClipPath(path);
    QLinearGradient gloss(r.topLeft(), QPointF(r.left(), r.center().y()));
    gloss.setColorAt(0, QColor(255, 255, 255, 200));
    gloss.setColorAt(1, QColor(255, 255, 255, 30));
    p.fillRect(QRectF(r.left(), r.top(), r.width(), r.height() / 2), gloss);
    p.restore();

    // Last, so that the line covers the edges of the body and the gloss.
    p.strokePath(path, QPen(light ? QColor(10, 40, 140) : QColor(0, 15, 80), 0.9));
}

QImage canvas(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage holds undefined pixels. The colour also shows through the soft edges of the
    // letters, so it should be that of the surface the picture will lie on.
    image.fill(colour);
    return image;
}

bool save(const QImage &image, const QString &path, const char *format)
{
    QImageWriter writer(path, format);
    // Wrapped in a QByteArray to compare the text; == on two char pointers would compare
    // addresses.
    if (QByteArray(format) == "jpg")
        writer.setQuality(95);
    const QImage out = QByteArray(format) == "bmp" ? image.convertToFormat(QImage::Format_RGB888) : image;
    // The reason goes to stderr and the caller gets false, so that main() can go on with the other
    // pictures.
    if (!writer.write(out)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(writer.errorString()));
        return false;
    }
    return true;
}

QImage modePicture(const QString &text)
{
    QImage image = canvas(78, 50, PanelColour);
    QPainter p(&image);
    drawGlossyText(p, QRectF(0, 0, 78, 50), text, 30);
    return image;
}

QImage titlePicture()
{
    QImage image = canvas(409, 49, PanelColour);
    QPainter p(&image);
    // The box is two pixels lower than the canvas, which puts the letters one pixel above its
    // middle.
    drawGlossyText(p, QRectF(0, 0, 409, 47), QStringLiteral("Обычные мозайки"), 36);
    return image;
}

// A rounded glossy blue button reading "выход".
QImage backPicture()
{
    QImage image = canvas(141, 39, PanelColour);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The margin of 1.5 leaves room for half of the 1.2 outline and for the shadow: shifted by 1,
    // the shape ends at (140.5, 38.5), still inside 141 x 39.
    const QRectF button(1.5, 1.5, 138, 36);
    QPainterPath shape;
    // A radius of 17 at a height of 36 makes the ends almost half circles.
    shape.addRoundedRect(button, 17, 17);
    p.fillPath(shape.translated(1, 1), QColor(0, 0, 50, 90));
    QLinearGradient body(button.topLeft(), button.bottomLeft());
    body.setColorAt(0, QColor(95, 160, 255));
    body.setColorAt(0.5, QColor(25, 85, 220));
    body.setColorAt(1, QColor(10, 45, 160));
    p.fillPath(shape, body);
    QPainterPath gloss;
    gloss.addRoundedRect(QRectF(6, 3, 129, 16), 8, 8);
    // Runs over the same height as the gloss shape, from 3 to 19, so the shine has nearly faded
    // where the shape ends.
    QLinearGradient shine(0, 3, 0, 19);
    shine.setColorAt(0, QColor(255, 255, 255, 170));
    shine.setColorAt(1, QColor(255, 255, 255, 25));
    p.fillPath(gloss, shine);
    p.strokePath(shape, QPen(QColor(5, 25, 100), 1.2));
    drawGlossyText(p, QRectF(0, 0, 141, 38), QStringLiteral("выход"), 22, true);
    return image;
}

// The installer's side picture (164 x 314, as the installer's pages show it):
// the game's name over a mosaic of the panel's blues, one tile turned.
QImage installerPicture()
{
    QImage image = canvas(164, 314, ui::WindowColour);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient depth(0, 0, 0, 314);
    depth.setColorAt(0, QColor(ui::PanelColour));
    // darker(130) divides the brightness by 1.3.
    depth.setColorAt(1, QColor(ui::WindowColour).darker(130));
    p.fillRect(image.rect(), depth);
    // A 3 x 3 board of tiles in the panel's blues, the middle one turned.
    const int tile = 40, gap = 4, left = (164 - 3 * tile - 2 * gap) / 2, top = 130;
    // left comes to (164 - 120 - 8) / 2 = 18, so the board reaches from 18 to 146 across and, from
    // top, 130 to 258 down.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            const QRectF place(left + col * (tile + gap), top + row * (tile + gap), tile, tile);
            p.save();
            // The origin moves to the tile's centre, so that the rotation turns the tile in its
            // place. Without the save and restore around it the shifts would add up from tile to
            // tile.
            p.translate(place.center());
            // Turned by 20 degrees, the tile reaches about 25.6 pixels from its centre, while its
            // neighbours begin at 24. The order of drawing therefore shows: it lies over the tiles
            // before it and under those after it.
            if (row == 1 && col == 1)
                p.rotate(20);
            const QRectF square(-tile / 2.0, -tile / 2.0, tile, tile);
            QLinearGradient shade(square.topLeft(), square.bottomRight());
            // The colours drift a little with row and column: the first stop goes from (150, 190,
            // 250) at the top left to (126, 170, 250) at the bottom right.
            shade.setColorAt(0, QColor(150 - 12 * row, 190 - 10 * col, 250));
            shade.setColorAt(1, QColor(40 + 10 * col, 80 + 8 * row, 200));
            p.fillRect(square, shade);
            p.setPen(QPen(QColor(230, 240, 255), 1));
            p.drawRect(square);
            p.restore();
        }
    // The box ends at 100, above the board's top at 130.
    drawGlossyText(p, QRectF(0, 40, 164, 60), QStringLiteral("Мозаика"), 30, true);
    return image;
}

// The JPEG written at `jpeg`, as the game decodes it, into <name>.pixels.
bool savePixels(const QString &jpeg)
{
    QFile in(jpeg);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QImage decoded = decodeJpeg(in.readAll());
    if (decoded.format() != kPictureFormat)
        return false;
    QByteArray bytes;
    for (const qint32 edge : {qint32(decoded.width()), qint32(decoded.height())})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((edge >> shift) & 0xff));
    for (int y = 0; y < decoded.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(decoded.constScanLine(y)), qsizetype(decoded.width()) * 4);
    QFile out(jpeg.chopped(4) + QStringLiteral(".pixels"));
    if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size())
        return true;
    std::fprintf(stderr, "make_artwork: cannot write %s\n", qPrintable(out.fileName()));
    return false;
}

// A built-in JPEG, and its pixels beside it.
bool saveJpeg(const QImage &image, const QString &path) { return save(image, path, "jpg") && savePixels(path); }

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: make_artwork <assets folder> [<installer picture .bmp>]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    bool ok = saveJpeg(modePicture(QStringLiteral("2x2")), dir + "2x2.jpg");
    ok = saveJpeg(modePicture(QStringLiteral("3x3")), dir + "3x3.jpg") && ok;
    ok = saveJpeg(modePicture(QStringLiteral("4x4")), dir + "4x4.jpg") && ok;
    ok = saveJpeg(titlePicture(), dir + "title.jpg") && ok;
    ok = save(backPicture(), dir + "back.bmp", "bmp") && ok;
    if (argc == 3)
        ok = save(installerPicture(), QString::fromLocal8Bit(argv[2]), "bmp") && ok;
    return ok ? 0 : 1;
}
