// Any list lines and any change record in a library that has files beside
// it: recovering the record and removing every listed entry never touches a
// file outside the mode's own folder, through a mode folder that is a link
// too. An input is a first byte of choices, then the list's bytes, a zero
// byte, and the recorded entry's bytes.
//   choices: bits 0-1 the mode folder (a folder, a link to another folder of
//   the library, a link to the player's photos beside it); bit 2 the record's
//   action (add or remove); bit 3 no record at all.

#include "core/error.h"
#include "core/library.h"
#include "core/library_lock.h"
#include "core/modes.h"
#include "core/own_pictures.h"
#include "core/picture_list.h"
#include "system/system.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace mozaika;

namespace {

// base/library holds the library; base/home the player's photos, which
// nothing may touch; base/library/Images/Diruriz/3x3 another mode's pictures,
// outside the folder being changed too.
struct Place {
    QTemporaryDir base;
    QString library() const { return base.path() + QStringLiteral("/library"); }
    QString home() const { return base.path() + QStringLiteral("/home"); }
    QString modeFolder() const { return library() + QStringLiteral("/Images/Diruriz/2x2"); }
};

const QByteArray kPhoto("BM the player's photo");

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// Every file under a folder with its bytes (links as their target).
QMap<QString, QByteArray> filesUnder(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QString path = it.next();
        // The lists are the input's; the record and the lock are the writers'.
        if (it.fileName() == paths::kListName || it.fileName().startsWith(paths::kHiddenPrefix))
            continue;
        if (sys::kindAt(path) == sys::Kind::Folder) {
            const auto inner = filesUnder(path);
            for (auto i = inner.begin(); i != inner.end(); ++i)
                files.insert(i.key(), i.value());
            files.insert(path, "folder");
            continue;
        }
        QFile file(path);
        files.insert(path, sys::kindAt(path) == sys::Kind::Link ? "link " + sys::linkTarget(path).toUtf8()
                           : file.open(QIODevice::ReadOnly) ? file.readAll()
                                                            : QByteArray("unreadable"));
    }
    return files;
}

// What must survive: everything but the files directly in the mode's folder
// when that is a folder of the library.
QMap<QString, QByteArray> mustSurvive(const Place &place, bool modeFolderIsOurs)
{
    QMap<QString, QByteArray> all = filesUnder(place.base.path());
    if (modeFolderIsOurs)
        for (auto it = all.begin(); it != all.end();)
            it = sys::realPath(QFileInfo(it.key()).path()) == sys::realPath(place.modeFolder()) ? all.erase(it)
                                                                                                : std::next(it);
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Place place;
    if (size < 1)
        return 0;
    const int choices = data[0];
    const QByteArray rest(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const qsizetype zero = rest.indexOf('\0');
    const QByteArray listBytes = zero < 0 ? rest : rest.left(zero);
    const QByteArray recorded = zero < 0 ? QByteArray() : rest.mid(zero + 1);

    // A fresh library and home for every input.
    QDir(place.library()).removeRecursively();
    QDir(place.home()).removeRecursively();
    for (const char *name : {"отпуск", "Кот", "a"}) {
        for (const QString &folder : {place.home() + QStringLiteral("/Фото"), place.home(),
                                      place.library() + QStringLiteral("/Images/Diruriz/3x3"),
                                      place.library() + QStringLiteral("/Images/Elsewhere")}) {
            const QString stem = folder + QLatin1Char('/') + QString::fromUtf8(name);
            write(stem + paths::kBitmapExt, kPhoto);
            write(stem + paths::kSampleSuffix + paths::kBitmapExt, kPhoto);
            // Another mode's folder is swept of these by every writer.
            if (!folder.endsWith(QLatin1String("3x3")))
                write(folder + QStringLiteral("/.") + QString::fromUtf8(name) + QStringLiteral(".bmp.removing"),
                      kPhoto);
        }
    }
    write(place.library() + QStringLiteral("/beside.bmp"), kPhoto);
    const int folderKind = choices & 3;
    if (folderKind == 1) {
        QDir().mkpath(place.library() + QStringLiteral("/Images/Elsewhere/2x2"));
        sys::makeLink(place.library() + QStringLiteral("/Images/Elsewhere/2x2"), place.modeFolder());
    } else if (folderKind == 2) {
        sys::makeLink(place.home() + QStringLiteral("/Фото"), place.modeFolder());
    } else {
        QDir().mkpath(place.modeFolder());
        write(place.modeFolder() + QStringLiteral("/a.bmp"), kPhoto);
        write(place.modeFolder() + QStringLiteral("/a_образец.bmp"), kPhoto);
    }
    write(place.modeFolder() + QLatin1Char('/') + paths::kListName, listBytes);
    if (!(choices & 8))
        announceChange(place.library(), {(choices & 4) ? QStringLiteral("remove") : QStringLiteral("add"),
                                          QStringLiteral("2x2"), recorded, {}});

    const bool modeFolderIsOurs = folderKind != 2;
    const QMap<QString, QByteArray> before = mustSurvive(place, modeFolderIsOurs);
    const ModeSettings &mode = modeTable()[0].settings;
    try {
        pictures::Writer writer(place.library());
        for (const QString &entry : list::entriesOf(listBytes)) {
            try {
                writer.remove(mode, entry);
            } catch (const GameError &) {
            }
        }
    } catch (const GameError &) {
    }
    const QMap<QString, QByteArray> after = mustSurvive(place, modeFolderIsOurs);
    for (auto it = before.begin(); it != before.end(); ++it)
        if (!after.contains(it.key()) || after.value(it.key()) != it.value()) {
            std::fprintf(stderr, "touched outside the mode's folder: %s\n", qPrintable(it.key()));
            std::abort();
        }
    return 0;
}
