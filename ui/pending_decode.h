#pragma once

// A picture decoded on another core while the windows are made: started at
// once, taken when a window needs it. Taking it gives the picture, or throws
// what decoding it would have thrown there, so that what fails is reported
// where and when it always was.

#include "core/files.h"

#include <QImage>
#include <QSize>
#include <functional>

namespace mozaika::ui {

using PendingDecode = std::function<QImage()>;

// Starts `decode` on another thread (on this one where no thread can be made).
PendingDecode decodeElsewhere(std::function<QImage()> decode);
// A picture file decoded for a window of `size`, as loadPictureFor decodes it.
PendingDecode pictureDecodedElsewhere(const FilePath &file, QSize size, bool stretched);

} // namespace mozaika::ui
