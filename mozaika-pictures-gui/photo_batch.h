#pragma once

// The photos of one adding and what the player chose for each: its name, its
// modes, its square, and why it cannot be added as it stands. No widgets.

#include "core/modes.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace mozaika::window {

// One photo and what the player chose for it.
struct BatchPhoto {
    QString path;
    QString name;
    std::array<bool, kModeCount> modes;
    std::optional<QRect> square; // none: the largest one in the middle
    QString problem;             // why it was not added, when it was tried
    // Shown while it is chosen, and small in the batch; read away from the
    // window's thread as the photo joins the batch.
    QImage preview;
    QSize size;
    QString readProblem; // why it cannot be read
    bool read = false;
    bool done = false; // added to every mode ticked
    int id = 0;        // tells the photos apart while they are read
};

// What became of one photo's adding.
struct AddingOutcome {
    std::array<bool, kModeCount> added{};
    std::array<QString, kModeCount> refused; // why a mode did not take it
    QString refusal;                         // why no mode could
};

class PhotoBatch {
public:
    // A photo joins, named after its file and ticked for every mode; its
    // index.
    int add(const QString &path);
    int size() const { return int(photos_.size()); }
    bool empty() const { return photos_.empty(); }
    BatchPhoto &at(int index) { return photos_.at(size_t(index)); }
    const BatchPhoto &at(int index) const { return photos_.at(size_t(index)); }
    // The index of the photo of that id; -1 once it was taken out.
    int indexOf(int id) const;
    void remove(int index);
    // Every photo has been read for showing (or found unreadable).
    bool allRead() const;

    // Reads each mode's entries again, to tell a name that is taken as it is
    // typed; a list that cannot be read counts as empty (adding to it is
    // refused, and said so then).
    void readEntries(const QString &library);
    // Why a photo cannot be added as it stands; empty when it can.
    QString problemOf(int index) const;
    // What became of a photo's adding: the modes that took it are no longer
    // ticked, and its problem says why the others did not. Whether any mode
    // took it.
    bool take(int index, const AddingOutcome &outcome);
    // Takes out the photos added to every mode ticked; their indexes, last
    // first.
    std::vector<int> takeOutDone();

private:
    std::vector<BatchPhoto> photos_;
    std::array<QStringList, kModeCount> entries_;
    int nextId_ = 1;
};

// A photo whose shorter side is less than a picture's: the picture made of
// it is blown up, and blurred.
bool isSmall(const BatchPhoto &photo);
QString smallPhotoWords();

} // namespace mozaika::window
