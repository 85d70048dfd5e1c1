#pragma once

// Photos added one after another, away from the window's thread: each is
// read and cut, and added to each of its modes, each mode an addition of its
// own. A large photo, or a library another program holds, leaves the window
// answering.

#include "mozaika-pictures-gui/photo_batch.h"

#include <QObject>
#include <QString>
#include <utility>
#include <vector>

class QThread;

namespace mozaika::window {

class AddingQueue : public QObject {
    Q_OBJECT

public:
    AddingQueue(const QString &library, QObject *parent);
    // Waits for the photo under way (it is not left half added).
    ~AddingQueue() override;

    // Adds these photos, each under the index it is told back with, in this
    // order; as they stand now (what the player changes later is not added).
    void start(std::vector<std::pair<int, BatchPhoto>> photos);
    bool running() const { return worker_ != nullptr; }
    // Adds no photo after the one under way.
    void stop() { stopping_ = true; }
    bool stopping() const { return stopping_; }

    // Reads and cuts a photo, and adds it to each of its modes; says in the
    // window's words what became of it.
    static AddingOutcome addEverywhere(const QString &library, const BatchPhoto &photo);

signals:
    void photoAdded(int index, const mozaika::window::AddingOutcome &outcome);
    // Every photo was added, or the adding stopped.
    void finished(bool stopped);

private:
    void addNext();

    QString library_;
    std::vector<std::pair<int, BatchPhoto>> waiting_; // the next one last
    QThread *worker_ = nullptr;
    bool stopping_ = false;
};

} // namespace mozaika::window
