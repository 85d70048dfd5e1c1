// Paths of the picture library, and reading a mode's list.

#include "core/library.h"

#include "core/error.h"
#include "core/files.h"
#include "core/picture_list.h"

#include <QFileInfo>

namespace mozaika {

// Turns folder strings and list entries into pairs of paths, one as the game builds it and one for
// this file system to open, and reads a mode's list through the same resolution. The second path
// comes from nativeOf, so the root given at construction decides where files are looked for.
// Building a path does not touch the disk; exists and readList do.
Library::Library(QString root) : root_(std::move(root)) {}

bool Library::exists() const { return sys::kindThroughLinks(images()) == sys::Kind::Folder; }

QString Library::nativeOf(const QString &folderPart, const QString &rest) const
{
    QString path = folderPart;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Appended after the replacement, so a backslash in an entry stays in the file name: root
    // "/lib", "Images\Diruriz\2x2\" and "a\b.bmp" give "/lib/Images/Diruriz/2x2/a\b.bmp".
    path += rest;
    // With an empty root the slash must stay off too, or "Images" would become the absolute
    // "/Images".
    if (!root_.isEmpty())
        path = root_ + QLatin1Char('/') + path;
    return path;
}

FilePath Library::fixed(const QString &built) const { return {built, nativeOf(built, QString())}; }

FilePath Library::list(const QString &folder) const
{
    return {folder + paths::kListName, nativeOf(folder + paths::kListName, QString())};
}

FilePath Library::picture(const QString &folder, const QString &entry) const
{
    const QString name = paths::pictureFileName(entry);
    return {folder + name, nativeOf(folder, name)};
}

FilePath Library::sample(const QString &folder, const QString &entry) const
{
    const QString name = paths::sampleFileName(entry);
    return {folder + name, nativeOf(folder, name)};
}

namespace {

// The run-time library's words for a list file that cannot be opened.
QString openFailureMessage(sys::OpenFailure failure)
{
    switch (failure) {
    case sys::OpenFailure::NoFolder:
        return QStringLiteral("Invalid filename");
    case sys::OpenFailure::Folder:
    case sys::OpenFailure::Denied:
        return QStringLiteral("Access denied");
    default:
        return QStringLiteral("File not found");
    }
}

} // namespace

void Library::readList(const QString &folder, QStringList &entries) const
{
    const WholeFile file = readWhole(list(folder).native, list::kMaxBytes, PastCeiling::KeepWhatFits);
    if (!file.opened())
        throw GameError(openFailureMessage(file.failure));
    // Where the reading stopped short, the line it stopped in goes.
    entries += list::entriesOf(file.bytes, file.whole());
    if (!file.whole())
        throw GameError(QStringLiteral("Disk read error"));
}

} // namespace mozaika
