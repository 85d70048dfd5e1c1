#include "library.h"

#include "error.h"
#include "files.h"

#include <QStringEncoder>

namespace mozaika {

ListParser::ListParser() : decoder_("windows-1251")
{
    if (!decoder_.isValid())
        throw GameError(QStringLiteral("The Windows-1251 text decoder is not available"));
}

void ListParser::feedLines(QByteArrayView chunk, const LineSink &sink)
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
            sink(line_);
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

void ListParser::finishLines(const LineSink &sink)
{
    if (!ended_ && !atLineStart_)
        sink(line_);
    line_.clear();
    ended_ = true;
}

void ListParser::feed(QByteArrayView chunk, QStringList &entries)
{
    feedLines(chunk, [&](const QByteArray &line) { entries.append(decoder_.decode(line)); });
}

void ListParser::finish(QStringList &entries)
{
    finishLines([&](const QByteArray &line) { entries.append(decoder_.decode(line)); });
}

QStringList ListParser::parse(QByteArrayView bytes)
{
    QStringList entries;
    ListParser parser;
    parser.feed(bytes, entries);
    parser.finish(entries);
    return entries;
}

QList<QByteArray> ListParser::lines(QByteArrayView bytes)
{
    QList<QByteArray> lines;
    ListParser parser;
    const LineSink keep = [&](const QByteArray &line) { lines.append(line); };
    parser.feedLines(bytes, keep);
    parser.finishLines(keep);
    return lines;
}

QString decodeListEntry(QByteArrayView bytes)
{
    // Opening a converter costs more than a line: one for the thread.
    thread_local QStringDecoder decoder("windows-1251");
    decoder.resetState();
    return decoder.decode(bytes);
}

std::optional<QByteArray> encodeListEntry(const QString &entry)
{
    QStringEncoder encoder("windows-1251");
    QByteArray bytes = encoder.encode(entry);
    if (encoder.hasError() || !encoder.isValid())
        return std::nullopt;
    return bytes;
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
QString openFailureMessage(OpenFailure failure)
{
    switch (failure) {
    case OpenFailure::NoFolder:
        return QStringLiteral("Invalid filename");
    case OpenFailure::Folder:
    case OpenFailure::Denied:
        return QStringLiteral("Access denied");
    default:
        return QStringLiteral("File not found");
    }
}

} // namespace

void Library::readList(const QString &folder, QStringList &entries) const
{
    ReadableFile file(list(folder).native);
    if (!file.isOpen())
        throw GameError(openFailureMessage(file.failure()));
    ListParser parser;
    char buffer[64 * 1024];
    qint64 total = 0;
    while (!parser.ended()) {
        qint64 got = file.read(buffer, sizeof buffer);
        if (got < 0)
            throw GameError(QStringLiteral("Disk read error"));
        if (got == 0)
            break;
        const bool tooLong = total + got > kMaxListBytes;
        if (tooLong)
            got = kMaxListBytes - total;
        total += got;
        parser.feed(QByteArrayView(buffer, got), entries);
        // A list without end (a huge file, a link to an endless one): the
        // lines read so far stay, the unfinished one goes.
        if (tooLong)
            throw GameError(QStringLiteral("Disk read error"));
    }
    parser.finish(entries);
}

} // namespace mozaika
