// Any bytes as a picture list: the reader never crashes, reading the bytes in
// pieces gives the same entries as reading them whole, and the undecoded lines
// are the same lines.

#include "library.h"

#include <cstdint>
#include <cstdlib>

using mozaika::ListParser;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList whole = ListParser::parse(bytes);

    QStringList pieces;
    ListParser parser;
    const qsizetype step = size ? data[0] % 7 + 1 : 1;
    for (qsizetype at = 0; at < bytes.size(); at += step)
        parser.feed(bytes.sliced(at, std::min(step, bytes.size() - at)), pieces);
    parser.finish(pieces);
    if (pieces != whole)
        std::abort();

    // The undecoded lines are the same lines.
    const QList<QByteArray> lines = ListParser::lines(bytes);
    if (lines.size() != whole.size())
        std::abort();
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (mozaika::decodeListEntry(lines[i]) != whole[i])
            std::abort();

    const qsizetype lineEnds = bytes.count('\n');
    if (whole.size() > lineEnds + 1)
        std::abort();
    for (const QString &entry : whole)
        if (entry.contains(QLatin1Char('\n')) || entry.contains(QLatin1Char('\r')))
            std::abort();
    return 0;
}
