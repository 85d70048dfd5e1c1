// Adding and removing pictures of the player's own, one writer at a time,
// recoverable after a kill at any step.

#include "core/own_pictures.h"

#include "core/files.h"
#include "core/mode_folders.h"
#include "core/picture_list.h"
#include "core/picture_names.h"
#include "core/player_file.h"

#include <QFileInfo>

#include <algorithm>
#include <optional>

namespace mozaika::pictures {

namespace {

using Kind = GameError::Kind;

// Publishes a file, with the steps a test may stop at.
void publish(const QString &path, const QByteArray &bytes, const char *written, const char *published)
{
    Publishing how;
    how.withReason = true;
    how.written = written;
    how.published = published;
    replaceFile(path, bytes, path, how);
}

void removeIfFile(const QString &path)
{
    if (sys::kindAt(path) == sys::Kind::File && !sys::removeFile(path))
        refuse(words::cannotRemove(path), Kind::WriteFailed);
}

// Puts a file that was stepping aside back in its place, unless something
// took the place meanwhile.
void putBack(const QString &path)
{
    if (somethingAt(removingName(path)) && !somethingAt(path) && !sys::rename(removingName(path), path))
        refuse(QStringLiteral("Cannot put %1 back: %2").arg(path, sys::lastError()), Kind::WriteFailed);
}

void finishPendingChange(const QString &root)
{
    const std::optional<Intent> intent = pendingChange(root);
    if (!intent)
        return;
    const ModeSettings *mode = modeOfFolder(intent->mode);
    if (!mode || (intent->action != QLatin1String("add") && intent->action != QLatin1String("remove")))
        refuse(QStringLiteral("Cannot finish a change left in %1: it names an unknown change; remove %1/%2 by hand")
                   .arg(root, paths::kChangeRecordName));
    const ModeFolder folder(root, *mode);
    const QString name = list::decode(intent->entry);
    // A record of ours names files a writer may change. One naming anything
    // else ("../x", a folder leading out of the library) was never ours: it
    // goes, and nothing it names is touched.
    if (!folder.whyNotChangeable(name).isEmpty())
        return forgetChange(root);
    // The list is the one step that publishes a change: as it is now, the
    // change happened or it did not.
    const bool listed = list::Lines(folder.listBytes()).has(intent->entry);
    if (intent->action == QLatin1String("add")) {
        if (!listed) // the name was free before: these files are the change's own
            for (const QString &file : folder.files(name))
                removeIfFile(file);
    } else {
        for (const QString &file : folder.files(name)) {
            if (listed)
                putBack(file);
            else
                removeIfFile(removingName(file));
        }
    }
    forgetChange(root);
}

void sweep(const QString &root)
{
    // Temporary files of killed runs, and files that were stepping aside:
    // back when their list still names them, else gone.
    const QString suffix = paths::kSampleSuffix + paths::kBitmapExt;
    const auto sweepFolder = [&](const ModeFolder &folder) {
        std::optional<list::Lines> lines;
        for (const QString &name : sys::folderEntries(folder.folder)) {
            const QString file = folder.folder + QLatin1Char('/') + name;
            if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(".removing")) ||
                sys::kindAt(file) != sys::Kind::File)
                continue;
            // The picture of "X" or the sample of "X", or the picture of
            // "X_образец": any of them listed keeps it.
            const QString original = name.mid(1).chopped(9);
            QStringList entries{original.chopped(paths::kBitmapExt.size())};
            if (original.endsWith(suffix))
                entries << original.chopped(suffix.size());
            if (!lines)
                lines.emplace(folder.listBytes());
            const bool listed = std::any_of(entries.begin(), entries.end(), [&](const QString &entry) {
                const std::optional<QByteArray> bytes = list::encode(entry);
                return bytes && lines->has(*bytes);
            });
            if (listed)
                putBack(folder.folder + QLatin1Char('/') + original);
            else
                removeIfFile(file);
        }
    };
    removeLeftovers(root);
    if (!Library(root).exists())
        return;
    for (const ModeRow &row : modeTable()) {
        const ModeFolder folder(root, row.settings);
        // A mode folder that leads out of the library holds files of others.
        if (sys::kindThroughLinks(folder.folder) == sys::Kind::Folder && folder.library.holds(folder.folder)) {
            removeLeftovers(folder.folder);
            sweepFolder(folder);
        }
    }
}

} // namespace

void recover(const QString &root)
{
    finishPendingChange(root);
    sweep(root);
}

Writer::Writer(const QString &root) : root_(root)
{
    requireLibrary(root);
    lock_ = std::make_unique<LibraryLock>(root);
    recover(root);
}

std::unique_ptr<Writer> Writer::ifWritable(const QString &root)
{
    if (Library(root).exists() && !LibraryLock::canLock(root))
        return nullptr;
    return std::make_unique<Writer>(root);
}

void Writer::add(const ModeSettings &mode, const QString &name, const NewPicture &picture)
{
    if (const QString problem = nameProblem(name); !problem.isEmpty())
        refuse(words::cannotAdd(name, problem), Kind::NameUnusable);
    const QByteArray entry = *list::encode(name);
    const ModeFolder folder(root_, mode);
    if (const QString why = folder.whyNotChangeable(name); !why.isEmpty())
        refuse(words::cannotAdd(name, why), Kind::NotPlayers);
    const QByteArray list = folder.listBytes();
    for (const QString &other : list::entriesOf(list, true))
        if (namesCollide(other, name))
            refuse(words::cannotAdd(name, QStringLiteral("the %1 list already has \"%2\"").arg(folder.name, other)),
                   Kind::NameTaken);
    for (const QString &file : folder.files(name))
        if (somethingAt(file))
            refuse(words::cannotAdd(name, QStringLiteral("%1 is already there").arg(file)), Kind::NameTaken);

    const QByteArray newList = list::withEntry(list, entry);

    // The mode's folder, and Diruriz above it, where a library lacks them.
    for (const QString &path : {QFileInfo(folder.folder).path(), folder.folder})
        if (sys::kindThroughLinks(path) != sys::Kind::Folder && !sys::makeFolder(path))
            refuse(words::cannotAdd(name, QStringLiteral("cannot create the folder %1: %2").arg(path, sys::lastError())),
                   Kind::WriteFailed);
    try {
        announceChange(root_, {QStringLiteral("add"), folder.name, entry});
        stepReached("add:announced");
        publish(folder.picture(name), picture.picture, "add:picture-written", "add:picture");
        publish(folder.sample(name), picture.sample, "add:sample-written", "add:sample");
        publish(folder.list, newList, "add:list-written", "add:list");
    } catch (const GameError &e) {
        // Undone as a later run would undo it.
        try {
            finishPendingChange(root_);
        } catch (const GameError &) {
        }
        refuse(words::cannotAdd(name, e.message() + QStringLiteral("; nothing was changed")), e.kind());
    }
    forgetChange(root_);
}

void Writer::remove(const ModeSettings &mode, const QString &name, const QString &installed)
{
    const std::optional<QByteArray> entry = list::encode(name);
    const ModeFolder folder(root_, mode);
    const QByteArray list = folder.listBytes();
    if (!entry || !list::Lines(list).has(*entry))
        refuse(QStringLiteral("Cannot remove \"%1\": the %2 list does not have it").arg(name, folder.name));
    if (gamesOwnEntries(root_, installed, mode).contains(name))
        refuse(QStringLiteral("Cannot remove \"%1\": it comes with the game").arg(name), Kind::Installed);
    if (const QString why = folder.whyNotChangeable(name); !why.isEmpty())
        refuse(QStringLiteral("Cannot remove \"%1\": %2; nothing was changed").arg(name, why), Kind::NotPlayers);

    // Another entry naming the same files where case is not told apart keeps
    // them: only this entry goes.
    bool filesShared = false;
    for (const QString &other : list::entriesOf(list, true))
        filesShared = filesShared || (other != name && namesCollide(other, name));
    const QStringList files = filesShared ? QStringList() : folder.files(name);

    // The files step aside first and go only once the list no longer names
    // them: a list that cannot be written leaves everything as it was.
    try {
        announceChange(root_, {QStringLiteral("remove"), folder.name, *entry});
        stepReached("remove:announced");
        for (const QString &file : files) {
            if (somethingAt(file) && !sys::rename(file, removingName(file)))
                refuse(QStringLiteral("cannot remove %1: %2").arg(file, sys::lastError()), Kind::WriteFailed);
            stepReached(file == folder.picture(name) ? "remove:picture-aside" : "remove:sample-aside");
        }
        publish(folder.list, list::withoutEntry(list, *entry), "remove:list-written", "remove:list");
    } catch (const GameError &e) {
        try {
            finishPendingChange(root_);
        } catch (const GameError &) {
        }
        refuse(QStringLiteral("Cannot remove \"%1\": %2; nothing was changed").arg(name, e.message()), e.kind());
    }
    for (const QString &file : files)
        removeIfFile(removingName(file));
    stepReached("remove:files");
    forgetChange(root_);
}

} // namespace mozaika::pictures
