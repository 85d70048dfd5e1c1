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

// The library check runs in the body, before any path is derived, so a constructed ModeFolder has
// an Images folder behind it; the mode's own folder and list may still be missing.
ModeFolder::ModeFolder(const QString &root, const ModeSettings &mode) : library(root), mode(mode)
{
    requireLibrary(root);
    folder = library.folder(mode.PictureFolder);
    list = library.list(mode.PictureFolder).native;
    name = lastPart(mode.PictureFolder);
}

QByteArray ModeFolder::listBytes() const
{
    // A missing list counts as empty, which lets Writer::add start one; any other reading failure
    // is refused, so a list is not rewritten from partial bytes.
    if (!somethingAt(list))
        return QByteArray();
    return readWholeOrRefuse(list, list::kMaxBytes, kListFile);
}

QString ModeFolder::whyNotChangeable(const QString &entry) const
{
    if (!isPlayersName(entry))
        return QStringLiteral("no picture of the player's has that name (%1)").arg(nameProblem(entry));
    // `holds` also answers for a mode folder not made yet, judging it by its nearest existing
    // parent, so a first picture can be added there.
    if (!library.holds(folder))
        return QStringLiteral("the folder %1 leads outside the library %2").arg(folder, library.root());
    return QString();
}

const ModeSettings *modeOfFolder(const QString &folderName)
{
    for (const ModeRow &row : modeTable())
        if (lastPart(row.settings.PictureFolder) == folderName)
            return &row.settings;
    // Reached for a name that no row has, as a damaged record may carry; the comparison is exact,
    // including case.
    return nullptr;
}

QStringList folderNames()
{
    QStringList names;
    for (const ModeRow &row : modeTable())
        names << lastPart(row.settings.PictureFolder);
    return names;
}

QStringList gamesOwnEntries(const QString &root, const QString &installedImages, const ModeSettings &mode)
{
    QStringList own;
    const QString shipped = Library(root).folder(mode.PictureFolder) + QLatin1Char('/') + paths::kGamesOwnListName;
    if (somethingAt(shipped))
        own = list::entriesOf(readWholeOrRefuse(shipped, list::kMaxBytes, kListFile), true);
    if (installedImages.isEmpty())
        return own;
    // ModeFolder wants the folder holding Images, hence the parent: "/g/Images" gives "/g". A
    // trailing slash would give "/g/Images" instead. Every entry of that installed list counts as
    // the game's own, and a name in both lists appears twice.
    const ModeFolder theirs(QFileInfo(installedImages).path(), mode);
    if (somethingAt(theirs.list))
        own += list::entriesOf(theirs.listBytes(), true);
    return own;
}

QStringList entries(const QString &root, const ModeSettings &mode)
{
    const ModeFolder folder(root, mode); // a root without a library is said so
    QStringList names;
    // Unlike listBytes, this throws when the mode has no list file.
    folder.library.readList(mode.PictureFolder, names);
    return names;
}

} // namespace mozaika::pictures
