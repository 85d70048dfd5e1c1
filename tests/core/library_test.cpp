#include "board.h"
#include "support/fixture.h"

#include <gtest/gtest.h>

using namespace mozaika;
using namespace mozaika::test;

namespace {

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
    EXPECT_EQ(Library().fixed(paths::kBackground).native, QStringLiteral("Images/Fon/fon_vivozad.jpg"));
}

TEST(Library, EntriesKeepEveryCharacterOfTheirName)
{
    // A trailing space and a backslash belong to the file name; only the fixed
    // folder strings change their separators.
    const Library lib;
    EXPECT_EQ(lib.picture(QStringLiteral("Images\\Diruriz\\2x2\\"), QStringLiteral("Cat ")).native,
              QStringLiteral("Images/Diruriz/2x2/Cat .bmp"));
    EXPECT_EQ(lib.picture(QStringLiteral("Images\\Diruriz\\2x2\\"), QStringLiteral("a\\b")).native,
              QStringLiteral("Images/Diruriz/2x2/a\\b.bmp"));
}

TEST(Library, SampleSuffixIsTheWindows1251Word)
{
    EXPECT_EQ(cp1251(paths::kSampleSuffix), QByteArray("\x5F\xEE\xE1\xF0\xE0\xE7\xE5\xF6"));
    EXPECT_EQ(ListParser::parse(QByteArray("\x5F\xEE\xE1\xF0\xE0\xE7\xE5\xF6")), QStringList{paths::kSampleSuffix});
}

TEST(ListParser, LineEndRules)
{
    struct Case { const char *name; QByteArray bytes; QStringList entries; };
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
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListParser::parse(c.bytes), c.entries);
        // The same bytes fed one at a time give the same entries.
        QStringList piecewise;
        ListParser parser;
        for (char byte : c.bytes)
            parser.feed(QByteArrayView(&byte, 1), piecewise);
        parser.finish(piecewise);
        EXPECT_EQ(piecewise, c.entries);
    }
}

TEST(Library, ReadsTheListOfAMode)
{
    TempTree tree;
    const ModeSettings &m = mode("Im_2x2");
    const QByteArray longLine(3 * 1024 * 1024, 'x');
    tree.write(folderOf(m) + "Spisok.txt", cp1251(QStringLiteral("Кошка\r\nДом \r\n\r\n")) + longLine);
    QStringList entries;
    Library(tree.root()).readList(m.PictureFolder, entries);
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
    ASSERT_EQ(entries, QStringList{QStringLiteral("Ёжик в тумане")});
    EXPECT_TRUE(QFileInfo::exists(lib.picture(m.PictureFolder, entries[0]).native));
    EXPECT_TRUE(tree.exists(QStringLiteral("Images/Diruriz/Povorot_2x2/Ёжик в тумане_образец.bmp")));
    EXPECT_EQ(loadPicture(lib.picture(m.PictureFolder, entries[0])).pixel(5, 7), coordPixel(5, 7, 1));
}

} // namespace
