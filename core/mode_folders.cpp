// The modes' picture folders in a library.

#include "core/mode_folders.h"

#include "core/picture_list.h"
#include "core/picture_names.h"
#include "core/player_file.h"

#include <QFileInfo>

namespace mozaika::pictures {

namespace {

// The last part of a mode's picture folder: "Images\Diruriz\2x2\" gives "2x2".
QString lastPart(const QString &folder) { return folder.section(QLatin1Char('\\'), -2, -2); }

} // namespace

void requireLibrary(const QString &root)
{
    if (!Library(root).exists())
        refuse(QStringLiteral("%1 holds no picture library (no Images folder)").arg(root));
}

ModeFolder::ModeFolder(const QString &root, const ModeSettings &mode) : library(root), mode(mode)
{
    // Checked before the paths are filled in: a finished ModeFolder had an Images folder when it
    // was made, though the mode's own folder may still be missing.
    requireLibrary(root);
    folder = library.folder(mode.PictureFolder);
    list = library.list(mode.PictureFolder).native;
    name = lastPart(mode.PictureFolder);
}

QByteArray ModeFolder::listBytes() const
{
    // Only a missing list counts as empty; one that is there but cannot be read must not pass for
    // a list without entries.
    if (!somethingAt(list))
        return QByteArray();
    return readWholeOrRefuse(list, list::kMaxBytes, kListFile);
}

// Walks down from the root, opening each part inside the folder already held rather than by its
// full path, so a link below the root is met as itself and refused. The result is null when a
// folder on the way is missing, so callers must test it.
std::unique_ptr<sys::Folder> ModeFolder::openForChange(Making make) const
{
    auto opened = std::make_unique<sys::Folder>(library.root().isEmpty() ? QStringLiteral(".") : library.root());
    if (!opened->isOpen())
        refuse(QStringLiteral("cannot open the library %1: %2").arg(opened->path(), sys::lastError()),
               GameError::Kind::WriteFailed);
    // "Images\Diruriz\2x2\": each folder on the way, one by one.
    for (const QString &part : mode.PictureFolder.split(QLatin1Char('\\'), Qt::SkipEmptyParts)) {
        // Made only where nothing is there; a file or a link of that name is left for the opening
        // below to report.
        if (make == Making::Yes && opened->kindOf(part) == sys::Kind::Nothing && !opened->makeFolder(part))
            refuse(QStringLiteral("cannot create the folder %1/%2: %3").arg(opened->path(), part, sys::lastError()),
                   GameError::Kind::WriteFailed);
        auto inside = std::make_unique<sys::Folder>(*opened, part);
        if (!inside->isOpen()) {
            // These cases rely on refuse not returning: a link would otherwise fall through to the
            // next case.
            switch (inside->found()) {
            case sys::Kind::Nothing:
                return nullptr;
            case sys::Kind::Link:
                refuse(QStringLiteral("the folder %1 is a link; pictures are added and removed only in the "
                                      "library's own folders, never where a link leads")
                           .arg(inside->path()),
                       GameError::Kind::LinkedFolder);
            case sys::Kind::Folder:
                refuse(QStringLiteral("cannot open the folder %1: %2").arg(inside->path(), sys::lastError()),
                       GameError::Kind::WriteFailed);
            case sys::Kind::File:
            case sys::Kind::Other:
                break;
            }
            refuse(QStringLiteral("%1 is not a folder").arg(inside->path()), GameError::Kind::WriteFailed);
        }
        // The parent is let go only now that its child is open; the walk holds Images, then
        // Diruriz, then 2x2.
        opened = std::move(inside);
    }
    return opened;
}

// Reads by name in the held folder, not by path, so the list comes from the very folder being
// changed.
QByteArray ModeFolder::listBytes(const sys::Folder &opened) const
{
    if (opened.kindOf(paths::kListName) == sys::Kind::Nothing)
        return QByteArray();
    return readWholeOrRefuse(opened, paths::kListName, list::kMaxBytes, kListFile);
}

// An empty answer means the entry may be changed.
QString ModeFolder::whyNotChangeable(const QString &entry)
{
    if (!isPlayersName(entry))
        return QStringLiteral("no picture of the player's has that name (%1)").arg(nameProblem(entry));
    return QString();
}

QStringList ModeFolder::fileNames(const QString &entry)
{
    return {paths::pictureFileName(entry), paths::sampleFileName(entry)};
}

// The match is exact, case included: "2x2" finds its mode, "2X2" gives null. The pointer leads
// into modeTable(), so the caller does not own it.
const ModeSettings *modeOfFolder(const QString &folderName)
{
    for (const ModeRow &row : modeTable())
        if (lastPart(row.settings.PictureFolder) == folderName)
            return &row.settings;
    return nullptr;
}

QStringList folderNames()
{
    QStringList names;
    for (const ModeRow &row : modeTable())
        names << lastPart(row.settings.PictureFolder);
    return names;
}

// Joins two sources, the library's own record and the installed library's list; a name in both
// appears twice.
QStringList gamesOwnEntries(const QString &root, const QString &installedImages, const ModeSettings &mode)
{
    QStringList own;
    const QString shipped = Library(root).folder(mode.PictureFolder) + QLatin1Char('/') + paths::kGamesOwnListName;
    if (somethingAt(shipped))
        own = list::entriesOf(readWholeOrRefuse(shipped, list::kMaxBytes, kListFile), true);
    if (installedImages.isEmpty())
        return own;
    // The parent of Images is the root: "/a/Images" gives "/a". A trailing slash would give
    // "/a/Images" instead.
    const ModeFolder theirs(QFileInfo(installedImages).path(), mode);
    if (somethingAt(theirs.list))
        own += list::entriesOf(theirs.listBytes(), true);
    return own;
}

QStringList entries(const QString &root, const ModeSettings &mode)
{
    const ModeFolder folder(root, mode); // a root without a library is said so
    QStringList names;
    // Unlike listBytes, this throws when the list is missing.
    folder.library.readList(mode.PictureFolder, names);
    return names;
}

} // namespace mozaika::pictures
