// Builds the bundled picture library from the free pictures in tools/pictures:
// the background, the separator lines, and for every mode a Windows-1251 list
// with its pictures (348 x 348) and samples (120 x 120). The plain mosaics get
// photographs; the rotation mosaics get drawings with an obvious up and down,
// set in a scene of sky and grass so that every tile, even one of background,
// shows which way it is turned, and their pictures are stored with each tile
// turned away from upright (see core/turned_tiles.h), the samples upright.
//   make_library <pictures folder> <Images folder>

#include "core/board.h"
#include "core/error.h"
#include "ui/appearance.h"
#include "ui/geometry.h"
#include "core/own_pictures.h"
#include "core/mode_folders.h"
#include "core/picture.h"
#include "core/picture_list.h"
#include "core/turned_tiles.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLinearGradient>
#include <QRadialGradient>
#include <QPainter>
#include <QRandomGenerator>
#include <cstdio>

using namespace mozaika;
using mozaika::ui::PanelColour;

namespace {

// How a picture becomes a mode's square.
enum class Setting {
    Cover,    // a photograph or a full drawing: cut to the middle square
    Scene,    // a drawing on nothing: set in a landscape
    OnWater,  // a drawing with open corners: on deep water blue
};

struct Picture {
    const char *file; // in the pictures folder
    const char *name; // the picture's name in the lists
    Setting setting = Setting::Cover;
};

const Picture kCat{"chelsea.png", "Кошка Челси"};
const Picture kCoffee{"coffee.png", "Чашка кофе"};
const Picture kAstronaut{"astronaut.png", "Астронавт"};
const Picture kRocket{"rocket.jpg", "Запуск ракеты"};

const Picture kTiger{"drawings/color_tiger_susan_park_01.png", "Тигр", Setting::Scene};
const Picture kKitten{"drawings/kitten_gerald_g._01.png", "Котёнок", Setting::Scene};
const Picture kLion{"drawings/leone_architetto_frances_01.png", "Лев", Setting::Scene};
const Picture kBeagle{"drawings/beagle_copper_ganson.png", "Собака", Setting::Scene};
const Picture kHorse{"drawings/cavallo_architetto_franc_01.png", "Лошадь", Setting::Scene};
const Picture kBalloon{"drawings/pallone_aerestatico_arch_01.png", "Воздушный шар", Setting::Scene};
const Picture kHouse{"drawings/casa_in_campagna_archite_01.png", "Домик в деревне"};
const Picture kCar{"drawings/car_ride_ganson.png", "Поездка на машине", Setting::Scene};
const Picture kSea{"drawings/paesaggio_marino_archite_01.png", "Подводный мир", Setting::OnWater};

struct Folder {
    const char *folder;
    Picture pictures[3];
};

// Photographs for the plain mosaics; for the rotation mosaics, drawings whose
// up and down a child sees at once, the most detailed for the finest grid.
const Folder kFolders[] = {
    {"2x2", {kCat, kCoffee, kRocket}},
    {"3x3", {kAstronaut, kCat, kRocket}},
    {"4x4", {kCoffee, kAstronaut, kCat}},
    {"Povorot_2x2", {kKitten, kLion, kHouse}},
    {"Povorot_3x3", {kBeagle, kHorse, kBalloon}},
    {"Povorot_4x4", {kTiger, kCar, kSea}},
};

// Up to this size, the menu shows the background unscaled.
constexpr QSize kBackground{2560, 1600};

QImage drawingAt(const QString &path)
{
    QImage drawing(path);
    if (drawing.isNull())
        throw GameError(QStringLiteral("Cannot open file %1").arg(path));
    return drawing;
}

// A drawing set in a landscape: a sun and clouds in a sky that lightens
// towards the horizon, tufts of grass darkening towards the bottom, the
// drawing standing on the grass. Every part of it, even away from the drawing,
// looks different turned and differs from every other part.
QImage inScene(const QImage &drawing, int edge, quint32 seed)
{
    QImage scene(edge, edge, kPictureFormat);
    QPainter p(&scene);
    p.setRenderHint(QPainter::Antialiasing);
    const double e = edge;
    const double horizon = e * 0.70;
    QLinearGradient sky(0, 0, 0, horizon);
    sky.setColorAt(0, QColor(92, 156, 230));
    sky.setColorAt(1, QColor(214, 234, 252));
    p.fillRect(QRectF(0, 0, e, horizon), sky);
    QRadialGradient sun(QPointF(e * 0.13, e * 0.13), e * 0.13);
    sun.setColorAt(0, QColor(255, 236, 120));
    sun.setColorAt(0.55, QColor(255, 214, 60));
    sun.setColorAt(1, QColor(255, 214, 60, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPointF(e * 0.13, e * 0.13), e * 0.13, e * 0.13);
    QRandomGenerator random(seed);
    p.setBrush(QColor(255, 255, 255, 235));
    for (const QPointF cloud : {QPointF(0.52, 0.10), QPointF(0.84, 0.30), QPointF(0.30, 0.36)}) {
        const double size = e * (0.05 + random.bounded(0.03));
        for (int puff = -2; puff <= 2; ++puff)
            p.drawEllipse(QPointF(e * cloud.x() + puff * size * 0.9, e * cloud.y() - (2 - std::abs(puff)) * size * 0.35),
                          size, size * 0.8);
    }
    QLinearGradient grass(0, horizon, 0, e);
    grass.setColorAt(0, QColor(150, 206, 110));
    grass.setColorAt(1, QColor(62, 140, 56));
    p.fillRect(QRectF(0, horizon, e, e - horizon), grass);
    for (int tuft = 0; tuft < 40; ++tuft) {
        const double x = random.bounded(e), y = horizon + 4 + random.bounded(e - horizon - 6);
        const double h = 4 + (y - horizon) * 0.08;
        p.setPen(QPen(QColor(40, 110, 40), 1.5));
        p.drawLine(QPointF(x, y), QPointF(x - 2, y - h));
        p.drawLine(QPointF(x, y), QPointF(x + 2, y - h));
        if (tuft % 5 == 0) { // a flower
            p.setPen(Qt::NoPen);
            p.setBrush(tuft % 10 == 0 ? QColor(250, 240, 90) : QColor(240, 120, 160));
            p.drawEllipse(QPointF(x, y - h), 2.5, 2.5);
        }
    }
    const QSize fitted = drawing.size().scaled(edge * 86 / 100, edge * 86 / 100, Qt::KeepAspectRatio);
    const QRect place((edge - fitted.width()) / 2, edge * 96 / 100 - fitted.height(), fitted.width(), fitted.height());
    p.drawImage(place, drawing.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    p.end();
    return scene;
}

QImage onColour(const QImage &drawing, int edge, QColor colour)
{
    QImage square(edge, edge, kPictureFormat);
    square.fill(colour);
    const QImage covering = drawing.scaled(edge, edge, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPainter p(&square);
    p.drawImage(QPoint((edge - covering.width()) / 2, (edge - covering.height()) / 2), covering);
    p.end();
    return square;
}

QImage squareOf(const Picture &picture, const QString &path)
{
    switch (picture.setting) {
    case Setting::Scene:
        return inScene(drawingAt(path), kPictureEdge, qHash(QByteArray(picture.file)));
    case Setting::OnWater:
        return onColour(drawingAt(path), kPictureEdge, QColor(30, 90, 170));
    case Setting::Cover:
        break;
    }
    const pictures::Photo photo = pictures::readPhoto(path, 2 * kPictureEdge);
    return pictures::cutSquare(photo, pictures::centredSquare(photo.size), kPictureEdge);
}

void write(const QImage &image, const QString &path, const char *format, int quality = -1)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImageWriter writer(path, format);
    writer.setQuality(quality);
    const QImage out = QByteArray(format) == "bmp" ? image.convertToFormat(QImage::Format_RGB888) : image;
    if (!writer.write(out))
        throw GameError(QStringLiteral("Cannot create file %1").arg(path));
}

// A line that is brightest in the middle and fades into the panel colour at the ends.
QImage line(int length, bool vertical)
{
    QImage image(vertical ? 1 : length, vertical ? length : 1, QImage::Format_RGB32);
    for (int i = 0; i < length; ++i) {
        const double t = 1.0 - std::abs(2.0 * i / (length - 1) - 1.0); // 0 at the ends, 1 in the middle
        const double a = std::min(1.0, t * 3.0);
        const QRgb c = qRgb(int(qRed(PanelColour) + (235 - qRed(PanelColour)) * a),
                            int(qGreen(PanelColour) + (245 - qGreen(PanelColour)) * a),
                            int(qBlue(PanelColour) + (255 - qBlue(PanelColour)) * a));
        image.setPixel(vertical ? 0 : i, vertical ? i : 0, c);
    }
    return image;
}

// The windows' background: the window blue deepening downwards, strewn with
// faint mosaic tiles, some of them turned. Drawn, so it is sharp at any size;
// the same every time (a fixed seed).
QImage background()
{
    QImage image(kBackground, kPictureFormat);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient depth(0, 0, kBackground.width() * 0.3, kBackground.height());
    depth.setColorAt(0, QColor(38, 62, 180));
    depth.setColorAt(1, QColor(14, 24, 96));
    p.fillRect(image.rect(), depth);
    QRandomGenerator random(1251);
    constexpr int kCell = 96;
    for (int y = -kCell; y < kBackground.height() + kCell; y += kCell)
        for (int x = -kCell; x < kBackground.width() + kCell; x += kCell) {
            if (random.bounded(100) < 45)
                continue;
            const int size = 40 + int(random.bounded(44));
            QColor tile = QColor::fromHsv(210 + int(random.bounded(30)), 120 + int(random.bounded(80)),
                                          170 + int(random.bounded(80)));
            tile.setAlpha(18 + int(random.bounded(28)));
            p.save();
            p.translate(x + kCell / 2 + int(random.bounded(24)) - 12, y + kCell / 2 + int(random.bounded(24)) - 12);
            p.rotate(random.bounded(4) == 0 ? 45.0 * random.bounded(2) + 15.0 : 0.0);
            p.setPen(QPen(QColor(255, 255, 255, tile.alpha() / 2), 2));
            p.setBrush(tile);
            p.drawRoundedRect(QRectF(-size / 2.0, -size / 2.0, size, size), 8, 8);
            p.restore();
        }
    p.end();
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_library <pictures folder> <Images folder>\n");
        return 2;
    }
    const QString sources = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    // The library's own paths, for the tree whose Images folder is given.
    const Library library(QFileInfo(QString::fromLocal8Bit(argv[2])).absolutePath());
    try {
        write(background(), library.fixed(paths::kBackground).native, "jpg", 88);
        // As long as the lines they are shown in (one, two and three of a panel).
        write(line(ui::geometry::kPanelLines[0].width(), false), library.fixed(paths::kLines1).native, "bmp");
        write(line(ui::geometry::kPanelLines[1].width(), false), library.fixed(paths::kLines2).native, "bmp");
        write(line(ui::geometry::kPanelLines[2].height(), true), library.fixed(paths::kLines3).native, "bmp");

        for (const Folder &folder : kFolders) {
            const ModeSettings &mode = *pictures::modeOfFolder(QString::fromLatin1(folder.folder));
            // The folder holds exactly the pictures of its list.
            QDir(library.folder(mode.PictureFolder)).removeRecursively();
            QByteArray list;
            for (const Picture &picture : folder.pictures) {
                const QString name = QString::fromUtf8(picture.name);
                const QString path = sources + QLatin1String(picture.file);
                const QImage square = squareOf(picture, path);
                write(storedForDealing(square, mode), library.picture(mode.PictureFolder, name).native, "bmp");
                write(square.scaled(kSampleEdge, kSampleEdge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                      library.sample(mode.PictureFolder, name).native, "bmp");
                list = list::withEntry(list, *list::encode(name));
            }
            replaceFile(library.list(mode.PictureFolder).native, list, library.list(mode.PictureFolder).native);
            // The same names again, as the game's own, which every library keeps.
            const QString own = library.folder(mode.PictureFolder) + QLatin1Char('/') + paths::kGamesOwnListName;
            replaceFile(own, list, own);
        }
    } catch (const GameError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
