// Reads the X screen for the tests that play the real program: the colour of
// a pixel, or a fingerprint of a rectangle, so that a script can wait for
// what it means ("the tile shows a picture") instead of for the clock.
//   screen_probe pixel X Y            prints "R G B"
//   screen_probe region X Y W H       prints a hash of the pixels
//   screen_probe save FILE            saves the whole screen as a PNG

#include <QCryptographicHash>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    const bool pixel = argc == 4 && qstrcmp(argv[1], "pixel") == 0;
    const bool region = argc == 6 && qstrcmp(argv[1], "region") == 0;
    const bool save = argc == 3 && qstrcmp(argv[1], "save") == 0;
    if (!pixel && !region && !save) {
        std::fprintf(stderr, "usage: screen_probe pixel X Y | screen_probe region X Y W H | screen_probe save FILE\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    if (save)
        return QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(argv[2]), "PNG") ? 0 : 1;
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]);
    const int w = region ? std::atoi(argv[4]) : 1, h = region ? std::atoi(argv[5]) : 1;
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0, x, y, w, h).toImage().convertToFormat(QImage::Format_RGB32);
    if (shot.size() != QSize(w, h))
        return 1;
    if (pixel) {
        const QRgb c = shot.pixel(0, 0);
        std::printf("%d %d %d\n", qRed(c), qGreen(c), qBlue(c));
    } else {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (int row = 0; row < h; ++row)
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(shot.constScanLine(row)), qsizetype(w) * 4));
        std::printf("%s\n", hash.result().toHex().constData());
    }
    return 0;
}
