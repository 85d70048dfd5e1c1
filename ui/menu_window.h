#pragma once

// The menu window: six mode buttons and the exit button on a centred panel.

#include "ui/framework.h"
#include "ui/image_control.h"
#include "ui/pending_decode.h"

namespace mozaika::ui {

class PuzzleWindow;

// Its controls carry the game's own historic names (Im_2x2, BitBtn1, ...):
// the tests find them by those names.
class MenuWindow : public Form {
    Q_OBJECT

public:
    using PendingDecode = ui::PendingDecode;
    explicit MenuWindow(const QString &root = QString());
    // The same, with its background decoded elsewhere for a window of
    // `backgroundSize` (see backgroundDecode).
    MenuWindow(const QString &root, PendingDecode background, QSize backgroundSize);
    // Starts decoding the menu's background for a window of `size` on
    // another thread, at once: the menu is made meanwhile.
    static PendingDecode backgroundDecode(const QString &root, QSize size);

    // The puzzle window, created after the menu.
    PuzzleWindow *puzzle = nullptr;
    // Takes the puzzle window as the menu's own: the system then shows one
    // task bar entry for the game, and the puzzle window stays above the menu.
    void own(PuzzleWindow *puzzleWindow);
    // Runs `step` once the menu has appeared (after its first tick), or at
    // once should a mode be chosen before that: the game makes its puzzle
    // window there, so that the menu is in view sooner.
    void afterAppearing(std::function<void()> step);
    // Ends the program when the menu is closed.
    std::function<void()> onTerminate = [] { QCoreApplication::quit(); };

    // Loads the background as the window is made.
    void onCreated();
    // Centres the panel as the window is shown.
    void onShown() override;
    // The first tick after the window is shown: its lines, then opaque.
    void onAppearingTick();
    // A mode button: the puzzle window enters the button's mode. One handler
    // for all six buttons, each with its own row.
    void onModeButtonClicked(const ModeRow &row);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void runAfterAppearing();

    std::function<void()> afterAppearing_;

    Library library_;
    ImageControl *fon_ = nullptr;
    PendingDecode background_;
    QSize backgroundSize_;
    Timer *timer_ = nullptr;
};

} // namespace mozaika::ui
