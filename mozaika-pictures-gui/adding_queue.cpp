// Photos added one after another.

#include "mozaika-pictures-gui/adding_queue.h"

#include "core/error.h"
#include "core/own_pictures.h"
#include "core/photos.h"
#include "mozaika-pictures-gui/texts.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <memory>

namespace mozaika::window {

// One photo at a time goes through a thread of its own: start() fills waiting_, addNext() takes
// one photo and starts its worker, and the worker's end reports the outcome and calls addNext()
// again. Nothing but copies and the shared outcome reach the worker, so the members need no lock.
AddingQueue::AddingQueue(const QString &library, QObject *parent) : QObject(parent), library_(library) {}

AddingQueue::~AddingQueue()
{
    // A QThread must not be destroyed while it runs, and the worker is a child, deleted after this
    // body.
    if (worker_)
        worker_->wait();
}

AddingOutcome AddingQueue::addEverywhere(const QString &library, const BatchPhoto &photo)
{
    AddingOutcome outcome;
    try {
        // Made once for all the modes; a failure here leaves every mode without the picture and is
        // told in `refusal`.
        const pictures::NewPicture picture = pictures::makePicture(photo.path, photo.square);
        pictures::Writer writer(library);
        for (const ModeRow &row : modeTable()) {
            const std::size_t i = rowIndex(row);
            if (!photo.modes[i])
                continue;
            // Caught for each mode, so one refusal does not keep the picture from the modes after
            // it.
            try {
                writer.add(row.settings, photo.name, picture);
                outcome.added[i] = true;
            } catch (const GameError &e) {
                outcome.refused[i] = refusalText(e, photo.name);
            }
        }
    } catch (const GameError &e) {
        const bool aboutTheFile = e.kind() == GameError::Kind::PictureUnreadable || e.kind() == GameError::Kind::TooLarge;
        outcome.refusal = refusalText(e, aboutTheFile ? QFileInfo(photo.path).fileName() : photo.name);
    } catch (const std::bad_alloc &) {
        outcome.refusal =
            QStringLiteral("Фото «%1» не поместилось в память; ничего не изменено.").arg(QFileInfo(photo.path).fileName());
    }
    return outcome;
}

void AddingQueue::start(std::vector<std::pair<int, BatchPhoto>> photos)
{
    if (running())
        return;
    waiting_ = std::move(photos);
    std::reverse(waiting_.begin(), waiting_.end()); // taken from the back, in the order given
    stopping_ = false;
    addNext();
}

void AddingQueue::addNext()
{
    // An empty batch ends here too, with finished(false) emitted before start() returns.
    if (waiting_.empty() || stopping_) {
        waiting_.clear();
        emit finished(std::exchange(stopping_, false));
        return;
    }
    auto [index, photo] = std::move(waiting_.back());
    waiting_.pop_back();
    auto outcome = std::make_shared<AddingOutcome>();
    worker_ = QThread::create(
        [library = library_, photo = std::move(photo), outcome] { *outcome = addEverywhere(library, photo); });
    worker_->setParent(this); // freed with the queue, once waited for
    // With the queue as context this runs on its thread, not the worker's. The next photo is taken
    // after photoAdded, so a slot that calls stop() still prevents it.
    connect(worker_, &QThread::finished, this, [this, index = index, outcome] {
        worker_->deleteLater();
        worker_ = nullptr;
        emit photoAdded(index, *outcome);
        addNext();
    });
    worker_->start();
}

} // namespace mozaika::window
