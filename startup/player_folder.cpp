// Preparing the installed game's folder of the player's own.

#include "startup/player_folder.h"

#include "startup/copy_record.h"

#include "core/error.h"
#include "core/files.h"
#include "core/library.h"
#include "core/library_lock.h"
#include "core/own_pictures.h"
#include "core/picture.h"
#include "core/picture_list.h"
#include "core/picture_names.h"

#include <QDir>
#include <QFileInfo>

namespace mozaika::startup {

namespace {

using sys::Kind;

// How long a game may take to write its scratch file: a temporary file
// younger than this beside it may be one a game is writing right now.
constexpr int kScratchWriterSeconds = 600;

class Preparer {
public:
    Preparer(const QString &library, const QString &folder, Mirror mirror)
        : library_(QDir::cleanPath(library)), folder_(folder), mirror_(mirror),
          scratchFile_(QDir::cleanPath(Library().scratch().native)), scratchFolder_(QFileInfo(scratchFile_).path())
    {
    }

    QStringList run();
    // Undoes what run() made, keeping the player's own (forgetInstalledLibrary).
    void forget();

private:
    [[noreturn]] void fail(const QString &what, const QString &relative) const;
    // Removes a file of the player's folder, or fails saying so.
    void removePlayersFile(const QString &relative) const;

    // A path under the player's folder.
    QString playersPath(const QString &relative) const { return folder_ + QLatin1Char('/') + relative; }
    // The installed counterpart of a path under Images.
    QString installedPath(const QString &relative) const { return library_ + relative.mid(paths::kImages.size()); }
    bool pointsIntoLibrary(const QString &target) const { return target.startsWith(library_ + QLatin1Char('/')); }

    bool isOurLink(const QString &relative) const;
    using Telling = CopyRecord::Telling;
    bool isOurCopy(const QString &relative, Telling telling = Telling::ByContent)
    {
        return copies_->ours(relative, telling) != nullptr;
    }
    // A picture this preparing put there, rather than the player.
    bool isOurs(const QString &relative, Telling telling = Telling::ByContent)
    {
        return isOurLink(relative) || isOurCopy(relative, telling);
    }

    void makeFolderItself();
    // Earlier builds kept one running copy through files in the folder; the
    // channel that does it now keeps nothing here.
    void forgetOldOneCopyFiles();

    // A folder the player broke is rebuilt; whatever stood there is kept
    // beside it, as "<name>.bak".
    void moveAside(const QString &relative);

    void makeFolder(const QString &relative);

    // A link to the installed file, a hard link of it, or a copy of it.
    void place(const QString &relative);
    // A link of either kind made beside and renamed over, so that what stood
    // there is replaced in one step; false, with nothing made, where the
    // system makes no such link. `steps` names the moments for the tests.
    bool linkBeside(const QString &relative, bool (*link)(const QString &target, const QString &at),
                    const Publishing &steps = {});

    // The installed file made visible, unless the player put something of
    // their own at its place.
    void mirror(const QString &relative);

    // The installed list, then the player's own lines: those that are not
    // installed ones and whose picture is not one this preparing made (an
    // entry the library had before and has no more). A list that cannot be
    // read is never rewritten.
    void mergeList(const QString &relative);

    // Pictures this preparing made of installed files the library no longer has.
    void dropStale(const QString &relative);

    // A whole picture of the player's (picture and sample, neither made by
    // this preparing) of this entry in the folder `folder`.
    bool isPlayersPicture(const QString &folder, const QString &entry, Telling telling = Telling::ByContent);
    // A picture the player added under a name a new version of the game now
    // ships too keeps its files and its list line, under a name of its own
    // ("Сова" becomes "Сова (моя)"): the game's picture then shows under its
    // name, and the player's can still be removed.
    void keepThePlayersApart(const QString &relative);

    void sync(const QString &relative);
    void forgetIn(const QString &relative);
    // Removes the folder when nothing is left in it.
    void removeIfEmpty(const QString &relative);

    QString library_;
    QString folder_;
    Mirror mirror_;
    QString scratchFile_; // relative, as the game writes it
    QString scratchFolder_;
    bool linksWork_ = true;
    bool hardLinksWork_ = true;
    CopyRecord *copies_ = nullptr;
    QStringList warnings_;
};

QStringList Preparer::run()
{
    if (sys::kindThroughLinks(library_) != Kind::Folder)
        throw GameError(QStringLiteral("Cannot prepare the game folder %1: the installed picture library %2 is "
                                       "missing")
                            .arg(folder_, library_),
                        GameError::Kind::NoLibrary, library_);
    makeFolderItself();
    const LibraryLock lock(folder_);
    forgetOldOneCopyFiles();
    CopyRecord copies(folder_);
    copies_ = &copies;
    // A change a killed start left is finished or undone before anything
    // else is made where its files are.
    if (Library(folder_).exists())
        pictures::recover(folder_);
    sync(paths::kImages);
    copies.save();
    pictures::recover(folder_);
    return warnings_;
}

void Preparer::forget()
{
    if (sys::kindThroughLinks(folder_) != Kind::Folder)
        return;
    {
        const LibraryLock lock(folder_);
        pictures::recover(folder_);
        CopyRecord copies(folder_);
        copies_ = &copies;
        forgetIn(paths::kImages);
        if (sys::kindAt(playersPath(scratchFile_)) == Kind::File)
            removePlayersFile(scratchFile_);
        removeIfEmpty(scratchFolder_);
        removeIfEmpty(paths::kImages);
        copies.forgetAll();
    }
    // What the game kept for itself goes (the lock's file, its records, the
    // running copies' folder with their locks and channels: every program of
    // the game is closed by now), and the folder with it when nothing of the
    // player's is left.
    for (const QString &name : sys::folderEntries(folder_)) {
        if (!name.startsWith(paths::kHiddenPrefix))
            continue;
        if (sys::kindAt(playersPath(name)) == Kind::Folder) {
            for (const QString &inner : sys::folderEntries(playersPath(name)))
                sys::removeFile(playersPath(name + QLatin1Char('/') + inner));
            QDir().rmdir(playersPath(name));
        }
        sys::removeFile(playersPath(name));
    }
    if (sys::folderEntries(folder_).isEmpty())
        QDir().rmdir(folder_);
}

void Preparer::forgetIn(const QString &relative)
{
    if (sys::kindAt(playersPath(relative)) != Kind::Folder)
        return;
    QStringList names = sys::folderEntries(installedPath(relative));
    names.sort();
    for (const QString &name : std::as_const(names)) {
        const QString path = relative + QLatin1Char('/') + name;
        if (sys::kindThroughLinks(installedPath(path)) == Kind::Folder) {
            forgetIn(path);
            removeIfEmpty(path);
        } else if (name == paths::kListName) {
            // The player's own lines only; a list that cannot be read stays.
            const WholeFile installed = readWhole(installedPath(path), list::kMaxBytes);
            const WholeFile current = readWhole(playersPath(path), list::kMaxBytes);
            if (!installed.whole() || !current.whole() || sys::kindAt(playersPath(path)) != Kind::File)
                continue;
            const list::Lines installedLines(installed.bytes);
            const QString folder = relative + QLatin1Char('/');
            const QByteArray own = list::merged(QByteArray(), current.bytes, [&](const QByteArray &entry) {
                const QString name = list::decode(entry);
                return (!installedLines.has(entry) || isPlayersPicture(folder, name)) &&
                       !isOurs(folder + name + paths::kBitmapExt);
            });
            if (list::entriesOf(own, true).isEmpty()) {
                removePlayersFile(path);
                continue;
            }
            try {
                if (own != current.bytes)
                    replaceFile(playersPath(path), own, path);
            } catch (const GameError &) {
                fail(QStringLiteral("cannot write"), path);
            }
        } else if (isOurs(path)) {
            removePlayersFile(path);
            copies_->drop(path);
        }
    }
}

void Preparer::removePlayersFile(const QString &relative) const
{
    if (!sys::removeFile(playersPath(relative)))
        fail(QStringLiteral("cannot remove"), relative);
}

void Preparer::removeIfEmpty(const QString &relative)
{
    if (sys::kindAt(playersPath(relative)) == Kind::Folder && sys::folderEntries(playersPath(relative)).isEmpty())
        QDir().rmdir(playersPath(relative));
}

void Preparer::fail(const QString &what, const QString &relative) const
{
    throw GameError(QStringLiteral("Cannot prepare the game folder %1: %2 %3: %4")
                        .arg(folder_, what, relative, sys::lastError()),
                    GameError::Kind::PlayerFolder, folder_);
}

bool Preparer::isOurLink(const QString &relative) const
{
    return sys::kindAt(playersPath(relative)) == Kind::Link && sys::linkTarget(playersPath(relative)) == installedPath(relative);
}

void Preparer::makeFolderItself()
{
    try {
        makePrivateFolders(folder_);
    } catch (const GameError &e) {
        throw GameError(QStringLiteral("Cannot prepare the game folder %1: %2").arg(folder_, e.message()),
                        GameError::Kind::PlayerFolder, folder_);
    }
}

void Preparer::forgetOldOneCopyFiles()
{
    for (const char *program : {"game", "pictures-window"})
        for (const char *end : {"running", "requests", "requests-lock"}) {
            const QString old =
                playersPath(paths::kHiddenPrefix + QStringLiteral("%1-%2").arg(QLatin1String(program), QLatin1String(end)));
            if (sys::kindAt(old) == Kind::File)
                sys::removeFile(old);
        }
}

void Preparer::moveAside(const QString &relative)
{
    for (int n = 0; n < 100; ++n) {
        const QString aside = playersPath(relative) + QStringLiteral(".bak") + (n ? QString::number(n) : QString());
        if (sys::kindAt(aside) != Kind::Nothing)
            continue;
        if (!sys::rename(playersPath(relative), aside))
            fail(QStringLiteral("cannot move aside"), relative);
        return;
    }
    fail(QStringLiteral("cannot move aside"), relative);
}

void Preparer::makeFolder(const QString &relative)
{
    switch (sys::kindAt(playersPath(relative))) {
    case Kind::Folder:
        return;
    case Kind::Link:
        // The game's folders are written only where they are, never where a
        // link leads (the pictures' writer holds to the same rule): a link
        // of the player's to a folder is kept beside, untouched, and the
        // game's folder made in its place.
        if (sys::kindThroughLinks(playersPath(relative)) == Kind::Folder) {
            moveAside(relative);
            warnings_ << QStringLiteral("The folder %1 was a link to another folder; the link is kept beside it as "
                                        "%2.bak and nothing where it leads is changed")
                             .arg(playersPath(relative), QFileInfo(relative).fileName());
            break;
        }
        if (!sys::removeFile(playersPath(relative)))
            fail(QStringLiteral("cannot remove the broken link"), relative);
        break;
    case Kind::File:
    case Kind::Other:
        moveAside(relative);
        break;
    case Kind::Nothing:
        break;
    }
    if (!sys::makeFolder(playersPath(relative)))
        fail(QStringLiteral("cannot create"), relative);
}

bool Preparer::linkBeside(const QString &relative, bool (*link)(const QString &target, const QString &at),
                          const Publishing &steps)
{
    const QString fresh = sys::newFileName(playersPath(relative));
    if (!link(installedPath(relative), fresh))
        return false;
    if (steps.written)
        stepReached(steps.written);
    if (!sys::rename(fresh, playersPath(relative))) {
        sys::removeFile(fresh);
        fail(QStringLiteral("cannot create"), relative);
    }
    if (steps.published)
        stepReached(steps.published);
    return true;
}

void Preparer::place(const QString &relative)
{
    if ((mirror_ == Mirror::Auto || mirror_ == Mirror::Links) && linksWork_) {
        if (linkBeside(relative, sys::makeLink)) {
            copies_->drop(relative);
            return;
        }
        if (mirror_ == Mirror::Links)
            fail(QStringLiteral("cannot create"), relative);
        linksWork_ = false; // hard links or copies from now on
    }
    const WholeFile installed = readWhole(installedPath(relative), kMaxPictureFileBytes);
    if (!installed.whole())
        fail(QStringLiteral("cannot read the installed"), relative);
    const QByteArray &bytes = installed.bytes;
    // A file here is an old copy of ours (mirror() places nothing over the
    // player's): it goes first, so that whatever stands here is known to
    // the record at every moment.
    if (sys::kindAt(playersPath(relative)) == Kind::File)
        removePlayersFile(relative);
    Publishing copy;
    copy.written = "prepare:copy-recorded";
    copy.published = "prepare:copy-published";
    try {
        copies_->recordBefore(relative, sys::stampOf(installedPath(relative)), CopyRecord::hashOf(bytes));
    } catch (const GameError &) {
        fail(QStringLiteral("cannot create"), relative);
    }
    if ((mirror_ == Mirror::Auto || mirror_ == Mirror::HardLinks) && hardLinksWork_) {
        if (linkBeside(relative, sys::makeHardLink, copy)) {
            copies_->placed(relative);
            return;
        }
        if (mirror_ == Mirror::HardLinks)
            fail(QStringLiteral("cannot create"), relative);
        hardLinksWork_ = false; // another volume, or a system without them: copies
    }
    try {
        replaceFile(playersPath(relative), bytes, relative, copy);
    } catch (const GameError &) {
        fail(QStringLiteral("cannot create"), relative);
    }
    copies_->placed(relative);
}

void Preparer::mirror(const QString &relative)
{
    switch (sys::kindAt(playersPath(relative))) {
    case Kind::Nothing:
        return place(relative);
    case Kind::Link: {
        if (isOurLink(relative))
            return;
        const QString target = sys::linkTarget(playersPath(relative));
        if (!pointsIntoLibrary(target) && sys::kindThroughLinks(playersPath(relative)) != Kind::Nothing)
            return; // the player's own link
        return place(relative);
    }
    case Kind::File: {
        // A copy of ours is refreshed when the installed file changed.
        const CopyRecord::Copy *copy = copies_->ours(relative, CopyRecord::Telling::ByStamp);
        if (copy && copy->installed != sys::stampOf(installedPath(relative)) && isOurCopy(relative))
            place(relative);
        return;
    }
    case Kind::Folder:
    case Kind::Other:
        return; // the player's own
    }
}

void Preparer::mergeList(const QString &relative)
{
    const WholeFile installedFile = readWhole(installedPath(relative), list::kMaxBytes);
    if (!installedFile.whole()) {
        warnings_ << QStringLiteral("The installed list %1 cannot be read; %2 is left as it is")
                         .arg(installedPath(relative), playersPath(relative));
        return;
    }
    const QByteArray &installed = installedFile.bytes;
    QByteArray current;
    bool currentIsFile = false;
    switch (sys::kindAt(playersPath(relative))) {
    case Kind::Folder:
        moveAside(relative);
        break;
    case Kind::Nothing:
        break;
    case Kind::Link:
        if (sys::kindThroughLinks(playersPath(relative)) == Kind::Nothing)
            break; // a broken link: no list
        [[fallthrough]];
    case Kind::File:
    case Kind::Other: {
        const WholeFile file = readWhole(playersPath(relative), list::kMaxBytes);
        if (!file.whole()) {
            warnings_ << QStringLiteral("The list %1 cannot be read (%2); it is left as it is")
                             .arg(playersPath(relative),
                                  file.opened() ? QStringLiteral("too large or a read error") : sys::lastError());
            return;
        }
        current = file.bytes;
        currentIsFile = sys::kindAt(playersPath(relative)) == Kind::File;
        break;
    }
    }
    const list::Lines installedLines(installed);
    const QString folder = relative.section(QLatin1Char('/'), 0, -2) + QLatin1Char('/');
    const QByteArray wanted = list::merged(installed, current, [&](const QByteArray &entry) {
        return !installedLines.has(entry) && !isOurs(folder + list::decode(entry) + paths::kBitmapExt);
    });
    if (currentIsFile && wanted == current)
        return;
    try {
        replaceFile(playersPath(relative), wanted, relative);
    } catch (const GameError &) {
        fail(QStringLiteral("cannot write"), relative);
    }
}

void Preparer::dropStale(const QString &relative)
{
    for (const QString &name : sys::folderEntries(playersPath(relative))) {
        const QString path = relative + QLatin1Char('/') + name;
        bool stale = false;
        if (sys::kindAt(playersPath(path)) == Kind::Link) {
            const QString target = sys::linkTarget(playersPath(path));
            stale = pointsIntoLibrary(target) && sys::kindThroughLinks(target) == Kind::Nothing;
        } else if (sys::kindThroughLinks(installedPath(path)) == Kind::Nothing) {
            // Told by its content, read only for a picture no longer installed.
            stale = isOurCopy(path);
        }
        if (!stale)
            continue;
        removePlayersFile(path);
        copies_->drop(path);
    }
}

bool Preparer::isPlayersPicture(const QString &folder, const QString &entry, Telling telling)
{
    if (!pictures::isPlayersName(entry))
        return false;
    const QString picture = folder + entry + paths::kBitmapExt;
    const QString sample = folder + entry + paths::kSampleSuffix + paths::kBitmapExt;
    return sys::kindAt(playersPath(picture)) == Kind::File && sys::kindAt(playersPath(sample)) == Kind::File &&
           !isOurs(picture, telling) && !isOurs(sample, telling);
}

void Preparer::keepThePlayersApart(const QString &relative)
{
    const QString listPath = relative + QLatin1Char('/') + paths::kListName;
    const WholeFile installed = readWhole(installedPath(listPath), list::kMaxBytes);
    const WholeFile current = readWhole(playersPath(listPath), list::kMaxBytes);
    if (!installed.whole() || !current.whole() || sys::kindAt(playersPath(listPath)) != Kind::File)
        return;
    const QStringList shipped = list::entriesOf(installed.bytes, true);
    QStringList taken = shipped + list::entriesOf(current.bytes, true);
    const auto collides = [](const QStringList &names, const QString &name) {
        return std::any_of(names.begin(), names.end(), [&](const QString &other) { return pictures::namesCollide(other, name); });
    };
    const QString folder = relative + QLatin1Char('/');
    QByteArray list = current.bytes;
    for (const QString &entry : list::entriesOf(current.bytes, true)) {
        // Every shipped entry collides with itself: its pictures, still as
        // made, are told by their stamps without reading them at each start.
        if (!collides(shipped, entry) || !isPlayersPicture(folder, entry, Telling::ByStamp) ||
            !isPlayersPicture(folder, entry))
            continue;
        QString renamed;
        for (int n = 1; n < 100 && renamed.isEmpty(); ++n) {
            const QString candidate = n == 1 ? entry + QStringLiteral(" (моя)") : entry + QStringLiteral(" (моя %1)").arg(n);
            if (pictures::isPlayersName(candidate) && !collides(taken, candidate) &&
                sys::kindAt(playersPath(folder + candidate + paths::kBitmapExt)) == Kind::Nothing &&
                sys::kindAt(playersPath(folder + candidate + paths::kSampleSuffix + paths::kBitmapExt)) == Kind::Nothing)
                renamed = candidate;
        }
        if (renamed.isEmpty())
            continue;
        // Announced, made, published by the list, as every change of the
        // player's pictures: a kill at any step leaves the picture listed,
        // under its old name or its new one (see pictures::recover).
        announceChange(folder_, {QStringLiteral("rename"), QFileInfo(relative).fileName(), *list::encode(entry),
                                 *list::encode(renamed)});
        stepReached("apart:announced");
        for (const QString &end : {paths::kBitmapExt, paths::kSampleSuffix + paths::kBitmapExt}) {
            if (!sys::rename(playersPath(folder + entry + end), playersPath(folder + renamed + end)))
                fail(QStringLiteral("cannot rename"), folder + entry + end);
            stepReached("apart:renamed");
        }
        list = list::withEntry(list::withoutEntry(list, *list::encode(entry)), *list::encode(renamed));
        Publishing how;
        how.written = "apart:list-written";
        how.published = "apart:list";
        try {
            replaceFile(playersPath(listPath), list, listPath, how);
        } catch (const GameError &) {
            fail(QStringLiteral("cannot write"), listPath);
        }
        forgetChange(folder_);
        taken << renamed;
        warnings_ << QStringLiteral("The game now has a picture named \"%1\" too: yours is \"%2\" now")
                         .arg(entry, renamed);
    }
}

void Preparer::sync(const QString &relative)
{
    makeFolder(relative);
    // The game writes its scratch file without the lock: a temporary file
    // there may be one a game is writing right now.
    const bool scratchHere = QDir::cleanPath(relative) == QDir::cleanPath(scratchFolder_);
    removeLeftovers(playersPath(relative), scratchHere ? kScratchWriterSeconds : 0);
    // Before the installed pictures are mirrored over the player's.
    if (sys::kindThroughLinks(installedPath(relative + QLatin1Char('/') + paths::kListName)) == Kind::File)
        keepThePlayersApart(relative);
    QStringList names = sys::folderEntries(installedPath(relative));
    names.sort(); // the same order on every system
    bool hasList = false;
    for (const QString &name : std::as_const(names)) {
        const QString path = relative + QLatin1Char('/') + name;
        if (sys::kindThroughLinks(installedPath(path)) == Kind::Folder)
            sync(path);
        else if (name == paths::kListName)
            hasList = true;
        else if (QDir::cleanPath(path) != scratchFile_)
            mirror(path);
    }
    // The list last: killed before it, a start leaves no entry whose
    // picture it did not make.
    if (hasList)
        mergeList(relative + QLatin1Char('/') + paths::kListName);
    dropStale(relative);
}

} // namespace

QString playerFolder()
{
    QString problem;
    const QString data = sys::userDataFolder(problem);
    if (data.isEmpty())
        throw GameError(QStringLiteral("Cannot prepare the game folder: %1").arg(problem), GameError::Kind::PlayerFolder);
    return data + QStringLiteral("/mozaika");
}

void makePrivateFolders(const QString &folder)
{
    // The player's alone: no other account may read it, or open the
    // library's lock in it and hold it.
    if (sys::kindThroughLinks(folder) == Kind::Folder) {
        if (!sys::makePrivateFolder(folder))
            throw GameError(QStringLiteral("cannot close it to other accounts: %1").arg(sys::lastError()));
        return;
    }
    // Something there may be the folder another start made a moment ago,
    // after the look above: looked at again before it is refused.
    if (sys::kindAt(folder) != Kind::Nothing && sys::kindThroughLinks(folder) != Kind::Folder)
        throw GameError(QStringLiteral("something other than a folder is in its place"));
    // Like mkdir -p, saying which part could not be made and why; a part
    // that another start made a moment ago is fine.
    const QStringList parts = QDir::fromNativeSeparators(folder).split(QLatin1Char('/'));
    QString path;
    for (const QString &part : parts) {
        path += part.isEmpty() && path.isEmpty() ? QStringLiteral("/") : part + QLatin1Char('/');
        if (part.isEmpty() || part.endsWith(QLatin1Char(':')) || sys::kindThroughLinks(path) == Kind::Folder)
            continue;
        const bool last = path.chopped(1) == QDir::cleanPath(QDir::fromNativeSeparators(folder));
        if (!(last ? sys::makePrivateFolder(path.chopped(1)) : sys::makeFolder(path.chopped(1))))
            throw GameError(QStringLiteral("cannot create %1: %2").arg(path.chopped(1), sys::lastError()));
    }
}

QStringList preparePlayerFolder(const QString &library, const QString &folder, Mirror mirror)
{
    return Preparer(library, folder, mirror).run();
}

void forgetInstalledLibrary(const QString &library, const QString &folder) { Preparer(library, folder, Mirror::Auto).forget(); }

} // namespace mozaika::startup
