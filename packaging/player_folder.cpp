/*
 * Gives an installed game a writable Images tree that mirrors the read-only installed one through
 * symbolic links, and makes its parent the working directory. The library is found from the
 * program's own location and the player's folder from the environment; a Preparer then walks the
 * installed tree, and the working directory changes last. In each folder the folder itself comes
 * first, then links, merged lists and subfolders, and stale links are swept at the end. No state
 * is kept between runs: what to do is decided from what stands on the disk, so a later run brings
 * the tree up to date. Failures surface as GameError.
 */
#include "player_folder.h"

#include "error.h"
#include "files.h"
#include "library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#ifndef MOZAIKA_DATA_FROM_PROGRAM
// Joined to the folder of the program file, so it has to be a relative path; a build with another
// layout defines its own.
#define MOZAIKA_DATA_FROM_PROGRAM "../share/mozaika"
#endif

namespace mozaika::install {

namespace {

QByteArray native(const QString &path) { return QFile::encodeName(path); }

// Reads errno, so it belongs directly after the call that failed; another system call in between
// may replace the cause.
QString reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

// What stands at a path, without following a link there.
enum class Kind { Nothing, Folder, Link, Other };

// lstat describes a link itself, which lets callers tell a link from what it leads to. Any lstat
// failure counts as Nothing, even a denied parent folder; the mkdir or symlink that follows then
// reports the cause.
Kind kindAt(const QString &path)
{
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0)
        return Kind::Nothing;
    if (S_ISDIR(info.st_mode))
        return Kind::Folder;
    if (S_ISLNK(info.st_mode))
        return Kind::Link;
    return Kind::Other;
}

bool isFolderThroughLinks(const QString &path)
{
    // The word struct is needed here: the function stat hides the type of the same name.
    struct stat info {};
    return ::stat(native(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool existsThroughLinks(const QString &path)
{
    struct stat info {};
    return ::stat(native(path).constData(), &info) == 0;
}

QString linkTarget(const QString &path)
{
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(native(path).constData(), buffer.data(), size_t(buffer.size()));
    // readlink writes no terminating zero, so the result is cut to the length it returned. A
    // failure gives an empty string, which pointsIntoLibrary takes for a target outside the
    // library.
    return length < 0 ? QString() : QFile::decodeName(buffer.left(length));
}

class Preparer {
public:
    // cleanPath drops a trailing slash, so theirs and pointsIntoLibrary can join with exactly one.
    Preparer(const QString &library, const QString &folder) : library_(QDir::cleanPath(library)), folder_(folder) {}

    void run()
    {
        // Checked before anything is touched: with the library gone, sweep would take the links
        // directly under Images for stale ones and remove them.
        if (!isFolderThroughLinks(library_))
            throw GameError(QStringLiteral("Cannot prepare the game folder %1: the installed picture library %2 is "
                                           "missing")
                                .arg(folder_, library_));
        makeFolderItself();
        sync(QStringLiteral("Images"));
    }

private:
    [[noreturn]] void fail(const QString &what, const QString &relative) const
    {
        throw GameError(QStringLiteral("Cannot prepare the game folder %1: %2 %3: %4")
                            .arg(folder_, what, relative, reason()));
    }

    QString mine(const QString &relative) const { return folder_ + QLatin1Char('/') + relative; }
    // The installed counterpart of a path under Images.
    QString theirs(const QString &relative) const
    {
        // Cuts the leading "Images" (sizeof counts the terminating zero, hence the -1) and keeps
        // the slash: "Images/a/b.bmp" becomes library_ + "/a/b.bmp", and "Images" alone becomes
        // library_.
        return library_ + relative.mid(qsizetype(sizeof("Images") - 1));
    }
    // A comparison of text, with nothing resolved. The added slash keeps a neighbour such as
    // "/x/Images2" from matching the library "/x/Images".
    bool pointsIntoLibrary(const QString &target) const { return target.startsWith(library_ + QLatin1Char('/')); }

    void makeFolderItself()
    {
        if (isFolderThroughLinks(folder_))
            return;
        // The second test catches a dangling link, which does not exist when followed but still
        // occupies the name.
        if (existsThroughLinks(folder_) || kindAt(folder_) == Kind::Link)
            throw GameError(QStringLiteral("Cannot prepare the game folder %1: something other than a folder is "
                                           "in its place")
                                .arg(folder_));
        // Like mkdir -p, saying which part could not be made and why.
        const QStringList parts = folder_.split(QLatin1Char('/'));
        QString path;
        // For "/srv/play" the parts are "", "srv" and "play", and path grows as "/", "/srv/",
        // "/srv/play/". Only the first empty part stands for the root.
        for (const QString &part : parts) {
            path += part.isEmpty() && path.isEmpty() ? QStringLiteral("/") : part + QLatin1Char('/');
            if (part.isEmpty() || isFolderThroughLinks(path))
                continue;
            // EEXIST is tolerated because another process may make the folder between the test and
            // this call.
            if (::mkdir(native(path).constData(), 0777) != 0 && errno != EEXIST)
                throw GameError(QStringLiteral("Cannot prepare the game folder %1: cannot create %2: %3")
                                    .arg(folder_, path.chopped(1), reason()));
        }
    }

    // A folder the player broke is rebuilt; whatever stood there is kept
    // beside it, as "<name>.bak".
    void moveAside(const QString &relative)
    {
        // Tries ".bak", then ".bak1" up to ".bak99". Taken names are skipped because rename would
        // silently replace a file kept there earlier.
        for (int n = 0; n < 100; ++n) {
            const QString aside = mine(relative) + QStringLiteral(".bak") + (n ? QString::number(n) : QString());
            if (kindAt(aside) != Kind::Nothing)
                continue;
            if (::rename(native(mine(relative)).constData(), native(aside).constData()) != 0)
                fail(QStringLiteral("cannot move aside"), relative);
            return;
        }
        // No call has failed at this point, so errno is set by hand to give fail a fitting cause.
        errno = EEXIST;
        fail(QStringLiteral("cannot move aside"), relative);
    }

    void makeFolder(const QString &relative)
    {
        switch (kindAt(mine(relative))) {
        case Kind::Folder:
            return;
        case Kind::Link:
            if (isFolderThroughLinks(mine(relative)))
                return; // the player's own link to a folder
            // Reached for a link that leads to no folder. unlink removes the link itself and
            // leaves its target alone.
            if (::unlink(native(mine(relative)).constData()) != 0)
                fail(QStringLiteral("cannot remove the broken link"), relative);
            break;
        case Kind::Other:
            moveAside(relative);
            break;
        case Kind::Nothing:
            break;
        }
        if (::mkdir(native(mine(relative)).constData(), 0777) != 0)
            fail(QStringLiteral("cannot create"), relative);
    }

    // A link to the installed file, unless the player put a file of their own
    // there.
    void makeLink(const QString &relative)
    {
        const QString target = theirs(relative);
        switch (kindAt(mine(relative))) {
        case Kind::Nothing:
            break;
        case Kind::Link: {
            const QString current = linkTarget(mine(relative));
            if (current == target)
                return;
            // A link is replaced when it points to another place in the library or leads nowhere;
            // a working link to elsewhere stays.
            if (!pointsIntoLibrary(current) && existsThroughLinks(mine(relative)))
                return; // the player's own link
            break;
        }
        case Kind::Folder:
        case Kind::Other:
            return; // the player's own
        }
        // Made beside and renamed over: a broken link is replaced in one step.
        const QString fresh = mine(relative) + QStringLiteral(".new-link");
        ::unlink(native(fresh).constData());
        if (::symlink(native(target).constData(), native(fresh).constData()) != 0)
            fail(QStringLiteral("cannot create"), relative);
        if (::rename(native(fresh).constData(), native(mine(relative)).constData()) != 0) {
            ::unlink(native(fresh).constData());
            fail(QStringLiteral("cannot create"), relative);
        }
    }

    static QList<QByteArray> linesOf(const QString &path)
    {
        // What can be read of it; a list that cannot be read has no lines.
        QByteArray bytes;
        ReadableFile(path).readRest(bytes, kMaxListBytes);
        return ListParser::lines(bytes);
    }

    // The installed list, then the player's own entries: those that are not
    // installed ones and whose picture is not a link to an installed picture
    // (an entry the library had before and has no more).
    void mergeList(const QString &relative)
    {
        // With a and b installed and a current list of c, a, b, d, where d's picture is a link
        // into the library, the result is a, b, c. Installed order wins, and the player's entries
        // keep their order among themselves.
        const QList<QByteArray> installed = linesOf(theirs(relative));
        const Kind kind = kindAt(mine(relative));
        if (kind == Kind::Folder)
            moveAside(relative);
        // kind still holds what stood there before moveAside, so a folder that was moved away
        // contributes no entries.
        const QList<QByteArray> current = kind == Kind::Folder ? QList<QByteArray>() : linesOf(mine(relative));
        const QSet<QByteArray> installedSet(installed.begin(), installed.end());
        const QString folder = mine(relative.section(QLatin1Char('/'), 0, -2)) + QLatin1Char('/');
        QList<QByteArray> wanted = installed;
        for (const QByteArray &entry : current) {
            if (installedSet.contains(entry))
                continue;
            const QString picture = folder + decodeListEntry(entry) + paths::kBitmapExt;
            if (kindAt(picture) == Kind::Link && pointsIntoLibrary(linkTarget(picture)))
                continue;
            wanted.append(entry);
        }
        // Only a real file with the same entries is left unwritten; a missing list or a link in
        // its place goes on to be written.
        if (kind == Kind::Other && wanted == current)
            return;
        QByteArray bytes;
        for (const QByteArray &entry : std::as_const(wanted))
            bytes += entry + "\r\n";
        try {
            replaceFile(mine(relative), bytes, relative);
        } catch (const GameError &) {
            fail(QStringLiteral("cannot write"), relative);
        }
    }

    // Links to installed files the library no longer has.
    void sweep(const QString &relative)
    {
        const QDir folder(mine(relative));
        // QDir::System matters: without it Qt leaves out dangling links, which are the ones sought
        // here.
        const QStringList names = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QString &name : names) {
            const QString path = relative + QLatin1Char('/') + name;
            if (kindAt(mine(path)) != Kind::Link)
                continue;
            const QString target = linkTarget(mine(path));
            if (pointsIntoLibrary(target) && !existsThroughLinks(target) &&
                ::unlink(native(mine(path)).constData()) != 0)
                fail(QStringLiteral("cannot remove"), path);
        }
    }

    // Recurses through the installed tree, with relative naming the same place on both sides.
    void sync(const QString &relative)
    {
        makeFolder(relative);
        const QFileInfoList entries = QDir(theirs(relative))
                                          .entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QFileInfo &entry : entries) {
            const QString path = relative + QLatin1Char('/') + entry.fileName();
            if (entry.isDir())
                sync(path);
            else if (entry.fileName() == paths::kListName)
                mergeList(path);
            else if (entry.fileName() != QLatin1String("buf.bmp"))
                makeLink(path);
        }
        // Has to follow mergeList, which recognises a former library entry by its stale link. Were
        // the link swept first, that entry would pass for the player's own.
        sweep(relative);
    }

    QString library_;
    QString folder_;
};

QString programFolder()
{
    // Before any QCoreApplication exists: where this very program file is.
    const QString program = linkTarget(QStringLiteral("/proc/self/exe"));
    // An unreadable link gives an empty string, which installedLibrary treats as not installed.
    return program.isEmpty() ? QString() : QFileInfo(program).absolutePath();
}

} // namespace

QString installedLibrary()
{
    const QString programs = programFolder();
    if (programs.isEmpty())
        return QString();
    // By default a program in "/usr/bin" gives "/usr/share/mozaika"; cleanPath folds the "..".
    const QString data = QDir::cleanPath(programs + QLatin1Char('/') + QLatin1String(MOZAIKA_DATA_FROM_PROGRAM));
    if (!isFolderThroughLinks(data))
        return QString();
    const QString library = data + QStringLiteral("/Images");
    if (!isFolderThroughLinks(library))
        throw GameError(QStringLiteral("The installed picture library %1 is missing; reinstall the game").arg(library));
    return library;
}

QString playerFolder()
{
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative value is ignored in favour of HOME, since its meaning would change with the
    // working directory.
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return QDir::cleanPath(dataHome) + QStringLiteral("/mozaika");
    const QString home = qEnvironmentVariable("HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        throw GameError(QStringLiteral("Cannot prepare the game folder: there is no home folder (HOME is not set)"));
    // makeFolderItself creates missing parents, so without this test a wrong HOME would be created
    // as a new folder tree.
    if (!isFolderThroughLinks(home))
        throw GameError(QStringLiteral("Cannot prepare the game folder: the home folder %1 does not exist").arg(home));
    return QDir::cleanPath(home) + QStringLiteral("/.local/share/mozaika");
}

void preparePlayerFolder(const QString &library, const QString &folder) { Preparer(library, folder).run(); }

QString enterPlayerFolder()
{
    const QString library = installedLibrary();
    if (library.isEmpty())
        return QString();
    const QString folder = playerFolder();
    preparePlayerFolder(library, folder);
    // Entered only after preparation succeeds, so a GameError before this leaves the working
    // directory unchanged.
    if (!QDir::setCurrent(folder))
        throw GameError(QStringLiteral("Cannot prepare the game folder %1: cannot enter it").arg(folder));
    return folder;
}

} // namespace mozaika::install
