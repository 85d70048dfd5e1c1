// Runs picture files through the decoders, as the picture fuzzer does, but in
// an ordinary build: valgrind's memcheck can then see inside Qt's BMP reader
// and libjpeg, which the fuzzer's instrumentation does not reach. Every pixel
// of every decoded picture goes into a checksum that is printed, so a pixel
// made of uninitialised memory is reported.
//   picture_replay <file or folder>...

#include "core/decoders.h"
#include "core/error.h"
#include "core/picture.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>

using namespace mozaika;

namespace {

quint64 checksum = 0;
int pictures = 0, refused = 0;

void take(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            checksum = checksum * 31 + line[x];
    }
    ++pictures;
}

void replay(const QByteArray &bytes)
{
    const std::function<QImage()> decoders[] = {
        [&] { return decodePicture(bytes, QStringLiteral("bmp")); },
        [&] { return decodePicture(bytes, QStringLiteral("jpg")); },
        // As the fuzzer feeds it: behind the PNG signature.
        [&] { return decodePng(QByteArray("\x89PNG\r\n\x1a\n", 8) + bytes); },
    };
    for (const auto &decode : decoders) {
        try {
            take(decode());
        } catch (const GameError &) {
            ++refused;
        }
    }
}

bool replayFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "picture_replay: cannot read %s\n", qPrintable(path));
        return false;
    }
    replay(file.readAll());
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: picture_replay <file or folder>...\n");
        return 2;
    }
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        const QString path = QString::fromLocal8Bit(argv[i]);
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                if (!replayFile(it.next()))
                    return 1;
                ++files;
            }
        } else {
            if (!replayFile(path))
                return 1;
            ++files;
        }
    }
    std::printf("%d files: %d pictures, %d refused, checksum %016llx\n", files, pictures, refused,
                static_cast<unsigned long long>(checksum));
    return 0;
}
