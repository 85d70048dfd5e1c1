// The picture library on disk: paths built by concatenation, list files read
// and rewritten byte for byte, and the run-time library's words for failures.

#include "core/board.h"
#include "core/picture_list.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

using namespace mozaika;
using namespace mozaika::test;

namespace {

// Each FilePath carries two forms: `built` is relative with backslashes, the form the error
// messages quote, and `native` has the root in front and forward slashes for opening the file.
// Only strings are compared here, so the root need not exist on disk.
TEST(Library, PathsAreBuiltByConcatenation)
{
    const Library lib(QStringLiteral("/games/mozaika"));
    const QString folder = mode("Im_3x3").PictureFolder;
    const FilePath pic = lib.picture(folder, QStringLiteral("House"));
    EXPECT_EQ(pic.built, QStringLiteral("Images\\Diruriz\\3x3\\House.bmp"));
    EXPECT_EQ(pic.native, QStringLiteral("/games/mozaika/Images/Diruriz/3x3/House.bmp"));
    const FilePath sample = lib.sample(folder, QStringLiteral("House"));
    EXPECT_EQ(sample.built, QStringLiteral("Images\\Diruriz\\3x3\\House_образец.bmp"));
    EXPECT_EQ(sample.native, QStringLiteral("/games/mozaika/Images/Diruriz/3x3/House_образец.bmp"));
    EXPECT_EQ(lib.list(folder).built, QStringLiteral("Images\\Diruriz\\3x3\\Spisok.txt"));
    EXPECT_EQ(lib.scratch().native, QStringLiteral("/games/mozaika/Images/Diruriz/buf.bmp"));
    EXPECT_EQ(lib.fixed(paths::kLines3).native, QStringLiteral("/games/mozaika/Images/lines3.bmp"));
    // Without a root, the native path stays relative and gains no leading slash.
    EXPECT_EQ(Library().fixed(paths::kBackground).native, QStringLiteral("Images/Fon/fon_vivozad.jpg"));
}

TEST(Library, EntriesKeepEveryCharacterOfTheirName)
{
    // A trailing space and a backslash belong to the file name; only the fixed
    // folder strings change their separators.
    const Library lib;
    EXPECT_EQ(lib.picture(QStringLiteral("Images\\Diruriz\\2x2\\"), QStringLiteral("Cat ")).native,
              QStringLiteral("Images/Diruriz/2x2/Cat .bmp"));
    // The backslashes of the folder become slashes while the one inside the entry stays, so the
    // separators must be changed before the entry is joined on, not in the finished path.
    EXPECT_EQ(lib.picture(QStringLiteral("Images\\Diruriz\\2x2\\"), QStringLiteral("a\\b")).native,
              QStringLiteral("Images/Diruriz/2x2/a\\b.bmp"));
}

TEST(Library, SampleSuffixIsTheWindows1251Word)
{
    // Both directions are checked: the constant encodes to these eight bytes, and the same bytes
    // read as a list of one line give the constant back.
    EXPECT_EQ(cp1251(paths::kSampleSuffix), QByteArray("\x5F\xEE\xE1\xF0\xE0\xE7\xE5\xF6"));
    EXPECT_EQ(list::entriesOf(QByteArray("\x5F\xEE\xE1\xF0\xE0\xE7\xE5\xF6")), QStringList{paths::kSampleSuffix});
}

TEST(PictureList, LineEndRules)
{
    struct Case { const char *name; QByteArray bytes; QStringList entries; };
    // The literals are split after \x1a because a hex escape takes as many hex digits as follow:
    // "\x1aB" would be one escape, not Ctrl-Z and a B.
    const Case cases[] = {
        {"LF", "Cat\nHouse\n", {"Cat", "House"}},
        {"CR LF gives no extra entry", "Cat\r\nHouse\r\n", {"Cat", "House"}},
        {"last line without an end", "Cat\r\nHouse", {"Cat", "House"}},
        {"lone CR is dropped", "Ca\rt\rX\nHo\r\r\nuse", {"CatX", "Ho", "use"}},
        {"CR at the very end", "Cat\r", {"Cat"}},
        {"empty file", "", {}},
        {"one empty line", "\n", {""}},
        {"empty lines are kept", "A\n\n\nB\n", {"A", "", "", "B"}},
        {"no trimming, no dedup, no sorting", " b \nb\na\nb", {" b ", "b", "a", "b"}},
        {"Ctrl-Z at a line start ends the list", "A\n\x1a" "B\nC\n", {"A"}},
        {"Ctrl-Z first in the file", "\x1a" "A\n", {}},
        {"Ctrl-Z inside a line is a character", "A\x1a" "B\n", {"A\x1a" "B"}},
        {"Ctrl-Z after CR LF", "A\r\n\x1a\r\n", {"A"}},
        {"Windows-1251 letters", QByteArray("\xCA\xEE\xF2\n\xC4\xEE\xEC"), {"Кот", "Дом"}},
        {"every letter of the code page", QByteArray("\xC0\xDF\xE0\xFF\xA8\xB8\xB9"), {"АЯаяЁё№"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(list::entriesOf(c.bytes), c.entries);
        // A read that stopped short loses the line it stopped in, and only that.
        QStringList cut = c.entries;
        // The last line counts as unfinished only if no LF ends the bytes and no Ctrl-Z at a line
        // start ended the list earlier. "Cat\r\nHouse" therefore loses House when cut, while "A\n"
        // followed by Ctrl-Z keeps A.
        if (!c.bytes.endsWith('\n') && !c.bytes.contains("\n\x1a") && !c.bytes.startsWith('\x1a') && !cut.isEmpty())
            cut.removeLast();
        // The second argument says whether the bytes reach the end of the file; false marks a read
        // that stopped early.
        EXPECT_EQ(list::entriesOf(c.bytes, false), cut);
    }
}

TEST(PictureList, RewritesKeepEveryByteTheyDoNotChange)
{
    // An added line takes its end from the file: LF where the file has only LF, CR LF where it has
    // none or a mixture. A last line without an end gets one first, so X cannot run into it. The
    // Ctrl-Z case passes explicit lengths because its bytes include a NUL, which would end a plain
    // C string.
    const std::tuple<const char *, QByteArray, QByteArray> adding[] = {
        {"CR LF", "A\r\nB\r\n", "A\r\nB\r\nX\r\n"},
        {"LF", "A\nB\n", "A\nB\nX\n"},
        {"last line without an end", "A\r\nB", "A\r\nB\r\nX\r\n"},
        {"one line without an end", "A", "A\r\nX\r\n"},
        {"empty", "", "X\r\n"},
        {"Ctrl-Z ends the list; what follows stays", QByteArray("A\n\x1a" "B\n\xff\x00", 7),
         QByteArray("A\nX\n\x1a" "B\n\xff\x00", 9)},
        {"mixed ends stay as they are", "A\r\nB\n", "A\r\nB\nX\r\n"},
    };
    for (const auto &[name, bytes, after] : adding)
        EXPECT_EQ(list::withEntry(bytes, "X"), after) << name;
    // Matching follows the reader's rules: a line of X with a stray CR still reads as X, so it
    // goes together with its whole line end. Bytes from a Ctrl-Z at a line start onwards are not
    // part of the list and stay, even where they look like the entry.
    const std::tuple<const char *, QByteArray, QByteArray> removing[] = {
        {"every line of it", "X\r\nA\r\nX\r\n", "A\r\n"},
        {"a lone CR is not part of it", "A\r\nX\r\r\nB", "A\r\nB"},
        {"the last line", "A\nX", "A\n"},
        {"not after a Ctrl-Z", "X\n\x1aX\n", "\x1aX\n"},
    };
    for (const auto &[name, bytes, after] : removing)
        EXPECT_EQ(list::withoutEntry(bytes, "X"), after) << name;

    // Merging: the installed list, then the player's own lines as they are.
    const auto own = [](const QByteArray &entry) { return entry.startsWith("my"); };
    // Each row is name, installed list, player's list, result. The predicate decides which of the
    // player's lines survive: in the second case B is neither installed nor one of the player's
    // own, so it goes, while my1 keeps its LF and my2 stays without an end.
    const std::tuple<const char *, QByteArray, QByteArray, QByteArray> merging[] = {
        {"first start", "A\r\nB\r\n", "", "A\r\nB\r\n"},
        {"the player's lines keep their ends", "A\r\n", "A\r\nmy1\nB\r\nmy2", "A\r\nmy1\nmy2"},
        {"an unended installed list", "A", "my1\r\n", "A\r\nmy1\r\n"},
        {"the player's Ctrl-Z and what follows", "A\n", "A\nmy1\n\x1amy2\n", "A\nmy1\n\x1amy2\n"},
    };
    for (const auto &[name, installed, players, after] : merging) {
        EXPECT_EQ(list::merged(installed, players, own), after) << name;
        // The result is fed back as the player's list, as would happen at a second start; the
        // player's lines must not pile up.
        EXPECT_EQ(list::merged(installed, after, own), after) << name << ": merging again changes nothing";
    }
}

TEST(Library, ReadsTheListOfAMode)
{
    TempTree tree;
    const ModeSettings &m = mode("Im_2x2");
    // Three MiB without a line end: a reader that limits the length of a line, or splits one
    // between reads, would give a wrong size or count.
    const QByteArray longLine(3 * 1024 * 1024, 'x');
    tree.write(folderOf(m) + "Spisok.txt", cp1251(QStringLiteral("Кошка\r\nДом \r\n\r\n")) + longLine);
    QStringList entries;
    Library(tree.root()).readList(m.PictureFolder, entries);
    // Stops the test here on a wrong count, since the entries are indexed below. The empty third
    // line counts as an entry.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0], QStringLiteral("Кошка"));
    EXPECT_EQ(entries[1], QStringLiteral("Дом "));
    EXPECT_EQ(entries[2], QString());
    EXPECT_EQ(entries[3].size(), longLine.size());
}

TEST(Library, ListFailuresUseTheRunTimeLibraryWords)
{
    TempTree tree;
    const Library lib(tree.root());
    // Returns the message of a failed read. The stale entry put in beforehand shows whether a
    // failing readList touched the caller's list, and the "no error" return makes an unexpected
    // success fail the comparison.
    const auto failure = [&](const QString &folder) {
        QStringList entries{QStringLiteral("stale")};
        try {
            lib.readList(folder, entries);
        } catch (const GameError &e) {
            EXPECT_EQ(entries, QStringList{QStringLiteral("stale")}) << "nothing is added";
            return e.message();
        }
        return QStringLiteral("no error");
    };
    // Three states of the disk give three messages: the folder is there without a list, the folder
    // itself is missing, and a folder stands where the list should be.
    tree.mkdir("Images/Diruriz/3x3");
    EXPECT_EQ(failure(QStringLiteral("Images\\Diruriz\\3x3\\")), QStringLiteral("File not found"));
    EXPECT_EQ(failure(QStringLiteral("Images\\Diruriz\\4x4\\")), QStringLiteral("Invalid filename"));
    tree.mkdir("Images/Diruriz/2x2/Spisok.txt");
    EXPECT_EQ(failure(QStringLiteral("Images\\Diruriz\\2x2\\")), QStringLiteral("Access denied"));
}

TEST(Library, EntryOpensTheFileOfThatNameInUtf8)
{
    TempTree tree;
    const ModeSettings &m = mode("Im_povorot_2x2");
    addPictures(tree, m, {QStringLiteral("Ёжик в тумане")});
    QStringList entries;
    const Library lib(tree.root());
    lib.readList(m.PictureFolder, entries);
    // The entry read back from the list is used to build the path below, so the name goes through
    // Windows-1251 in the list and Unicode in the file system and must still match.
    ASSERT_EQ(entries, QStringList{QStringLiteral("Ёжик в тумане")});
    EXPECT_TRUE(QFileInfo::exists(lib.picture(m.PictureFolder, entries[0]).native));
    EXPECT_TRUE(tree.exists(QStringLiteral("Images/Diruriz/Povorot_2x2/Ёжик в тумане_образец.bmp")));
    EXPECT_EQ(loadPicture(lib.picture(m.PictureFolder, entries[0])).pixel(5, 7), coordPixel(5, 7, 1));
}

} // namespace
