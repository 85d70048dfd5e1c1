#pragma once

// The puzzle window: six mode panels built from one template, the picture list,
// dealing, drag and drop of tiles, right-button turns and the way back.

#include "core/layout.h"
#include "ui/board_announcer.h"
#include "ui/board_cursor.h"
#include "ui/framework.h"
#include "ui/image_control.h"
#include "ui/combo_box.h"
#include "ui/pending_decode.h"

#include <array>
#include <vector>

namespace mozaika::ui {

// One set of handlers serves all six panels: onSlotDropped takes the drops on
// all 116 slots, onPictureChosen the picks of all six lists. The controls
// carry the game's own historic names (Panel2, ComboBox_Pov3, Im14_7, ...).
class PuzzleWindow : public Form {
    Q_OBJECT

public:
    // `root` holds the Images tree; empty means the working directory.
    explicit PuzzleWindow(const QString &root = QString());
    // The same, with its background decoded elsewhere (see backgroundDecode).
    using PendingDecode = ui::PendingDecode;
    PuzzleWindow(const QString &root, PendingDecode background);
    // Starts decoding the window's background for a window of `size` on
    // another thread, at once (on this one where no thread can be made): the
    // result gives the picture, or throws what loading it would throw.
    static PendingDecode backgroundDecode(const QString &root, QSize size);
    ~PuzzleWindow() override;

    Board &board() { return board_; }
    ModeSettings &settings() { return board_.settings; }

    // A mode's panel is built when its mode is first entered, or a moment
    // before, while its menu button is pressed: nothing of it shows before,
    // and a panel not yet seen costs no memory. Tests build them all at once.
    void buildPanel(const ModeRow &row);
    void buildPanels();

    // What a menu button does: stores its mode's row, shows that mode's panel
    // alone, clears the list's selection and the sample, and brings the
    // window up, transparent until its timer ticks.
    void enterMode(const ModeSettings &row);

    // Handlers; one set serves all six panels, reading only the mode's settings.
    void onCreated();
    void onShown() override;
    void onAppearingTick();
    void onPictureChosen(ComboBox *sender);
    void onListKeyPress(ComboBox *sender, QChar &key);
    bool acceptsSlotDrag(ImageControl *sender, ImageControl *source);
    void onSlotDropped(ImageControl *sender, ImageControl *source);
    void onSlotPressed(ImageControl *sender, Qt::MouseButton button);
    void onSlotHeld(ImageControl *sender);
    void onBackClicked(ImageControl *sender);
    // Keys on the mode's panel: the arrows move a cursor over the slots,
    // Enter or Space pick a tile up and put it down (a swap, as a drop),
    // R (the key marked so, in any layout: «к» in the Russian one), the menu
    // key and Shift+F10 turn the slot under the cursor (as a
    // right-button press), Escape puts a tile down or leaves the window.
    bool onPanelKeyPress(Panel *sender, QKeyEvent *event);

    // The keyboard's cursor and the tile it picked up, for tests.
    BoardCursor &cursor() { return *cursor_; }

private:
    // What a screen reader says of a slot: its grid, row and column, and
    // whether it holds a piece (never which one), turned how far.
    QString slotWords(const ModeRow &row, const SlotPlace &place, ImageControl *slot) const;
    // What a slot holds, in those words.
    QString holdingWords(const ModeRow &row, ImageControl *slot) const;
    // The panel's keys, as a screen reader hears them.
    static QString keysWords(const ModeSettings &mode);
    void sayEverySlotAgain();
    // The row of the mode in view.
    const ModeRow &currentRow() const;

    Board board_;
    // What screen readers hear of the board and the cursor.
    BoardAnnouncer announcer_{this};
    BoardCursor *cursor_ = nullptr;
    // The slot controls of each mode's panel, by grid, row and column.
    std::array<std::vector<std::pair<SlotPlace, ImageControl *>>, kModeCount> slots_;
    // Whether the mode's board holds a dealt picture (blank after a showing).
    std::array<bool, kModeCount> dealt_{};
    PendingDecode background_;
    std::array<bool, kModeCount> panelBuilt_{};
    ImageControl *fon_ = nullptr;
    Timer *timer_ = nullptr;
};

} // namespace mozaika::ui
