// Every failure is reported once through the error reporter; the handler's
// remaining steps are skipped and the window stays usable.

#include "core/picture_list.h"
#include "tests/ui/harness.h"

#include <QTimer>

#include <QApplication>
#include <QDir>

using namespace mozaika;
using namespace mozaika::test;

namespace {

// Damages the fixture library, drives both windows with the mouse, and checks what was reported
// and what the windows still show. Some tests do the damage before the windows exist, so that
// start-up or a first showing fails, and others once a board is in play. Messages are compared as
// whole lists in most places, so a repeated message fails a test just as a missing one does.
// Timers can fail again on a later tick, so settle() comes before the lists that a tick could
// still lengthen.
class Failures : public Windows {
protected:
    // A path that does not exist falls to QFile::remove, which fails, so a wrong fixture path is
    // noticed. The assertion leaves only this helper; the calling test records the failure and
    // runs on.
    void remove(const QString &relative) const
    {
        const QString path = tree.path(relative);
        ASSERT_TRUE(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path)) << relative.toStdString();
    }
    // Both windows' timers have stopped: a failing tick can repeat no more.
    void settle() const
    {
        // Full opacity alone does not show that a window's timer has stopped, so both timers are
        // asked directly.
        ASSERT_TRUE(waitFor([&] {
            return !menuPart<ui::Timer>("Timer1")->isActive() &&
                   !puzzlePart<ui::Timer>(QStringLiteral("Timer1"))->isActive();
        }));
    }
};

TEST_F(Failures, ListThatCannotBeReadLeavesPanelAndBoardAsTheyWere)
{
    // Both rounds use the same windows. A missing list in a folder that is still there and a
    // missing folder give different messages.
    const std::pair<QString, const char *> cases[] = {
        {listPathOf(mode("Im_2x2")), "File not found"},
        {folderOf(mode("Im_2x2")), "Invalid filename"},
    };
    createWindows();
    puzzle->buildPanels(); // to see that a failing list leaves the panel where it was
    for (const auto &[path, message] : cases) {
        SCOPED_TRACE(path.toStdString());
        remove(path);
        errors.messages.clear();
        ImageSlot &someTile = slot(QStringLiteral("Im12_1"));
        // A marker put straight into the slot: the sequence that opens a mode would blank it, so a
        // pixel that is still red shows that the failing list stopped the sequence before that
        // step.
        someTile.bitmap = solidPicture(QSize(174, 174), qRgb(255, 0, 0));
        QWidget *panel = puzzlePart<QWidget>(QStringLiteral("Panel2"));
        const QPoint placed = panel->pos();

        click(menuPart<ui::ImageControl>("Im_2x2"));
        ASSERT_TRUE(waitFor([&] { return puzzle->alphaBlendValue() == 255; })) << "the window still appears";
        settle();
        EXPECT_EQ(errors.messages, QStringList{QString::fromLatin1(message)});
        EXPECT_TRUE(puzzle->isVisible());
        EXPECT_EQ(combo()->count(), 0);
        EXPECT_EQ(panel->pos(), placed) << "not centred";
        EXPECT_EQ(someTile.bitmap.pixel(5, 5), qRgb(255, 0, 0)) << "not blanked";
        // This also ends the round, because the next one opens the mode from the menu again.
        click(puzzlePart<ui::ImageControl>(QStringLiteral("Image5")));
        EXPECT_FALSE(puzzle->isVisible()) << "the way back still works";
    }
}

// A mode whose list fails on its first showing: its panel, just built, is
// in the middle of the screen all the same.
TEST_F(Failures, APanelWhoseListFailsOnItsFirstShowingIsInTheMiddle)
{
    // The list goes before the windows are made and buildPanels() is not called here, so the panel
    // is first built by the very showing that fails.
    remove(listPathOf(mode("Im_3x3")));
    createWindows();
    click(menuPart<ui::ImageControl>("Im_3x3"));
    ASSERT_TRUE(waitFor([&] { return puzzle->alphaBlendValue() == 255; }));
    settle();
    EXPECT_EQ(errors.messages, QStringList{QStringLiteral("File not found")});
    EXPECT_EQ(puzzlePart<QWidget>(QStringLiteral("Panel3"))->pos(), ui::geometry::panelOrigin(puzzle->screenSize()));
}

TEST_F(Failures, ListThatFailsPartWayKeepsTheEntriesReadBefore)
{
    // A list past the ceiling fails where a read error would: after its first
    // entries. A sparse file, so that nothing of that size is written.
    tree.write(listPathOf(mode("Im_2x2")), cp1251(QStringLiteral("Кот\r\nДом\r\n")));
    QFile listFile(tree.path(listPathOf(mode("Im_2x2"))));
    // Growing the file keeps the bytes already written. In cp1251 the two names with their line
    // ends take 5 bytes each, so the entries end at byte 10 and the rest only carries the size
    // past the ceiling.
    ASSERT_TRUE(listFile.resize(list::kMaxBytes + 4096));
    createWindows();
    puzzle->buildPanels();
    QWidget *panel = puzzlePart<QWidget>(QStringLiteral("Panel2"));
    const QPoint placed = panel->pos();
    click(menuPart<ui::ImageControl>("Im_2x2"));
    ASSERT_TRUE(waitFor([&] { return puzzle->alphaBlendValue() == 255; }));
    settle();
    EXPECT_EQ(errors.messages, QStringList{QStringLiteral("Disk read error")});
    // Exactly two: the failed read neither drops the names before it nor adds an entry made of the
    // filler. It is an assertion because the entries are read by index next.
    ASSERT_EQ(combo()->count(), 2);
    EXPECT_EQ(combo()->entry(0), QStringLiteral("Кот"));
    EXPECT_EQ(combo()->entry(1), QStringLiteral("Дом"));
    EXPECT_EQ(panel->pos(), placed) << "the rest of the show sequence is skipped";
    pickWithMouse(1);
    EXPECT_EQ(tile(1)->content().bitmap, piece(puzzle->settings(), 1, 2)) << "the entries read still deal";
}

TEST_F(Failures, PictureThatCannotBeLoadedChangesNothing)
{
    // This file opens and fails only when decoded, while the one removed below cannot be opened at
    // all, so the two cases stop the load at different points.
    tree.write("Images/Diruriz/4x4/Дом.bmp", "BM not really");
    remove("Images/Diruriz/4x4/Кот.bmp");
    createWindows();
    chooseMode("Im_4x4");
    // The third picture is intact. Dealing it and placing a tile gives the board a state that a
    // failed load could spoil.
    pickWithMouse(2);
    drag(tile(3), cell(3));
    const std::pair<int, QString> cases[] = {
        {0, QStringLiteral("Cannot open file Images\\Diruriz\\4x4\\Кот.bmp")},
        {1, QStringLiteral("Bitmap image is not valid")},
    };
    for (const auto &[index, message] : cases) {
        errors.messages.clear();
        const auto before = boardState();
        // A successful pick would move the focus to the panel, so the combo box must hold it
        // beforehand for the check below to mean anything.
        combo()->setFocus();
        pickWithMouse(index);
        EXPECT_EQ(errors.messages, QStringList{message});
        EXPECT_EQ(boardState(), before);
        EXPECT_TRUE(combo()->hasFocus()) << "the focus stays where it was";
    }
    // Tile 3 is already in its cell, so another tile shows that moves still work after both failed
    // loads.
    drag(tile(4), cell(4));
    EXPECT_EQ(cell(4)->Tag(), 4) << "the board still plays";
}

TEST_F(Failures, SampleThatCannotBeLoadedLeavesTheBoardDealt)
{
    // Only the sample is removed; the pieces of the same picture stay, so the deal succeeds and
    // the failure comes after it.
    remove("Images/Diruriz/Povorot_3x3/Ракета_образец.bmp");
    createWindows();
    chooseMode("Im_povorot_3x3");
    combo()->setFocus();
    pickWithMouse(2);
    EXPECT_EQ(errors.messages, QStringList{QStringLiteral("Cannot open file Images\\Diruriz\\Povorot_3x3\\Ракета_образец.bmp")});
    // In this mode the dealt tiles carry tags from 51 for tile 1 to 59 for tile 9, so the loop
    // shows that the whole deal was finished.
    for (int k = 1; k <= 9; ++k)
        EXPECT_EQ(tile(k)->Tag(), 50 + k);
    EXPECT_FALSE(slot(QStringLiteral("ImP_Obrazetz3")).transparent);
    EXPECT_TRUE(combo()->hasFocus()) << "the last step, focus to the panel, is skipped";
}

TEST_F(Failures, MissingLinePictureIsReportedOnceAndTheWindowStillAppears)
{
    remove("Images/lines3.bmp");
    createWindows();
    click(menuPart<ui::ImageControl>("Im_3x3"));
    ASSERT_TRUE(waitFor([&] { return puzzle->alphaBlendValue() == 255; }));
    settle();
    EXPECT_EQ(errors.messages, QStringList{QStringLiteral("Cannot open file Images/lines3.bmp")});
    EXPECT_FALSE(puzzlePart<ui::Timer>(QStringLiteral("Timer1"))->isActive());
    // Line pictures load one after another. The second is in place and the third is empty, so the
    // failure stopped the sequence at the missing file without undoing earlier work.
    EXPECT_FALSE(control(QStringLiteral("Im_3x3_lines2"))->content().bitmap.isNull()) << "lines before it are loaded";
    EXPECT_TRUE(control(QStringLiteral("Im_3x3_lines3"))->content().bitmap.isNull());
}

TEST_F(Failures, MenuWithoutItsLineStillTurnsOpaque)
{
    remove("Images/lines1.bmp");
    createWindows();
    // createWindows() waits for the opacity but not for the timer, so a repeated report could
    // still come without this wait.
    settle();
    EXPECT_EQ(menu->alphaBlendValue(), 255);
    EXPECT_EQ(errors.messages, QStringList{QStringLiteral("Cannot open file Images/lines1.bmp")});
}

TEST_F(Failures, ScratchFileThatCannotBeWrittenKeepsBothSlots)
{
    createWindows();
    chooseMode("Im_2x2");
    pickWithMouse(0);
    // A file cannot be created where a folder has the same name, so the scratch file fails even if
    // the tests run with full rights.
    tree.mkdir(scratchPath()); // a folder in the way
    const auto before = boardState();
    drag(tile(4), cell(1));
    EXPECT_EQ(errors.messages, QStringList{QStringLiteral("Cannot create file Images\\Diruriz\\buf.bmp")});
    EXPECT_EQ(boardState(), before);
    // With the folder gone the same drag succeeds, so the failed one left no half-finished move
    // behind.
    remove(scratchPath());
    drag(tile(4), cell(1));
    EXPECT_EQ(cell(1)->Tag(), 4);
}

TEST_F(Failures, MissingBackgroundLeavesBothWindowsPlayable)
{
    remove("Images/Fon");
    createWindows();
    const QString message = QStringLiteral("Cannot open file Images\\Fon\\fon_vivozad.jpg");
    // Each window reports the background for itself, hence the same message twice.
    EXPECT_EQ(errors.messages, QStringList({message, message}));
    chooseMode("Im_2x2");
    pickWithMouse(1);
    EXPECT_EQ(tile(1)->Tag(), 1);
    EXPECT_FALSE(puzzle->board().PictureBitmap.isNull());
    // Still the two from the start: neither opening a mode nor dealing a picture reports the
    // background again.
    EXPECT_EQ(errors.messages.size(), 2);
}

// At the start, as the game makes its windows: the menu's box, then the puzzle
// window's, each while the menu is still transparent, even though a real box
// keeps events flowing while it is open.
TEST_F(Failures, BothWindowsReportABadBackgroundAtTheStartBeforeTheMenuTurnsOpaque)
{
    const QString missing = QStringLiteral("Cannot open file Images\\Fon\\fon_vivozad.jpg");
    const struct {
        const char *what;
        QByteArray bytes; // empty: no file
    } cases[] = {{"missing", QByteArray()}, {"damaged", QByteArray("\xff\xd8\xff\xe0 not a JPEG at all")}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The windows of the round before must go before new ones are made. In the first round
        // both pointers are null and the resets do nothing.
        puzzle.reset();
        menu.reset();
        // The result is ignored on purpose: in the second round the file is already gone, and the
        // remove() helper would count that as a failure.
        QFile::remove(tree.path("Images/Fon/fon_vivozad.jpg"));
        if (!c.bytes.isEmpty())
            tree.write("Images/Fon/fon_vivozad.jpg", c.bytes);
        QStringList messages;
        QList<int> menuOpacity;
        QStringList boxesOf; // the program a box's task bar entry names
        // Stands in for the fixture's recorder, so errors.messages stays empty during the start.
        // The lambda refers to locals of this round and must not stay installed beyond it.
        const auto previous = ui::setErrorReporter([&](const QString &message) {
            messages << message;
            // Without a window icon an empty string is recorded, so the later comparison fails if
            // either the icon or the desktop file name is not set yet.
            boxesOf << (QApplication::windowIcon().isNull() ? QString() : QGuiApplication::desktopFileName());
            // The menu is looked up by object name because the fixture's own pointer is assigned
            // only after makeGameWindows() returns. With no menu at that moment nothing is
            // recorded, and the list of opacities comes out too short.
            for (QWidget *window : QApplication::topLevelWidgets())
                if (window->objectName() == QLatin1String("Fm_Vivozad"))
                    menuOpacity << static_cast<ui::Form *>(window)->alphaBlendValue();
            // As long as a player reads the box: a timer of more than the
            // windows' ten milliseconds has ticked meanwhile.
            bool read = false;
            QTimer::singleShot(30, [&read] { read = true; });
            EXPECT_TRUE(QTest::qWaitFor([&read] { return read; }));
        });
        createWindows();
        // Put back before the assertion below, which can leave the test and would otherwise leave
        // a reporter pointing at dead locals.
        ui::setErrorReporter(previous);
        ASSERT_EQ(messages.size(), 2) << messages.join(QLatin1String(", ")).toStdString();
        EXPECT_EQ(messages[0], messages[1]);
        if (c.bytes.isEmpty())
            EXPECT_EQ(messages[0], missing);
        else
            EXPECT_TRUE(messages[0].startsWith(QLatin1String("JPEG error #"))) << messages[0].toStdString();
        EXPECT_EQ(menuOpacity, (QList<int>{0, 0})) << "a box came over the opaque menu";
        EXPECT_EQ(boxesOf, QStringList(2, QStringLiteral("org.mozaika.Mozaika"))) << "the boxes carry the game's name and icon";
        EXPECT_EQ(menu->alphaBlendValue(), 255) << "the menu appears once both are answered";
        chooseMode("Im_2x2");
        EXPECT_TRUE(errors.messages.isEmpty()) << "nothing more when a mode is chosen";
    }
}

// A mode played, another visited, and the first entered again with its list
// gone: both grids still show what they showed, and a tile moves as before.
TEST_F(Failures, AModeEnteredAgainAfterAnotherKeepsItsBoardWhenItsListFails)
{
    // tile() and cell() look names up through the active mode's settings, so this may be called
    // only while Im_2x2 is the mode shown.
    const auto modeState = [&] {
        std::vector<std::pair<QImage, int>> state;
        for (int k = 1; k <= mode("Im_2x2").CellCount; ++k)
            for (ui::ImageControl *slot : {tile(k), cell(k)})
                state.emplace_back(slot->content().bitmap, slot->Tag());
        return state;
    };
    createWindows();
    chooseMode("Im_2x2");
    pickWithMouse(0);
    drag(tile(4), cell(1));
    const auto played = modeState();
    const QImage piece4 = cell(1)->content().bitmap;
    click(puzzlePart<ui::ImageControl>(QStringLiteral("Image5")));
    chooseMode("Im_3x3");
    pickWithMouse(1);
    click(puzzlePart<ui::ImageControl>(QStringLiteral("Image6")));
    // Removed only now, so the first visit read the list normally and the second one fails over a
    // board already in play.
    remove(listPathOf(mode("Im_2x2")));
    chooseMode("Im_2x2");
    EXPECT_EQ(errors.messages, QStringList{QStringLiteral("File not found")});
    EXPECT_EQ(modeState(), played);
    // The stored pictures were compared above; this looks at what the control really paints.
    EXPECT_EQ(grab(cell(1)).pixel(40, 40), piece4.pixel(40, 40)) << "the cell shows its piece";
    // The next tile onto the next cell: the scratch file holds the cell's
    // picture, and the tile arrives whole.
    const QImage tile3 = tile(3)->content().bitmap, cell2 = cell(2)->content().bitmap;
    drag(tile(3), cell(2));
    EXPECT_EQ(cell(2)->content().bitmap, tile3);
    EXPECT_EQ(cell(2)->Tag(), 3);
    // QImage treats pictures of different formats as unequal, so the decoded file is brought to
    // the cell's format first.
    EXPECT_EQ(decodeBmp(tree.read(scratchPath())).convertToFormat(cell2.format()), cell2);
}

// The background was decoded at the start: what becomes of its file later
// changes nothing, no box at a mode's click and no other picture.
TEST_F(Failures, ABackgroundChangedOrGoneAfterTheStartChangesNothing)
{
    createWindows();
    const QImage decoded = puzzlePart<ui::ImageControl>(QStringLiteral("Im_fon"))->content().bitmap;
    ASSERT_FALSE(decoded.isNull());
    remove("Images/Fon");
    chooseMode("Im_2x2");
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(puzzlePart<ui::ImageControl>(QStringLiteral("Im_fon"))->content().bitmap, decoded);
    pickWithMouse(1);
    EXPECT_EQ(tile(1)->Tag(), 1);
    click(puzzlePart<ui::ImageControl>(QStringLiteral("Image5")));
    // A valid black picture this time: reading it again would raise no message and would show only
    // as a changed background.
    tree.write("Images/Fon/fon_vivozad.jpg", jpegBytes(solidPicture(QSize(64, 64), qRgb(0, 0, 0))));
    chooseMode("Im_3x3");
    EXPECT_TRUE(errors.messages.isEmpty());
    EXPECT_EQ(puzzlePart<ui::ImageControl>(QStringLiteral("Im_fon"))->content().bitmap, decoded);
}

TEST_F(Failures, WholeLibraryMissing)
{
    remove("Images");
    createWindows();
    settle();
    EXPECT_EQ(menu->alphaBlendValue(), 255);
    click(menuPart<ui::ImageControl>("Im_povorot_2x2"));
    ASSERT_TRUE(waitFor([&] { return puzzle->alphaBlendValue() == 255; }));
    settle();
    const QString background = QStringLiteral("Cannot open file Images\\Fon\\fon_vivozad.jpg");
    // The order follows the events: the background for each window, the menu's line picture, then
    // after the click the list, whose folder is gone, and the puzzle window's first line picture.
    EXPECT_EQ(errors.messages, QStringList({background, background, QStringLiteral("Cannot open file Images/lines1.bmp"),
                                            QStringLiteral("Invalid filename"),
                                            QStringLiteral("Cannot open file Images/lines1.bmp")}));
    click(puzzlePart<ui::ImageControl>(QStringLiteral("Image4")));
    EXPECT_FALSE(puzzle->isVisible());
    click(menuPart<QPushButton>("BitBtn1"));
    // The harness counts the request to end the program, so exactly one must have arrived.
    EXPECT_EQ(terminations, 1);
}

} // namespace
