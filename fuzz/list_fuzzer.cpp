// Any bytes as a picture list: the reader never crashes, the lines keep every
// byte, a read cut short loses only its last line, and the rewrites keep what
// they do not change.

#include "core/picture_list.h"

#include <cstdint>
#include <cstdlib>

using namespace mozaika;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList whole = list::entriesOf(bytes);

    // The lines with their ends, and the tail, are the bytes themselves, and
    // each line holds its entry.
    const list::Lines lines(bytes);
    if (lines.lines().join() + lines.tail() != bytes)
        std::abort();
    if (lines.lines().size() != whole.size())
        std::abort();
    for (qsizetype i = 0; i < whole.size(); ++i)
        if (list::decode(list::Lines::entryOf(lines.lines()[i])) != whole[i] ||
            whole[i].contains(QLatin1Char('\n')) || whole[i].contains(QLatin1Char('\r')))
            std::abort();

    // A read that stopped anywhere gives the entries of the lines it finished.
    const qsizetype cut = size ? data[0] % (size + 1) : 0;
    const QStringList part = list::entriesOf(bytes.first(cut), false);
    if (part != whole.mid(0, part.size()))
        std::abort();

    // An entry in and out again leaves the list's entries as they were.
    const QByteArray entry("\xC9\xEE\xE6", 3);
    const QByteArray added = list::withEntry(bytes, entry);
    if (list::entriesOf(added) != whole + QStringList{list::decode(entry)} && !whole.contains(list::decode(entry)))
        std::abort();
    if (!lines.tail().isEmpty() && !added.endsWith(lines.tail()))
        std::abort();
    if (list::entriesOf(list::withoutEntry(added, entry)) != list::entriesOf(list::withoutEntry(bytes, entry)))
        std::abort();
    return 0;
}
