// The picture list: its lines, its names, and its rewrites.

#include "core/picture_list.h"

#include "system/system.h"

namespace mozaika::list {

namespace {

constexpr char kEndOfList = '\x1a'; // Ctrl-Z

// Calls `line` with each line, its end included, up to a Ctrl-Z line; returns
// where that line starts (the size when there is none).
template <class Sink> qsizetype forEachLine(QByteArrayView bytes, Sink &&line)
{
    qsizetype at = 0;
    while (at < bytes.size()) {
        // Tested only where a line starts: a Ctrl-Z further along a line is part of that line and
        // ends nothing.
        if (bytes[at] == kEndOfList)
            return at;
        qsizetype end = bytes.indexOf('\n', at);
        end = end < 0 ? bytes.size() : end + 1;
        line(bytes.sliced(at, end - at));
        at = end;
    }
    return at;
}

} // namespace

QString decode(QByteArrayView entry) { return sys::fromWindows1251(entry); }

std::optional<QByteArray> encode(const QString &name) { return sys::toWindows1251(name); }

Lines::Lines(QByteArrayView bytes)
{
    // CR LF wins unless the list has ended lines and none of them ends in CR LF. An empty list, a
    // single unended line and a mix of both kinds all get CR LF from lineEnd.
    bool anyLf = false, anyCrLf = false;
    const qsizetype tailAt = forEachLine(bytes, [&](QByteArrayView line) {
        lines_.append(line.toByteArray());
        anyLf = anyLf || line.endsWith('\n');
        anyCrLf = anyCrLf || line.endsWith("\r\n");
    });
    // The Ctrl-Z and whatever follows it are kept byte for byte, so that a rewrite can put them
    // back after the lines.
    tail_ = bytes.sliced(tailAt).toByteArray();
    onlyLf_ = anyLf && !anyCrLf;
}

QByteArray Lines::entryOf(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    QByteArray entry = line.toByteArray();
    // Every CR goes, not just one before the LF, so "a\r\n", "a\n" and "a" are all the entry "a".
    entry.replace('\r', QByteArray());
    return entry;
}

bool Lines::has(const QByteArray &entry) const
{
    for (const QByteArray &line : lines_)
        if (entryOf(line) == entry)
            return true;
    return false;
}

QByteArray Lines::lineEnd() const { return onlyLf_ ? QByteArray("\n") : QByteArray("\r\n"); }

QStringList entriesOf(QByteArrayView bytes, bool complete)
{
    QStringList entries;
    forEachLine(bytes, [&](QByteArrayView line) {
        // Unless the bytes are known to be complete, a last line with no LF may be cut short, so
        // it is left out. Blank lines come through as empty names.
        if (line.endsWith('\n') || complete)
            entries.append(decode(Lines::entryOf(line)));
    });
    return entries;
}

namespace {

// Lines joined, with a line end after an unended last one when more follows.
QByteArray joined(const QList<QByteArray> &lines, const QByteArray &lineEnd)
{
    QByteArray out;
    for (const QByteArray &line : lines) {
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += lineEnd;
        out += line;
    }
    return out;
}

} // namespace

QByteArray withEntry(QByteArrayView list, const QByteArray &entry)
{
    const Lines lines(list);
    QList<QByteArray> all = lines.lines();
    // The new line goes in ahead of the tail, since nothing after a Ctrl-Z line is read as an
    // entry. Adding "c" to "a\r\nb" gives "a\r\nb\r\nc\r\n".
    all.append(entry + lines.lineEnd());
    return joined(all, lines.lineEnd()) + lines.tail();
}

QByteArray withoutEntry(QByteArrayView list, const QByteArray &entry)
{
    const Lines lines(list);
    QList<QByteArray> kept;
    // Drops every line with this entry, duplicates included; the other lines keep their own bytes
    // and line ends.
    for (const QByteArray &line : lines.lines())
        if (Lines::entryOf(line) != entry)
            kept.append(line);
    return joined(kept, lines.lineEnd()) + lines.tail();
}

QByteArray merged(QByteArrayView installed, QByteArrayView players,
                  const std::function<bool(const QByteArray &entry)> &playersOwn)
{
    const Lines theirs(installed), mine(players);
    // All the installed lines come first in their own order, then those of the player's lines that
    // playersOwn accepts. The tail is taken from the player's list, and the installed one's is
    // dropped.
    QList<QByteArray> all = theirs.lines();
    for (const QByteArray &line : mine.lines())
        if (playersOwn(Lines::entryOf(line)))
            all.append(line);
    return joined(all, theirs.lineEnd()) + mine.tail();
}

} // namespace mozaika::list
