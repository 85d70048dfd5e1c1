// The menu window: its appearance, its controls, the six mode buttons and the
// way out.

#include "tests/ui/harness.h"

#include <QApplication>

using namespace mozaika;
using namespace mozaika::test;
using mozaika::ui::PanelColour;
using mozaika::ui::WindowColour;

namespace {

class Menu : public Windows {};

TEST_F(Menu, StartsTransparentAndTurnsOpaqueWithItsLines)
{
    menu = std::make_unique<ui::TFm_Vivozad>(tree.root());
    menu->show();
    EXPECT_EQ(menu->alphaBlendValue(), 0);
    EXPECT_TRUE(menuPart<ui::Timer>("Timer1")->isActive());
    EXPECT_EQ(menuPart<ui::Timer>("Timer1")->interval(), 10);
    EXPECT_TRUE(menuPart<ui::ImageControl>("Im_p_4x4_lines1")->content().bitmap.isNull());
    puzzle = std::make_unique<ui::TFm_Diruriz_4x4>(tree.root());
    menu->puzzle = puzzle.get();
    EXPECT_FALSE(puzzle->isVisible());
    EXPECT_EQ(puzzle->alphaBlendValue(), 255);
    EXPECT_FALSE(puzzlePart<ui::Timer>(QStringLiteral("Timer1"))->isActive());

    ASSERT_TRUE(waitFor([&] { return menu->alphaBlendValue() == 255; }));
    EXPECT_FALSE(menuPart<ui::Timer>("Timer1")->isActive()) << "one tick only";
    const QImage line = solidPicture(QSize(577, 1), qRgb(250, 250, 250));
    EXPECT_EQ(menuPart<ui::ImageControl>("Im_p_4x4_lines1")->content().bitmap, line);
    EXPECT_EQ(menuPart<ui::ImageControl>("Im_4x4_lines5")->content().bitmap, line);
    EXPECT_EQ(menuPart<ui::ImageControl>("Im_fon")->content().bitmap.size(), QSize(64, 48));
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join(", ").toStdString();
}

TEST_F(Menu, LayoutMatchesTheWindowDefinition)
{
    createWindows();
    EXPECT_EQ(menu->geometry(), QRect(QPoint(), kTestScreen));
    EXPECT_TRUE(menu->windowFlags() & Qt::FramelessWindowHint);
    const std::pair<const char *, QRect> parts[] = {
        {"Panel", {112, 84, 800, 600}},
        {"Image5", {353, 114, 78, 50}},  {"Image4", {353, 162, 78, 50}},  {"Image3", {353, 218, 78, 50}},
        {"Image1", {193, 2, 408, 47}},   {"Im_p_4x4_lines1", {107, 53, 577, 1}},
        {"Im_2x2", {353, 66, 78, 50}},   {"Im_3x3", {353, 130, 78, 50}},  {"Im_4x4", {353, 194, 78, 50}},
        {"Im_povorot_2x2", {353, 298, 78, 50}}, {"Im_povorot_3x3", {353, 362, 78, 50}},
        {"Im_povorot_4x4", {353, 426, 78, 50}}, {"BitBtn1", {360, 504, 75, 25}},
        {"Im_4x4_lines5", {107, 584, 577, 1}},
    };
    for (const auto &[name, rect] : parts)
        EXPECT_EQ(menuPart<QWidget>(name)->geometry(), rect) << name;
    EXPECT_EQ(menuPart<QPushButton>("BitBtn1")->text(), QStringLiteral("Выход"));
    EXPECT_FALSE(menuPart<QPushButton>("BitBtn1")->icon().isNull());
    EXPECT_EQ(menuPart<QWidget>("im_POVOROT_2x2"), menuPart<QWidget>("Im_povorot_2x2")) << "names ignore case";

    // What the screen shows: the panel colour with its bevels, the buttons' pictures.
    const QImage shot = grab(menu.get());
    EXPECT_EQ(shot.pixel(112 + 400, 84 + 560), PanelColour);
    EXPECT_EQ(shot.pixel(112, 84), qRgb(160, 160, 160)) << "lowered outer bevel";
    EXPECT_EQ(shot.pixel(113, 85), qRgb(255, 255, 255)) << "raised inner bevel";
    EXPECT_EQ(shot.pixel(112 + 107, 84 + 53), qRgb(250, 250, 250)) << "the separator line";
    const QImage twoByTwo = decodeJpeg([] {
        QFile f(ui::artwork::modePicture(1));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    for (const char *button : {"Im_2x2", "Im_povorot_2x2"}) {
        const QPoint at = QPoint(112, 84) + menuPart<QWidget>(button)->pos();
        EXPECT_EQ(shot.copy(QRect(at, QSize(78, 50))), twoByTwo) << button;
    }
    // The title is drawn unscaled: 408 x 47 of its 409 x 49 pixels.
    const QImage title = menuPart<ui::ImageControl>("Image1")->content().bitmap;
    EXPECT_EQ(title.size(), QSize(409, 49));
    EXPECT_EQ(shot.copy(QRect(112 + 193, 84 + 2, 408, 47)), title.copy(0, 0, 408, 47));
}

struct ModeCase {
    const char *button;
    const char *panel;
};

void PrintTo(const ModeCase &c, std::ostream *os) { *os << c.button; }

class ModeButtons : public Windows, public ::testing::WithParamInterface<ModeCase> {};

INSTANTIATE_TEST_SUITE_P(AllModes, ModeButtons,
                         ::testing::Values(ModeCase{"Im_2x2", "Panel2"}, ModeCase{"Im_3x3", "Panel3"},
                                           ModeCase{"Im_4x4", "Panel4"}, ModeCase{"Im_povorot_2x2", "Panel_povorot_2"},
                                           ModeCase{"Im_povorot_3x3", "Panel_povorot_3"},
                                           ModeCase{"Im_povorot_4x4", "Panel_povorot_4"}),
                         [](const auto &info) { return std::string(info.param.button); });

TEST_P(ModeButtons, StoreTheirRowAndShowTheirPanelOnly)
{
    createWindows();
    chooseMode("Im_3x3"); // whatever was active before
    click(puzzlePart<ui::ImageControl>(QStringLiteral("Image6")));
    ASSERT_FALSE(puzzle->isVisible());

    click(menuPart<ui::ImageControl>(GetParam().button));
    EXPECT_TRUE(puzzle->isVisible());
    EXPECT_EQ(puzzle->alphaBlendValue(), 0) << "transparent until the timer ticks";
    EXPECT_TRUE(puzzlePart<ui::Timer>(QStringLiteral("Timer1"))->isActive());
    EXPECT_EQ(puzzle->settings(), findMode(QString::fromLatin1(GetParam().button))->settings);
    for (const ModeRow &row : modeTable())
        EXPECT_EQ(puzzlePart<QWidget>(row.settings.PanelName)->isVisible(), row.settings.PanelName == GetParam().panel)
            << row.settings.PanelName.toStdString();
    EXPECT_EQ(combo()->currentIndex(), -1);
    EXPECT_TRUE(slot(puzzle->settings().SampleName).transparent);
    ASSERT_TRUE(waitFor([&] { return puzzle->alphaBlendValue() == 255; }));
    EXPECT_FALSE(puzzlePart<ui::Timer>(QStringLiteral("Timer1"))->isActive());
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join(", ").toStdString();
}

TEST_F(Menu, ChoosingTheSameModeAgainStartsClean)
{
    createWindows();
    chooseMode("Im_povorot_4x4");
    pickWithMouse(1);
    ASSERT_EQ(combo()->currentIndex(), 1);
    ASSERT_FALSE(slot(QStringLiteral("ImP_Obrazetz4")).transparent);
    const ModeSettings first = puzzle->settings();
    click(puzzlePart<ui::ImageControl>(QStringLiteral("Image2")));

    chooseMode("Im_povorot_4x4");
    EXPECT_EQ(puzzle->settings(), first);
    EXPECT_EQ(combo()->currentIndex(), -1);
    EXPECT_EQ(combo()->count(), 3);
    EXPECT_TRUE(slot(QStringLiteral("ImP_Obrazetz4")).transparent);
    // Nothing of the sample shows; the caption beneath it does.
    const QImage shot = grab(puzzle.get());
    const QRect sampleArea(QPoint(112 + 340, 84 + 464), QSize(120, 120));
    bool captionSeen = false;
    for (int y = sampleArea.top(); y <= sampleArea.bottom(); ++y)
        for (int x = sampleArea.left(); x <= sampleArea.right(); ++x) {
            EXPECT_NE(shot.pixel(x, y), SkyBlue);
            captionSeen = captionSeen || shot.pixel(x, y) == qRgb(255, 255, 255);
        }
    EXPECT_TRUE(captionSeen);
}

TEST_F(Menu, ExitButtonEndsTheProgram)
{
    createWindows();
    chooseMode("Im_2x2");
    click(puzzlePart<ui::ImageControl>(QStringLiteral("Image5")));
    click(menuPart<QPushButton>("BitBtn1"));
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(terminations, 1);
}

TEST_F(Menu, ClosingTheMenuLeavesTheEventLoop)
{
    createWindows();
    menu->onTerminate = [] { QCoreApplication::quit(); };
    QTimer::singleShot(0, [&] { click(menuPart<QPushButton>("BitBtn1")); });
    // A bound on the wait that dies with the test: a stray exit would end
    // some later test's event loop.
    QTimer bound;
    bound.setSingleShot(true);
    bound.callOnTimeout([] { QCoreApplication::exit(1); });
    bound.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(tree.exists("Images/Diruriz/buf.bmp")) << "nothing is written on exit";
}

} // namespace
