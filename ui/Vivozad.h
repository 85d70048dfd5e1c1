#pragma once

// The menu window: six mode buttons and the exit button on a centred panel.

#include "ui/framework.h"

namespace mozaika::ui {

class TFm_Diruriz_4x4;

// The names (TFm_Vivozad, Im_2x2Click, Timer1Timer, ...) are the game's own
// historic names; the tests find the controls by their names.
class TFm_Vivozad : public Form {
    Q_OBJECT

public:
    explicit TFm_Vivozad(const QString &root = QString());

    // The puzzle window, created after the menu.
    TFm_Diruriz_4x4 *puzzle = nullptr;
    // Takes the puzzle window as the menu's own: the system then shows one
    // task bar entry for the game, and the puzzle window stays above the menu.
    void own(TFm_Diruriz_4x4 *puzzleWindow);
    // Runs `step` once the menu has appeared (after its first tick), or at
    // once should a mode be chosen before that: the game makes its puzzle
    // window there, so that the menu is in view sooner.
    void afterAppearing(std::function<void()> step);
    // Ends the program when the menu is closed.
    std::function<void()> onTerminate = [] { QCoreApplication::quit(); };

    void FormCreate();
    void FormShow() override;
    void Timer1Timer();
    void Im_2x2Click(ImageControl *sender);
    void Im_3x3Click(ImageControl *sender);
    void Im_4x4Click(ImageControl *sender);
    void Im_povorot_2x2Click(ImageControl *sender);
    void Im_povorot_3x3Click(ImageControl *sender);
    void Im_povorot_4x4Click(ImageControl *sender);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // What every mode button does, with its own row.
    void chooseMode(const QString &button);
    void runAfterAppearing();

    std::function<void()> afterAppearing_;

    Library library_;
    ImageControl *fon_ = nullptr;
    Timer *timer_ = nullptr;
};

} // namespace mozaika::ui
