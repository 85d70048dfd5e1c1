// The menu window: its appearance, its controls, the six mode buttons and the
// way out.

#include "tests/ui/harness.h"
#include "ui/built_in_pictures.h"
#include "ui/warm_up.h"

#include <QApplication>
#include <QFile>
#include <QStyle>

using namespace mozaika;
using namespace mozaika::test;
using mozaika::ui::PanelColour;
using mozaika::ui::WindowColour;

namespace {

// Adds nothing to Windows; it exists because googletest takes the suite name from the fixture
// class, and the tests below reach the windows through the inherited members.
class Menu : public Windows {};

TEST_F(Menu, StartsTransparentAndTurnsOpaqueWithItsLines)
{
    menu = std::make_unique<ui::MenuWindow>(tree.root());
    menu->show();
    // The checks up to waitFor describe the state before the timer's first tick: the test has not
    // yet waited for events, so the menu is still fully transparent and its line pictures are
    // null.
    EXPECT_EQ(menu->alphaBlendValue(), 0);
    EXPECT_TRUE(menuPart<ui::Timer>("Timer1")->isActive());
    EXPECT_EQ(menuPart<ui::Timer>("Timer1")->interval(), 10);
    EXPECT_TRUE(menuPart<ui::ImageControl>("Im_p_4x4_lines1")->content().bitmap.isNull());
    puzzle = std::make_unique<ui::PuzzleWindow>(tree.root());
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

// The game makes its puzzle window once the menu is in view; a mode chosen
// before then makes it at once, and only once.
TEST_F(Menu, RunsItsStepAfterAppearingOnceOpaqueOrAtTheFirstMode)
{
    int made = 0;
    // Captures by reference, so it reads menu and puzzle when it is called. That lets the same
    // lambda serve the second menu further down, and made keeps counting across both halves.
    const auto makePuzzle = [&] {
        ++made;
        puzzle = std::make_unique<ui::PuzzleWindow>(tree.root());
        // The menu gets a raw pointer; the fixture's unique_ptr still owns the window.
        menu->own(puzzle.get());
    };
    menu = std::make_unique<ui::MenuWindow>(tree.root());
    menu->afterAppearing([&] {
        EXPECT_EQ(menu->alphaBlendValue(), 255) << "made before the menu was in view";
        makePuzzle();
    });
    menu->show();
    EXPECT_EQ(made, 0);
    ASSERT_TRUE(waitFor([&] { return made == 1; }));
    chooseMode("Im_3x3");
    EXPECT_EQ(made, 1);

    // The puzzle goes before its menu. The assignment below then constructs the second menu before
    // it destroys the first. With puzzle null again, only a new run of the step can fill it.
    puzzle.reset();
    menu = std::make_unique<ui::MenuWindow>(tree.root());
    // Passed without the opacity check of the first half, since here the step is expected to run
    // while the menu is still fading in.
    menu->afterAppearing(makePuzzle);
    menu->show();
    menu->onModeButtonClicked(*findMode(QStringLiteral("Im_2x2"))); // before the first tick
    // One call from the first half plus one from this click. It has to be an ASSERT: had the step
    // not run, puzzle would be null and the next line would dereference it.
    ASSERT_EQ(made, 2);
    EXPECT_TRUE(puzzle->isVisible());
    EXPECT_EQ(puzzle->settings(), findMode(QStringLiteral("Im_2x2"))->settings);
    ASSERT_TRUE(waitFor([&] { return menu->alphaBlendValue() == 255 && puzzle->alphaBlendValue() == 255; }));
    // One more pass over the event queue, so that a second run of the step still waiting there
    // would show in the count.
    QApplication::processEvents();
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join(", ").toStdString();
}

// The pixels built into the program are its JPEGs as the game's decoder
// decodes them here, and each take wraps them instead of decoding again.
TEST_F(Menu, TheBuiltInPicturesAreTheirFilesAsTheGameDecodesThem)
{
    for (const QString &resource : {ui::artwork::kTitle, ui::artwork::modePicture(1), ui::artwork::modePicture(2),
                                    ui::artwork::modePicture(3), ui::artwork::kBack}) {
        QFile file(resource);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(resource);
        const QByteArray bytes = file.readAll();
        const bool jpeg = resource.endsWith(QLatin1String(".jpg"));
        const QImage taken = ui::builtInPicture(resource);
        EXPECT_EQ(taken, jpeg ? decodeJpeg(bytes) : decodeBmp(bytes)) << qPrintable(resource);
        if (jpeg) {
            // Equal addresses mean both images share one block of pixels. The comparison is sound
            // because taken is still alive, so its memory cannot have been freed and handed out
            // again, and constBits() does not detach a copy.
            EXPECT_EQ(ui::builtInPicture(resource).constBits(), taken.constBits()) << qPrintable(resource);
        }
    }
}

TEST_F(Menu, TheExitButtonsIconLookedUpBesideIsTheStylesCloseIcon)
{
    ui::warmUp::start();
    createWindows();
    const auto *exit = menuPart<QPushButton>("BitBtn1");
    const QIcon standard = QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton);
    // Without this the loop could pass for nothing: two null icons give equal, empty images.
    ASSERT_FALSE(standard.isNull());
    // QIcon has no equality operator, so the icons are compared as rendered pixels, at the
    // button's own size and at twice that.
    for (const QSize size : {exit->iconSize(), exit->iconSize() * 2})
        EXPECT_EQ(exit->icon().pixmap(size).toImage(), standard.pixmap(size).toImage()) << size.width();
}

TEST_F(Menu, CoversTheScreenAndDrawsItsPanelAndPictures)
{
    createWindows();
    EXPECT_EQ(menu->geometry(), QRect(QPoint(), kTestScreen));
    EXPECT_TRUE(menu->windowFlags() & Qt::FramelessWindowHint);
    const QPoint origin = ui::geometry::panelOrigin(kTestScreen);
    EXPECT_EQ(menuPart<QWidget>("Panel")->pos(), origin);
    for (const ModeRow &row : modeTable())
        EXPECT_EQ(menuPart<QWidget>(row.button.toLatin1().constData())->pos(), ui::geometry::kModeButtons[rowIndex(row)]);
    EXPECT_FALSE(menuPart<QPushButton>("BitBtn1")->icon().isNull());
    EXPECT_EQ(menuPart<QWidget>("im_POVOROT_2x2"), menuPart<QWidget>("Im_povorot_2x2")) << "names ignore case";

    // What the screen shows: the panel colour with its bevels, the buttons' pictures.
    const QImage shot = grab(menu.get());
    // Takes panel coordinates and shifts them by the panel's origin. The menu starts at the
    // screen's (0, 0), so the sum is also the position in the grabbed picture.
    const auto at = [&](QPoint local) { return shot.pixel(origin + local); };
    EXPECT_EQ(at({400, 560}), PanelColour);
    EXPECT_EQ(at({0, 0}), ui::BevelShadow) << "lowered outer bevel";
    EXPECT_EQ(at({1, 1}), ui::BevelHighlight) << "raised inner bevel";
    EXPECT_EQ(at(ui::geometry::kMenuLineTop.topLeft()), qRgb(250, 250, 250)) << "the separator line of the fixture";
    const QImage twoByTwo = decodeJpeg([] {
        QFile f(ui::artwork::modePicture(1));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    // The plain and the rotation 2x2 buttons carry the same picture, so one decoded image serves
    // for both.
    for (const char *button : {"Im_2x2", "Im_povorot_2x2"}) {
        const QPoint place = origin + menuPart<QWidget>(button)->pos();
        EXPECT_EQ(shot.copy(QRect(place, ui::geometry::kModeButton)), twoByTwo) << button;
    }
    // The title is drawn unscaled: as much of its picture as its control shows.
    const QImage title = menuPart<ui::ImageControl>("Image1")->content().bitmap;
    const QRect titleRect = ui::geometry::kMenuTitle;
    // The crop below proves something only if the picture is wider than its control; at equal
    // size, scaled and unscaled drawing would look alike.
    EXPECT_GT(title.width(), titleRect.width());
    EXPECT_EQ(shot.copy(QRect(origin + titleRect.topLeft(), titleRect.size())),
              title.copy(QRect(QPoint(), titleRect.size())));
}

class ModeButtons : public Windows, public ::testing::WithParamInterface<ModeRow> {};

// The generator names each case after its button, such as Im_2x2. Googletest accepts only letters,
// digits and underscores here, and the names must be unique.
INSTANTIATE_TEST_SUITE_P(AllModes, ModeButtons, ::testing::ValuesIn(modeTable()),
                         [](const auto &info) { return info.param.button.toStdString(); });

TEST_P(ModeButtons, StoreTheirRowAndShowTheirPanelOnly)
{
    createWindows();
    chooseMode("Im_3x3"); // whatever was active before
    click(puzzlePart<ui::ImageControl>(QStringLiteral("Image6")));
    ASSERT_FALSE(puzzle->isVisible());

    click(menuPart<ui::ImageControl>(GetParam().button.toLatin1().constData()));
    EXPECT_TRUE(puzzle->isVisible());
    EXPECT_EQ(puzzle->alphaBlendValue(), 0) << "transparent until the timer ticks";
    EXPECT_TRUE(puzzlePart<ui::Timer>(QStringLiteral("Timer1"))->isActive());
    EXPECT_EQ(puzzle->settings(), GetParam().settings);
    // Built when its mode is first entered; the others are hidden.
    for (const ModeRow &row : modeTable()) {
        // The chosen panel must exist and be visible. Another may not exist yet, which passes, but
        // if it does it must be hidden. The window was found visible above; otherwise every child
        // would report itself hidden anyway.
        if (rowIndex(row) == rowIndex(GetParam())) {
            EXPECT_TRUE(puzzlePart<QWidget>(row.settings.PanelName)->isVisible());
        } else if (auto *other = puzzle->findChild<QWidget *>(row.settings.PanelName)) {
            EXPECT_FALSE(other->isVisible()) << row.settings.PanelName.toStdString();
        }
    }
    EXPECT_EQ(combo()->currentIndex(), -1);
    EXPECT_TRUE(slot(puzzle->settings().SampleName).transparent);
    ASSERT_TRUE(waitFor([&] { return puzzle->alphaBlendValue() == 255; }));
    EXPECT_FALSE(puzzlePart<ui::Timer>(QStringLiteral("Timer1"))->isActive());
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join(", ").toStdString();
}

// A panel is built only for a mode the player goes to, while its button is
// held; the click then shows it.
TEST_F(Menu, AModesPanelIsBuiltWhileItsButtonIsHeld)
{
    createWindows();
    // Names the panels that exist at the moment of the call, in table order, whether visible or
    // not.
    const auto built = [&] {
        QStringList names;
        for (const ModeRow &row : modeTable())
            if (puzzle->findChild<QWidget *>(row.settings.PanelName))
                names << row.settings.PanelName;
        return names;
    };
    EXPECT_EQ(built(), QStringList());
    auto *button = menuPart<ui::ImageControl>("Im_povorot_3x3");
    press(button);
    // Comparing the whole list also shows that the press built no other panel.
    EXPECT_EQ(built(), QStringList{QStringLiteral("Panel_povorot_3")});
    EXPECT_FALSE(puzzle->isVisible()) << "only the click enters the mode";
    release(button);
    EXPECT_TRUE(puzzle->isVisible());
    EXPECT_TRUE(puzzlePart<QWidget>(QStringLiteral("Panel_povorot_3"))->isVisible());
    ASSERT_TRUE(waitFor([&] { return puzzle->alphaBlendValue() == 255; }));
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join(", ").toStdString();
}

TEST_F(Menu, ChoosingTheSameModeAgainStartsClean)
{
    createWindows();
    chooseMode("Im_povorot_4x4");
    pickWithMouse(1);
    // These two checks make sure there is a choice and a shown sample to clear; otherwise the
    // checks after re-entry would prove nothing.
    ASSERT_EQ(combo()->currentIndex(), 1);
    ASSERT_FALSE(slot(QStringLiteral("ImP_Obrazetz4")).transparent);
    const ModeSettings first = puzzle->settings();
    click(puzzlePart<ui::ImageControl>(QStringLiteral("Image2")));

    chooseMode("Im_povorot_4x4");
    EXPECT_EQ(puzzle->settings(), first);
    EXPECT_EQ(combo()->currentIndex(), -1);
    // The list is filled anew, not added to: appending on the second entry would give 6.
    EXPECT_EQ(combo()->count(), 3);
    EXPECT_TRUE(slot(QStringLiteral("ImP_Obrazetz4")).transparent);
    // Nothing of the sample shows; the caption beneath it does.
    const QImage shot = grab(puzzle.get());
    // Starts at (452, 548). QRect's right() and bottom() are inclusive, hence the <= in the loops,
    // which cover x 452 to 571 and y 548 to 667.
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
    // Fires once exec() is running. A click made before that would be lost, as quit() has no
    // effect without a running event loop.
    QTimer::singleShot(0, [&] { click(menuPart<QPushButton>("BitBtn1")); });
    // A bound on the wait that dies with the test: a stray exit would end
    // some later test's event loop.
    QTimer bound;
    bound.setSingleShot(true);
    bound.callOnTimeout([] { QCoreApplication::exit(1); });
    // If the click does not end the loop within ten seconds, exec() returns 1 and the check below
    // fails instead of the test hanging.
    bound.start(10000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(tree.exists(scratchPath())) << "nothing is written on exit";
}

} // namespace
