#pragma once

// Photos read for showing in the adding dialog: away from the window's
// thread, on threads of their own, and as many at once as a memory budget
// lets them.

#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

namespace mozaika::window::previews {

// The longest side of a photo as the dialog keeps it for showing.
constexpr int kPreviewSide = 1024;

// A photo read for showing: its pixels no larger than kPreviewSide, the
// photo's own size, or why it cannot be read, in the window's words.
struct PreviewRead {
    QImage preview;
    QSize size;
    QString problem;
};

// Starts reading the photo; nothing is read once `wanted` is cleared (the
// dialog that asked has gone).
QFuture<PreviewRead> read(const QString &path, const std::shared_ptr<std::atomic_bool> &wanted);

// The memory the reads at once may take (768 MiB unless set), and the most
// that were read at once since it was set; for tests.
void setBudget(qint64 bytes);
int mostReadAtOnce();

} // namespace mozaika::window::previews
