// The mode table: each row agrees with its grid and kind, buttons are found
// in any letter case, names by number have no leading zeros.

#include "core/board.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace mozaika;

namespace {

// The rows are data the whole game follows; what must hold of them is tested
// here, what they make the game do in every mode is tested by the games of
// board_test and the UI tests, which find every name a row builds.
TEST(Modes, RowsAgreeWithTheirGridAndKind)
{
    ASSERT_EQ(modeTable().size(), 6u);
    QSet<QString> names;
    for (size_t i = 0; i < modeTable().size(); ++i) {
        const ModeRow &row = modeTable()[i];
        const ModeSettings &m = row.settings;
        SCOPED_TRACE(row.button.toStdString());
        const int edge = m.GridLast + 1;
        // Menu order: the three plain sizes, then the three rotation sizes.
        EXPECT_EQ(edge, int(i % 3) + 2);
        EXPECT_EQ(m.rotates(), i >= 3);
        EXPECT_EQ(m.TagBase, m.rotates() ? 50 : 0);
        // Stored, not computed: the values agree with each other; the tiles
        // are 174, 116 and 87 pixels, not 175, 117 or 88.
        EXPECT_EQ(m.CellCount, edge * edge);
        EXPECT_EQ(m.TileSize * edge, kPictureEdge);
        // The folder string ends in a backslash, as the paths are built on it.
        EXPECT_TRUE(m.PictureFolder.endsWith(QLatin1Char('\\')));
        // No two modes share a control.
        for (const QString &name : {m.LinesPrefix, m.PanelName, m.SampleName, m.TilePrefix, m.CellPrefix, m.ComboName}) {
            EXPECT_FALSE(names.contains(name)) << name.toStdString();
            names.insert(name);
        }
    }
}

TEST(Modes, ButtonsAreFoundRegardlessOfCaseAndRowsKnowTheirPlace)
{
    for (const ModeRow &row : modeTable()) {
        EXPECT_EQ(findMode(row.button.toUpper()), &row);
        EXPECT_EQ(findMode(row.button.toLower()), &row);
        EXPECT_EQ(rowIndex(row), std::size_t(&row - modeTable().data()));
    }
    EXPECT_EQ(findMode(QStringLiteral("Im_5x5")), nullptr);
    EXPECT_EQ(rowIndex(ModeRow(modeTable()[3])), 3u) << "a copy of a row finds its place too";
}

TEST(Modes, NamesByNumberHaveNoLeadingZeros)
{
    EXPECT_EQ(numberedName(QStringLiteral("Im14_"), 7), QStringLiteral("Im14_7"));
    EXPECT_EQ(numberedName(QStringLiteral("Im_4x4_lines"), 3), QStringLiteral("Im_4x4_lines3"));
    EXPECT_EQ(numberedName(QStringLiteral("ImP24_"), 16), QStringLiteral("ImP24_16"));
}

} // namespace
