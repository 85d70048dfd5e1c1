#pragma once

// The picture library on disk: the Images tree with its fixed files, each
// mode's list and pictures, and the scratch file of the swaps; its paths as
// the game builds them and as this file system opens them.

#include "core/files.h"

#include <QString>
#include <QStringList>

namespace mozaika {

// Fixed paths of the picture library, exactly as the game builds them. The line
// pictures use forward slashes, everything else backslashes; both lead to the
// same folders.
namespace paths {
inline const QString kImages = QStringLiteral("Images");
inline const QString kBackground = QStringLiteral("Images\\Fon\\fon_vivozad.jpg");
inline const QString kLines1 = QStringLiteral("Images/lines1.bmp");
inline const QString kLines2 = QStringLiteral("Images/lines2.bmp");
inline const QString kLines3 = QStringLiteral("Images/lines3.bmp");
inline const QString kScratch = QStringLiteral("Images\\Diruriz\\buf.bmp");
inline const QString kListName = QStringLiteral("Spisok.txt");
// The files the programs keep in a library beside Images, hidden, all
// beginning so: the library's lock, the record of a change in progress, the
// record of the player's folder's copies, the running copies' folder.
inline const QString kHiddenPrefix = QStringLiteral(".mozaika-");
inline const QString kLockName = kHiddenPrefix + QStringLiteral("lock");
inline const QString kChangeRecordName = kHiddenPrefix + QStringLiteral("change");
inline const QString kCopyRecordName = kHiddenPrefix + QStringLiteral("copies");
// In the player's folder: where one running copy keeps its lock and channel
// when the system gives the player no run-time folder of their own.
inline const QString kRunFolderName = kHiddenPrefix + QStringLiteral("run");
// Beside each list, in the same format, the names of the pictures that came
// with the game: they are marked and kept in every library that has them
// (installed, portable, or named with --library).
inline const QString kGamesOwnListName = QStringLiteral("Spisok_igry.txt");
inline const QString kSampleSuffix = QStringLiteral("_образец");
inline const QString kBitmapExt = QStringLiteral(".bmp");
// The names of a list entry's picture and sample in its mode's folder.
inline QString pictureFileName(const QString &entry) { return entry + kBitmapExt; }
inline QString sampleFileName(const QString &entry) { return entry + kSampleSuffix + kBitmapExt; }
} // namespace paths

// The Images tree, resolved against a root folder (the working directory when
// empty). Backslashes of the fixed folder strings become '/'; list entries are
// used as they are, so an entry names the file of that name in the file system's
// own encoding.
class Library {
public:
    explicit Library(QString root = QString());

    const QString &root() const { return root_; }

    FilePath fixed(const QString &built) const;
    FilePath list(const QString &folder) const;
    FilePath picture(const QString &folder, const QString &entry) const;
    FilePath sample(const QString &folder, const QString &entry) const;
    FilePath scratch() const { return fixed(paths::kScratch); }
    // The Images folder, and a mode's picture folder, as opened here.
    QString images() const { return nativeOf(paths::kImages, QString()); }
    QString folder(const QString &pictureFolder) const { return nativeOf(pictureFolder, QString()).chopped(1); }
    // Whether there is a library here: an Images folder (or a link to one).
    bool exists() const;
    // Appends the folder's list entries to `entries` as they are read. Throws
    // GameError ("File not found", "Invalid filename", ...); entries read before a
    // failure stay appended. Only a regular file is read ("File not found" for a
    // pipe or a device), and no more than list::kMaxBytes of it ("Disk read
    // error" past that).
    void readList(const QString &folder, QStringList &entries) const;

private:
    QString nativeOf(const QString &folderPart, const QString &rest) const;
    QString root_;
};

} // namespace mozaika
