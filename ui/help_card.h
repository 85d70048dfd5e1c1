#pragma once

// The controls of the game in a small card over the panel, in Russian: the
// mouse, the keyboard and touch. F1 shows it; Escape, F1 or a click closes
// it and gives the keyboard back. Nothing of it shows unless asked for.

#include <QFrame>

namespace mozaika::ui {

class HelpCard : public QFrame {
    Q_OBJECT

public:
    // Over `panel`, in its middle; hidden.
    explicit HelpCard(QWidget *panel);
    // Shows it and gives it the keyboard; `rotation`: with the turning keys.
    void showFor(bool rotation);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void close();
};

} // namespace mozaika::ui
