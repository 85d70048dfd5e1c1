#include "core/board.h"

#include <gtest/gtest.h>

using namespace mozaika;

namespace {

struct ExpectedRow {
    const char *button, *folder, *combo, *lines, *panel, *sample, *tile, *cell;
    int tagBase, gridLast, tileSize, cellCount;
};

const ExpectedRow kRows[] = {
    {"Im_2x2", "Images\\Diruriz\\2x2\\", "ComboBox2", "Im_2x2_lines", "Panel2", "Im_Obrazetz2", "Im12_", "Im22_", 0, 1, 174, 4},
    {"Im_3x3", "Images\\Diruriz\\3x3\\", "ComboBox3", "Im_3x3_lines", "Panel3", "Im_Obrazetz3", "Im13_", "Im23_", 0, 2, 116, 9},
    {"Im_4x4", "Images\\Diruriz\\4x4\\", "ComboBox4", "Im_4x4_lines", "Panel4", "Im_Obrazetz4", "Im14_", "Im24_", 0, 3, 87, 16},
    {"Im_povorot_2x2", "Images\\Diruriz\\Povorot_2x2\\", "ComboBox_Pov2", "Im_p_2x2_lines", "Panel_povorot_2",
     "ImP_Obrazetz2", "ImP12_", "ImP22_", 50, 1, 174, 4},
    {"Im_povorot_3x3", "Images\\Diruriz\\Povorot_3x3\\", "ComboBox_Pov3", "Im_p_3x3_lines", "Panel_povorot_3",
     "ImP_Obrazetz3", "ImP13_", "ImP23_", 50, 2, 116, 9},
    {"Im_povorot_4x4", "Images\\Diruriz\\Povorot_4x4\\", "ComboBox_Pov4", "Im_p_4x4_lines", "Panel_povorot_4",
     "ImP_Obrazetz4", "ImP14_", "ImP24_", 50, 3, 87, 16},
};

TEST(Modes, TableHoldsTheSixRowsInMenuOrder)
{
    ASSERT_EQ(modeTable().size(), std::size(kRows));
    for (size_t i = 0; i < std::size(kRows); ++i) {
        const ExpectedRow &e = kRows[i];
        const ModeRow &row = modeTable()[i];
        SCOPED_TRACE(e.button);
        EXPECT_EQ(row.button, QString::fromLatin1(e.button));
        const ModeSettings &m = row.settings;
        EXPECT_EQ(m.PictureFolder, QString::fromLatin1(e.folder));
        EXPECT_EQ(m.ComboName, QString::fromLatin1(e.combo));
        EXPECT_EQ(m.LinesPrefix, QString::fromLatin1(e.lines));
        EXPECT_EQ(m.PanelName, QString::fromLatin1(e.panel));
        EXPECT_EQ(m.SampleName, QString::fromLatin1(e.sample));
        EXPECT_EQ(m.TilePrefix, QString::fromLatin1(e.tile));
        EXPECT_EQ(m.CellPrefix, QString::fromLatin1(e.cell));
        EXPECT_EQ(m.TagBase, e.tagBase);
        EXPECT_EQ(m.GridLast, e.gridLast);
        EXPECT_EQ(m.TileSize, e.tileSize);
        EXPECT_EQ(m.CellCount, e.cellCount);
        // The stored values agree with each other.
        EXPECT_EQ(m.CellCount, (m.GridLast + 1) * (m.GridLast + 1));
        EXPECT_EQ(m.TileSize * (m.GridLast + 1), 348);
    }
}

TEST(Modes, FieldsAreInTheirOrderAndTypes)
{
    ModeSettings m;
    static_assert(std::is_same_v<decltype(m.GridLast), quint8>);
    static_assert(std::is_same_v<decltype(m.CellCount), quint8>);
    static_assert(std::is_same_v<decltype(m.TileSize), quint8>);
    static_assert(std::is_same_v<decltype(m.TagBase), quint8>);
    const auto at = [&](const void *field) { return reinterpret_cast<const char *>(field) - reinterpret_cast<const char *>(&m); };
    const std::ptrdiff_t offsets[] = {at(&m.GridLast), at(&m.CellCount), at(&m.TileSize), at(&m.TagBase),
                                      at(&m.LinesPrefix), at(&m.PanelName), at(&m.SampleName), at(&m.TilePrefix),
                                      at(&m.CellPrefix), at(&m.ComboName), at(&m.PictureFolder)};
    for (size_t i = 1; i < std::size(offsets); ++i)
        EXPECT_LT(offsets[i - 1], offsets[i]) << "field " << i;
}

TEST(Modes, ButtonsAreFoundRegardlessOfCase)
{
    const ModeRow *row = findMode(QStringLiteral("IM_POVOROT_3X3"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->settings.GridLast, 2);
    EXPECT_EQ(row->settings.CellCount, 9);
    EXPECT_EQ(row->settings.TileSize, 116);
    EXPECT_EQ(row->settings.TagBase, 50);
    EXPECT_EQ(row->settings.PanelName, QStringLiteral("Panel_povorot_3"));
    EXPECT_EQ(findMode(QStringLiteral("Im_5x5")), nullptr);
}

TEST(Modes, NamesByNumberHaveNoLeadingZeros)
{
    EXPECT_EQ(numberedName(QStringLiteral("Im14_"), 7), QStringLiteral("Im14_7"));
    EXPECT_EQ(numberedName(QStringLiteral("Im_4x4_lines"), 3), QStringLiteral("Im_4x4_lines3"));
    EXPECT_EQ(numberedName(QStringLiteral("ImP24_"), 16), QStringLiteral("ImP24_16"));
}

} // namespace
