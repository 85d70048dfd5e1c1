// The game's fixed values, written out here once as literals: the mode
// table, the starting arrangements, where every slot and control stands, the
// colours, the fonts, the texts and the fixed paths. A wrong value in the
// game fails here; every other test names these values through the game's
// own tables and constants.

#include "core/layout.h"
#include "core/library.h"
#include "tests/ui/harness.h"
#include "ui/appearance.h"
#include "ui/geometry.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QPushButton>

namespace mozaika::test {
namespace {

// Compares the game's tables and constants with literals, first without a window and then on the
// real controls. The table tests walk modeTable() by index, so the six modes must keep their order
// there; slot positions and panel parts are looked up by button name instead. The last suite runs
// once for each mode and takes the names of shared parts from the chosen mode's settings, which
// ties the geometry checks to the table tested first.
TEST(FixedValues, TheModeTable)
{
    // The numbers stand here in another order than in ModeSettings, so the comparison below lines
    // them up by hand.
    struct Row {
        const char *button, *folder, *combo, *lines, *panel, *sample, *tile, *cell;
        // These depend on one another: gridLast is the last row or column index, the edge is one
        // more, cellCount is the edge squared and tileSize is 348 divided by the edge. For 4x4
        // that is 3, 4, 16 and 87.
        int tagBase, gridLast, tileSize, cellCount;
    };
    const Row rows[] = {
        {"Im_2x2", "Images\\Diruriz\\2x2\\", "ComboBox2", "Im_2x2_lines", "Panel2", "Im_Obrazetz2", "Im12_", "Im22_",
         0, 1, 174, 4},
        {"Im_3x3", "Images\\Diruriz\\3x3\\", "ComboBox3", "Im_3x3_lines", "Panel3", "Im_Obrazetz3", "Im13_", "Im23_",
         0, 2, 116, 9},
        {"Im_4x4", "Images\\Diruriz\\4x4\\", "ComboBox4", "Im_4x4_lines", "Panel4", "Im_Obrazetz4", "Im14_", "Im24_",
         0, 3, 87, 16},
        {"Im_povorot_2x2", "Images\\Diruriz\\Povorot_2x2\\", "ComboBox_Pov2", "Im_p_2x2_lines", "Panel_povorot_2",
         "ImP_Obrazetz2", "ImP12_", "ImP22_", 50, 1, 174, 4},
        {"Im_povorot_3x3", "Images\\Diruriz\\Povorot_3x3\\", "ComboBox_Pov3", "Im_p_3x3_lines", "Panel_povorot_3",
         "ImP_Obrazetz3", "ImP13_", "ImP23_", 50, 2, 116, 9},
        {"Im_povorot_4x4", "Images\\Diruriz\\Povorot_4x4\\", "ComboBox_Pov4", "Im_p_4x4_lines", "Panel_povorot_4",
         "ImP_Obrazetz4", "ImP14_", "ImP24_", 50, 3, 87, 16},
    };
    // Fatal, because the loop indexes the game's table with this array's length and would read
    // past a shorter one.
    ASSERT_EQ(modeTable().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row &r = rows[i];
        const ModeRow &row = modeTable()[i];
        SCOPED_TRACE(r.button);
        const auto L = [](const char *text) { return QString::fromLatin1(text); };
        EXPECT_EQ(row.button, L(r.button));
        // Filled by position. The casts are needed because braces refuse narrowing from int; the
        // largest value, 174, fits into eight bits.
        EXPECT_EQ(row.settings, (ModeSettings{quint8(r.gridLast), quint8(r.cellCount), quint8(r.tileSize),
                                              quint8(r.tagBase), L(r.lines), L(r.panel), L(r.sample), L(r.tile),
                                              L(r.cell), L(r.combo), L(r.folder)}));
    }
}

TEST(FixedValues, TheStartingArrangements)
{
    // The slot number at each place of a grid, rows top to bottom.
    const std::pair<std::vector<int>, std::vector<int>> arrangements[] = {
        {{4, 3, 2, 1}, {1, 2, 3, 4}},
        {{9, 4, 7, 2, 8, 5, 3, 1, 6}, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {{14, 10, 6, 3, 8, 15, 12, 16, 5, 2, 4, 13, 7, 1, 11, 9}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {{4, 3, 2, 1}, {2, 4, 1, 3}},
        {{9, 4, 6, 2, 8, 7, 3, 1, 5}, {3, 6, 9, 2, 5, 8, 1, 4, 7}},
        {{16, 9, 8, 7, 2, 11, 5, 4, 12, 13, 15, 14, 10, 6, 3, 1}, {4, 8, 12, 16, 3, 7, 11, 15, 2, 6, 10, 14, 1, 5, 9, 13}},
    };
    // Paired with the mode table by index: three plain modes, then three rotated ones. In each
    // pair the first list is the source grid and the second the target. Plain targets count row by
    // row, while rotated ones are turned a quarter to the left, so the top row of 2x2 reads 2, 4
    // instead of 1, 2.
    for (std::size_t i = 0; i < std::size(arrangements); ++i) {
        const ModeRow &row = modeTable()[i];
        SCOPED_TRACE(row.button.toStdString());
        const int edge = row.settings.GridLast + 1;
        for (const SlotPlace &place : slotPlaces(row)) {
            const auto &numbers = place.grid == Grid::Source ? arrangements[i].first : arrangements[i].second;
            // A place is found row by row. In the 3x3 mode, row 1 and column 2 give index 1 * 3 +
            // 2 = 5, where the source list has slot 5 and the target list slot 6.
            EXPECT_EQ(place.k, numbers[std::size_t(place.row * edge + place.col)]) << place.name.toStdString();
        }
    }
}

TEST(FixedValues, WhereTheSlotsAre)
{
    struct Case {
        const char *button;
        // Left edges by column for each grid, and top edges by row. Both grids share the rows, so
        // one list of y serves them.
        std::vector<int> targetX, sourceX, y;
    };
    // Neighbours are one tile apart, with no gap: 34 + 174 = 208 for 2x2, and 34 + 116 = 150 for
    // 3x3. The source grid repeats the target grid 384 pixels to the right.
    const Case cases[] = {
        {"Im_2x2", {34, 208}, {418, 592}, {97, 271}},
        {"Im_3x3", {34, 150, 266}, {418, 534, 650}, {97, 213, 329}},
        {"Im_4x4", {34, 121, 208, 295}, {418, 505, 592, 679}, {97, 184, 271, 358}},
        {"Im_povorot_4x4", {34, 121, 208, 295}, {418, 505, 592, 679}, {97, 184, 271, 358}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        // The number of rows gives the edge, and 348 divides by 2, 3 and 4 without a remainder, so
        // the tiles fill the picture exactly.
        const int edge = int(c.y.size());
        for (const SlotPlace &p : slotPlaces(modeRow(c.button))) {
            const auto &xs = p.grid == Grid::Target ? c.targetX : c.sourceX;
            EXPECT_EQ(p.rect, QRect(xs[size_t(p.col)], c.y[size_t(p.row)], 348 / edge, 348 / edge)) << p.name.toStdString();
        }
    }
    // A frame is one pixel larger than the picture on each side: it starts at 33, 96 where the
    // first slot starts at 34, 97, and measures 348 + 2.
    EXPECT_EQ(kTargetFrame, QRect(33, 96, 350, 350));
    EXPECT_EQ(kSourceFrame, QRect(417, 96, 350, 350));
    EXPECT_EQ(kPictureEdge, 348);
    EXPECT_EQ(kSampleEdge, 120);
}

TEST(FixedValues, TheColours)
{
    // qRgb() sets alpha to 255, so these comparisons also require the constants to be opaque.
    EXPECT_EQ(CellColour, qRgb(122, 174, 233));
    EXPECT_EQ(FrameColour, qRgb(192, 192, 192));
    EXPECT_EQ(SkyBlue, qRgb(166, 202, 240));
    EXPECT_EQ(ui::WindowColour, qRgb(31, 50, 165));
    EXPECT_EQ(ui::PanelColour, qRgb(90, 126, 220));
    EXPECT_EQ(ui::ListText, qRgb(0, 0, 255));
    EXPECT_EQ(ui::SampleCaptionText, qRgb(255, 255, 255));
    EXPECT_EQ(ui::ChoiceCaptionText, qRgb(0, 0, 0));
}

TEST(FixedValues, TheFixedPathsAndWords)
{
    // The separators differ from path to path and matter as they stand, because an error message
    // quotes the path unchanged.
    EXPECT_EQ(paths::kBackground, QStringLiteral("Images\\Fon\\fon_vivozad.jpg"));
    EXPECT_EQ(paths::kLines1, QStringLiteral("Images/lines1.bmp"));
    EXPECT_EQ(paths::kLines2, QStringLiteral("Images/lines2.bmp"));
    EXPECT_EQ(paths::kLines3, QStringLiteral("Images/lines3.bmp"));
    EXPECT_EQ(paths::kScratch, QStringLiteral("Images\\Diruriz\\buf.bmp"));
    EXPECT_EQ(paths::kListName, QStringLiteral("Spisok.txt"));
    EXPECT_EQ(paths::kSampleSuffix, QStringLiteral("_образец"));
    // The path goes in without quotes and without a closing full stop.
    EXPECT_EQ(words::cannotOpenFile(QStringLiteral("x")), QStringLiteral("Cannot open file x"));
    EXPECT_EQ(words::cannotCreateFile(QStringLiteral("x")), QStringLiteral("Cannot create file x"));
    EXPECT_EQ(words::bitmapNotValid(), QStringLiteral("Bitmap image is not valid"));
    EXPECT_EQ(ui::kDialogFont, QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(ui::kSampleCaptionFont, QStringLiteral("Times New Roman"));
}

TEST(FixedValues, CentringTruncatesTowardZero)
{
    // Half of what the screen has over 800 by 600. A width of 1025 leaves 225 and gives 112; 799
    // leaves -1 and gives 0, where rounding down would give -1; 640 leaves -160 and gives -80, so
    // a small screen gets a negative origin instead of a clamped one.
    const std::pair<QSize, QPoint> cases[] = {
        {{1024, 768}, {112, 84}}, {{1025, 769}, {112, 84}}, {{799, 599}, {0, 0}},
        {{640, 480}, {-80, -60}}, {{1366, 768}, {283, 84}}, {{800, 600}, {0, 0}},
    };
    for (const auto &[screen, origin] : cases)
        EXPECT_EQ(ui::geometry::panelOrigin(screen), origin) << screen.width() << "x" << screen.height();
    EXPECT_EQ(ui::geometry::kPanel, QSize(800, 600));
}

// Adds nothing to Windows; it gives the menu check a suite name of its own.
class FixedPlaces : public Windows {};

TEST_F(FixedPlaces, EveryMenuControlIsInItsPlace)
{
    createWindows();
    // Positions are relative to the parent widget. The panel's own 112, 84 is the centred origin
    // for a screen of 1024 by 768, so the test depends on that screen size.
    const std::pair<const char *, QRect> parts[] = {
        {"Panel", {112, 84, 800, 600}},
        {"Image5", {353, 114, 78, 50}},         {"Image4", {353, 162, 78, 50}},         {"Image3", {353, 218, 78, 50}},
        {"Image1", {193, 2, 408, 47}},          {"Im_p_4x4_lines1", {107, 53, 577, 1}}, {"Im_2x2", {353, 66, 78, 50}},
        {"Im_3x3", {353, 130, 78, 50}},         {"Im_4x4", {353, 194, 78, 50}},         {"Im_povorot_2x2", {353, 298, 78, 50}},
        {"Im_povorot_3x3", {353, 362, 78, 50}}, {"Im_povorot_4x4", {353, 426, 78, 50}}, {"BitBtn1", {360, 504, 75, 25}},
        {"Im_4x4_lines5", {107, 584, 577, 1}},
    };
    for (const auto &[name, rect] : parts)
        EXPECT_EQ(menuPart<QWidget>(name)->geometry(), rect) << name;
    EXPECT_EQ(menuPart<QPushButton>("BitBtn1")->text(), QStringLiteral("Выход"));
}

// Holds the part names that ModeSettings doesn't carry. They follow no rule across the modes: the
// target frame is Bevel6 for 2x2 but Bevel1 for 4x4, so they have to be listed.
struct PanelCase {
    const char *button;
    const char *title, *caption, *targetFrame, *sourceFrame, *sampleCaption, *back;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside PanelCase.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const PanelCase &c, std::ostream *os) { *os << c.button; }

class FixedPanelParts : public Windows, public ::testing::WithParamInterface<PanelCase> {};

// The lambda names each run after its button. Such names must be unique and free of spaces or
// punctuation, which the button names are.
INSTANTIATE_TEST_SUITE_P(
    AllModes, FixedPanelParts,
    ::testing::Values(PanelCase{"Im_2x2", "Image1", "Label5", "Bevel6", "Bevel5", "Label6", "Image5"},
                      PanelCase{"Im_3x3", "IM_Zagolovok3", "Label3", "Bevel4", "Bevel3", "Label4", "Image6"},
                      PanelCase{"Im_4x4", "IM_Zagolovok4", "Label1", "Bevel1", "Bevel2", "Label2", "Image7"},
                      PanelCase{"Im_povorot_2x2", "IM_Zagolovok2_P", "Label7", "Bevel8", "Bevel7", "Label8", "Image4"},
                      PanelCase{"Im_povorot_3x3", "IM_Zagolovok3_P", "Label9", "Bevel10", "Bevel9", "Label10", "Image3"},
                      PanelCase{"Im_povorot_4x4", "IM_Zagolovok4_P", "Label11", "Bevel12", "Bevel11", "Label12", "Image2"}),
    [](const auto &info) { return std::string(info.param.button); });

TEST_P(FixedPanelParts, EveryPartIsWhereTheTemplatePutsIt)
{
    const PanelCase &c = GetParam();
    createWindows();
    chooseMode(c.button);
    // Read after chooseMode(), so that the names below belong to the mode being tested.
    const ModeSettings &m = puzzle->settings();
    const auto L = [](const char *s) { return QString::fromLatin1(s); };
    // One set of rectangles serves the six modes; only the names change. The parts also fit
    // together: the sample spans 340 to 460, between the upright lines at 339 and 460.
    const std::pair<QString, QRect> parts[] = {
        {m.PanelName, {112, 84, 800, 600}},
        {L(c.title), {361, 2, 78, 50}},
        {m.LinesPrefix + "1", {107, 53, 577, 1}},
        {L(c.caption), {114, 64, 152, 20}},
        {m.ComboName, {274, 64, 409, 24}},
        {L(c.targetFrame), {33, 96, 350, 350}},
        {L(c.sourceFrame), {417, 96, 350, 350}},
        {m.LinesPrefix + "2", {23, 463, 754, 1}},
        {m.LinesPrefix + "3", {339, 464, 1, 120}},
        {m.LinesPrefix + "4", {460, 464, 1, 120}},
        {L(c.sampleCaption), {366, 514, 68, 21}},
        {m.SampleName, {340, 464, 120, 120}},
        {L(c.back), {536, 488, 141, 39}},
        {m.LinesPrefix + "5", {107, 584, 577, 1}},
    };
    for (const auto &[name, rect] : parts)
        EXPECT_EQ(puzzlePart<QWidget>(name)->geometry(), rect) << name.toStdString();

    // The fonts and words of the template.
    EXPECT_EQ(combo()->view()->sizeHintForRow(0), 16) << "entry height";
    EXPECT_TRUE(combo()->font().bold());
    // pixelSize() is -1 for a font set in points, so these checks also require sizes given in
    // pixels.
    EXPECT_EQ(combo()->font().pixelSize(), 13);
    EXPECT_EQ(combo()->font().family(), QStringLiteral("MS Sans Serif"));
    auto *caption = puzzlePart<QLabel>(L(c.caption));
    EXPECT_EQ(caption->text(), QStringLiteral("Выберите картинку:"));
    EXPECT_EQ(caption->font().pixelSize(), 16);
    EXPECT_EQ(caption->font().family(), QStringLiteral("MS Sans Serif"));
    auto *sampleCaption = puzzlePart<QLabel>(L(c.sampleCaption));
    EXPECT_EQ(sampleCaption->text(), QStringLiteral("Образец"));
    EXPECT_EQ(sampleCaption->font().pixelSize(), 19);
    EXPECT_EQ(sampleCaption->font().family(), QStringLiteral("Times New Roman"));
    EXPECT_EQ(sampleCaption->palette().color(QPalette::WindowText), QColor(255, 255, 255));
}

} // namespace
} // namespace mozaika::test
