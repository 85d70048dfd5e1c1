// Playing without a mouse: every mode from the menu to a finished picture by
// the keyboard alone and by touch alone, and what a screen reader hears of
// the menu and the panels, driven by real key, touch and mouse events.

#include "core/turned_tiles.h"
#include "tests/ui/harness.h"
#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QPointingDevice>
#include <QScopeGuard>
#include <qpa/qwindowsysteminterface.h>

using namespace mozaika;
using namespace mozaika::test;

namespace {

// What Qt tells screen readers of the windows, recorded while a test runs.
std::vector<std::pair<QAccessible::Event, QObject *>> heard;

class Access : public Windows {
protected:
    void SetUp() override
    {
        Windows::SetUp();
        heard.clear();
        hearing = hearAccessibilityEvents([](QAccessibleEvent *event) { heard.emplace_back(event->type(), event->object()); });
    }
    void TearDown() override
    {
        hearing.reset();
        Windows::TearDown();
    }
    std::shared_ptr<void> hearing;

    QWidget *panel() const { return puzzlePart<QWidget>(puzzle->settings().PanelName); }
    QWidget *focused() const { return QApplication::focusWidget(); }
    void keyOn(QWidget *window, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(window->window()->windowHandle(), k, mods);
    }
    // The menu's mode picture of a row, reached from «Выход» with Tab only.
    void chooseModeWithKeys(const ModeRow &row)
    {
        ASSERT_EQ(focused(), menuPart<QWidget>("BitBtn1")) << "the keyboard starts on «Выход»";
        for (size_t i = 0; i <= rowIndex(row); ++i)
            keyOn(menu.get(), Qt::Key_Tab);
        ASSERT_EQ(focused(), menuPart<QWidget>(row.button.toLatin1().constData()));
        keyOn(menu.get(), Qt::Key_Return);
        ASSERT_TRUE(puzzle->isVisible());
        ASSERT_TRUE(waitFor([&] { return puzzle->alphaBlendValue() == 255; }));
        ASSERT_TRUE(QTest::qWaitForWindowActive(puzzle.get()));
        ASSERT_TRUE(panel()->hasFocus());
    }
    // The first picture of the list, from the keyboard: Tab to the list,
    // Down deals it and gives the keyboard back to the panel.
    void dealFirstWithKeys()
    {
        keyOn(puzzle.get(), Qt::Key_Tab);
        ASSERT_EQ(focused(), combo());
        keyOn(puzzle.get(), Qt::Key_Down);
        ASSERT_EQ(combo()->currentIndex(), 0);
        ASSERT_TRUE(panel()->hasFocus());
    }

    // Where the cursor is, as the test keeps count.
    struct Place {
        Grid grid = Grid::Source;
        int row = 0, col = 0;
    };
    ui::ImageControl *slotAt(const Place &p) const
    {
        const ModeRow &row = *findRow();
        for (const SlotPlace &place : slotPlaces(row))
            if (place.grid == p.grid && place.row == p.row && place.col == p.col)
                return control(place.name);
        return nullptr;
    }
    const ModeRow *findRow() const
    {
        for (const ModeRow &row : modeTable())
            if (row.settings.PanelName == puzzle->settings().PanelName)
                return &row;
        return nullptr;
    }
    // Moves the cursor from `at` to `to` with arrows; the gap between the
    // grids is crossed sideways.
    void cursorTo(Place &at, const Place &to)
    {
        const int edge = puzzle->settings().GridLast + 1;
        const auto column = [&](const Place &p) { return p.grid == Grid::Target ? p.col : edge + p.col; };
        for (int dx = column(to) - column(at); dx != 0; dx += dx > 0 ? -1 : 1)
            keyOn(puzzle.get(), dx > 0 ? Qt::Key_Right : Qt::Key_Left);
        for (int dy = to.row - at.row; dy != 0; dy += dy > 0 ? -1 : 1)
            keyOn(puzzle.get(), dy > 0 ? Qt::Key_Down : Qt::Key_Up);
        at = to;
        ASSERT_EQ(puzzle->cursor().slotUnder(), slotAt(to));
    }
    // Piece k at the target grid's row and column of its number, upright.
    void expectFinished(int seed)
    {
        const ModeSettings &m = puzzle->settings();
        const int edge = m.GridLast + 1;
        for (int r = 0; r < edge; ++r)
            for (int c = 0; c < edge; ++c)
                EXPECT_EQ(slotAt({Grid::Target, r, c})->content().bitmap, piece(m, r * edge + c + 1, seed))
                    << r << "," << c;
    }
    // The place of the slot holding piece k, and whether it is upright.
    Place whereIs(int k) const
    {
        const int edge = puzzle->settings().GridLast + 1;
        for (Grid grid : {Grid::Source, Grid::Target})
            for (int r = 0; r < edge; ++r)
                for (int c = 0; c < edge; ++c)
                    if (numberIn(slotAt({grid, r, c})) == k)
                        return {grid, r, c};
        ADD_FAILURE() << "no piece " << k;
        return {};
    }
    // The number of the piece a slot holds, as the board tells it; 0: none.
    int numberIn(ui::ImageControl *slot) const
    {
        const std::optional<Board::Piece> piece = puzzle->board().pieceAt(slot->content());
        return piece ? piece->number : 0;
    }
    bool upright(ui::ImageControl *slot) const
    {
        const std::optional<Board::Piece> piece = puzzle->board().pieceAt(slot->content());
        return piece && piece->quarters == 0;
    }
};

class EveryMode : public Access, public ::testing::WithParamInterface<ModeRow> {};
INSTANTIATE_TEST_SUITE_P(AllModes, EveryMode, ::testing::ValuesIn(modeTable()),
                         [](const auto &info) { return info.param.button.toStdString(); });

// A whole game from the keyboard alone: the menu's picture with Tab and
// Enter, a picture with Tab and Down, every piece picked up with Enter,
// carried with the arrows, put down with Space, and turned upright with R.
TEST_P(EveryMode, IsPlayedToTheEndFromTheKeyboardAlone)
{
    createWindows();
    chooseModeWithKeys(GetParam());
    dealFirstWithKeys();
    const int edge = puzzle->settings().GridLast + 1;
    keyOn(puzzle.get(), Qt::Key_Right); // the first arrow shows the cursor
    Place at;
    ASSERT_EQ(puzzle->cursor().slotUnder(), slotAt(at)) << "on the right grid's top-left tile";
    if (puzzle->settings().rotates())
        keyOn(puzzle.get(), Qt::Key_Menu); // one piece turned away, to be turned back
    for (int r = 0; r < edge; ++r)
        for (int c = 0; c < edge; ++c) {
            const int k = r * edge + c + 1;
            const Place target{Grid::Target, r, c};
            cursorTo(at, whereIs(k));
            keyOn(puzzle.get(), Qt::Key_Return);
            ASSERT_EQ(puzzle->cursor().picked(), slotAt(at));
            cursorTo(at, target);
            keyOn(puzzle.get(), Qt::Key_Space);
            ASSERT_EQ(puzzle->cursor().picked(), nullptr);
            ASSERT_EQ(numberIn(slotAt(target)), k);
            for (int turns = 0; turns < 4 && !upright(slotAt(target)); ++turns)
                keyOn(puzzle.get(), Qt::Key_R);
            ASSERT_TRUE(upright(slotAt(target)));
        }
    expectFinished(1);
    EXPECT_TRUE(errors.messages.isEmpty()) << errors.messages.join(QLatin1Char('\n')).toStdString();
}

// A whole game by touch alone: a finger taps the menu's picture and the
// list, drags each piece, and holds still on a piece to turn it.
TEST_P(EveryMode, IsPlayedToTheEndByTouchAlone)
{
    createWindows();
    QPointingDevice *screen = touchScreen();
    const auto tap = [&](QWidget *at) {
        QWidget *window = at->window();
        const QPoint p = windowPos(at);
        QTest::touchEvent(window, screen).press(0, p, window);
        QTest::touchEvent(window, screen).release(0, p, window);
        QCoreApplication::processEvents();
    };
    const auto slide = [&](QWidget *from, QWidget *to) {
        QWidget *window = from->window();
        QTest::touchEvent(window, screen).press(0, windowPos(from), window);
        QTest::touchEvent(window, screen).move(0, windowPos(from) + QPoint(12, 12), window);
        QTest::touchEvent(window, screen).move(0, windowPos(to), window);
        QTest::touchEvent(window, screen).release(0, windowPos(to), window);
        QCoreApplication::processEvents();
    };
    tap(menuPart<QWidget>(GetParam().button.toLatin1().constData()));
    ASSERT_TRUE(waitFor([&] { return puzzle->isVisible() && puzzle->alphaBlendValue() == 255; }));
    pickWithMouse(0); // the list's own popup; a finger's tap there is a click
    const int edge = puzzle->settings().GridLast + 1;
    const auto holdStill = [&](ui::ImageControl *slot) {
        const int tag = slot->Tag();
        QWidget *window = slot->window();
        QTest::touchEvent(window, screen).press(0, windowPos(slot), window);
        EXPECT_TRUE(waitFor([&] { return slot->Tag() != tag; }, 5000)) << "held still, it turns";
        QTest::touchEvent(window, screen).release(0, windowPos(slot), window);
        QCoreApplication::processEvents();
        EXPECT_EQ(slot->Tag(), (tag + 50) % 200) << "one turn, and no swap after it";
    };
    if (puzzle->settings().rotates())
        holdStill(tile(1)); // one piece turned away, to be turned back
    for (int r = 0; r < edge; ++r)
        for (int c = 0; c < edge; ++c) {
            const int k = r * edge + c + 1;
            const Place target{Grid::Target, r, c};
            const Place from = whereIs(k);
            if (from.grid != target.grid || from.row != target.row || from.col != target.col)
                slide(slotAt(from), slotAt(target));
            ASSERT_EQ(numberIn(slotAt(target)), k);
            // Held still: the turn comes after half a second, and no swap.
            for (int turns = 0; turns < 4 && !upright(slotAt(target)); ++turns)
                holdStill(slotAt(target));
            ASSERT_TRUE(upright(slotAt(target)));
        }
    expectFinished(1);
}

// A rotation mosaic's picture as the game stores it, each tile turned away
// from upright: dealt so, each piece needs its own count of turns, and that
// many presses of R, or of the right button, finish the picture.
class TurnedPictures : public Access, public ::testing::WithParamInterface<ModeRow> {
protected:
    void SetUp() override
    {
        Access::SetUp();
        const ModeSettings &m = GetParam().settings;
        tree.write(folderOf(m) + kPictureNames[0] + QStringLiteral(".bmp"),
                   bmpBytes(storedForDealing(coordPicture(kPictureEdge, kPictureEdge, 1), m)));
    }
    // Each piece dealt turned, and where it is.
    void expectDealtTurned()
    {
        const ModeSettings &m = puzzle->settings();
        for (int k = 1; k <= m.CellCount; ++k)
            EXPECT_NE(slotAt(whereIs(k))->content().bitmap, piece(m, k, 1)) << "piece " << k << " is dealt upright";
    }
};
std::vector<ModeRow> rotationRows()
{
    std::vector<ModeRow> rows;
    for (const ModeRow &row : modeTable())
        if (row.settings.rotates())
            rows.push_back(row);
    return rows;
}
INSTANTIATE_TEST_SUITE_P(RotationModes, TurnedPictures, ::testing::ValuesIn(rotationRows()),
                         [](const auto &info) { return info.param.button.toStdString(); });

TEST_P(TurnedPictures, ArePlayedToTheEndWithRPressedAsOftenAsEachPieceNeeds)
{
    createWindows();
    chooseModeWithKeys(GetParam());
    dealFirstWithKeys();
    expectDealtTurned();
    const ModeSettings &m = puzzle->settings();
    const int edge = m.GridLast + 1;
    keyOn(puzzle.get(), Qt::Key_Right);
    Place at;
    for (int r = 0; r < edge; ++r)
        for (int c = 0; c < edge; ++c) {
            const int k = r * edge + c + 1;
            cursorTo(at, whereIs(k));
            keyOn(puzzle.get(), Qt::Key_Return);
            cursorTo(at, {Grid::Target, r, c});
            keyOn(puzzle.get(), Qt::Key_Return);
            for (int turn = 0; turn < turnsToUpright(m, k); ++turn)
                keyOn(puzzle.get(), Qt::Key_R);
        }
    expectFinished(1);
}

TEST_P(TurnedPictures, ArePlayedToTheEndWithTheRightButtonPressedAsOftenAsEachPieceNeeds)
{
    createWindows();
    chooseMode(GetParam().button.toLatin1().constData());
    pickWithMouse(0);
    expectDealtTurned();
    const ModeSettings &m = puzzle->settings();
    const int edge = m.GridLast + 1;
    for (int r = 0; r < edge; ++r)
        for (int c = 0; c < edge; ++c) {
            const int k = r * edge + c + 1;
            drag(slotAt(whereIs(k)), slotAt({Grid::Target, r, c}));
            for (int turn = 0; turn < turnsToUpright(m, k); ++turn)
                click(slotAt({Grid::Target, r, c}), Qt::RightButton);
        }
    expectFinished(1);
}

// Another program's window closes and the window manager hands the keyboard
// to the menu behind the puzzle window (openbox does): the puzzle window
// takes it back, and the keys pressed meanwhile reach the game in view, so
// that Down, Down, Enter choose no other mode unseen.
TEST_F(Access, TheMenuBehindTheGameNeverHoldsTheKeyboard)
{
    createWindows();
    chooseModeWithKeys(modeRow("Im_3x3"));
    dealFirstWithKeys();
    const auto before = boardState();
    menu->activateWindow();
    for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return})
        QTest::keyClick(menu->windowHandle(), k);
    EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == puzzle.get(); })) << "the keyboard is given back";
    EXPECT_EQ(puzzle->settings().PanelName, modeRow("Im_3x3").settings.PanelName) << "another mode was chosen unseen";
    EXPECT_EQ(boardState(), before) << "the game in view is as it was";
    EXPECT_TRUE(puzzle->cursor().shown()) << "the keys went to the game in view";
    EXPECT_TRUE(panel()->hasFocus());
}

// Mid-game, Tab takes the keyboard to the picture list: the list shows it
// holds it (its text highlighted, as a Windows drop-down list does) and the
// board's yellow frame goes, so that one focus mark alone is in view and a
// child sees that an arrow now deals. Shift+Tab brings both back.
TEST_F(Access, TabMovesTheOneFocusMarkFromTheBoardToTheList)
{
    createWindows();
    chooseModeWithKeys(modeRow("Im_2x2"));
    dealFirstWithKeys();
    keyOn(puzzle.get(), Qt::Key_Right);
    const auto yellowOver = [&](QWidget *control) {
        const QImage shown = grab(puzzle.get()).copy(QRect(control->mapTo(puzzle.get(), QPoint()), control->size()));
        int yellow = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                yellow += shown.pixel(x, y) == qRgb(255, 214, 0);
        return yellow;
    };
    const auto highlighted = [&] {
        const QImage shown = grab(puzzle.get()).copy(QRect(combo()->mapTo(puzzle.get(), QPoint()), combo()->size()));
        const QRgb mark = combo()->palette().color(QPalette::Highlight).rgb();
        int marked = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                marked += shown.pixel(x, y) == mark;
        return marked;
    };
    ui::ImageControl *under = puzzle->cursor().slotUnder();
    ASSERT_TRUE(under);
    EXPECT_GT(yellowOver(under), 100) << "the board's frame";
    EXPECT_EQ(highlighted(), 0);
    keyOn(puzzle.get(), Qt::Key_Tab);
    ASSERT_EQ(focused(), combo());
    EXPECT_EQ(yellowOver(under), 0) << "the board's frame stays while the list has the keyboard";
    EXPECT_GT(highlighted(), 200) << "the list does not show that it has the keyboard";
    keyOn(puzzle.get(), Qt::Key_Backtab);
    ASSERT_TRUE(panel()->hasFocus());
    EXPECT_GT(yellowOver(under), 100) << "the frame comes back where it was";
    EXPECT_EQ(highlighted(), 0);
    // The list's keys still deal.
    keyOn(puzzle.get(), Qt::Key_Tab);
    keyOn(puzzle.get(), Qt::Key_Down);
    EXPECT_EQ(combo()->currentIndex(), 1);
    // A click on the list shows nothing new: mouse play looks as it did.
    click(combo());
    ASSERT_TRUE(waitFor([&] { return combo()->view()->isVisible(); }));
    key(combo()->view(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return !combo()->view()->isVisible(); }));
    EXPECT_EQ(highlighted(), 0);
}

// The key marked R turns a tile in every layout, as the system reports it:
// its letter in the Latin and the Russian layouts («к»), and the key itself
// in any other (Windows' virtual key R; the R position's key code on X11 and
// Wayland). Another letter turns nothing.
TEST_F(Access, TheKeyMarkedRTurnsInEveryLayout)
{
    createWindows();
    chooseModeWithKeys(modeRow("Im_povorot_2x2"));
    dealFirstWithKeys();
    keyOn(puzzle.get(), Qt::Key_Right);
    ui::ImageControl *under = puzzle->cursor().slotUnder();
    ASSERT_TRUE(under);
    struct Case {
        const char *layout;
        int key;
        QString text;
        quint32 scanCode, virtualKey;
        bool turns;
    };
    const Case cases[] = {
        {"English, X11", Qt::Key_R, QStringLiteral("r"), 27, 0x72, true},
        {"Russian, X11", 0x41a, QStringLiteral("к"), 27, 0x6cb, true},
        {"Russian with Caps Lock, X11", 0x41a, QStringLiteral("К"), 27, 0x6ab, true},
        {"English, Windows", Qt::Key_R, QStringLiteral("r"), 0x13, 0x52, true},
        {"Russian, Windows", 0x41a, QStringLiteral("к"), 0x13, 0x52, true},
        {"Greek, the key marked R", 0x3a1, QStringLiteral("ρ"), 27, 0x52, true},
        {"Russian phonetic, «к» elsewhere", 0x41a, QStringLiteral("к"), 45, 0x4b, true},
        {"English, K", Qt::Key_K, QStringLiteral("k"), 45, 0x4b, false},
        {"Russian, «л» (English K)", 0x41b, QStringLiteral("л"), 45, 0x4b, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.layout);
        const int before = under->Tag();
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
            QWindowSystemInterface::handleExtendedKeyEvent(puzzle->windowHandle(), type, c.key, Qt::NoModifier,
                                                           c.scanCode, c.virtualKey, 0, c.text);
        QCoreApplication::processEvents();
        EXPECT_EQ(under->Tag(), c.turns ? (before + 50) % 200 : before);
    }
}

// Enter, and the keypad's Enter, press the focused button as Space does, as
// on Windows: «Выход» in the menu, «Выход в меню» in the puzzle window.
// Once the keyboard is in use, «Выход» shows plainly that it holds it; at
// the start, before any key, it looks as it always did.
TEST_F(Access, EnterPressesTheFocusedButtonAndTheExitButtonShowsItsFocus)
{
    for (const Qt::KeyboardModifiers keypad : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::KeypadModifier)}) {
        SCOPED_TRACE(keypad ? "the keypad's Enter" : "Enter");
        createWindows();
        auto *exit = menuPart<QWidget>("BitBtn1");
        ASSERT_EQ(focused(), exit);
        const auto blackAtTheEdge = [&] {
            const QImage shown = exit->grab().toImage();
            int black = 0;
            for (int x = 0; x < shown.width(); ++x)
                black += shown.pixelColor(x, 3).rgb() == qRgb(0, 0, 0);
            return black;
        };
        EXPECT_LT(blackAtTheEdge(), exit->width() / 4) << "a mouse player's start looks as it did";
        keyOn(menu.get(), Qt::Key_Tab);
        keyOn(menu.get(), Qt::Key_Backtab);
        ASSERT_EQ(focused(), exit);
        EXPECT_GT(blackAtTheEdge(), exit->width() / 3) << "«Выход» does not show that it holds the keyboard";

        chooseModeWithKeys(modeRow("Im_4x4"));
        auto *back = puzzlePart<QWidget>(QStringLiteral("Image7"));
        while (focused() != back)
            keyOn(puzzle.get(), Qt::Key_Tab);
        keyOn(puzzle.get(), Qt::Key_Enter, keypad);
        EXPECT_FALSE(puzzle->isVisible()) << "«Выход в меню» was not pressed";
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == menu.get(); }));
        menu->activateWindow();
        for (int i = 0; i < 3 && focused() != exit; ++i)
            keyOn(menu.get(), Qt::Key_Backtab);
        ASSERT_EQ(focused(), exit);
        keyOn(menu.get(), keypad ? Qt::Key_Enter : Qt::Key_Return, keypad);
        EXPECT_EQ(terminations, 1) << "«Выход» was not pressed";
        puzzle.reset();
        menu.reset();
        terminations = 0;
    }
}

// The keyboard's pick and put-down does exactly what a drop of that slot on
// that slot does with the mouse, whatever the two hold: an empty cell onto a
// piece, a piece onto an empty cell, a turned empty cell (which carries a
// turn), a slot onto itself.
TEST_F(Access, PickingUpAndPuttingDownIsADropOfThatSlotOnThatSlot)
{
    struct Case {
        const char *what;
        Place from, to;
        bool turnTheCellFirst;
    };
    const Case cases[] = {
        {"an empty cell onto a piece", {Grid::Target, 0, 0}, {Grid::Source, 0, 0}, false},
        {"a piece onto an empty cell", {Grid::Source, 1, 1}, {Grid::Target, 1, 0}, false},
        {"a turned empty cell onto a piece", {Grid::Target, 0, 1}, {Grid::Source, 1, 0}, true},
        {"a piece onto itself", {Grid::Source, 0, 1}, {Grid::Source, 0, 1}, false},
        {"an empty cell onto itself", {Grid::Target, 1, 1}, {Grid::Target, 1, 1}, false},
    };
    createWindows();
    chooseModeWithKeys(modeRow("Im_povorot_2x2"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // By the mouse.
        pickWithMouse(0);
        if (c.turnTheCellFirst)
            click(slotAt(c.from), Qt::RightButton);
        drag(slotAt(c.from), slotAt(c.to));
        const auto byMouse = boardState();
        // By the keyboard, on the same board dealt again.
        pickWithMouse(1);
        pickWithMouse(0);
        panel()->setFocus();
        keyOn(puzzle.get(), Qt::Key_Right);
        Place at;
        cursorTo(at, c.from);
        if (c.turnTheCellFirst)
            keyOn(puzzle.get(), Qt::Key_R);
        keyOn(puzzle.get(), Qt::Key_Return);
        cursorTo(at, c.to);
        keyOn(puzzle.get(), Qt::Key_Return);
        EXPECT_EQ(puzzle->cursor().picked(), nullptr);
        EXPECT_TRUE(boardState() == byMouse);
    }
}

// Quicker keyboard play: Home and End go to a row's first and last slot,
// Page Up and Page Down to the same row and column of the other grid. F1
// shows a small card of the controls, in Russian, which Escape, F1 or a
// click closes, giving the keyboard back to the board; nothing of it shows
// unless asked for.
TEST_F(Access, HomeEndAndThePageKeysJumpAndF1ShowsTheControls)
{
    createWindows();
    chooseModeWithKeys(modeRow("Im_povorot_4x4"));
    dealFirstWithKeys();
    keyOn(puzzle.get(), Qt::Key_Right);
    Place at;
    keyOn(puzzle.get(), Qt::Key_Down);
    keyOn(puzzle.get(), Qt::Key_End);
    EXPECT_EQ(puzzle->cursor().slotUnder(), slotAt({Grid::Source, 1, 3}));
    keyOn(puzzle.get(), Qt::Key_PageDown);
    EXPECT_EQ(puzzle->cursor().slotUnder(), slotAt({Grid::Target, 1, 3}));
    keyOn(puzzle.get(), Qt::Key_Home);
    EXPECT_EQ(puzzle->cursor().slotUnder(), slotAt({Grid::Target, 1, 0}));
    keyOn(puzzle.get(), Qt::Key_PageUp);
    EXPECT_EQ(puzzle->cursor().slotUnder(), slotAt({Grid::Source, 1, 0}));

    EXPECT_FALSE(puzzle->findChild<QWidget *>(QStringLiteral("help"))) << "nothing of it until asked for";
    const auto board = boardState();
    for (const char *closing : {"Escape", "F1", "a click"}) {
        SCOPED_TRACE(closing);
        keyOn(puzzle.get(), Qt::Key_F1);
        auto *card = puzzle->findChild<QWidget *>(QStringLiteral("help"));
        ASSERT_TRUE(card && card->isVisible());
        EXPECT_TRUE(card->hasFocus()) << "a screen reader reads it";
        const QString words = QAccessible::queryAccessibleInterface(card)->text(QAccessible::Description);
        for (const char *part : {"Мышь", "правая кнопка", "Клавиатура", "Home и End", "Page Down", "R (или К)",
                                 "Палец или перо", "Escape, F1 или щелчок"})
            EXPECT_TRUE(words.contains(QString::fromUtf8(part))) << part;
        EXPECT_TRUE(QRect(QPoint(), panel()->size()).contains(card->geometry())) << "it fits the panel";
        keyOn(puzzle.get(), Qt::Key_Down); // the card's, not the board's
        if (QByteArray(closing) == "Escape")
            keyOn(puzzle.get(), Qt::Key_Escape);
        else if (QByteArray(closing) == "F1")
            keyOn(puzzle.get(), Qt::Key_F1);
        else
            click(card);
        EXPECT_FALSE(card->isVisible());
        EXPECT_TRUE(panel()->hasFocus());
        EXPECT_TRUE(puzzle->isVisible()) << "Escape closed the card, not the game";
        if (QByteArray(closing) != "a click") {
            EXPECT_EQ(puzzle->cursor().slotUnder(), slotAt({Grid::Source, 1, 0})) << "the keys went to the card";
        }
    }
    EXPECT_EQ(boardState(), board);
}

// Each grid is a table for screen readers, of its rows and columns, whose
// cells are its slots; the panel holds the two tables, not the slots, and
// the sample once (not its caption too).
TEST_P(EveryMode, EachGridIsATableOfItsSlots)
{
    createWindows();
    chooseModeWithKeys(GetParam());
    const int edge = puzzle->settings().GridLast + 1;
    QAccessibleInterface *board = QAccessible::queryAccessibleInterface(panel());
    QList<QAccessibleInterface *> tables;
    for (int i = 0; i < board->childCount(); ++i) {
        QAccessibleInterface *part = board->child(i);
        ASSERT_TRUE(part);
        EXPECT_NE(part->role(), QAccessible::Cell) << "a slot among the panel's own parts";
        if (part->role() == QAccessible::Table)
            tables << part;
    }
    ASSERT_EQ(tables.size(), 2);
    int samples = 0;
    for (int i = 0; i < board->childCount(); ++i)
        samples += board->child(i)->text(QAccessible::Name) == QStringLiteral("Образец") ? 1 : 0;
    EXPECT_EQ(samples, 1) << "the sample is heard once, not its caption too";
    for (QAccessibleInterface *table : tables) {
        const Grid grid = table->text(QAccessible::Name) == QStringLiteral("Поле сборки") ? Grid::Target : Grid::Source;
        SCOPED_TRACE(table->text(QAccessible::Name).toStdString());
        QAccessibleTableInterface *rows = table->tableInterface();
        ASSERT_TRUE(rows);
        EXPECT_EQ(rows->rowCount(), edge);
        EXPECT_EQ(rows->columnCount(), edge);
        EXPECT_EQ(table->childCount(), edge * edge);
        EXPECT_EQ(table->parent()->object(), panel());
        for (int r = 0; r < edge; ++r)
            for (int c = 0; c < edge; ++c) {
                QAccessibleInterface *cell = rows->cellAt(r, c);
                ASSERT_TRUE(cell);
                EXPECT_EQ(cell->object(), slotAt({grid, r, c}));
                EXPECT_EQ(cell->role(), QAccessible::Cell);
                EXPECT_EQ(cell->parent(), table);
                EXPECT_EQ(table->indexOfChild(cell), r * edge + c);
                ASSERT_TRUE(cell->tableCellInterface());
                EXPECT_EQ(cell->tableCellInterface()->rowIndex(), r);
                EXPECT_EQ(cell->tableCellInterface()->columnIndex(), c);
                EXPECT_EQ(cell->tableCellInterface()->table(), table);
            }
    }
}

TEST_F(Access, TheMenuIsReachedWithTabAndUpAndDownAndShowsItsFocus)
{
    createWindows();
    ASSERT_EQ(focused(), menuPart<QWidget>("BitBtn1"));
    QStringList order;
    for (int i = 0; i < 6; ++i) {
        keyOn(menu.get(), Qt::Key_Tab);
        order << focused()->objectName();
    }
    EXPECT_EQ(order, (QStringList{"Im_2x2", "Im_3x3", "Im_4x4", "Im_povorot_2x2", "Im_povorot_3x3", "Im_povorot_4x4"}));
    keyOn(menu.get(), Qt::Key_Tab);
    EXPECT_EQ(focused(), menuPart<QWidget>("BitBtn1")) << "and round again";
    keyOn(menu.get(), Qt::Key_Backtab);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("Im_povorot_4x4"));
    keyOn(menu.get(), Qt::Key_Up);
    keyOn(menu.get(), Qt::Key_Up);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("Im_povorot_2x2"));
    keyOn(menu.get(), Qt::Key_Down);
    EXPECT_EQ(focused()->objectName(), QStringLiteral("Im_povorot_3x3"));

    // A clear frame while it has the keyboard; none once it has not.
    QWidget *picture = focused();
    const QRect place(picture->mapTo(menu.get(), QPoint()), picture->size());
    const QImage framed = grab(menu.get()).copy(place);
    keyOn(menu.get(), Qt::Key_Tab);
    const QImage plain = grab(menu.get()).copy(place);
    EXPECT_EQ(plain, menuPart<ui::ImageControl>("Im_povorot_3x3")->content().bitmap) << "the picture as it is";
    EXPECT_NE(framed, plain);
    EXPECT_EQ(framed.pixel(3, 3), qRgb(0, 0, 0)) << "the frame's dark edge";

    // Space does what a click does.
    keyOn(menu.get(), Qt::Key_Backtab);
    keyOn(menu.get(), Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return puzzle->isVisible(); }));
    EXPECT_EQ(puzzle->settings().PanelName, QStringLiteral("Panel_povorot_3"));
}

TEST_F(Access, AClickOnAModePictureLeavesNoFocusFrameBehind)
{
    createWindows();
    const QImage before = grab(menu.get());
    click(menuPart<QWidget>("Im_3x3"));
    ASSERT_TRUE(waitFor([&] { return puzzle->alphaBlendValue() == 255; }));
    click(puzzlePart<QWidget>(QStringLiteral("Image6")));
    ASSERT_TRUE(waitFor([&] { return !puzzle->isVisible(); }));
    EXPECT_EQ(grab(menu.get()), before) << "the menu a mouse player comes back to is as it was";
}

TEST_F(Access, EscapePutsATileDownOrLeavesAndTheBackPictureTakesTheKeyboard)
{
    createWindows();
    chooseModeWithKeys(modeTable()[1]);
    dealFirstWithKeys();
    keyOn(puzzle.get(), Qt::Key_Down);
    keyOn(puzzle.get(), Qt::Key_Return);
    ASSERT_TRUE(puzzle->cursor().picked());
    const auto before = boardState();
    keyOn(puzzle.get(), Qt::Key_Left);
    keyOn(puzzle.get(), Qt::Key_Escape);
    EXPECT_EQ(puzzle->cursor().picked(), nullptr);
    EXPECT_EQ(boardState(), before) << "put down, nothing changed";
    EXPECT_TRUE(puzzle->isVisible());

    // The back picture with Tab (after the list), then Enter.
    keyOn(puzzle.get(), Qt::Key_Tab);
    EXPECT_EQ(focused(), combo()) << "the list first";
    keyOn(puzzle.get(), Qt::Key_Tab);
    EXPECT_EQ(focused(), puzzlePart<QWidget>(QStringLiteral("Image6")));
    keyOn(puzzle.get(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return !puzzle->isVisible(); }));

    // And Escape with nothing picked leaves too (the menu's keyboard is on
    // the picture it left from).
    ASSERT_EQ(focused(), menuPart<QWidget>("Im_3x3"));
    keyOn(menu.get(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return puzzle->isVisible() && puzzle->alphaBlendValue() == 255; }));
    keyOn(puzzle.get(), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !puzzle->isVisible(); }));
}

TEST_F(Access, KeysDoWhatTheMouseDoesAndTheMouseHidesTheCursor)
{
    createWindows();
    chooseModeWithKeys(modeTable()[0]); // plain 2x2
    dealFirstWithKeys();
    keyOn(puzzle.get(), Qt::Key_Left);
    keyOn(puzzle.get(), Qt::Key_Left);
    EXPECT_EQ(puzzle->cursor().slotUnder(), slotAt({Grid::Target, 0, 1})) << "across to the left grid's last column";
    keyOn(puzzle.get(), Qt::Key_Left);
    keyOn(puzzle.get(), Qt::Key_Left);
    keyOn(puzzle.get(), Qt::Key_Up);
    EXPECT_EQ(puzzle->cursor().slotUnder(), slotAt({Grid::Target, 0, 0})) << "it stops at the edges";

    // R in a plain mode does what a right button does there: nothing.
    const auto before = boardState();
    keyOn(puzzle.get(), Qt::Key_R);
    keyOn(puzzle.get(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(boardState(), before);

    // Enter twice on one slot: a drop on itself.
    keyOn(puzzle.get(), Qt::Key_Right);
    keyOn(puzzle.get(), Qt::Key_Right);
    keyOn(puzzle.get(), Qt::Key_Return);
    keyOn(puzzle.get(), Qt::Key_Return);
    EXPECT_EQ(boardState(), before);
    EXPECT_TRUE(tree.exists(scratchPath())) << "the scratch file written, as by a drop on itself";

    // The cursor is drawn over the slot, never into it; a mouse press hides it.
    ui::ImageControl *under = puzzle->cursor().slotUnder();
    const QRect place(under->mapTo(puzzle.get(), QPoint()), under->size());
    EXPECT_NE(grab(puzzle.get()).copy(place), under->content().bitmap) << "a frame shows";
    moveTo(puzzlePart<QWidget>(QStringLiteral("Label5")));
    press(puzzlePart<QWidget>(QStringLiteral("Label5")));
    release(puzzlePart<QWidget>(QStringLiteral("Label5")));
    EXPECT_FALSE(puzzle->cursor().shown());
    EXPECT_EQ(grab(puzzle.get()).copy(place), under->content().bitmap) << "gone with the next mouse press";
}

TEST_F(Access, ASecondFingerOrATapMakesNoStraySwap)
{
    createWindows();
    chooseMode("Im_povorot_2x2");
    pickWithMouse(0);
    QPointingDevice *screen = touchScreen();
    const auto before = boardState();
    ui::ImageControl *first = tile(1), *second = cell(1);
    // A tap that does not move.
    QTest::touchEvent(puzzle.get(), screen).press(0, windowPos(first), puzzle.get());
    QTest::touchEvent(puzzle.get(), screen).release(0, windowPos(first), puzzle.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(boardState(), before);
    // A second finger comes and goes while the first slides a little.
    QTest::touchEvent(puzzle.get(), screen).press(0, windowPos(first), puzzle.get());
    QTest::touchEvent(puzzle.get(), screen).stationary(0).press(1, windowPos(second), puzzle.get());
    QTest::touchEvent(puzzle.get(), screen).stationary(0).release(1, windowPos(second), puzzle.get());
    QTest::touchEvent(puzzle.get(), screen).move(0, windowPos(first) + QPoint(20, 0), puzzle.get());
    QTest::touchEvent(puzzle.get(), screen).release(0, windowPos(first) + QPoint(20, 0), puzzle.get());
    QCoreApplication::processEvents();
    EXPECT_EQ(boardState(), before) << "the second finger swapped nothing, the first was not held still";
}

// What a screen reader hears: the menu's buttons, the panel's list, slots,
// sample and back picture, each by name and role, and the cursor's moves,
// picks, swaps and turns as they happen.
// A screen reader hears play (Orca drops a table cell's new name, and Qt 6.4
// has no announcement): the slot under the cursor is the focused object, and
// each change the player makes is said by a fresh focus event on the
// window's news, in words that never say which piece a slot holds; a deal
// says the picture's name as the board takes the keyboard back.
TEST_F(Access, AScreenReaderIsToldEveryPickSwapTurnAndDealAsFocusNews)
{
    createWindows();
    chooseModeWithKeys(modeRow("Im_povorot_2x2"));
    const auto reader = [](QObject *o) { return QAccessible::queryAccessibleInterface(o); };
    const auto focusNews = [&] {
        QStringList said;
        QObject *last = nullptr;
        for (const auto &[what, object] : heard)
            if (what == QAccessible::Focus && object->objectName() == QLatin1String("news")) {
                said << reader(object)->text(QAccessible::Name);
                last = object;
            }
        EXPECT_TRUE(!last || reader(last)->state().focused) << "the news said last has the focus";
        heard.clear();
        return said;
    };
    heard.clear();
    dealFirstWithKeys();
    ASSERT_TRUE(panel()->hasFocus()) << "the board takes the keyboard back";
    const QString description = reader(panel())->text(QAccessible::Description);
    EXPECT_TRUE(description.startsWith(QStringLiteral("Разложена картинка «") + kPictureNames[0] + QStringLiteral("».")))
        << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("Tab — к списку картинок")));
    heard.clear();

    keyOn(puzzle.get(), Qt::Key_Right);
    QWidget *under = puzzle->cursor().slotUnder();
    EXPECT_NE(std::find(heard.begin(), heard.end(), std::make_pair(QAccessible::Focus, (QObject *)under)), heard.end());
    EXPECT_TRUE(reader(under)->state().focused) << "the slot under the cursor is focused";
    EXPECT_TRUE(reader(under)->state().selected);
    heard.clear();
    keyOn(puzzle.get(), Qt::Key_Return);
    EXPECT_EQ(focusNews(), QStringList{QStringLiteral("Взят фрагмент.")});
    keyOn(puzzle.get(), Qt::Key_Right);
    keyOn(puzzle.get(), Qt::Key_Return);
    EXPECT_EQ(focusNews(), QStringList{QStringLiteral("Фрагменты поменялись местами. Здесь фрагмент, не повёрнут.")});
    keyOn(puzzle.get(), Qt::Key_R);
    keyOn(puzzle.get(), Qt::Key_R);
    EXPECT_EQ(focusNews(),
              (QStringList{QStringLiteral("Повёрнут. Здесь фрагмент, повёрнут на 90° по часовой стрелке."),
                           QStringLiteral("Повёрнут. Здесь фрагмент, повёрнут на 180° по часовой стрелке.")}))
        << "each turn is heard, one after the other";
    keyOn(puzzle.get(), Qt::Key_Left);
    keyOn(puzzle.get(), Qt::Key_Return);
    keyOn(puzzle.get(), Qt::Key_Escape);
    EXPECT_EQ(focusNews(), (QStringList{QStringLiteral("Взят фрагмент."), QStringLiteral("Фрагмент положен обратно.")}));
    EXPECT_TRUE(puzzle->isVisible()) << "Escape put the piece back, and left nothing";
}

TEST_F(Access, AScreenReaderHearsEveryControlByNameAndRole)
{
    createWindows();
    const auto reader = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w); };
    const auto name = [&](QWidget *w) { return reader(w)->text(QAccessible::Name); };
    const auto role = [&](QWidget *w) { return reader(w)->role(); };
    const char *buttons[] = {"Im_2x2", "Im_3x3", "Im_4x4", "Im_povorot_2x2", "Im_povorot_3x3", "Im_povorot_4x4"};
    const QStringList names{"Мозаика 2×2", "Мозаика 3×3", "Мозаика 4×4", "Мозаика с поворотами 2×2",
                            "Мозаика с поворотами 3×3", "Мозаика с поворотами 4×4"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(role(menuPart<QWidget>(buttons[i])), QAccessible::Button) << buttons[i];
        EXPECT_EQ(name(menuPart<QWidget>(buttons[i])), names[i]);
        EXPECT_TRUE(reader(menuPart<QWidget>(buttons[i]))->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
    EXPECT_EQ(role(menuPart<QWidget>("BitBtn1")), QAccessible::Button);
    EXPECT_EQ(name(menuPart<QWidget>("BitBtn1")), QStringLiteral("Выход"));

    // A reader's press on a mode picture is a click.
    reader(menuPart<QWidget>("Im_povorot_2x2"))->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_TRUE(waitFor([&] { return puzzle->isVisible() && puzzle->alphaBlendValue() == 255; }));
    EXPECT_EQ(name(panel()), QStringLiteral("Мозаика с поворотами 2×2"));
    EXPECT_EQ(name(combo()), QStringLiteral("Выберите картинку"));
    EXPECT_EQ(role(puzzlePart<QWidget>(QStringLiteral("Image4"))), QAccessible::Button);
    EXPECT_EQ(name(puzzlePart<QWidget>(QStringLiteral("Image4"))), QStringLiteral("Выход в меню"));
    EXPECT_EQ(name(puzzlePart<QWidget>(QStringLiteral("ImP_Obrazetz2"))), QStringLiteral("Образец"));
    // Before a picture is chosen every slot is empty.
    EXPECT_EQ(role(cell(2)), QAccessible::Cell);
    EXPECT_EQ(name(cell(2)), QStringLiteral("Поле сборки, ряд 1, столбец 1: пусто")); // rotation 2x2: cell 2 top-left
    EXPECT_EQ(name(tile(4)), QStringLiteral("Фрагменты, ряд 1, столбец 1: пусто"));

    pickWithMouse(0);
    EXPECT_EQ(name(tile(4)), QStringLiteral("Фрагменты, ряд 1, столбец 1: фрагмент, не повёрнут"));
    EXPECT_EQ(name(cell(2)), QStringLiteral("Поле сборки, ряд 1, столбец 1: пусто"));

    // The cursor's moves, a pick, a swap and a turn are announced.
    heard.clear();
    panel()->setFocus();
    keyOn(puzzle.get(), Qt::Key_Right);
    EXPECT_NE(std::find(heard.begin(), heard.end(), std::make_pair(QAccessible::Focus, (QObject *)tile(4))), heard.end());
    keyOn(puzzle.get(), Qt::Key_R);
    EXPECT_EQ(name(tile(4)), QStringLiteral("Фрагменты, ряд 1, столбец 1: фрагмент, повёрнут на 90° по часовой стрелке"));
    EXPECT_NE(std::find(heard.begin(), heard.end(), std::make_pair(QAccessible::NameChanged, (QObject *)tile(4))), heard.end());
    keyOn(puzzle.get(), Qt::Key_Return);
    EXPECT_TRUE(reader(tile(4))->state().selected);
    EXPECT_NE(std::find(heard.begin(), heard.end(), std::make_pair(QAccessible::StateChanged, (QObject *)tile(4))), heard.end());
    keyOn(puzzle.get(), Qt::Key_Left);
    keyOn(puzzle.get(), Qt::Key_Return);
    EXPECT_FALSE(reader(tile(4))->state().selected);
    EXPECT_EQ(name(tile(4)), QStringLiteral("Фрагменты, ряд 1, столбец 1: пусто"));
    EXPECT_EQ(name(cell(4)), QStringLiteral("Поле сборки, ряд 1, столбец 2: фрагмент, повёрнут на 90° по часовой стрелке"));
    // Never which piece: the names of two pieces are alike.
    EXPECT_EQ(name(tile(3)).section(QLatin1Char(':'), 1), name(tile(2)).section(QLatin1Char(':'), 1));
}

} // namespace
