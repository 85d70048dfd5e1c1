// Photos read for showing in the adding dialog.

#include "mozaika-pictures-gui/photo_previews.h"

#include "core/error.h"
#include "core/photos.h"
#include "mozaika-pictures-gui/texts.h"

#include <QFileInfo>
#include <QMutex>
#include <QScopeGuard>
#include <QThreadPool>
#include <QWaitCondition>
#include <QtConcurrent>

#include <algorithm>
#include <new>

namespace mozaika::window::previews {

namespace {

// The photos read for showing at once are bounded by the memory they take,
// not by the processor's cores: a dozen large drawings dropped together are
// read a few at a time.
class ReadingBudget {
public:
    void take(qint64 bytes)
    {
        QMutexLocker lock(&mutex_);
        const qint64 wanted = std::min(bytes, total_);
        while (used_ + wanted > total_)
            freed_.wait(&mutex_);
        used_ += wanted;
        most_ = std::max(most_, ++reading_);
    }
    void give(qint64 bytes)
    {
        QMutexLocker lock(&mutex_);
        used_ -= std::min(bytes, total_);
        --reading_;
        freed_.wakeAll();
    }
    void setTotal(qint64 bytes)
    {
        QMutexLocker lock(&mutex_);
        total_ = bytes;
        most_ = 0;
    }
    int most()
    {
        QMutexLocker lock(&mutex_);
        return most_;
    }

private:
    QMutex mutex_;
    QWaitCondition freed_;
    qint64 total_ = 768ll * 1024 * 1024;
    qint64 used_ = 0;
    int reading_ = 0, most_ = 0;
};

ReadingBudget &readingBudget()
{
    static ReadingBudget budget;
    return budget;
}

// Photos are read for showing on threads of their own, where a read that
// waits for the budget keeps nothing else waiting: Qt's shared pool makes
// the pictures themselves (pictures::makePicture).
QThreadPool &previewPool()
{
    static QThreadPool pool;
    return pool;
}

PreviewRead readForShowing(const QString &path, const std::shared_ptr<std::atomic_bool> &wanted)
{
    PreviewRead read;
    if (!wanted->load())
        return read;
    const qint64 cost = pictures::readingBytes(path, 2 * kPictureEdge);
    readingBudget().take(cost);
    const auto given = qScopeGuard([cost] { readingBudget().give(cost); });
    if (!wanted->load())
        return read;
    try {
        const pictures::Photo photo = pictures::readPhoto(path, 2 * kPictureEdge);
        read.size = photo.size;
        read.preview = photo.image.width() > kPreviewSide || photo.image.height() > kPreviewSide
                           ? photo.image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                           : photo.image;
    } catch (const GameError &e) {
        read.problem = refusalText(e, QFileInfo(path).fileName());
    } catch (const std::bad_alloc &) {
        read.problem = QStringLiteral("Фото «%1» не поместилось в память.").arg(QFileInfo(path).fileName());
    }
    return read;
}

} // namespace

QFuture<PreviewRead> read(const QString &path, const std::shared_ptr<std::atomic_bool> &wanted)
{
    return QtConcurrent::run(&previewPool(), readForShowing, path, wanted);
}

void setBudget(qint64 bytes) { readingBudget().setTotal(bytes); }

int mostReadAtOnce() { return readingBudget().most(); }

} // namespace mozaika::window::previews
