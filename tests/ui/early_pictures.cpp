// The built-in pictures decoded before the application object exists, as
// the game starts: every picture is the one its file holds, decoded as the
// windows decoded it themselves, and the application object still belongs
// to the thread that makes it. Exit status 0 when all holds.

#include "core/picture.h"
#include "ui/built_in_pictures.h"

#include <QApplication>
#include <QFile>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    using namespace mozaika::ui;
    startDecodingBuiltInPictures();
    // Whatever the decoding thread does, it has done it before the
    // application object is made.
    const QImage title = builtInPicture(artwork::kTitle);
    QApplication app(argc, argv);
    if (app.thread() != QThread::currentThread()) {
        std::fprintf(stderr, "the application object belongs to another thread\n");
        return 1;
    }
    for (const QString &resource : {artwork::kTitle, artwork::kBack, artwork::modePicture(1), artwork::modePicture(2),
                                    artwork::modePicture(3)}) {
        QFile file(resource);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray bytes = file.readAll();
        const QImage decoded = resource.endsWith(QLatin1String(".jpg")) ? mozaika::decodeJpeg(bytes) : mozaika::decodeBmp(bytes);
        if (builtInPicture(resource) != decoded) {
            std::fprintf(stderr, "%s is not the picture its file holds\n", qPrintable(resource));
            return 1;
        }
    }
    return title == builtInPicture(artwork::kTitle) ? 0 : 1;
}
