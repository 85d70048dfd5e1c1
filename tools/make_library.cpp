// Builds the bundled picture library from the free photographs in
// tools/pictures: the background, the separator lines, and for every mode a
// Windows-1251 list with its pictures (348 x 348) and samples (120 x 120).
//   make_library <photographs folder> <Images folder>

#include "board.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <QPainter>
#include <QStringEncoder>
#include <cstdio>

using namespace mozaika;

namespace {

struct Photo {
    const char *file;
    const char *name; // the picture's name in the lists
};

const Photo kCat{"chelsea.png", "Кошка Челси"};
const Photo kCoffee{"coffee.png", "Чашка кофе"};
const Photo kAstronaut{"astronaut.png", "Астронавт"};
const Photo kRocket{"rocket.jpg", "Запуск ракеты"};
const Photo kDeepField{"hubble_deep_field.jpg", "Глубокий космос"};

struct Folder {
    const char *folder;
    Photo photos[3];
};

const Folder kFolders[] = {
    {"2x2", {kCat, kCoffee, kRocket}},
    {"3x3", {kAstronaut, kCat, kDeepField}},
    {"4x4", {kCoffee, kRocket, kAstronaut}},
    {"Povorot_2x2", {kDeepField, kCat, kCoffee}},
    {"Povorot_3x3", {kRocket, kAstronaut, kCat}},
    {"Povorot_4x4", {kCoffee, kDeepField, kRocket}},
};

QImage readPhoto(const QString &path)
{
    if (path.endsWith(QLatin1String(".jpg")))
        return loadPicture(FilePath{path, path});
    QImage image(path);
    if (image.isNull())
        throw GameError(QStringLiteral("Cannot open file %1").arg(path));
    return image.convertToFormat(QImage::Format_RGB32);
}

QImage centreSquare(const QImage &image, int edge)
{
    const int side = std::min(image.width(), image.height());
    return image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side)
        .scaled(edge, edge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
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

QImage background(const QImage &deepField)
{
    QImage sky = deepField.scaledToWidth(1920, Qt::SmoothTransformation).copy(0, 0, 1920, 1200);
    QPainter p(&sky);
    QColor veil(WindowColour);
    veil.setAlpha(150);
    p.fillRect(sky.rect(), veil);
    return sky;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_library <photographs folder> <Images folder>\n");
        return 2;
    }
    const QString photos = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
    const QString images = QString::fromLocal8Bit(argv[2]) + QLatin1Char('/');
    try {
        write(background(readPhoto(photos + kDeepField.file)), images + "Fon/fon_vivozad.jpg", "jpg", 85);
        write(line(577, false), images + "lines1.bmp", "bmp");
        write(line(754, false), images + "lines2.bmp", "bmp");
        write(line(120, true), images + "lines3.bmp", "bmp");

        QStringEncoder cp1251("windows-1251");
        for (const Folder &folder : kFolders) {
            const QString dir = images + "Diruriz/" + folder.folder + "/";
            QByteArray list;
            for (const Photo &photo : folder.photos) {
                const QString name = QString::fromUtf8(photo.name);
                const QImage square = centreSquare(readPhoto(photos + photo.file), 348);
                write(square, dir + name + ".bmp", "bmp");
                write(square.scaled(120, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                      dir + name + paths::kSampleSuffix + ".bmp", "bmp");
                list += cp1251.encode(name) + "\r\n";
            }
            QFile file(dir + paths::kListName);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(list) != list.size())
                throw GameError(QStringLiteral("Cannot create file %1").arg(file.fileName()));
        }
    } catch (const GameError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
