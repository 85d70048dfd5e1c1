#include "library.h"

#include "error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mozaika {

ListParser::ListParser() : decoder_("windows-1251")
{
    if (!decoder_.isValid())
        throw GameError(QStringLiteral("The Windows-1251 text decoder is not available"));
}

void ListParser::feed(QByteArrayView chunk, QStringList &entries)
{
    for (qsizetype i = 0; i < chunk.size() && !ended_; ++i) {
        const char byte = chunk[i];
        if (atLineStart_ && byte == '\x1a') {
            ended_ = true;
            line_.clear();
            break;
        }
        atLineStart_ = false;
        if (byte == '\n') {
            entries.append(decoder_.decode(line_));
            line_.clear();
            atLineStart_ = true;
        } else if (byte != '\r') {
            // Copy runs of ordinary bytes at once; lines may be megabytes long.
            qsizetype end = i + 1;
            while (end < chunk.size() && chunk[end] != '\n' && chunk[end] != '\r')
                ++end;
            line_.append(chunk.data() + i, end - i);
            i = end - 1;
        }
    }
}

void ListParser::finish(QStringList &entries)
{
    if (!ended_ && !atLineStart_)
        entries.append(decoder_.decode(line_));
    line_.clear();
    ended_ = true;
}

QStringList ListParser::parse(QByteArrayView bytes)
{
    QStringList entries;
    ListParser parser;
    parser.feed(bytes, entries);
    parser.finish(entries);
    return entries;
}

Library::Library(QString root) : root_(std::move(root)) {}

QString Library::nativeOf(const QString &folderPart, const QString &rest) const
{
    QString path = folderPart;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path += rest;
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
    return {folder + entry + paths::kBitmapExt, nativeOf(folder, entry + paths::kBitmapExt)};
}

FilePath Library::sample(const QString &folder, const QString &entry) const
{
    const QString name = entry + paths::kSampleSuffix + paths::kBitmapExt;
    return {folder + name, nativeOf(folder, name)};
}

namespace {

// The run-time library's words for a list file that cannot be opened.
QString openFailureMessage(const QString &native)
{
    const QFileInfo info(native);
    if (!info.absoluteDir().exists())
        return QStringLiteral("Invalid filename");
    if (!info.exists())
        return QStringLiteral("File not found");
    return QStringLiteral("Access denied");
}

} // namespace

void Library::readList(const QString &folder, QStringList &entries) const
{
    const FilePath path = list(folder);
    QFile file(path.native);
    if (path.native.contains(QChar(0)) || !file.open(QIODevice::ReadOnly))
        throw GameError(openFailureMessage(path.native));
    ListParser parser;
    char buffer[64 * 1024];
    while (!parser.ended()) {
        const qint64 got = file.read(buffer, sizeof buffer);
        if (got < 0)
            throw GameError(QStringLiteral("Disk read error"));
        if (got == 0)
            break;
        parser.feed(QByteArrayView(buffer, got), entries);
    }
    parser.finish(entries);
}

} // namespace mozaika
