// The puzzle window: six mode panels built from one template, and one set of
// handlers that serves them all.

#include "ui/puzzle_window.h"

#include "ui/built_in_pictures.h"
#include "core/layout.h"
#include "core/picture.h"
#include "ui/help_card.h"
#include "ui/words.h"
#include "ui/accessibility.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QScopeGuard>

#include <array>
#include <utility>

namespace mozaika::ui {

namespace {

// Names of the template parts that differ from panel to panel; the combo box,
// sample, lines and slots are named by the mode's settings.
struct PanelNames {
    const char *title;
    const char *caption;
    const char *targetFrame;
    const char *sourceFrame;
    const char *sampleCaption;
    const char *back;
};

// In the order of modeTable(), one for each row, which the compiler checks.
constexpr auto kPanelNames = std::to_array<PanelNames>({
    {"Image1", "Label5", "Bevel6", "Bevel5", "Label6", "Image5"},
    {"IM_Zagolovok3", "Label3", "Bevel4", "Bevel3", "Label4", "Image6"},
    {"IM_Zagolovok4", "Label1", "Bevel1", "Bevel2", "Label2", "Image7"},
    {"IM_Zagolovok2_P", "Label7", "Bevel8", "Bevel7", "Label8", "Image4"},
    {"IM_Zagolovok3_P", "Label9", "Bevel10", "Bevel9", "Label10", "Image3"},
    {"IM_Zagolovok4_P", "Label11", "Bevel12", "Bevel11", "Label12", "Image2"},
});
// Both tables are read by rowIndex(row), so a mode added to modeTable() needs its line here, at
// the same position.
static_assert(kPanelNames.size() == kModeCount, "the names of every mode's panel");

// The pictures of the five separator lines of a panel.
const QString *const kLinePictures[] = {&paths::kLines1, &paths::kLines2, &paths::kLines3, &paths::kLines3,
                                        &paths::kLines1};
// buildPanel makes the lines from kPanelLines and onAppearingTick loads their pictures from
// kLinePictures, by the same index. With tables of unequal length a picture would be loaded into a
// line that does not exist, or a line would stay without one.
static_assert(std::size(kLinePictures) == std::size(geometry::kPanelLines));

QString named(const char *latin1) { return QString::fromLatin1(latin1); }

// The key marked R turns, whatever the layout: its letter in the Latin and
// the Cyrillic layouts ("r", "к": most of our players type Russian), and the
// key itself in any other, told by the system (Windows' virtual key R, the R
// position's key code on X11 and Wayland).
bool isTurnLetter(const QKeyEvent &event)
{
    if (event.key() == Qt::Key_R)
        return true;
    // The capital letter comes with Caps Lock, which Qt does not report as a modifier. With Shift
    // held, the caller's test for no modifiers turns the key down.
    const QString text = event.text();
    if (text == QStringLiteral("к") || text == QStringLiteral("К"))
        return true;
#ifdef Q_OS_WIN
    constexpr quint32 kVirtualKeyR = 0x52;
    return event.nativeVirtualKey() == kVirtualKeyR;
#else
    // The kernel numbers the key 19 and X11 adds 8, which gives 27. It names a place on the
    // keyboard, so it holds under a layout that puts another letter there.
    constexpr quint32 kKeyCodeOfR = 27; // evdev's KEY_R, as X11 and Wayland number it
    return event.nativeScanCode() == kKeyCodeOfR;
#endif
}

} // namespace

PuzzleWindow::PuzzleWindow(const QString &root) : PuzzleWindow(root, nullptr) {}

// The same file and stretching as in onCreated's own decode, so the picture comes out alike either
// way. Unlike the menu, onCreated does not compare sizes when it takes the result: `size` has to
// be the size this window will have.
PuzzleWindow::PendingDecode PuzzleWindow::backgroundDecode(const QString &root, QSize size)
{
    return pictureDecodedElsewhere(Library(root).fixed(paths::kBackground), size, true);
}

PuzzleWindow::PuzzleWindow(const QString &root, PendingDecode background)
    : Form(QStringLiteral("Fm_Diruriz_4x4")), board_(root), background_(std::move(background))
{
    setWindowTitle(QStringLiteral("Мозаика — игра"));
    coverScreen();
    fon_ = new ImageControl(this, QStringLiteral("Im_fon"), rect());
    alignToClient(fon_);
    fon_->setStretch(true);
    // Made stopped, unlike the menu's timer: enterMode starts it at each entry into a mode, and
    // the first tick stops it again.
    timer_ = new Timer(this, QStringLiteral("Timer1"), 10, false);
    timer_->onTimer = [this] { onAppearingTick(); };
    cursor_ = new BoardCursor(this, announcer_);
    // Comes last because onCreated draws into fon_ and reads the window's size, which coverScreen
    // and the lines above have set up.
    runHandler([this] { onCreated(); });
}

// Left to QWidget's own destructor, the children would be deleted after this class's members, and
// the slot controls would for a while be bound to a board that is gone.
PuzzleWindow::~PuzzleWindow()
{
    // The slot controls show the board's slots: they go before the board does.
    qDeleteAll(findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
}

void PuzzleWindow::buildPanels()
{
    for (const ModeRow &row : modeTable())
        buildPanel(row);
}

void PuzzleWindow::buildPanel(const ModeRow &row)
{
    // A panel is built once. The menu asks for it as the mouse button goes down and enterMode asks
    // again on the click; the second call ends here. A start from the keyboard has no mouse press,
    // so there enterMode does the building.
    if (std::exchange(panelBuilt_[rowIndex(row)], true))
        return;
    const ModeSettings &m = row.settings;
    const PanelNames &names = kPanelNames[rowIndex(row)];
    // Built in the middle, where a first showing whose list fails leaves it.
    auto *panel = new Panel(this, m.PanelName, QRect(geometry::panelOrigin(screenSize()), geometry::kPanel), PanelColour);
    // The panel itself takes the keyboard, by Tab or by a click: the cursor, pick-up and turn keys
    // are handled in its onKeyPress, not in the slots.
    panel->setFocusPolicy(Qt::StrongFocus);
    panel->setAccessibleName(modeWords(m));
    panel->setAccessibleDescription(keysWords(m));
    panel->onKeyPress = [this](Panel *sender, QKeyEvent *event) { return onPanelKeyPress(sender, event); };
    panel->hide();

    auto *title = new ImageControl(panel, named(names.title), geometry::kPuzzleTitle);
    title->loadBuiltIn(artwork::modePicture(m.GridLast));
    // Line i gets the number i + 1 in its name, and onAppearingTick looks it up by that same name.
    // Qt lays later children above earlier ones, so the point at which a line is added also sets
    // its layer.
    const auto addLine = [&](int i) {
        new ImageControl(panel, numberedName(m.LinesPrefix, i + 1), geometry::kPanelLines[i]);
    };
    addLine(0);
    new Label(panel, named(names.caption), geometry::kChoiceCaption, QStringLiteral("Выберите картинку:"),
              pixelFont(kDialogFont, kChoiceCaptionPixels), QColor(ChoiceCaptionText));

    auto *combo = new ComboBox(panel, m.ComboName, geometry::kPictureList);
    combo->setAccessibleName(QStringLiteral("Выберите картинку"));
    combo->setFont(pixelFont(kDialogFont, kPictureListPixels, true));
    combo->setColours(SkyBlue, ListText);
    combo->onChange = [this](ComboBox *sender) { onPictureChosen(sender); };
    combo->onKeyPress = [this](ComboBox *sender, QChar &key) { onListKeyPress(sender, key); };

    const bool rotation = m.rotates();
    const std::vector<SlotPlace> places = slotPlaces(row);
    // GridLast is the last index, not the count: a GridLast of 3 means 4 rows and 4 columns, and
    // 16 slots in a grid.
    const int edge = m.GridLast + 1;
    for (Grid grid : {Grid::Target, Grid::Source}) {
        auto *frame = new Bevel(panel, named(grid == Grid::Target ? names.targetFrame : names.sourceFrame),
                                grid == Grid::Target ? kTargetFrame : kSourceFrame);
        QList<QWidget *> inRowOrder(edge * edge);
        for (const SlotPlace &place : places) {
            if (place.grid != grid)
                continue;
            auto *slot = new ImageControl(panel, place.name, place.rect);
            // Row by row, whatever order slotPlaces gives: with an edge of 4, row 2 and column 1
            // land at 2 * 4 + 1 = 9.
            inRowOrder[place.row * edge + place.col] = slot;
            // `row` is held by reference and must therefore be an element of modeTable(), not a
            // copy that ends with the call. `place` is copied, since `places` is gone when this
            // method returns.
            slot->onContentChanged = [this, &row, place](ImageControl *s) {
                announcer_.slotHolds(s, slotWords(row, place, s));
            };
            slot->bind(board_.find(place.name));
            // Kept with its place, so that the keyboard cursor can find a slot by grid, row and
            // column, and sayEverySlotAgain can go through a mode's slots.
            slots_[rowIndex(row)].emplace_back(place, slot);
            slot->dragAutomatic = true;
            slot->onDragOver = [this](ImageControl *s, ImageControl *src) { return acceptsSlotDrag(s, src); };
            slot->onDragDrop = [this](ImageControl *s, ImageControl *src) { onSlotDropped(s, src); };
            // In the plain modes the slots get no press or hold handler at all, so onSlotPressed
            // need not ask about the mode. The keyboard path has no such filter and checks
            // rotates() itself.
            if (rotation) {
                slot->onMouseDown = [this](ImageControl *s, Qt::MouseButton b) { onSlotPressed(s, b); };
                slot->onHold = [this](ImageControl *s) { onSlotHeld(s); };
            }
        }
        presentGridAsTable(frame, grid == Grid::Target ? QStringLiteral("Поле сборки") : QStringLiteral("Фрагменты"), edge,
                     inRowOrder);
    }
    for (int i = 1; i <= 3; ++i)
        addLine(i);
    auto *caption = new Label(panel, named(names.sampleCaption), geometry::kSampleCaption, QStringLiteral("Образец"),
                              pixelFont(kSampleCaptionFont, kSampleCaptionPixels), QColor(SampleCaptionText));
    auto *sample = new ImageControl(panel, m.SampleName, geometry::kSample);
    // Heard once, as the sample itself, not its caption too.
    hideCaptionFromScreenReaders(caption);
    sample->setStretch(true);
    sample->bind(board_.find(m.SampleName));
    sample->setAccessibleName(QStringLiteral("Образец"));
    sample->setAccessibleDescription(QStringLiteral("Вся картинка, какой её нужно собрать"));

    auto *back = new ImageControl(panel, named(names.back), geometry::kBackPicture);
    back->loadBuiltIn(artwork::kBack);
    back->setHandCursor();
    back->actAsButton(QStringLiteral("Выход в меню"));
    back->onClick = [this](ImageControl *sender) { onBackClicked(sender); };
    addLine(4);
}

void PuzzleWindow::enterMode(const ModeSettings &row)
{
    ModeSettings &s = settings();
    s.PictureFolder = row.PictureFolder;
    s.ComboName = row.ComboName;
    s.LinesPrefix = row.LinesPrefix;
    s.PanelName = row.PanelName;
    s.SampleName = row.SampleName;
    s.TilePrefix = row.TilePrefix;
    s.CellPrefix = row.CellPrefix;
    s.TagBase = row.TagBase;
    // currentRow() finds the mode by the PanelName in the settings, so the names have to be copied
    // before this call.
    buildPanel(currentRow());
    // Panels not built yet are passed over: they have no control to look up, and nothing of them
    // can be showing.
    for (const ModeRow &other : modeTable())
        if (panelBuilt_[rowIndex(other)])
            component<Panel>(other.settings.PanelName)->setVisible(other.settings.PanelName == row.PanelName);
    // These must be in place before show(): onShown gives the cursor its edge as GridLast + 1, and
    // an old value would leave it with the grid of the mode played before.
    s.GridLast = row.GridLast;
    s.TileSize = row.TileSize;
    s.CellCount = row.CellCount;
    component<ComboBox>(s.ComboName)->setCurrentIndex(-1);
    board_.BlankSample();
    // The window is shown fully transparent, and onAppearingTick makes it opaque once the line
    // pictures are loaded, so the panel does not appear half drawn.
    setAlphaBlendValue(0);
    show(); // runs the show sequence before returning
    timer_->start();
}

void PuzzleWindow::onCreated()
{
    // PictureBitmap belongs to the board and exists whatever happens here.
    // The background is decoded once, now, at the window's size: the picture
    // shown is the one read at the start, whatever becomes of the file.
    const PendingDecode decoded = std::exchange(background_, nullptr);
    // The decode was moved out of background_ because it can be taken once: behind it there may be
    // a future, whose get() must not be called twice. Either branch may throw when the picture
    // cannot be read.
    fon_->showPicture(decoded ? decoded() : loadPictureFor(board_.library().fixed(paths::kBackground), size(), true));
}

void PuzzleWindow::onShown()
{
    const ModeSettings &m = settings();
    auto *combo = component<ComboBox>(m.ComboName);
    combo->clear();
    QStringList entries;
    {
        // Entries read before a failure still go into the list.
        const auto fill = qScopeGuard([&] {
            for (const QString &entry : std::as_const(entries))
                combo->addEntry(entry);
        });
        // Should this throw, the guard still fills the list, but the rest of the method does not
        // run: the panel keeps the place buildPanel gave it, and the cursor is not set to this
        // board.
        board_.listPictures(entries);
    }
    auto *panel = component<Panel>(m.PanelName);
    panel->setEnabled(true);
    panel->setFocus();
    panel->move(geometry::panelOrigin(screenSize()));
    const ModeRow *row = &currentRow();
    // The cursor keeps this function after onShown returns, so it captures the pointer to the
    // table's row and no local by reference. It answers null for a cell the grid does not have.
    cursor_->setBoard(panel, m.GridLast + 1, [this, row](Grid grid, int r, int c) -> ImageControl * {
        for (const auto &[place, slot] : slots_[rowIndex(*row)])
            if (place.grid == grid && place.row == r && place.col == c)
                return slot;
        return nullptr;
    });
    // Cleared before Blank(), because a slot whose content changes is described at once through
    // slotWords, which reads this flag; until a picture is dealt the slots are said to be empty.
    dealt_[rowIndex(*row)] = false;
    board_.Blank();
}

void PuzzleWindow::onAppearingTick()
{
    // Stopped first, so that a line picture that fails to load does not bring the tick back every
    // 10 ms.
    timer_->stop();
    // Whatever happens, the window does not stay invisible.
    const auto opaque = qScopeGuard([this] { setAlphaBlendValue(255); });
    const ModeSettings &m = settings();
    for (int i = 0; i < int(std::size(kLinePictures)); ++i)
        component<ImageControl>(numberedName(m.LinesPrefix, i + 1))
            ->loadFromFile(board_.library().fixed(*kLinePictures[i]));
}

void PuzzleWindow::onPictureChosen(ComboBox *sender)
{
    // A tile picked up from the keyboard goes back down: the deal starts over.
    cursor_->putDown();
    const ModeRow *row = &currentRow();
    // The board changes once the picture is read; a sample that then fails
    // leaves it dealt.
    const qint64 before = board_.PictureBitmap.cacheKey();
    // A guard, so that it also runs when Deal throws after the board has changed. A changed
    // cacheKey tells that a new picture is in. Slots that changed during the deal were described
    // while dealt_ could still be false, as empty, hence the second round.
    const auto said = qScopeGuard([&] {
        if (board_.PictureBitmap.cacheKey() != before) {
            dealt_[rowIndex(*row)] = true;
            sayEverySlotAgain();
        }
    });
    board_.Deal(sender->selectedEntry());
    // Heard as the board takes the keyboard back.
    auto *panel = component<Panel>(settings().PanelName);
    panel->setAccessibleDescription(QStringLiteral("Разложена картинка «%1». ").arg(sender->selectedEntry()) +
                                    keysWords(settings()));
    panel->setFocus();
}

const ModeRow &PuzzleWindow::currentRow() const
{
    for (const ModeRow &row : modeTable())
        if (row.settings.PanelName == board_.settings.PanelName)
            return row;
    // Reached when the settings name a panel that no row of the table has.
    throw GameError(words::componentNotFound(board_.settings.PanelName));
}

void PuzzleWindow::sayEverySlotAgain()
{
    const ModeRow &row = currentRow();
    for (const auto &[place, slot] : slots_[rowIndex(row)])
        announcer_.slotHolds(slot, slotWords(row, place, slot));
}

QString PuzzleWindow::slotWords(const ModeRow &row, const SlotPlace &place, ImageControl *slot) const
{
    // Places count from 0 and are spoken from 1: row 0, column 2 of the target grid is «Поле
    // сборки, ряд 1, столбец 3».
    const QString where = QStringLiteral("%1, ряд %2, столбец %3")
                              .arg(place.grid == Grid::Target ? QStringLiteral("Поле сборки") : QStringLiteral("Фрагменты"))
                              .arg(place.row + 1)
                              .arg(place.col + 1);
    return where + QStringLiteral(": ") + holdingWords(row, slot);
}

QString PuzzleWindow::holdingWords(const ModeRow &row, ImageControl *slot) const
{
    // Which piece it is stays unsaid.
    const std::optional<Board::Piece> piece = board_.pieceAt(slot->content());
    if (!dealt_[rowIndex(row)] || !piece)
        return QStringLiteral("пусто");
    if (!row.settings.rotates())
        return QStringLiteral("фрагмент");
    // The turn is counted in quarters clockwise, so 3 quarters are spoken as 270°.
    return piece->quarters == 0 ? QStringLiteral("фрагмент, не повёрнут")
                                : QStringLiteral("фрагмент, повёрнут на %1° по часовой стрелке").arg(piece->quarters * 90);
}

QString PuzzleWindow::keysWords(const ModeSettings &m)
{
    return QStringLiteral("Стрелки — по клеткам, Enter или пробел — взять и положить фрагмент%1, Tab — к списку "
                          "картинок, в нём стрелки раскладывают картинку, Escape — назад, F1 — все клавиши.")
        .arg(m.rotates() ? QStringLiteral(", R — повернуть") : QString());
}

void PuzzleWindow::onListKeyPress(ComboBox *, QChar &key) { key = QChar(); }

// Either grid may be the source, and so may the very slot the drag began on.
bool PuzzleWindow::acceptsSlotDrag(ImageControl *, ImageControl *source) { return source != nullptr; }

void PuzzleWindow::onSlotDropped(ImageControl *sender, ImageControl *source)
{
    // The mouse and the keyboard both come through here, so a rule for moving fragments added here
    // holds for both.
    board_.Swap(sender->content(), source->content());
}

void PuzzleWindow::onSlotPressed(ImageControl *sender, Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        board_.Turn(sender->content());
}

void PuzzleWindow::onSlotHeld(ImageControl *sender) { onSlotPressed(sender, Qt::RightButton); }

// The sender is not used, which lets Escape call this with null.
void PuzzleWindow::onBackClicked(ImageControl *) { close(); }

bool PuzzleWindow::onPanelKeyPress(Panel *, QKeyEvent *event)
{
    const int key = event->key();
    // Qt marks keys of the numeric keypad with a modifier of their own. Without dropping it, the
    // keypad's arrows and Enter would fail the tests for no modifiers below.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // The arrows, Home, End and the page keys move a cursor in view; the
    // first of them shows it.
    const auto move = [&](const std::function<void()> &to) {
        if (cursor_->shown())
            to();
        else
            cursor_->showAtStart();
        return true;
    };
    if (mods == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Left: return move([this] { cursor_->moveBy(-1, 0); });
        case Qt::Key_Right: return move([this] { cursor_->moveBy(1, 0); });
        case Qt::Key_Up: return move([this] { cursor_->moveBy(0, -1); });
        case Qt::Key_Down: return move([this] { cursor_->moveBy(0, 1); });
        case Qt::Key_Home: return move([this] { cursor_->toRowEnd(false); });
        case Qt::Key_End: return move([this] { cursor_->toRowEnd(true); });
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: return move([this] { cursor_->toOtherGrid(); });
        case Qt::Key_F1: {
            auto *panel = component<Panel>(settings().PanelName);
            // The card is looked for within this panel, and a new one is made when the panel holds
            // none.
            auto *card = panel->findChild<HelpCard *>(QStringLiteral("help"));
            if (!card)
                card = new HelpCard(panel);
            card->showFor(settings().rotates());
            return true;
        }
        default: break;
        }
    }
    ImageControl *under = cursor_->slotUnder();
    const ModeRow &row = currentRow();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && mods == Qt::NoModifier) {
        if (!under)
            return false;
        if (ImageControl *picked = cursor_->picked()) {
            // Put down: exactly what a drop of the picked slot here does.
            const bool bothHeld = board_.pieceAt(under->content()) && board_.pieceAt(picked->content());
            // This and bothHeld are read before the swap; afterwards the picked slot holds what
            // came from the other one, and the words would describe the wrong state.
            const bool carried = picked->Tag() != 0;
            // The local `picked` keeps the slot, so the cursor can let go first; a swap that
            // throws then leaves nothing picked up.
            cursor_->putDown();
            onSlotDropped(under, picked);
            // The order of the tests matters: a fragment put back on its own slot also makes
            // bothHeld true, and must not be announced as two fragments changing places.
            const QString what = !carried        ? QStringLiteral("Ничего не изменилось: взята пустая клетка")
                                 : picked == under ? QStringLiteral("Фрагмент положен на место")
                                 : bothHeld        ? QStringLiteral("Фрагменты поменялись местами")
                                                   : QStringLiteral("Фрагмент положен");
            announcer_.say(what + QStringLiteral(". Здесь ") + holdingWords(row, under) + QLatin1Char('.'));
        } else {
            // The board is not touched yet: the swap comes with the second press, which is why
            // Escape can undo a pick-up by putDown() alone.
            cursor_->pickUp();
            announcer_.say(board_.pieceAt(under->content()) && dealt_[rowIndex(row)]
                               ? QStringLiteral("Взят фрагмент.")
                               : QStringLiteral("Взята пустая клетка."));
        }
        return true;
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        // With a fragment picked up, the first Escape puts it back and a second one leaves for the
        // menu.
        if (cursor_->picked()) {
            cursor_->putDown();
            announcer_.say(QStringLiteral("Фрагмент положен обратно."));
        } else {
            onBackClicked(nullptr);
        }
        return true;
    }
    const bool turnKey = (isTurnLetter(*event) && mods == Qt::NoModifier) ||
                         (key == Qt::Key_Menu && mods == Qt::NoModifier) ||
                         (key == Qt::Key_F10 && mods == Qt::ShiftModifier);
    if (turnKey) {
        // What a right-button press on it does: a turn in the rotation modes,
        // nothing in the plain ones.
        if (under && settings().rotates()) {
            onSlotPressed(under, Qt::RightButton);
            announcer_.say(QStringLiteral("Повёрнут. Здесь ") + holdingWords(row, under) + QLatin1Char('.'));
        }
        // The key counts as handled even where nothing turns, in a plain mode or with no slot
        // under the cursor.
        return true;
    }
    return false;
}

} // namespace mozaika::ui
