#include "core/board.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace mozaika;
using mozaika::test::mode;

namespace {

// Slot number at (row, col) of one grid of a mode.
int numberAt(const ModeSettings &m, Grid grid, int row, int col)
{
    for (const SlotPlace &p : slotPlaces(m))
        if (p.grid == grid && p.row == row && p.col == col)
            return p.k;
    return -1;
}

TEST(Layout, SlotOriginsFollowTheFrames)
{
    struct Case { const char *button; std::vector<int> targetX, sourceX, y; };
    const Case cases[] = {
        {"Im_2x2", {34, 208}, {418, 592}, {97, 271}},
        {"Im_3x3", {34, 150, 266}, {418, 534, 650}, {97, 213, 329}},
        {"Im_povorot_4x4", {34, 121, 208, 295}, {418, 505, 592, 679}, {97, 184, 271, 358}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        const ModeSettings &m = mode(c.button);
        for (const SlotPlace &p : slotPlaces(m)) {
            const auto &xs = p.grid == Grid::Target ? c.targetX : c.sourceX;
            EXPECT_EQ(p.rect.topLeft(), QPoint(xs[size_t(p.col)], c.y[size_t(p.row)])) << p.name.toStdString();
            EXPECT_EQ(p.rect.size(), QSize(m.TileSize, m.TileSize));
        }
    }
}

TEST(Layout, ArrangementsOfAllSixModes)
{
    struct Case { const char *button; std::vector<int> source, target; };
    const Case cases[] = {
        {"Im_2x2", {4, 3, 2, 1}, {1, 2, 3, 4}},
        {"Im_3x3", {9, 4, 7, 2, 8, 5, 3, 1, 6}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"Im_4x4", {14, 10, 6, 3, 8, 15, 12, 16, 5, 2, 4, 13, 7, 1, 11, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"Im_povorot_2x2", {4, 3, 2, 1}, {2, 4, 1, 3}},
        {"Im_povorot_3x3", {9, 4, 6, 2, 8, 7, 3, 1, 5}, {3, 6, 9, 2, 5, 8, 1, 4, 7}},
        {"Im_povorot_4x4", {16, 9, 8, 7, 2, 11, 5, 4, 12, 13, 15, 14, 10, 6, 3, 1}, {4, 8, 12, 16, 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        const ModeSettings &m = mode(c.button);
        const int edge = m.GridLast + 1;
        const std::vector<SlotPlace> places = slotPlaces(m);
        ASSERT_EQ(places.size(), size_t(2 * m.CellCount));
        std::set<QString> names;
        for (const SlotPlace &p : places) {
            names.insert(p.name.toLower());
            const QString &prefix = p.grid == Grid::Target ? m.CellPrefix : m.TilePrefix;
            EXPECT_EQ(p.name, numberedName(prefix, p.k));
        }
        EXPECT_EQ(names.size(), places.size()) << "every slot has its own name";
        for (int i = 0; i < edge * edge; ++i) {
            EXPECT_EQ(numberAt(m, Grid::Source, i / edge, i % edge), c.source[size_t(i)]) << "source position " << i;
            EXPECT_EQ(numberAt(m, Grid::Target, i / edge, i % edge), c.target[size_t(i)]) << "target position " << i;
        }
    }
}

TEST(Layout, NamedCornersOfTheGrids)
{
    const auto placeOf = [](const ModeSettings &m, const QString &name) {
        for (const SlotPlace &p : slotPlaces(m))
            if (p.name == name)
                return p;
        return SlotPlace{};
    };
    const SlotPlace topLeft3 = placeOf(mode("Im_3x3"), QStringLiteral("Im13_9"));
    EXPECT_EQ(topLeft3.grid, Grid::Source);
    EXPECT_EQ(QPoint(topLeft3.col, topLeft3.row), QPoint(0, 0));
    const SlotPlace topLeft4 = placeOf(mode("Im_4x4"), QStringLiteral("Im14_14"));
    EXPECT_EQ(topLeft4.rect.topLeft(), QPoint(418, 97));
    const SlotPlace bottomLeft = placeOf(mode("Im_povorot_3x3"), QStringLiteral("ImP23_1"));
    EXPECT_EQ(bottomLeft.grid, Grid::Target);
    EXPECT_EQ(QPoint(bottomLeft.col, bottomLeft.row), QPoint(0, 2));
}

TEST(Layout, GridsFillTheirFramesWithinTheBorder)
{
    for (const ModeRow &row : modeTable()) {
        QRect target, source;
        for (const SlotPlace &p : slotPlaces(row.settings))
            (p.grid == Grid::Target ? target : source) |= p.rect;
        EXPECT_EQ(target, kTargetFrame.adjusted(1, 1, -1, -1)) << row.button.toStdString();
        EXPECT_EQ(source, kSourceFrame.adjusted(1, 1, -1, -1)) << row.button.toStdString();
    }
}

} // namespace
