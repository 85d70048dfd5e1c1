// The built-in pictures, decoded once.

#include "ui/built_in_pictures.h"

#include "core/error.h"
#include "core/picture.h"

#include <QFile>

#include <exception>
#include <future>
#include <map>
#include <mutex>
#include <system_error>

namespace mozaika::ui {

namespace {

struct Decoded {
    QImage picture;
    std::exception_ptr failure;
};
using AllDecoded = std::map<QString, Decoded>;

const QString kResources[] = {artwork::kTitle, artwork::kBack, artwork::modePicture(1), artwork::modePicture(2),
                              artwork::modePicture(3)};

bool isJpeg(const QString &resource) { return resource.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive); }

QByteArray bytesOf(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw GameError(words::cannotOpenFile(resource));
    return file.readAll();
}

QImage decodeBuiltIn(const QString &resource, const QByteArray &bytes)
{
    return isJpeg(resource) ? decodeJpeg(bytes) : decodeBmp(bytes);
}

// The JPEGs, decoded from bytes read already: libjpeg and a QImage only, no
// object of Qt's, which a thread must not make before the application
// object exists. The bitmaps are read and decoded through Qt's reader, on
// the window's thread, as they are taken.
AllDecoded decodeJpegs(const std::map<QString, QByteArray> &read)
{
    AllDecoded all;
    for (const auto &[resource, bytes] : read) {
        Decoded &decoded = all[resource];
        try {
            decoded.picture = decodeJpeg(bytes);
        } catch (...) {
            decoded.failure = std::current_exception();
        }
    }
    return all;
}

std::once_flag started;
std::shared_future<AllDecoded> decoding;

} // namespace

void startDecodingBuiltInPictures()
{
    std::call_once(started, [] {
        // Read here, on the thread that makes the application object.
        std::map<QString, QByteArray> read;
        for (const QString &resource : kResources) {
            if (!isJpeg(resource))
                continue;
            try {
                read[resource] = bytesOf(resource);
            } catch (const GameError &) {
                // Said when the picture is taken.
            }
        }
        try {
            decoding = std::async(std::launch::async, decodeJpegs, read).share(); // kept for the fallback below
        } catch (const std::system_error &) {
            std::promise<AllDecoded> here;
            here.set_value(decodeJpegs(read));
            decoding = here.get_future().share();
        }
    });
}

QImage builtInPicture(const QString &resource)
{
    startDecodingBuiltInPictures();
    const AllDecoded &all = decoding.get();
    const auto found = all.find(resource);
    if (found == all.end())
        return decodeBuiltIn(resource, bytesOf(resource));
    if (found->second.failure)
        std::rethrow_exception(found->second.failure);
    return found->second.picture;
}

} // namespace mozaika::ui
