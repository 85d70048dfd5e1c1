// Pictures decoded on another core.

#include "ui/pending_decode.h"

#include "core/picture.h"

#include <exception>
#include <future>
#include <memory>
#include <system_error>

namespace mozaika::ui {

PendingDecode decodeElsewhere(std::function<QImage()> decode)
{
    try {
        auto decoded = std::make_shared<std::future<QImage>>(std::async(std::launch::async, decode));
        return [decoded] { return decoded->get(); };
    } catch (const std::system_error &) {
        // No thread to spare: decoded here, and what fails is said when the
        // picture is taken all the same.
        std::exception_ptr failure;
        QImage picture;
        try {
            picture = decode();
        } catch (...) {
            failure = std::current_exception();
        }
        return [picture, failure] {
            if (failure)
                std::rethrow_exception(failure);
            return picture;
        };
    }
}

PendingDecode pictureDecodedElsewhere(const FilePath &file, QSize size, bool stretched)
{
    return decodeElsewhere([file, size, stretched] { return loadPictureFor(file, size, stretched); });
}

} // namespace mozaika::ui
