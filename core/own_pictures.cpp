// Adding and removing pictures of the player's own, one writer at a time,
// recoverable after a kill at any step.

#include "core/own_pictures.h"

#include "core/error.h"
#include "core/files.h"
#include "core/library.h"
#include "core/picture.h"
#include "core/picture_list.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>

namespace mozaika::pictures {

namespace {

// The last part of a mode's picture folder: "Images\Diruriz\2x2\" gives "2x2".
QString lastPart(const QString &folder) { return folder.section(QLatin1Char('\\'), -2, -2); }

using Kind = GameError::Kind;

[[noreturn]] void refuse(const QString &why, Kind kind = Kind::Other) { throw GameError(why, kind); }

bool somethingAt(const QString &path) { return sys::kindAt(path) != sys::Kind::Nothing; }

// Where a file being removed waits until the list no longer names it.
QString removingName(const QString &path)
{
    const QFileInfo file(path);
    return file.path() + QStringLiteral("/.") + file.fileName() + QStringLiteral(".removing");
}
constexpr int kRemovingNameExtra = 1 + 9; // "." and ".removing"

// What a file of the player's is, for the words of its refusals.
struct Reading {
    QString what; // "Cannot read the picture"
    Kind kind;
};
const Reading kPhotoFile{QStringLiteral("Cannot read the picture"), Kind::PictureUnreadable};
const Reading kListFile{QStringLiteral("Cannot read the list"), Kind::ListUnreadable};

// Refuses a file of the player's that could not be opened, saying why.
void refuseUnopened(sys::OpenFailure failure, const QString &path, const Reading &reading)
{
    switch (failure) {
    case sys::OpenFailure::None:
        return;
    case sys::OpenFailure::NoFile:
    case sys::OpenFailure::NoFolder:
        refuse(QStringLiteral("%1 %2: no such file").arg(reading.what, path), reading.kind);
    case sys::OpenFailure::Folder:
        refuse(QStringLiteral("%1 %2: it is a folder").arg(reading.what, path), reading.kind);
    case sys::OpenFailure::Denied:
        break;
    }
    refuse(QStringLiteral("%1 %2: %3").arg(reading.what, path, sys::lastError()), reading.kind);
}

// Refuses a file of the player's that was not read to its end, saying why.
void refuseShortRead(ReadOutcome outcome, const QString &path, const Reading &reading)
{
    switch (outcome) {
    case ReadOutcome::Whole:
        return;
    case ReadOutcome::TooLarge:
        refuse(QStringLiteral("%1 %2: the file is too large").arg(reading.what, path),
               reading.kind == Kind::PictureUnreadable ? Kind::TooLarge : reading.kind);
    case ReadOutcome::Failed:
        break;
    }
    refuse(QStringLiteral("%1 %2: it cannot be read whole (%3)").arg(reading.what, path, sys::lastError()),
           reading.kind);
}

// A file of the player's, whole, or a refusal that says why.
QByteArray readWholeOrRefuse(const QString &path, qint64 ceiling, const Reading &reading)
{
    const WholeFile file = readWhole(path, ceiling);
    refuseUnopened(file.failure, path, reading);
    refuseShortRead(file.outcome, path, reading);
    return file.bytes;
}

// A mode's folder in the library at `root`, and its files.
struct ModeFolder {
    ModeFolder(const QString &root, const ModeSettings &mode) : library(root), mode(mode)
    {
        if (sys::kindThroughLinks(library.images()) != sys::Kind::Folder)
            refuse(QStringLiteral("%1 holds no picture library (no Images folder)").arg(root));
        folder = library.folder(mode.PictureFolder);
        list = library.list(mode.PictureFolder).native;
        name = lastPart(mode.PictureFolder);
    }
    QString picture(const QString &entry) const { return library.picture(mode.PictureFolder, entry).native; }
    QString sample(const QString &entry) const { return library.sample(mode.PictureFolder, entry).native; }
    // The list's bytes; an empty list when there is none yet. A list that
    // cannot be read whole is never rewritten: the change is refused.
    QByteArray listBytes() const
    {
        if (!somethingAt(list))
            return QByteArray();
        return readWholeOrRefuse(list, list::kMaxBytes, kListFile);
    }

    Library library;
    ModeSettings mode;
    QString folder, list, name;
};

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

} // namespace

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

QString tidyName(const QString &typed) { return typed.trimmed(); }

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

namespace {

// What Windows takes for a device whatever the extension: "CON", "nul.txt".
bool isDeviceName(const QString &name)
{
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList devices{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                     QStringLiteral("NUL")};
    if (devices.contains(stem))
        return true;
    return stem.size() == 4 && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           stem[3] >= QLatin1Char('1') && stem[3] <= QLatin1Char('9');
}

} // namespace

NameFault nameFault(const QString &name)
{
    if (name.trimmed().isEmpty())
        return NameFault::Empty;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return NameFault::Dots;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return NameFault::Separator;
        if (QStringView(u":*?\"<>|").contains(c))
            return NameFault::Reserved;
        if (c.category() == QChar::Other_Control)
            return NameFault::Control;
    }
    if (name != name.trimmed())
        return NameFault::EdgeSpace;
    if (name.endsWith(QLatin1Char('.')))
        return NameFault::TrailingDot;
    if (isDeviceName(name))
        return NameFault::Device;
    if (!list::encode(name))
        return NameFault::Encoding;
    // The sample's file name is the longest, and its temporary names longer
    // still: they must all fit a file name.
    const QString sample = name + paths::kSampleSuffix + paths::kBitmapExt;
    const int extra = std::max(sys::kNewFileNameExtra, kRemovingNameExtra);
    if (!sys::fitsFileName(sample + QString(extra, QLatin1Char('x'))))
        return NameFault::TooLong;
    return NameFault::None;
}

QString nameProblem(const QString &name)
{
    switch (nameFault(name)) {
    case NameFault::None:
        return QString();
    case NameFault::Empty:
        return QStringLiteral("the name is empty");
    case NameFault::Dots:
        return QStringLiteral("the name \"%1\" names a folder, not a picture").arg(name);
    case NameFault::Separator:
        return QStringLiteral("a name cannot hold '%1'").arg(name.contains(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\'));
    case NameFault::Reserved:
        return QStringLiteral("a name cannot hold any of : * ? \" < > | (Windows file names cannot)");
    case NameFault::Control:
        return QStringLiteral("a name cannot hold control characters");
    case NameFault::EdgeSpace:
        return QStringLiteral("a name cannot begin or end with a space");
    case NameFault::TrailingDot:
        return QStringLiteral("a name cannot end with a dot (Windows drops it from file names)");
    case NameFault::Device:
        return QStringLiteral("\"%1\" is the name of a device on Windows").arg(name);
    case NameFault::Encoding:
        return QStringLiteral("the name holds characters the list's encoding (Windows-1251) cannot hold");
    case NameFault::TooLong:
        return QStringLiteral("the name is too long for a file name");
    }
    return QString();
}

QStringList gamesOwnEntries(const QString &root, const QString &installedImages, const ModeSettings &mode)
{
    QStringList own;
    const QString shipped = Library(root).folder(mode.PictureFolder) + QLatin1Char('/') + paths::kGamesOwnListName;
    if (somethingAt(shipped))
        own = list::entriesOf(readWholeOrRefuse(shipped, list::kMaxBytes, kListFile), true);
    if (installedImages.isEmpty())
        return own;
    const ModeFolder theirs(QFileInfo(installedImages).path(), mode);
    if (somethingAt(theirs.list))
        own += list::entriesOf(theirs.listBytes(), true);
    return own;
}

Photo readPhoto(const QString &path, int shorterSide)
{
    const QString &what = kPhotoFile.what;
    const auto refused = [&](const QString &why, Kind kind = Kind::PictureUnreadable) -> Photo {
        refuse(QStringLiteral("%1 %2: %3").arg(what, path, why), kind);
    };
    // Told by their first bytes, whatever the file is called.
    sys::FileReader file(path);
    refuseUnopened(file.failure(), path, kPhotoFile);
    if (file.size() > kMaxPictureFileBytes)
        refused(QStringLiteral("the file is too large"), Kind::TooLarge);
    QByteArray head(8, '\0');
    qint64 got = 0;
    for (qint64 n = 1; n > 0 && got < head.size(); got += n) {
        n = file.read(head.data() + got, head.size() - got);
        if (n < 0)
            refused(QStringLiteral("it cannot be read whole (%1)").arg(sys::lastError()));
    }
    head.truncate(got);
    bool readFailed = false;
    try {
        if (head.startsWith("\x89PNG\r\n\x1a\n")) {
            // Read chunk by chunk: what a PNG carries besides its pixels is
            // passed over, never held.
            const QImage image = decodePng(pngPixelChunks([&](char *to, qint64 max) {
                const qint64 n = file.read(to, max);
                readFailed = readFailed || n < 0;
                return n;
            }));
            return {image, image.size()};
        }
        // The rest from the file already open, after the bytes that told its kind.
        QByteArray bytes = head;
        bytes.reserve(qsizetype(file.size()));
        refuseShortRead(readRest(file, bytes, kMaxPictureFileBytes), path, kPhotoFile);
        if (bytes.startsWith("\xFF\xD8\xFF")) {
            Photo photo;
            photo.image = decodePhotoJpeg(bytes, shorterSide > 0 ? shorterSide : std::numeric_limits<int>::max(),
                                          &photo.size);
            return photo;
        }
        if (bytes.startsWith("BM")) {
            const QImage image = decodeBmp(bytes);
            return {image, image.size()};
        }
    } catch (const GameError &e) {
        if (readFailed)
            return refused(QStringLiteral("it cannot be read whole (%1)").arg(sys::lastError()));
        if (e.message().startsWith(what))
            throw;
        if (e.kind() == GameError::Kind::TooLarge)
            return refused(QStringLiteral("the picture is too large (over %1 pixels on a side, or over %2 MiB to "
                                          "decode)")
                               .arg(kMaxPictureSide)
                               .arg(kMaxDecodingBytes / (1024 * 1024)),
                           Kind::TooLarge);
        return refused(QStringLiteral("the picture is damaged (%1)").arg(e.message()));
    }
    return refused(QStringLiteral("it is not a JPEG, PNG or BMP picture"));
}

QRect centredSquare(QSize photo)
{
    const int side = std::min(photo.width(), photo.height());
    return {(photo.width() - side) / 2, (photo.height() - side) / 2, side, side};
}

QImage cutSquare(const Photo &photo, const QRect &square, int edge)
{
    if (square.width() != square.height() || square.isEmpty() || !QRect(QPoint(), photo.size).contains(square))
        refuse(QStringLiteral("The square %1,%2,%3 is not inside the picture (%4 x %5)")
                   .arg(square.x())
                   .arg(square.y())
                   .arg(square.width())
                   .arg(photo.size.width())
                   .arg(photo.size.height()));
    // The photo may have been decoded smaller than it is.
    const double scale = double(photo.image.width()) / photo.size.width();
    const QRectF in(square.x() * scale, square.y() * scale, square.width() * scale, square.height() * scale);
    const QRect pixels = in.toAlignedRect().intersected(photo.image.rect());
    return photo.image.copy(pixels)
        .scaled(edge, edge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(kPictureFormat);
}

NewPicture makePicture(const QString &path, const std::optional<QRect> &square)
{
    // A square of the player's choosing may be small: the photo at its own
    // size keeps it sharp. The centred one needs no more than twice the picture.
    const Photo photo = readPhoto(path, square ? 0 : 2 * kPictureEdge);
    const QImage picture = cutSquare(photo, square.value_or(centredSquare(photo.size)), kPictureEdge);
    return {encodeBmp(picture),
            encodeBmp(picture.scaled(kSampleEdge, kSampleEdge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation))};
}

QStringList entries(const QString &root, const ModeSettings &mode)
{
    const ModeFolder folder(root, mode); // a root without a library is said so
    QStringList names;
    folder.library.readList(mode.PictureFolder, names);
    return names;
}

namespace {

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
    // The list is the one step that publishes a change: as it is now, the
    // change happened or it did not.
    const bool listed = list::Lines(folder.listBytes()).has(intent->entry);
    if (intent->action == QLatin1String("add")) {
        if (!listed) // the name was free before: these files are the change's own
            for (const QString &file : {folder.picture(name), folder.sample(name)})
                removeIfFile(file);
    } else {
        for (const QString &file : {folder.picture(name), folder.sample(name)}) {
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
    if (sys::kindThroughLinks(Library(root).images()) != sys::Kind::Folder)
        return;
    for (const ModeRow &row : modeTable()) {
        const ModeFolder folder(root, row.settings);
        if (sys::kindThroughLinks(folder.folder) == sys::Kind::Folder) {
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
    if (sys::kindThroughLinks(Library(root).images()) != sys::Kind::Folder)
        refuse(QStringLiteral("%1 holds no picture library (no Images folder)").arg(root));
    lock_ = std::make_unique<LibraryLock>(root);
    recover(root);
}

std::unique_ptr<Writer> Writer::ifWritable(const QString &root)
{
    if (sys::kindThroughLinks(Library(root).images()) == sys::Kind::Folder && !LibraryLock::canLock(root))
        return nullptr;
    return std::make_unique<Writer>(root);
}

void Writer::add(const ModeSettings &mode, const QString &name, const NewPicture &picture)
{
    if (const QString problem = nameProblem(name); !problem.isEmpty())
        refuse(words::cannotAdd(name, problem), Kind::NameUnusable);
    const QByteArray entry = *list::encode(name);
    const ModeFolder folder(root_, mode);
    const QByteArray list = folder.listBytes();
    for (const QString &other : list::entriesOf(list, true))
        if (sameName(other, name))
            refuse(words::cannotAdd(name, QStringLiteral("the %1 list already has \"%2\"").arg(folder.name, other)),
                   Kind::NameTaken);
    for (const QString &file : {folder.picture(name), folder.sample(name)})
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

    // Another entry naming the same files where case is not told apart keeps
    // them: only this entry goes.
    bool filesShared = false;
    for (const QString &other : list::entriesOf(list, true))
        filesShared = filesShared || (other != name && sameName(other, name));
    const QStringList files = filesShared ? QStringList() : QStringList{folder.picture(name), folder.sample(name)};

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
