#include "own_pictures.h"

#include "error.h"
#include "files.h"
#include "library.h"
#include "picture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QBuffer>
#include <QImageReader>
#include <QPainter>

#include <cerrno>
#include <optional>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace mozaika::pictures {

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

bool somethingAt(const QString &path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0;
}

// The last part of a mode's picture folder: "Images\Diruriz\2x2\" gives "2x2".
QString lastPart(const QString &folder) { return folder.section(QLatin1Char('\\'), -2, -2); }

[[noreturn]] void refuse(const QString &why) { throw GameError(why); }

QByteArray readWhole(const QString &path, qint64 ceiling, const QString &what)
{
    ReadableFile file(path);
    if (!file.isOpen()) {
        switch (file.failure()) {
        case OpenFailure::NoFile:
        case OpenFailure::NoFolder:
            refuse(QStringLiteral("%1 %2: no such file").arg(what, path));
        case OpenFailure::Folder:
            refuse(QStringLiteral("%1 %2: it is a folder").arg(what, path));
        default:
            refuse(QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(EACCES))));
        }
    }
    if (file.size() > ceiling)
        refuse(QStringLiteral("%1 %2: the file is too large").arg(what, path));
    QByteArray bytes;
    if (!file.readRest(bytes, ceiling))
        refuse(QStringLiteral("%1 %2: it cannot be read whole").arg(what, path));
    return bytes;
}

// A mode's folder in the library at `root`, and its list.
struct ModeFolder {
    ModeFolder(const QString &root, const ModeSettings &mode)
    {
        if (!QFileInfo(root + QStringLiteral("/Images")).isDir())
            refuse(QStringLiteral("%1 holds no picture library (no Images folder)").arg(root));
        list = Library(root).list(mode.PictureFolder).native;
        folder = QFileInfo(list).path();
        name = lastPart(mode.PictureFolder);
    }
    QString picture(const QString &entry) const { return folder + QLatin1Char('/') + entry + paths::kBitmapExt; }
    QString sample(const QString &entry) const
    {
        return folder + QLatin1Char('/') + entry + paths::kSampleSuffix + paths::kBitmapExt;
    }
    // The list's bytes; an empty list when there is none yet.
    QByteArray listBytes() const
    {
        return somethingAt(list) ? readWhole(list, kMaxListBytes, QStringLiteral("Cannot read the list")) : QByteArray();
    }

    QString folder, list, name;
};

// Which line end a list uses: CR LF unless it has only LF ones.
QByteArray lineEndOf(const QByteArray &list)
{
    return list.contains('\n') && !list.contains("\r\n") ? QByteArray("\n") : QByteArray("\r\n");
}

// The list in lines that keep their ends; a line that starts with Ctrl-Z ends
// the list, and it and what follows are one last piece that is not an entry.
struct Lines {
    explicit Lines(const QByteArray &list)
    {
        qsizetype at = 0;
        while (at < list.size()) {
            if (list[at] == '\x1a') {
                tail = list.mid(at);
                return;
            }
            qsizetype end = list.indexOf('\n', at);
            end = end < 0 ? list.size() : end + 1;
            pieces.append(list.mid(at, end - at));
            at = end;
        }
    }
    // The entry a line holds: without its line end, and without the lone CRs
    // the reader drops.
    static QByteArray entryOf(QByteArray line)
    {
        if (line.endsWith('\n'))
            line.chop(1);
        line.replace('\r', QByteArray());
        return line;
    }
    QList<QByteArray> pieces;
    QByteArray tail;
};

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

QString nameProblem(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("the name is empty");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("the name \"%1\" names a folder, not a picture").arg(name);
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("a name cannot hold '%1'").arg(c);
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("a name cannot hold control characters");
    }
    if (!encodeListEntry(name))
        return QStringLiteral("the name holds characters the list's encoding (Windows-1251) cannot hold");
    // The sample's file name is the longest: it must fit a file name.
    if (QFile::encodeName(name + paths::kSampleSuffix + paths::kBitmapExt).size() > 255)
        return QStringLiteral("the name is too long for a file name");
    return QString();
}

QImage readPicture(const QString &path)
{
    const QString what = QStringLiteral("Cannot read the picture");
    const QByteArray bytes = readWhole(path, kMaxPictureFileBytes, what);
    const auto damaged = [&](const QString &why) -> QImage { refuse(QStringLiteral("%1 %2: %3").arg(what, path, why)); };
    try {
        if (bytes.startsWith("\xFF\xD8\xFF"))
            return decodePhotoJpeg(bytes, 2 * kPictureEdge);
        if (bytes.startsWith("BM"))
            return decodeBmp(bytes);
    } catch (const GameError &e) {
        return damaged(QStringLiteral("the picture is damaged or too large (%1)").arg(e.message()));
    }
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        QByteArray data = bytes;
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
            return damaged(QStringLiteral("the picture is damaged or larger than %1 pixels on a side").arg(kMaxPictureSide));
        QImage image = reader.read();
        if (image.isNull())
            return damaged(QStringLiteral("the picture is damaged (%1)").arg(reader.errorString()));
        // A drawing with transparent parts stands on white.
        QImage opaque(image.size(), kPictureFormat);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
        painter.end();
        return opaque;
    }
    return damaged(QStringLiteral("it is not a JPEG, PNG or BMP picture"));
}

QImage coverSquare(const QImage &picture, int edge)
{
    const QImage covering = picture.scaled(edge, edge, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return covering.copy((covering.width() - edge) / 2, (covering.height() - edge) / 2, edge, edge)
        .convertToFormat(kPictureFormat);
}

QStringList entries(const QString &root, const ModeSettings &mode)
{
    const ModeFolder folder(root, mode); // a root without a library is said so
    QStringList names;
    Library(root).readList(mode.PictureFolder, names);
    return names;
}

QByteArray listWith(const QByteArray &list, const QByteArray &entry)
{
    const Lines lines(list);
    const QByteArray end = lineEndOf(list);
    QByteArray out = lines.pieces.join();
    if (!out.isEmpty() && !out.endsWith('\n'))
        out += end;
    return out + entry + end + lines.tail;
}

QByteArray listWithout(const QByteArray &list, const QByteArray &entry)
{
    const Lines lines(list);
    QByteArray out;
    for (const QByteArray &line : lines.pieces)
        if (Lines::entryOf(line) != entry)
            out += line;
    return out + lines.tail;
}

void add(const QString &root, const ModeSettings &mode, const QString &name, const QString &picture)
{
    if (const QString problem = nameProblem(name); !problem.isEmpty())
        refuse(QStringLiteral("Cannot add \"%1\": %2").arg(name, problem));
    const QByteArray entry = *encodeListEntry(name);
    const ModeFolder folder(root, mode);
    const QByteArray list = folder.listBytes();
    if (ListParser::lines(list).contains(entry))
        refuse(QStringLiteral("Cannot add \"%1\": the %2 list already has it").arg(name, folder.name));
    for (const QString &file : {folder.picture(name), folder.sample(name)})
        if (somethingAt(file))
            refuse(QStringLiteral("Cannot add \"%1\": %2 is already there").arg(name, file));

    // Everything that can fail before anything is written.
    const QImage square = coverSquare(readPicture(picture), kPictureEdge);
    const QByteArray pictureBytes = encodeBmp(square);
    const QByteArray sampleBytes =
        encodeBmp(square.scaled(kSampleEdge, kSampleEdge, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    const QByteArray newList = listWith(list, entry);

    if (!QFileInfo(folder.folder).isDir() && !QDir().mkpath(folder.folder))
        refuse(QStringLiteral("Cannot add \"%1\": cannot create the folder %2").arg(name, folder.folder));
    QStringList written;
    try {
        replaceFile(folder.picture(name), pictureBytes, folder.picture(name));
        written << folder.picture(name);
        replaceFile(folder.sample(name), sampleBytes, folder.sample(name));
        written << folder.sample(name);
        replaceFile(folder.list, newList, folder.list);
    } catch (const GameError &e) {
        for (const QString &file : std::as_const(written))
            ::unlink(native(file).constData());
        refuse(QStringLiteral("Cannot add \"%1\": %2; nothing was changed").arg(name, e.message()));
    }
}

void remove(const QString &root, const ModeSettings &mode, const QString &name, const QString &installed)
{
    const std::optional<QByteArray> entry = encodeListEntry(name);
    const ModeFolder folder(root, mode);
    const QByteArray list = folder.listBytes();
    if (!entry || !ListParser::lines(list).contains(*entry))
        refuse(QStringLiteral("Cannot remove \"%1\": the %2 list does not have it").arg(name, folder.name));
    const QFileInfo pictureFile(folder.picture(name));
    if (!installed.isEmpty() && pictureFile.isSymLink() &&
        pictureFile.symLinkTarget().startsWith(QDir::cleanPath(installed) + QLatin1Char('/')))
        refuse(QStringLiteral("Cannot remove \"%1\": it comes with the game").arg(name));

    // The files step aside first, so that a list that cannot be written
    // leaves everything as it was.
    QList<std::pair<QString, QString>> aside;
    const auto putBack = [&] {
        for (const auto &[file, moved] : std::as_const(aside))
            ::rename(native(moved).constData(), native(file).constData());
    };
    for (const QString &file : {folder.picture(name), folder.sample(name)}) {
        if (!somethingAt(file))
            continue;
        const QString moved = QFileInfo(file).path() + QStringLiteral("/.") + QFileInfo(file).fileName() +
                              QStringLiteral(".removing");
        if (::rename(native(file).constData(), native(moved).constData()) != 0) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            putBack();
            refuse(QStringLiteral("Cannot remove \"%1\": cannot remove %2: %3; nothing was changed").arg(name, file, why));
        }
        aside.append({file, moved});
    }
    try {
        replaceFile(folder.list, listWithout(list, *entry), folder.list);
    } catch (const GameError &e) {
        putBack();
        refuse(QStringLiteral("Cannot remove \"%1\": %2; nothing was changed").arg(name, e.message()));
    }
    for (const auto &[file, moved] : std::as_const(aside))
        ::unlink(native(moved).constData());
}

} // namespace mozaika::pictures
