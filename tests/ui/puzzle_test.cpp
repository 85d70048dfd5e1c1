// The puzzle window: the panels, the picture list with mouse, keys and wheel,
// dragging, turning and the way back, driven by real events.

#include "tests/ui/harness.h"
#include "core/own_pictures.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QScrollBar>
#include <QStandardItemModel>

using namespace mozaika;
using namespace mozaika::test;
using mozaika::ui::PanelColour;
using mozaika::ui::WindowColour;

namespace {

// Panel coordinates plus this offset give window coordinates: the puzzle window fills the test
// screen from (0, 0), so both share one origin.
const QPoint kPanelAt = ui::geometry::panelOrigin(kTestScreen);

// Fixture for the tests below. The helpers read the puzzle window and its current settings, so
// createWindows() and a chosen mode must come first; enter() does both. A test that needs special
// files on disk, such as a longer picture list, writes them before it chooses the mode, because
// the list is filled on entering.
class Puzzle : public Windows {
protected:
    void enter(const char *button)
    {
        createWindows();
        chooseMode(button);
    }
    // Looked up anew at every call from the current settings, so after a change of mode it gives
    // the new mode's panel.
    QWidget *panel() const { return puzzlePart<QWidget>(puzzle->settings().PanelName); }
    // Tells a handled drop from an ignored one even when the board looks the same: a slot dropped
    // on itself writes the scratch file, a cancelled drag does not.
    bool scratchWritten() const { return tree.exists(scratchPath()); }
    // Cuts the control's rectangle out of a grab of the whole window, so the result is what the
    // player sees there, with whatever lies under or over the control. Compare content().bitmap,
    // which is the control's own picture and may look different on the screen.
    QImage shown(QWidget *control) const
    {
        return grab(puzzle.get()).copy(QRect(control->mapTo(puzzle.get(), QPoint(0, 0)), control->size()));
    }
};

TEST_F(Puzzle, ShowingListsThePicturesAndBlanksTheBoard)
{
    enter("Im_2x2");
    ui::ComboBox *box = combo();
    ASSERT_EQ(box->count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(box->itemText(i), kPictureNames[i]);
    // -1 is no selection: entering a mode fills the list but deals nothing.
    EXPECT_EQ(box->currentIndex(), -1);
    EXPECT_EQ(panel()->pos(), kPanelAt);
    EXPECT_TRUE(panel()->hasFocus());
    // Before a deal the tiles already carry their numbers, though they are drawn as blank as the
    // cells. Tests must therefore not take a tile's Tag as proof that a picture was dealt.
    for (int k = 1; k <= 4; ++k) {
        EXPECT_TRUE(isSolid(shown(tile(k)), CellColour)) << k;
        EXPECT_TRUE(isSolid(shown(cell(k)), CellColour)) << k;
        EXPECT_EQ(tile(k)->Tag(), k);
    }
    EXPECT_EQ(puzzle->geometry(), QRect(QPoint(), kTestScreen));
    EXPECT_TRUE(puzzle->windowFlags() & Qt::FramelessWindowHint);
}

// The background is drawn at the window's size once a mode first shows the
// window, not before.
// The background is decoded once, at the window's creation, at the
// window's size, and that picture is shown at every visit.
TEST_F(Puzzle, DrawsTheBackgroundDecodedAtItsCreation)
{
    // Not enter(): the background has to be looked at before a mode is chosen.
    createWindows();
    auto *background = puzzlePart<ui::ImageControl>(QStringLiteral("Im_fon"));
    EXPECT_EQ(background->content().bitmap.size(), kTestScreen);
    chooseMode("Im_3x3");
    EXPECT_EQ(background->content().bitmap.size(), kTestScreen);
    // This copy shares its pixels with the control's bitmap and keeps them alive, so the key
    // compared below cannot pass to another picture.
    const QImage first = background->content().bitmap;
    click(puzzlePart<ui::ImageControl>(QStringLiteral("Image6")));
    chooseMode("Im_povorot_2x2");
    // cacheKey() names the pixel data itself. A second decoding would give equal pixels under a
    // new key, which a comparison of the images would not notice.
    EXPECT_EQ(background->content().bitmap.cacheKey(), first.cacheKey()) << "decoded once";
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join(", ").toStdString();
}

// Runs the layout test once for every row of modeTable().
class PanelLayout : public Puzzle, public ::testing::WithParamInterface<ModeRow> {};

// The button's name becomes the test's suffix. GoogleTest wants these names unique and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(AllModes, PanelLayout, ::testing::ValuesIn(modeTable()),
                         [](const auto &info) { return info.param.button.toStdString(); });

TEST_P(PanelLayout, EveryPanelDrawsItsBevelsGridsAndLines)
{
    // The temporary byte array lives until the end of this statement, long enough for enter() to
    // read the pointer.
    enter(GetParam().button.toLatin1().constData());
    const ModeSettings &m = puzzle->settings();
    EXPECT_EQ(panel()->geometry(), QRect(kPanelAt, ui::geometry::kPanel));
    // The line controls are numbered from 1, the table of rectangles from 0: the entry at index 2
    // belongs to the control ending in "3".
    for (int i = 0; i < int(std::size(ui::geometry::kPanelLines)); ++i)
        EXPECT_EQ(puzzlePart<QWidget>(numberedName(m.LinesPrefix, i + 1))->geometry(), ui::geometry::kPanelLines[i]);
    for (const SlotPlace &p : slotPlaces(GetParam()))
        EXPECT_EQ(control(p.name)->geometry(), p.rect) << p.name.toStdString();
    // Qt keeps sibling widgets in stacking order here, the lowest first, so a smaller index means
    // lying beneath.
    const QObjectList &order = panel()->children();
    auto *sample = puzzlePart<QWidget>(m.SampleName);
    EXPECT_EQ(sample->geometry(), ui::geometry::kSample);
    // The caption is recognised by its rectangle, not by a name.
    const auto sampleCaption = std::find_if(order.begin(), order.end(), [](QObject *o) {
        auto *label = qobject_cast<QLabel *>(o);
        return label && label->geometry() == ui::geometry::kSampleCaption;
    });
    // Must stop the test on failure, as the next line dereferences the iterator.
    ASSERT_NE(sampleCaption, order.end());
    EXPECT_LT(order.indexOf(*sampleCaption), order.indexOf(sample)) << "the caption lies beneath the sample";

    // What the screen shows, pixel by pixel at the edges of each part.
    const QImage shot = grab(puzzle.get());
    // Takes panel coordinates: at(0, 0) is the pixel at kPanelAt in the window's grab.
    const auto at = [&](int x, int y) { return shot.pixel(kPanelAt.x() + x, kPanelAt.y() + y); };
    EXPECT_EQ(at(0, 0), ui::BevelShadow) << "panel: lowered outer bevel";
    EXPECT_EQ(at(1, 1), ui::BevelHighlight) << "panel: raised inner bevel";
    // Towards the lower right the two bevels swap colours. The outer ring, at (799, 599), is light
    // because it is lowered; the inner one, at (798, 598), is dark because it is raised.
    EXPECT_EQ(at(798, 598), ui::BevelShadow);
    EXPECT_EQ(at(799, 599), ui::BevelHighlight);
    EXPECT_EQ(at(20, 300), PanelColour);
    // The frame's bevel is one pixel wide, so one pixel further in the slots must already begin,
    // with no panel colour between.
    for (QRect frame : {kTargetFrame, kSourceFrame}) {
        EXPECT_EQ(at(frame.left(), frame.top()), ui::BevelShadow) << "box bevel, top-left";
        EXPECT_EQ(at(frame.right(), frame.bottom()), ui::BevelHighlight) << "box bevel, bottom-right";
        EXPECT_EQ(at(frame.left() + 1, frame.top() + 1), CellColour) << "slots fill the frame";
        EXPECT_EQ(at(frame.right() - 1, frame.bottom() - 1), CellColour);
    }
    // Index 2 is the line named with "3". Its bitmap is drawn unscaled from the control's corner,
    // so the panel pixel 60 below the line's top must equal the bitmap's pixel (0, 60).
    const QRect list = ui::geometry::kPictureList, line = ui::geometry::kPanelLines[2];
    EXPECT_EQ(at(list.x() + 200, list.y() + 3), SkyBlue) << "combo box";
    EXPECT_EQ(at(line.x(), line.y() + 60), control(m.LinesPrefix + "3")->content().bitmap.pixel(0, 60)) << "vertical line";
}

TEST_F(Puzzle, PickingAnEntryDealsIt)
{
    enter("Im_4x4");
    // The list gets the focus first, so that the panel's having it at the end proves that the deal
    // moved it.
    combo()->setFocus();
    // Entries count from 0 and the test pictures from 1: entry 1 is picture 2, hence the 2 given
    // to piece() and sampleColour() below.
    pickWithMouse(1);
    EXPECT_EQ(combo()->currentIndex(), 1);
    const ModeSettings &m = puzzle->settings();
    for (int k = 1; k <= 16; ++k) {
        EXPECT_EQ(shown(tile(k)), piece(m, k, 2)) << k;
        EXPECT_EQ(tile(k)->Tag(), k);
        EXPECT_EQ(cell(k)->Tag(), 0);
    }
    EXPECT_EQ(control(QStringLiteral("Im14_14"))->geometry().topLeft(), QPoint(418, 97));
    EXPECT_FALSE(slot(m.SampleName).transparent);
    EXPECT_EQ(shown(control(m.SampleName)).pixel(60, 60), sampleColour(2));
    EXPECT_TRUE(panel()->hasFocus()) << "the deal moves the focus to the panel";

    // Moving tiles and picking the same entry again restarts the picture.
    drag(tile(1), cell(1));
    // Without a tile really moved, the restart checked next would prove nothing.
    ASSERT_EQ(cell(1)->Tag(), 1);
    // The selected index stays 1 here, so the deal has to follow from the pick itself and not from
    // a change of index.
    pickWithMouse(1);
    EXPECT_EQ(cell(1)->Tag(), 0);
    EXPECT_EQ(shown(tile(1)), piece(m, 1, 2));
}

// A sample over 450 pixels a side is painted sky blue only as far as 450:
// entering its mode again shows the same, whatever mode was visited between.
TEST_F(Puzzle, ALargeSampleLooksTheSameWhateverTheRouteBack)
{
    const ModeSettings &m = mode("Im_2x2");
    // Replaces the first picture's sample with one of 500 x 500, before the windows exist.
    tree.write(folderOf(m) + kPictureNames[0] + QStringLiteral("_образец.bmp"),
               bmpBytes(coordPicture(500, 500, 3)));
    createWindows();
    const auto back = [&](const char *backPicture) {
        click(puzzlePart<ui::ImageControl>(QString::fromLatin1(backPicture)));
    };
    // Deals, leaves and enters again, and grabs the sample before anything is picked in the new
    // visit. The detour deals in the 3x3 mode as well, so that its sample has been painted in
    // between.
    const auto sampleAfter = [&](bool throughAnother) {
        chooseMode("Im_2x2");
        pickWithMouse(0);
        back("Image5");
        if (throughAnother) {
            chooseMode("Im_3x3");
            pickWithMouse(0);
            back("Image6");
        }
        chooseMode("Im_2x2");
        const QImage sample = shown(control(m.SampleName));
        back("Image5");
        return sample;
    };
    // Both runs use the same windows, so the second starts from what the first left behind.
    const QImage direct = sampleAfter(false);
    const QImage throughAnother = sampleAfter(true);
    EXPECT_EQ(throughAnother, direct);
    // The bitmap keeps its full size; the limit of 450 concerns the painting alone.
    EXPECT_EQ(slot(m.SampleName).bitmap.size(), QSize(500, 500));
    EXPECT_EQ(direct.pixel(60, 60), SkyBlue) << "the sky-blue square over the caption";
}

TEST_F(Puzzle, KeysMoveTheSelectionButTypedLettersDoNot)
{
    enter("Im_3x3");
    combo()->setFocus();
    // Taken before the key, to show that the board stays blank as well as the selection empty.
    const auto before = boardState();
    // The text matters more than the key code: a stock QComboBox searches its entries by the typed
    // text and would select "Ракета".
    key(puzzle.get(), Qt::Key_R, QStringLiteral("Р")); // first letter of "Ракета"
    EXPECT_EQ(combo()->currentIndex(), -1);
    EXPECT_EQ(boardState(), before) << "nothing is dealt";

    // In the closed box each key (Left and Right as Up and Down) and the
    // wheel select the entry they reach and deal it.
    const auto wheelDown = [&] {
        // Qt counts wheel turns in eighths of a degree, so -120 is 15 degrees, one notch
        // downwards. The event goes straight to the list, which has the focus by then.
        QWheelEvent wheel(QPointF(5, 5), combo()->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(combo(), &wheel);
    };
    // The rows depend on their order: each starts where the one before it stopped. With three
    // entries the selection runs from -1 through 0, 1, 2, 1, 0, 1, 0, 1, 0 to 1, so a row added or
    // moved changes what the later ones must expect.
    const std::tuple<const char *, std::function<void()>, int> moves[] = {
        {"Down with nothing selected", [&] { key(puzzle.get(), Qt::Key_Down); }, 0},
        {"Down", [&] { key(puzzle.get(), Qt::Key_Down); }, 1},
        {"End", [&] { key(puzzle.get(), Qt::Key_End); }, 2},
        {"Left", [&] { key(puzzle.get(), Qt::Key_Left); }, 1},
        {"Home", [&] { key(puzzle.get(), Qt::Key_Home); }, 0},
        {"Right", [&] { key(puzzle.get(), Qt::Key_Right); }, 1},
        {"Up", [&] { key(puzzle.get(), Qt::Key_Up); }, 0},
        {"a page down (in the closed box, one entry)", [&] { key(puzzle.get(), Qt::Key_PageDown); }, 1},
        {"a page up", [&] { key(puzzle.get(), Qt::Key_PageUp); }, 0},
        {"the wheel", wheelDown, 1},
    };
    for (const auto &[name, move, entry] : moves) {
        SCOPED_TRACE(name);
        combo()->setFocus(); // each deal gives the focus to the panel
        move();
        EXPECT_EQ(combo()->currentIndex(), entry);
        // Checks the picture too, since the index could move without a deal. Entry 2, for
        // instance, must show picture 3.
        EXPECT_EQ(tile(1)->content().bitmap, piece(puzzle->settings(), 1, entry + 1)) << "dealt";
    }
}

TEST_F(Puzzle, TheWheelOverTheListDealsOnlyWhenTheListHasTheKeyboard)
{
    enter("Im_3x3");
    pickWithMouse(0); // the deal gives the keyboard to the panel
    ASSERT_FALSE(combo()->hasFocus());
    const auto wheelOverTheList = [&] { wheel(combo()); };
    // A tile is moved first because a fresh deal would put it back: the comparison below then
    // notices even a second deal of the same picture.
    drag(tile(1), cell(1));
    const auto progress = boardState();
    wheelOverTheList();
    EXPECT_EQ(combo()->currentIndex(), 0);
    EXPECT_EQ(boardState(), progress) << "the child's progress stays";
    EXPECT_FALSE(combo()->hasFocus()) << "the wheel does not take the keyboard";

    // Tab brings the keyboard to the list: then the wheel deals as before.
    key(puzzle.get(), Qt::Key_Tab);
    ASSERT_TRUE(combo()->hasFocus());
    wheelOverTheList();
    EXPECT_EQ(combo()->currentIndex(), 1);
    EXPECT_EQ(tile(1)->content().bitmap, piece(puzzle->settings(), 1, 2)) << "dealt";

    // So does a click on the box (which opens the list; Escape closes it).
    click(combo());
    key(puzzle.get(), Qt::Key_Escape);
    // The list has to be gone before the focus is checked and the wheel turned over the box.
    waitFor([&] { return !combo()->view()->isVisible(); });
    ASSERT_TRUE(combo()->hasFocus());
    // Escape left the selection at 1, so one notch reaches entry 2.
    wheelOverTheList();
    EXPECT_EQ(combo()->currentIndex(), 2);
}

TEST_F(Puzzle, DraggingATileOntoACellSwapsThem)
{
    enter("Im_3x3");
    pickWithMouse(0);
    const ModeSettings &m = puzzle->settings();
    // Picture and Tag travel together: the cell gets tile 7 with Tag 7, and the tile's place gets
    // the cell's emptiness with Tag 0.
    drag(tile(7), cell(5));
    EXPECT_EQ(shown(cell(5)), piece(m, 7, 1));
    EXPECT_EQ(cell(5)->Tag(), 7);
    EXPECT_EQ(tile(7)->Tag(), 0);
    EXPECT_TRUE(scratchWritten());
    // The emptied slot can be dragged, but nothing happens.
    const auto before = boardState();
    drag(tile(7), tile(1));
    EXPECT_EQ(boardState(), before);
    // Cell back onto a tile.
    drag(cell(5), tile(7));
    // A second swap of the same two slots restores the first state, so moves work in both
    // directions.
    EXPECT_EQ(shown(tile(7)), piece(m, 7, 1));
    EXPECT_EQ(tile(7)->Tag(), 7);
}

TEST_F(Puzzle, DropsOffTheSlotsChangeNothing)
{
    enter("Im_2x2");
    pickWithMouse(2);
    const ModeSettings &m = puzzle->settings();
    const auto before = boardState();
    // Controls and bare panel, none of them a slot of the board.
    QWidget *places[] = {puzzlePart<QWidget>(QStringLiteral("Image1")), puzzlePart<QWidget>(m.SampleName),
                         puzzlePart<QWidget>(QStringLiteral("Label5")), combo(), panel()};
    for (QWidget *place : places) {
        SCOPED_TRACE(place->objectName().toStdString());
        // Every round is a whole drag, from the press on the tile to the release.
        moveTo(tile(1));
        press(tile(1));
        moveTo(place, QPoint(5, 5));
        EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor);
        release(place, Qt::LeftButton, QPoint(5, 5));
        // No override cursor means that the drag is over, so the next round starts afresh.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(boardState(), before);
    // A refused drop leaves no file either, unlike a slot dropped on itself.
    EXPECT_FALSE(scratchWritten());
}

TEST_F(Puzzle, DragShowsItsShapeAndEscapeCancelsIt)
{
    enter("Im_povorot_2x2");
    pickWithMouse(0);
    const auto before = boardState();
    moveTo(tile(2));
    press(tile(2));
    // The press alone starts the drag, before any movement. The assertion stops the test here
    // because the next line uses the pointer.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::DragMoveCursor) << "over a slot";
    moveTo(cell(3));
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::DragMoveCursor);
    moveTo(panel(), QPoint(395, 300));
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ForbiddenCursor) << "between the grids";
    // Back over a cell, where a release would drop the tile: what prevents the drop below must be
    // Escape.
    moveTo(cell(3));
    key(puzzle.get(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The button is still down after Escape; letting it go must not finish the cancelled drag.
    release(cell(3));
    EXPECT_EQ(boardState(), before);
    EXPECT_FALSE(scratchWritten());
}

TEST_F(Puzzle, OnlyAReleaseEndsTheDragOverTheSlotUnderThePointer)
{
    enter("Im_povorot_2x2");
    pickWithMouse(0);
    moveTo(tile(4));
    press(tile(4));
    moveTo(cell(1));
    // A right press in this mode would normally turn the slot; during a drag it must change
    // neither slot, and the drag goes on.
    press(cell(1), Qt::RightButton); // neither a drop nor a turn
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "still dragging";
    EXPECT_EQ(cell(1)->Tag(), 0);
    // Dealt tiles in the rotation modes carry 50 plus their number, so tile 4 has 54.
    EXPECT_EQ(tile(4)->Tag(), 54);
    // A different cell from the one of the right press, so that the result tells which of the two
    // places counted.
    moveTo(cell(2));
    // The drag began with the left button, yet the release of the right one ends it.
    release(cell(2), Qt::RightButton);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(cell(2)->Tag(), 54) << "dropped where the button was released";
    EXPECT_EQ(cell(1)->Tag(), 0);
    // The left button comes up last, when no drag is left to end. Another drop of cell 2 must not
    // follow from it.
    release(cell(2), Qt::LeftButton);
    EXPECT_EQ(cell(2)->Tag(), 54) << "no second drop";
}

TEST_F(Puzzle, ClickWithoutMovingDropsTheSlotOnItself)
{
    enter("Im_4x4");
    pickWithMouse(0);
    const auto before = boardState();
    // A press and a release on one slot are a whole drag, and the slot is swapped with itself: the
    // board stays the same, but the scratch file is written as after a real move.
    click(tile(6));
    EXPECT_EQ(boardState(), before);
    EXPECT_TRUE(scratchWritten());
}

TEST_F(Puzzle, RightButtonTurnsInRotationPanelsOnly)
{
    enter("Im_povorot_2x2");
    pickWithMouse(0);
    ui::ImageControl *t3 = tile(3);
    const QImage original = t3->content().bitmap;
    // In the rotation modes the Tag holds the tile's number plus 50 for each quarter turn, and an
    // upright tile counts as 50. Tile 3 thus goes 53, 103, 153, 3 and back to 53.
    ASSERT_EQ(t3->Tag(), 53);
    click(t3, Qt::RightButton);
    EXPECT_EQ(t3->Tag(), 103);
    // With y pointing down, a rotation by 90 is clockwise.
    EXPECT_EQ(shown(t3), original.transformed(QTransform().rotate(90)));
    // Qt reports the second press as a double click. Both presses must turn the tile: 103 goes
    // through 153 and wraps to 3.
    QTest::mouseDClick(puzzle->windowHandle(), Qt::RightButton, {}, windowPos(t3));
    EXPECT_EQ(t3->Tag(), 3) << "each press of a double click counts";
    click(t3, Qt::RightButton);
    EXPECT_EQ(t3->Tag(), 53);
    // One click, the double click and one more click make four quarter turns, so the pixels must
    // match the start exactly.
    EXPECT_EQ(shown(t3), original);
    click(cell(1), Qt::RightButton);
    // The same step of 50, from an empty cell's 0.
    EXPECT_EQ(cell(1)->Tag(), 50) << "an empty cell turns too";
    // Back to the menu, from which the plain mode is chosen for the second half.
    click(control(QStringLiteral("Image4")));

    chooseMode("Im_2x2");
    pickWithMouse(0);
    const auto before = boardState();
    click(tile(3), Qt::RightButton);
    click(cell(2), Qt::RightButton);
    EXPECT_EQ(boardState(), before);
}

TEST_F(Puzzle, BackPictureHidesTheWindowAndKeepsTheBoard)
{
    enter("Im_2x2");
    pickWithMouse(1);
    // Gives the board something that a new deal or a blanking would destroy.
    drag(tile(4), cell(1));
    const auto before = boardState();
    click(control(QStringLiteral("Image5")));
    EXPECT_FALSE(puzzle->isVisible());
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(boardState(), before);

    chooseMode("Im_3x3");
    EXPECT_FALSE(puzzlePart<QWidget>(QStringLiteral("Panel2"))->isVisible());
    for (int k = 1; k <= 9; ++k)
        EXPECT_TRUE(isSolid(shown(tile(k)), CellColour)) << "new mode's board is blank";
    // Looked up by its own name, because cell(1) now means the 3x3 panel's cell. It still holds
    // the tile 4 dragged there before.
    EXPECT_EQ(slot(QStringLiteral("Im22_1")).Tag, 4) << "the 2x2 panel keeps what it showed";
}

} // namespace

namespace {

TEST_F(Puzzle, HugeListEntry)
{
    // One line of 2097152 letters, which takes as many bytes in the cp1251 file.
    const QString huge(2 * 1024 * 1024, QChar(u'ж'));
    tree.write(listPathOf(mode("Im_2x2")), cp1251(QStringLiteral("Кот\r\n") + huge + QStringLiteral("\r\nДом")));
    enter("Im_2x2");
    ASSERT_EQ(combo()->count(), 3);
    // entry() gives the line as it stands in the file, itemText() the shortened one that is shown.
    EXPECT_EQ(combo()->entry(1), huge);
    pickWithMouse(2);
    // The picture's number goes with its name, not with its row: the third line is "Дом", which is
    // picture 2, so entry 2 does not mean picture 3 here.
    EXPECT_EQ(tile(1)->content().bitmap, piece(puzzle->settings(), 1, 2));
    pickWithMouse(1);
    EXPECT_EQ(combo()->currentIndex(), 1);
    // Exactly one message: the good entry picked before raised none. The failed one stays selected
    // all the same.
    ASSERT_EQ(errors.messages.size(), 1);
    EXPECT_EQ(errors.messages[0], QStringLiteral("Cannot open file Images\\Diruriz\\2x2\\") + huge + QStringLiteral(".bmp"))
        << "the deal gets the entry whole";
    const auto box = ui::makeErrorBox(errors.messages[0]);
    // Zero-width spaces, which let long text wrap, are taken out so that the visible letters can
    // be compared.
    const QString shown = box->text().remove(QChar(0x200B));
    // The box shortens a message of over two million letters but keeps its end, where the file's
    // extension stands.
    EXPECT_LT(shown.size(), 700);
    EXPECT_TRUE(shown.endsWith(QStringLiteral("жжж.bmp.")));
    // The list shows the line cut short: measuring and drawing two megabytes of
    // text would freeze the window.
    EXPECT_EQ(combo()->itemText(1).size(), ui::ComboBox::kShownEntryLength + 1);
}

} // namespace

namespace {

// Counts how often the list's entries are read for showing.
class CountingModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;
    // Counts the requests for the text alone; those for fonts, sizes or colours pass uncounted.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role == Qt::DisplayRole)
            ++reads;
        return QStandardItemModel::data(index, role);
    }
    // Mutable because data() is const.
    mutable int reads = 0;
};

TEST_F(Puzzle, TheOpenListShowsThatItIsLong)
{
    // One count below the eight visible entries and one above.
    for (const int entries : {3, 12}) {
        SCOPED_TRACE(entries);
        QByteArray list;
        for (int i = 0; i < entries; ++i)
            list += cp1251(QStringLiteral("Картинка %1\r\n").arg(i));
        tree.write(listPathOf(mode("Im_4x4")), list);
        // In the first round there are no windows yet. In the second the mode has to be left and
        // chosen again, so that the rewritten list is read.
        if (!puzzle)
            createWindows();
        else
            click(control(QStringLiteral("Image7"))); // back to the menu
        chooseMode("Im_4x4");
        click(combo());
        QAbstractItemView *view = combo()->view();
        ASSERT_TRUE(waitFor([&] { return view->isVisible(); }));
        // A scroll bar whenever more entries than the eight shown; entries
        // 16 pixels high.
        EXPECT_EQ(view->verticalScrollBar()->isVisible(), entries > 8);
        EXPECT_EQ(view->visualRect(view->model()->index(0, 0)).height(), 16);
        // The list hangs below the box and leaves the box whole in view.
        const int boxBottom = combo()->mapToGlobal(QPoint(0, combo()->height() - 1)).y();
        // boxBottom is the box's last row of pixels, so the list has to start at least one row
        // lower.
        EXPECT_GT(view->window()->geometry().top(), boxBottom);
        key(view, Qt::Key_Escape);
        // The next round clicks on the back picture, which an open popup would keep from getting
        // the click.
        ASSERT_TRUE(waitFor([&] { return !view->isVisible(); }));
    }
}

TEST_F(Puzzle, AListOf200000EntriesOpensAtOnce)
{
    QByteArray list;
    for (int i = 0; i < 200000; ++i)
        list += cp1251(QStringLiteral("Картинка %1\r\n").arg(i));
    tree.write(listPathOf(mode("Im_3x3")), list);
    createWindows();
    // The list box must exist before its model can be exchanged, and no mode has been shown yet.
    puzzle->buildPanels();
    // Owned by the puzzle window: setModel() does not take ownership.
    auto *model = new CountingModel(puzzle.get());
    // Exchanged before the mode is chosen, so that the entries are filled into the counting model.
    puzzlePart<ui::ComboBox>(QStringLiteral("ComboBox3"))->setModel(model);
    chooseMode("Im_3x3");
    ASSERT_EQ(combo()->count(), 200000);
    // Leaves out what filling the list has read.
    model->reads = 0;
    click(combo());
    ASSERT_TRUE(waitFor([&] { return combo()->view()->isVisible(); }));
    // Lets the list paint itself, so that the reads for the first painting are counted.
    QApplication::processEvents();
    // Opening reads the entries it shows, not every entry of the list: that
    // is what kept the window frozen for seconds.
    EXPECT_LT(model->reads, 2000);
    // Shows that the list really reads through this model; otherwise the limit above would hold
    // with nothing counted.
    EXPECT_GT(model->reads, 0);
    key(combo()->view(), Qt::Key_Escape);
}

} // namespace

namespace {

TEST_F(Puzzle, APictureOfThePlayersOwnIsDealtAfterTheBundledOnes)
{
    tree.write("photo.jpg", jpegBytes(coordPicture(500, 400, 7)));
    // Added before the mode is entered, so that the list is read with the new line in it.
    pictures::Writer(tree.root())
        .add(mode("Im_povorot_3x3"), QStringLiteral("Моя кошка"), pictures::makePicture(tree.path("photo.jpg")));
    enter("Im_povorot_3x3");
    ASSERT_EQ(combo()->count(), 4);
    EXPECT_EQ(combo()->entry(3), QStringLiteral("Моя кошка"));
    pickWithMouse(3);
    // The tiles are compared with the stored picture, not with the photo, whose 500 x 400 pixels
    // were made into a square on the way.
    const QImage added = decodeBmp(tree.read(QStringLiteral("Images/Diruriz/Povorot_3x3/Моя кошка.bmp")));
    ASSERT_EQ(added.size(), QSize(kPictureEdge, kPictureEdge));
    const ModeSettings &m = puzzle->settings();
    for (int k = 1; k <= 9; ++k) {
        // Tiles are numbered row by row from 1. For k = 6, r is 1 and c is 2, so its piece starts
        // at (232, 116).
        const int r = (k - 1) / 3, c = (k - 1) % 3;
        EXPECT_EQ(shown(tile(k)), added.copy(c * 116, r * 116, 116, 116)) << k;
        EXPECT_EQ(tile(k)->Tag(), 50 + k);
    }
    EXPECT_FALSE(slot(m.SampleName).transparent);
    drag(tile(5), cell(5));
    EXPECT_EQ(cell(5)->Tag(), 55);
}

} // namespace
