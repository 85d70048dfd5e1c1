#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

namespace mozaika {

// Fixed paths of the picture library, exactly as the game builds them. The line
// pictures use forward slashes, everything else backslashes; both lead to the
// same folders.
namespace paths {
inline const QString kBackground = QStringLiteral("Images\\Fon\\fon_vivozad.jpg");
inline const QString kLines1 = QStringLiteral("Images/lines1.bmp");
inline const QString kLines2 = QStringLiteral("Images/lines2.bmp");
inline const QString kLines3 = QStringLiteral("Images/lines3.bmp");
inline const QString kScratch = QStringLiteral("Images\\Diruriz\\buf.bmp");
inline const QString kListName = QStringLiteral("Spisok.txt");
inline const QString kSampleSuffix = QStringLiteral("_образец");
inline const QString kBitmapExt = QStringLiteral(".bmp");
} // namespace paths

// A library path twice over: as the game builds it (shown in messages) and as it
// is opened on this file system.
struct FilePath {
    QString built;
    QString native;
};

// Reads "Spisok.txt" bytes a chunk at a time. Line ends are LF or CR LF; a CR
// elsewhere is dropped; a Ctrl-Z as the first byte of a line ends the list; a
// last line without an end still counts. Bytes are Windows-1251.
class ListParser {
public:
    ListParser();
    // Appends every line completed by this chunk to `entries`.
    void feed(QByteArrayView chunk, QStringList &entries);
    // Appends the last line when the file does not end in a line end.
    void finish(QStringList &entries);
    bool ended() const { return ended_; }

    static QStringList parse(QByteArrayView bytes);

private:
    QStringDecoder decoder_;
    QByteArray line_;
    bool atLineStart_ = true;
    bool ended_ = false;
};

// The Images tree, resolved against a root folder (the working directory when
// empty). Backslashes of the fixed folder strings become '/'; list entries are
// used as they are, so an entry names the file of that name in the file system's
// own encoding (UTF-8).
class Library {
public:
    explicit Library(QString root = QString());

    const QString &root() const { return root_; }

    FilePath fixed(const QString &built) const;
    FilePath list(const QString &folder) const;
    FilePath picture(const QString &folder, const QString &entry) const;
    FilePath sample(const QString &folder, const QString &entry) const;
    FilePath scratch() const { return fixed(paths::kScratch); }

    // Appends the folder's list entries to `entries` as they are read. Throws
    // GameError ("File not found", "Invalid filename", ...); entries read before a
    // failure stay appended.
    void readList(const QString &folder, QStringList &entries) const;

private:
    QString nativeOf(const QString &folderPart, const QString &rest) const;
    QString root_;
};

} // namespace mozaika
