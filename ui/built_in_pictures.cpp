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

QImage decodeBuiltIn(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw GameError(words::cannotOpenFile(resource));
    const QByteArray bytes = file.readAll();
    return resource.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ? decodeJpeg(bytes) : decodeBmp(bytes);
}

AllDecoded decodeAll()
{
    AllDecoded all;
    for (const QString &resource : {artwork::kTitle, artwork::kBack, artwork::modePicture(1), artwork::modePicture(2),
                                    artwork::modePicture(3)}) {
        Decoded &decoded = all[resource];
        try {
            decoded.picture = decodeBuiltIn(resource);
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
        try {
            decoding = std::async(std::launch::async, decodeAll).share();
        } catch (const std::system_error &) {
            std::promise<AllDecoded> here;
            here.set_value(decodeAll());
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
        return decodeBuiltIn(resource);
    if (found->second.failure)
        std::rethrow_exception(found->second.failure);
    return found->second.picture;
}

} // namespace mozaika::ui
