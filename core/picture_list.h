#pragma once

// The picture list of a mode ("Spisok.txt"), read and rewritten. One name a
// line, in Windows-1251; a line ends at LF (a CR before it, and any other lone
// CR, is not part of the name); a last line without an end still counts; a
// line that starts with Ctrl-Z ends the list. Rewriting keeps every byte it
// does not change: the other lines with their own ends, and whatever follows a
// Ctrl-Z.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace mozaika::list {

// A list is read no further than this: a list of names is a few kilobytes,
// and one without end (a link to an endless file) must not take the memory.
constexpr qint64 kMaxBytes = 64ll * 1024 * 1024;

// A name in the list's encoding and back. encode() gives nothing when
// Windows-1251 cannot hold every character.
QString decode(QByteArrayView entry);
std::optional<QByteArray> encode(const QString &name);

// A list's bytes as lines that keep their ends.
class Lines {
public:
    explicit Lines(QByteArrayView bytes);

    // Each with its line end; the last one may have none.
    const QList<QByteArray> &lines() const { return lines_; }
    // The line that starts with Ctrl-Z and everything after it; empty when
    // the list has no such line.
    const QByteArray &tail() const { return tail_; }

    // The name a line holds: without its LF and the CRs a reader drops.
    static QByteArray entryOf(QByteArrayView line);
    bool has(const QByteArray &entry) const;
    // The line end new lines get: LF when the list uses only LF, else CR LF.
    QByteArray lineEnd() const;

private:
    QList<QByteArray> lines_;
    QByteArray tail_;
    bool onlyLf_ = false;
};

// The names of a list, decoded, in order. Unless `complete`, a last line
// without an end is left out: the bytes stop where a read stopped, and that
// line was cut.
QStringList entriesOf(QByteArrayView bytes, bool complete = true);

// The list with `entry` as a new last line (before any Ctrl-Z line).
QByteArray withEntry(QByteArrayView list, const QByteArray &entry);
// The list without any line that holds `entry`.
QByteArray withoutEntry(QByteArrayView list, const QByteArray &entry);
// The installed list, then the lines of the player's list for which
// `playersOwn` is true, each as the player's list has it, then its Ctrl-Z
// tail.
QByteArray merged(QByteArrayView installed, QByteArrayView players,
                  const std::function<bool(const QByteArray &entry)> &playersOwn);

} // namespace mozaika::list
