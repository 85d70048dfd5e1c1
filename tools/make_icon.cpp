// Draws the game's icon: a mosaic of four tiles on the game's blue, showing a
// sun over a hill, with the top-right tile turned a quarter as in the rotation
// mosaics. One description gives both the scalable SVG and the PNGs of the
// hicolor sizes, so they always match.
//   make_icon <output folder> <icon name>
//   (writes <name>.svg and <size>x<size>/<name>.png for 16 to 256 pixels)

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

namespace {

// Everything is drawn on a 256-unit square.
constexpr double kUnits = 256;

struct Tile {
    double x, y;  // top-left
    int quarterTurns; // clockwise
};
constexpr double kTile = 96, kGap = 8;
const Tile kTiles[] = {{28, 28, 0}, {28 + kTile + kGap, 28, 1}, {28, 28 + kTile + kGap, 0},
                       {28 + kTile + kGap, 28 + kTile + kGap, 0}};
// The picture, in grid units (the grid is 200 units wide, tiles without gaps).
constexpr double kGrid = 2 * kTile;
const QColor kSky(166, 202, 240), kSun(255, 196, 40), kHill(76, 164, 76), kEdge(232, 240, 255);
const QColor kWindow(31, 50, 165), kPanel(90, 126, 220);
constexpr double kSunX = 0.62 * kGrid, kSunY = 0.40 * kGrid, kSunR = 0.24 * kGrid;
constexpr double kHillY = 0.68 * kGrid;

// The part of the picture a tile shows: its offset into the grid.
QPointF gridOffset(int index) { return {index % 2 * kTile, index / 2 * kTile}; }

void drawPicture(QPainter &p)
{
    p.fillRect(QRectF(0, 0, kGrid, kGrid), kSky);
    p.setBrush(kSun);
    p.drawEllipse(QPointF(kSunX, kSunY), kSunR, kSunR);
    QPainterPath hill;
    hill.moveTo(0, kGrid);
    hill.lineTo(0, kHillY);
    hill.quadTo(kGrid * 0.5, kHillY - 0.22 * kGrid, kGrid, kHillY + 0.04 * kGrid);
    hill.lineTo(kGrid, kGrid);
    hill.closeSubpath();
    p.setBrush(kHill);
    p.drawPath(hill);
}

void paintIcon(QPainter &p, int size)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / kUnits, size / kUnits);
    p.setPen(Qt::NoPen);
    p.setBrush(kWindow);
    p.drawRoundedRect(QRectF(8, 8, 240, 240), 36, 36);
    p.setBrush(kPanel);
    p.drawRoundedRect(QRectF(18, 18, 220, 220), 28, 28);
    for (int i = 0; i < 4; ++i) {
        const Tile &t = kTiles[i];
        p.save();
        p.setClipRect(QRectF(t.x, t.y, kTile, kTile));
        p.translate(t.x + kTile / 2, t.y + kTile / 2);
        p.rotate(90.0 * t.quarterTurns);
        p.translate(-kTile / 2 - gridOffset(i).x(), -kTile / 2 - gridOffset(i).y());
        drawPicture(p);
        p.restore();
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kEdge, 3));
        p.drawRect(QRectF(t.x, t.y, kTile, kTile));
        p.setPen(Qt::NoPen);
    }
}

QString hex(const QColor &c) { return c.name(QColor::HexRgb); }

QString svg()
{
    QString out;
    out += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n");
    out += QStringLiteral("  <defs>\n    <g id=\"picture\">\n");
    out += QStringLiteral("      <rect x=\"0\" y=\"0\" width=\"%1\" height=\"%1\" fill=\"%2\"/>\n").arg(kGrid).arg(hex(kSky));
    out += QStringLiteral("      <circle cx=\"%1\" cy=\"%2\" r=\"%3\" fill=\"%4\"/>\n")
               .arg(kSunX).arg(kSunY).arg(kSunR).arg(hex(kSun));
    out += QStringLiteral("      <path d=\"M 0 %1 L 0 %2 Q %3 %4 %1 %5 L %1 %1 Z\" fill=\"%6\"/>\n")
               .arg(kGrid).arg(kHillY).arg(kGrid * 0.5).arg(kHillY - 0.22 * kGrid).arg(kHillY + 0.04 * kGrid)
               .arg(hex(kHill));
    out += QStringLiteral("    </g>\n");
    for (int i = 0; i < 4; ++i)
        out += QStringLiteral("    <clipPath id=\"tile%1\"><rect x=\"%2\" y=\"%3\" width=\"%4\" height=\"%4\"/></clipPath>\n")
                   .arg(i).arg(kTiles[i].x).arg(kTiles[i].y).arg(kTile);
    out += QStringLiteral("  </defs>\n");
    out += QStringLiteral("  <rect x=\"8\" y=\"8\" width=\"240\" height=\"240\" rx=\"36\" fill=\"%1\"/>\n").arg(hex(kWindow));
    out += QStringLiteral("  <rect x=\"18\" y=\"18\" width=\"220\" height=\"220\" rx=\"28\" fill=\"%1\"/>\n").arg(hex(kPanel));
    for (int i = 0; i < 4; ++i) {
        const Tile &t = kTiles[i];
        // The same steps as the painter: to the tile's centre, turn, back by
        // half a tile and by the tile's place in the picture.
        out += QStringLiteral("  <g clip-path=\"url(#tile%1)\"><use xlink:href=\"#picture\" transform=\"translate(%2 %3) "
                              "rotate(%4) translate(%5 %6)\"/></g>\n")
                   .arg(i)
                   .arg(t.x + kTile / 2)
                   .arg(t.y + kTile / 2)
                   .arg(90 * t.quarterTurns)
                   .arg(-kTile / 2 - gridOffset(i).x())
                   .arg(-kTile / 2 - gridOffset(i).y());
        out += QStringLiteral("  <rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%3\" fill=\"none\" stroke=\"%4\" "
                              "stroke-width=\"3\"/>\n")
                   .arg(t.x).arg(t.y).arg(kTile).arg(hex(kEdge));
    }
    out += QStringLiteral("</svg>\n");
    return out;
}

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icon <output folder> <icon name>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const QString name = QString::fromLocal8Bit(argv[2]);
    if (!write(out + name + QStringLiteral(".svg"), svg().toUtf8())) {
        std::fprintf(stderr, "cannot write the SVG icon\n");
        return 1;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintIcon(painter, size);
        painter.end();
        const QString path = out + QStringLiteral("%1x%1/").arg(size) + name + QStringLiteral(".png");
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!image.save(path, "png")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
