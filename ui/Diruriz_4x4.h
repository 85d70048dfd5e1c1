#pragma once

// The puzzle window: six mode panels built from one template, the picture list,
// dealing, drag and drop of tiles, right-button turns and the way back.

#include "ui/framework.h"

namespace mozaika::ui {

// The names are the game's own historic names. A handler serves many
// controls and is named after one of them: Im14_14DragDrop takes the drops on
// all 116 slots of the six panels, ComboBox4Change the picks of all six lists.
class TFm_Diruriz_4x4 : public Form {
    Q_OBJECT

public:
    // `root` holds the Images tree; empty means the working directory.
    explicit TFm_Diruriz_4x4(const QString &root = QString());
    // The same, with its background checked elsewhere (see backgroundCheck).
    TFm_Diruriz_4x4(const QString &root, std::function<void()> backgroundChecked);
    // Starts checking the window's background on another thread, at once:
    // the result throws what loading the background would throw.
    static std::function<void()> backgroundCheck(const QString &root);
    ~TFm_Diruriz_4x4() override;

    Board &board() { return board_; }
    ModeSettings &settings() { return board_.settings; }

    // Builds the six mode panels, once; nothing of them shows before a mode
    // is entered, so the game builds them once the menu is in view.
    void buildPanels();
    bool panelsBuilt() const { return panelsBuilt_; }

    // What a menu button does: stores its mode's row, shows that mode's panel
    // alone, clears the list's selection and the sample, and brings the
    // window up, transparent until its timer ticks.
    void enterMode(const ModeSettings &row);

    // Handlers; one set serves all six panels, reading only the mode's settings.
    void FormCreate();
    void FormShow() override;
    void Timer1Timer();
    void ComboBox4Change(ComboBox *sender);
    void ComboBox4KeyPress(ComboBox *sender, QChar &key);
    bool Im14_14DragOver(ImageControl *sender, ImageControl *source);
    void Im14_14DragDrop(ImageControl *sender, ImageControl *source);
    void ImP12_4MouseDown(ImageControl *sender, Qt::MouseButton button);
    void Image2Click(ImageControl *sender);

private:
    void buildPanel(const ModeRow &row);

    Board board_;
    std::function<void()> backgroundChecked_;
    bool panelsBuilt_ = false;
    ImageControl *fon_ = nullptr;
    Timer *timer_ = nullptr;
};

} // namespace mozaika::ui
