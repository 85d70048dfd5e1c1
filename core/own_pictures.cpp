// Adding and removing pictures of the player's own, one writer at a time,
// recoverable after a kill at any step.

#include "core/own_pictures.h"

#include "core/files.h"
#include "core/mode_folders.h"
#include "core/picture_list.h"
#include "core/picture_names.h"
#include "core/player_file.h"

#include <algorithm>
#include <functional>
#include <optional>

namespace mozaika::pictures {

namespace {

using Kind = GameError::Kind;
using Making = ModeFolder::Making;

// Every file of a change is named in its mode's folder as that was opened
// (see ModeFolder::openForChange), never looked up by its path again.
QString pathIn(const sys::Folder &folder, const QString &name) { return folder.path() + QLatin1Char('/') + name; }

bool somethingIn(const sys::Folder &folder, const QString &name)
{
    return folder.kindOf(name) != sys::Kind::Nothing;
}

// Publishes a file, with the steps a test may stop at.
void publish(const sys::Folder &folder, const QString &name, const QByteArray &bytes, const char *written,
             const char *published)
{
    Publishing how;
    how.withReason = true;
    how.written = written;
    how.published = published;
    replaceFile(folder, name, bytes, pathIn(folder, name), how);
}

void removeIfFile(const sys::Folder &folder, const QString &name)
{
    if (folder.kindOf(name) == sys::Kind::File && !folder.removeFile(name))
        refuse(words::cannotRemove(pathIn(folder, name)), Kind::WriteFailed);
}

// A file that was stepping aside: a picture of the player's may be a link to
// a file elsewhere, and then the link goes (never what it leads to).
bool isAside(const sys::Folder &folder, const QString &name)
{
    const sys::Kind kind = folder.kindOf(name);
    return kind == sys::Kind::File || kind == sys::Kind::Link;
}

void removeAside(const sys::Folder &folder, const QString &name)
{
    if (isAside(folder, name) && !folder.removeFile(name))
        refuse(words::cannotRemove(pathIn(folder, name)), Kind::WriteFailed);
}

// Puts a file that was stepping aside back in its place, unless something
// took the place meanwhile.
void putBack(const sys::Folder &folder, const QString &name)
{
    const QString aside = removingName(name);
    if (somethingIn(folder, aside) && !somethingIn(folder, name) && !folder.rename(aside, name))
        refuse(QStringLiteral("Cannot put %1 back: %2").arg(pathIn(folder, name), sys::lastError()), Kind::WriteFailed);
}

// The mode's folder opened for a change, or a refusal in the words of the
// change that needed it.
std::unique_ptr<sys::Folder> openOrRefuse(const ModeFolder &folder, Making make,
                                          const std::function<QString(const QString &)> &refusal)
{
    try {
        return folder.openForChange(make);
    } catch (const GameError &e) {
        refuse(refusal(e.message()), e.kind(), e.detail());
    }
}

// Finishes or undoes an announced change in its mode's folder: the list is
// the one step that publishes a change, so as it is now, the change happened
// or it did not.
void finishChange(const Intent &intent, const ModeFolder &folder, const sys::Folder &opened)
{
    const QString name = list::decode(intent.entry);
    const list::Lines lines(folder.listBytes(opened));
    const bool listed = lines.has(intent.entry);
    if (intent.action == QLatin1String("rename")) {
        // Published once the list names the new name; else the files go
        // back to the old one, which the list still names.
        if (lines.has(intent.renamedTo))
            return;
        const QStringList before = ModeFolder::fileNames(name);
        const QStringList after = ModeFolder::fileNames(list::decode(intent.renamedTo));
        for (int i = 0; i < before.size(); ++i)
            if (somethingIn(opened, after[i]) && !somethingIn(opened, before[i]) && !opened.rename(after[i], before[i]))
                refuse(QStringLiteral("Cannot put %1 back: %2").arg(pathIn(opened, before[i]), sys::lastError()),
                       Kind::WriteFailed);
        return;
    }
    if (intent.action == QLatin1String("add")) {
        if (!listed) // the name was free before: these files are the change's own
            for (const QString &file : ModeFolder::fileNames(name))
                removeIfFile(opened, file);
    } else {
        for (const QString &file : ModeFolder::fileNames(name)) {
            if (listed)
                putBack(opened, file);
            else
                removeAside(opened, removingName(file));
        }
    }
}

void finishPendingChange(const QString &root)
{
    const std::optional<Intent> intent = pendingChange(root);
    if (!intent)
        return;
    const ModeSettings *mode = modeOfFolder(intent->mode);
    if (!mode || (intent->action != QLatin1String("add") && intent->action != QLatin1String("remove") &&
                  intent->action != QLatin1String("rename")))
        refuse(QStringLiteral("Cannot finish a change left in %1: it names an unknown change; remove %1/%2 by hand")
                   .arg(root, paths::kChangeRecordName),
               Kind::ChangeRecord, root + QLatin1Char('/') + paths::kChangeRecordName);
    const ModeFolder folder(root, *mode);
    // A record of ours names files a writer may change. One naming anything
    // else ("../x", a mode folder that is a link) was never ours: it goes,
    // and nothing it names is touched.
    if (!ModeFolder::whyNotChangeable(list::decode(intent->entry)).isEmpty() ||
        (intent->action == QLatin1String("rename") &&
         !ModeFolder::whyNotChangeable(list::decode(intent->renamedTo)).isEmpty()))
        return forgetChange(root);
    std::unique_ptr<sys::Folder> opened;
    try {
        opened = folder.openForChange(Making::No);
    } catch (const GameError &e) {
        if (e.kind() != Kind::LinkedFolder)
            throw;
    }
    if (opened) // no folder, no files of the change
        finishChange(*intent, folder, *opened);
    forgetChange(root);
}

void sweep(const QString &root)
{
    // Temporary files of killed runs, and files that were stepping aside:
    // back when their list still names them, else gone.
    const QString suffix = paths::kSampleSuffix + paths::kBitmapExt;
    const auto sweepFolder = [&](const ModeFolder &folder, const sys::Folder &opened) {
        std::optional<list::Lines> lines;
        for (const QString &name : opened.entries()) {
            if (!name.startsWith(QLatin1Char('.')) || !name.endsWith(QLatin1String(".removing")) || !isAside(opened, name))
                continue;
            // The picture of "X" or the sample of "X", or the picture of
            // "X_образец": any of them listed keeps it.
            const QString original = name.mid(1).chopped(9);
            QStringList entries{original.chopped(paths::kBitmapExt.size())};
            if (original.endsWith(suffix))
                entries << original.chopped(suffix.size());
            if (!lines)
                lines.emplace(folder.listBytes(opened));
            const bool listed = std::any_of(entries.begin(), entries.end(), [&](const QString &entry) {
                const std::optional<QByteArray> bytes = list::encode(entry);
                return bytes && lines->has(*bytes);
            });
            if (listed)
                putBack(opened, original);
            else
                removeAside(opened, name);
        }
    };
    removeLeftovers(root);
    if (!Library(root).exists())
        return;
    for (const ModeRow &row : modeTable()) {
        const ModeFolder folder(root, row.settings);
        // A mode folder that is a link may lead out of the library, to files
        // of others; one that cannot be opened holds nothing to sweep.
        std::unique_ptr<sys::Folder> opened;
        try {
            opened = folder.openForChange(Making::No);
        } catch (const GameError &) {
            continue;
        }
        if (opened) {
            removeLeftovers(*opened);
            sweepFolder(folder, *opened);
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
    if (const QString why = ModeFolder::whyNotChangeable(name); !why.isEmpty())
        refuse(words::cannotAdd(name, why), Kind::NotPlayers);
    const auto refusal = [&](const QString &why) { return words::cannotAdd(name, why); };
    // The folder and what it holds as one opening of it has them; a mode
    // folder a library lacks holds nothing yet.
    std::unique_ptr<sys::Folder> opened = openOrRefuse(folder, Making::No, refusal);
    const QByteArray list = opened ? folder.listBytes(*opened) : QByteArray();
    for (const QString &other : list::entriesOf(list, true))
        if (namesCollide(other, name))
            refuse(words::cannotAdd(name, QStringLiteral("the %1 list already has \"%2\"").arg(folder.name, other)),
                   Kind::NameTaken);
    for (const QString &file : ModeFolder::fileNames(name))
        if (opened && somethingIn(*opened, file))
            refuse(words::cannotAdd(name, QStringLiteral("%1 is already there").arg(pathIn(*opened, file))),
                   Kind::NameTaken);

    const QByteArray newList = list::withEntry(list, entry);
    if (!opened)
        opened = openOrRefuse(folder, Making::Yes, refusal);
    const Intent intent{QStringLiteral("add"), folder.name, entry};
    try {
        announceChange(root_, intent);
        stepReached("add:announced");
        publish(*opened, paths::pictureFileName(name), picture.pictureFor(mode), "add:picture-written", "add:picture");
        publish(*opened, paths::sampleFileName(name), picture.sample, "add:sample-written", "add:sample");
        publish(*opened, paths::kListName, newList, "add:list-written", "add:list");
    } catch (const GameError &e) {
        // Undone as a later run would undo it.
        try {
            finishChange(intent, folder, *opened);
            forgetChange(root_);
        } catch (const GameError &) {
        }
        refuse(words::cannotAdd(name, e.message() + QStringLiteral("; nothing was changed")), e.kind(), e.detail());
    }
    forgetChange(root_);
}

void Writer::remove(const ModeSettings &mode, const QString &name, const QString &installed)
{
    const std::optional<QByteArray> entry = list::encode(name);
    const ModeFolder folder(root_, mode);
    const std::unique_ptr<sys::Folder> opened = openOrRefuse(folder, Making::No, [&](const QString &why) {
        return QStringLiteral("Cannot remove \"%1\": %2; nothing was changed").arg(name, why);
    });
    const QByteArray list = opened ? folder.listBytes(*opened) : QByteArray();
    if (!entry || !list::Lines(list).has(*entry))
        refuse(QStringLiteral("Cannot remove \"%1\": the %2 list does not have it").arg(name, folder.name),
               Kind::NotListed);
    if (gamesOwnEntries(root_, installed, mode).contains(name))
        refuse(QStringLiteral("Cannot remove \"%1\": it comes with the game").arg(name), Kind::Installed);
    if (const QString why = ModeFolder::whyNotChangeable(name); !why.isEmpty())
        refuse(QStringLiteral("Cannot remove \"%1\": %2; nothing was changed").arg(name, why), Kind::NotPlayers);

    // Another entry naming the same files where case is not told apart keeps
    // them: only this entry goes.
    bool filesShared = false;
    for (const QString &other : list::entriesOf(list, true))
        filesShared = filesShared || (other != name && namesCollide(other, name));
    const QStringList files = filesShared ? QStringList() : ModeFolder::fileNames(name);

    // The files step aside first and go only once the list no longer names
    // them: a list that cannot be written leaves everything as it was.
    const Intent intent{QStringLiteral("remove"), folder.name, *entry};
    try {
        announceChange(root_, intent);
        stepReached("remove:announced");
        for (const QString &file : files) {
            if (somethingIn(*opened, file) && !opened->rename(file, removingName(file)))
                refuse(QStringLiteral("cannot remove %1: %2").arg(pathIn(*opened, file), sys::lastError()),
                       Kind::WriteFailed);
            stepReached(file == paths::pictureFileName(name) ? "remove:picture-aside" : "remove:sample-aside");
        }
        publish(*opened, paths::kListName, list::withoutEntry(list, *entry), "remove:list-written", "remove:list");
    } catch (const GameError &e) {
        try {
            finishChange(intent, folder, *opened);
            forgetChange(root_);
        } catch (const GameError &) {
        }
        refuse(QStringLiteral("Cannot remove \"%1\": %2; nothing was changed").arg(name, e.message()), e.kind(),
               e.detail());
    }
    for (const QString &file : files)
        removeAside(*opened, removingName(file));
    stepReached("remove:files");
    forgetChange(root_);
}

} // namespace mozaika::pictures
