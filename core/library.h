#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>
#include <QStringList>
#include <functional>
#include <optional>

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

// A list larger than this is not read past it: what was read so far stays and
// the rest counts as a read error. A list of names is a few kilobytes.
constexpr qint64 kMaxListBytes = 64ll * 1024 * 1024;

// List entries are Windows-1251 text.
QString decodeListEntry(QByteArrayView bytes);
// The entry's bytes, or nothing when Windows-1251 cannot hold every character.
std::optional<QByteArray> encodeListEntry(const QString &entry);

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
    // The lines as they are in the file, not decoded.
    static QList<QByteArray> lines(QByteArrayView bytes);

private:
    using LineSink = std::function<void(const QByteArray &line)>;
    void feedLines(QByteArrayView chunk, const LineSink &sink);
    void finishLines(const LineSink &sink);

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
    // failure stay appended. Only a regular file is read ("File not found" for a
    // pipe or a device), and no more than kMaxListBytes of it.
    void readList(const QString &folder, QStringList &entries) const;

private:
    QString nativeOf(const QString &folderPart, const QString &rest) const;
    QString root_;
};

} // namespace mozaika
