// The photos of one adding.

#include "mozaika-pictures-gui/photo_batch.h"

#include "core/error.h"
#include "core/mode_folders.h"
#include "core/picture.h"
#include "core/picture_names.h"
#include "mozaika-pictures-gui/texts.h"

#include <QFileInfo>

#include <algorithm>

namespace mozaika::window {

// Keeps the photos in a vector, so an index holds only until an earlier photo is removed, while
// the id given here from a growing counter stays with its photo, and indexOf turns it back into an
// index. A photo's ticks, the cached entries and an outcome's arrays all share the mode table's
// row numbers. problemOf compares names with the cache readEntries fills, so before that no name
// counts as taken in a mode. After an adding, take narrows the ticks and sets the flag by which
// takeOutDone removes photos.
int PhotoBatch::add(const QString &path)
{
    BatchPhoto photo;
    photo.path = path;
    photo.name = pictures::nameOfPhoto(QFileInfo(path).completeBaseName());
    photo.modes.fill(true);
    photo.id = nextId_++;
    photos_.push_back(photo);
    return size() - 1;
}

int PhotoBatch::indexOf(int id) const
{
    const auto found = std::find_if(photos_.begin(), photos_.end(), [id](const BatchPhoto &p) { return p.id == id; });
    return found == photos_.end() ? -1 : int(found - photos_.begin());
}

// The index must be in range: a -1 from indexOf has to be caught before it gets here.
void PhotoBatch::remove(int index) { photos_.erase(photos_.begin() + index); }

bool PhotoBatch::allRead() const
{
    // True for an empty batch too.
    return std::all_of(photos_.begin(), photos_.end(), [](const BatchPhoto &photo) { return photo.read; });
}

void PhotoBatch::readEntries(const QString &library)
{
    for (const ModeRow &row : modeTable()) {
        try {
            entries_[rowIndex(row)] = pictures::entries(library, row.settings);
        } catch (const GameError &) {
            // When the read throws, nothing is assigned, so the list from an earlier read would
            // otherwise stay.
            entries_[rowIndex(row)].clear();
        }
    }
}

QString PhotoBatch::problemOf(int index) const
{
    // Only the first problem found is told, the name's own fault before any clash.
    const BatchPhoto &photo = at(index);
    if (const QString fault = nameFaultText(pictures::nameFault(photo.name)); !fault.isEmpty())
        return fault;
    QStringList taken;
    bool anyMode = false;
    for (int row = 0; row < int(kModeCount); ++row) {
        if (!photo.modes[size_t(row)])
            continue;
        anyMode = true;
        const QStringList &entries = entries_[size_t(row)];
        if (std::any_of(entries.begin(), entries.end(),
                        [&](const QString &entry) { return pictures::namesCollide(entry, photo.name); }))
            taken << modeCaption(row);
    }
    if (!anyMode)
        return QStringLiteral("Отметьте хотя бы одну мозаику.");
    if (!taken.isEmpty())
        return QStringLiteral("Картинка с таким именем уже есть в мозаиках: %1. Дайте этой другое имя или снимите "
                              "эти отметки.")
            .arg(taken.join(QStringLiteral(", ")));
    // Both photos of a clashing pair get this answer, whichever is asked about.
    for (int other = 0; other < size(); ++other)
        if (other != index && pictures::namesCollide(at(other).name, photo.name))
            return QStringLiteral("Так уже названо другое фото в этом списке.");
    return QString();
}

bool PhotoBatch::take(int index, const AddingOutcome &outcome)
{
    BatchPhoto &photo = at(index);
    QStringList refused;
    bool any = false;
    for (int row = 0; row < int(kModeCount); ++row) {
        any = any || outcome.added[size_t(row)];
        // Ticked for rows 0 and 2 and added to 0 only, the photo stays ticked for 2, so a second
        // try leaves row 0 alone.
        photo.modes[size_t(row)] = photo.modes[size_t(row)] && !outcome.added[size_t(row)];
        if (!outcome.refused[size_t(row)].isEmpty())
            refused << modeCaption(row) + QStringLiteral(": ") + outcome.refused[size_t(row)];
    }
    photo.problem = !outcome.refusal.isEmpty() ? outcome.refusal : refused.join(QLatin1Char('\n'));
    photo.done = photo.problem.isEmpty();
    if (any && !photo.problem.isEmpty())
        photo.problem.prepend(QStringLiteral("В остальные мозаики добавлено. "));
    return any;
}

std::vector<int> PhotoBatch::takeOutDone()
{
    std::vector<int> gone;
    // From the end, so an erase moves only photos already looked at: with 1 and 3 done of four,
    // the result is 3, 1.
    for (int i = size() - 1; i >= 0; --i)
        if (at(i).done) {
            remove(i);
            gone.push_back(i);
        }
    return gone;
}

bool isSmall(const BatchPhoto &photo)
{
    // An unset QSize is -1 by -1, which would pass for small without the validity check.
    return photo.read && photo.readProblem.isEmpty() && photo.size.isValid() &&
           std::min(photo.size.width(), photo.size.height()) < kPictureEdge;
}

QString smallPhotoWords()
{
    return QStringLiteral("Фото меньше картинки игры (%1 точек по стороне): картинка будет нечёткой. Его всё равно "
                          "можно добавить.")
        .arg(kPictureEdge);
}

} // namespace mozaika::window
