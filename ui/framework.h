#pragma once

// The few window-framework behaviours the game relies on, built on Qt Widgets:
// borderless full-screen forms with whole-window opacity, bevelled panels and
// boxes, labels, the standard close button, timers that tick until their
// handler stops them, and the standard error box. Image controls are in
// ui/image_control.h, drop-down lists in ui/combo_box.h, what screen readers
// meet in ui/accessibility.h. Controls are found by name, ignoring letter
// case: the controls carry the game's own historic names (Fm_Vivozad,
// BitBtn1, Im14_7, ...).

#include "core/board.h"
#include "core/error.h"
#include "system/system.h"
#include "ui/appearance.h"
#include "ui/geometry.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

namespace mozaika::ui {

// ---- errors -----------------------------------------------------------------

// The caption of error boxes: the program file's name without folder and
// extension, every letter after the first in lower case ("MOZAIKA.EXE" ->
// "MOZAIKA" -> "Mozaika", "mozaika" -> "mozaika").
QString applicationTitle(const QString &programPath = QCoreApplication::applicationFilePath());
// The message as the error box shows it: a full stop is added when the last
// character sorts after '.'. A message too long to read (a path built from a
// megabyte list line) keeps its beginning and end.
QString errorBoxText(const QString &message);
// The standard error box for a message, not yet shown. Long runs without a
// space may break anywhere (at zero-width spaces), so the box fits the screen.
std::unique_ptr<QMessageBox> makeErrorBox(const QString &message, QWidget *parent = nullptr);

// Where failures go. The default shows the standard error box and waits for OK,
// then gives the keyboard back to the window in front; tests put a recorder here.
using ErrorReporter = std::function<void(const QString &message)>;
ErrorReporter setErrorReporter(ErrorReporter reporter); // returns the previous one
void reportError(const QString &message);

// Runs one event handler. A failure is reported and the handler's remaining
// steps are skipped; whatever it did before stays. Returns false on failure.
bool runHandler(const std::function<void()> &handler);

// ---- appearance -----------------------------------------------------------------

// Application-wide set-up: font substitutes for the Windows fonts the windows
// name, and a style that honours the control colours.
void setupAppearance();

// ---- controls -------------------------------------------------------------------

// The picture files a window has decoded, each for the size it was shown at:
// a window shows the same lines at every visit, and a file that has not
// changed since it was decoded for the same need is not decoded again.
class DecodedPictures {
public:
    // The picture file decoded for a control of `size`, shown unscaled or
    // stretched. Throws GameError as loadPictureFor does.
    QImage load(const FilePath &path, QSize size, bool stretched);

private:
    struct Decoded {
        sys::Stamp stamp;
        QImage picture;
    };
    QHash<QString, Decoded> decoded_;
};

// A top-level window: no border, covering the whole screen, with an opacity of
// 0 to 255 (where the platform cannot make a window see-through, the value is
// kept and the window simply shows).
class Form : public QWidget {
    Q_OBJECT

public:
    explicit Form(const QString &name);
    ~Form() override;

    void setAlphaBlendValue(int value);
    int alphaBlendValue() const { return alpha_; }

    // Makes the form cover the screen it is on, panels and task bars included.
    void coverScreen();
    // The form shown last and still visible: the one in front, which gets the
    // keyboard whenever another window goes away. nullptr when none is shown.
    static Form *front();
    // Gives this form the keyboard (and brings it up, where the platform lets
    // a program do that).
    void bringToFront();
    // The screen's size, as used for centring panels.
    QSize screenSize() const;

    // The show handler: runs each time the form is made visible, before it is
    // drawn; a failure is reported and the form is shown all the same.
    virtual void onShown() {}
    // A control that always covers the whole client area (the background).
    void alignToClient(QWidget *control);

    // The picture files this window has decoded.
    DecodedPictures &decodedPictures() { return decoded_; }

    // Any control of the form by name, ignoring letter case; nullptr when none.
    QObject *findComponent(const QString &name) const;
    template <class T> T *component(const QString &name) const
    {
        if (auto *found = qobject_cast<T *>(findComponent(name)))
            return found;
        throw GameError(words::componentNotFound(name));
    }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int alpha_ = 255;
    QWidget *clientControl_ = nullptr;
    DecodedPictures decoded_;
};

// A panel with a raised inner and a lowered outer bevel.
class Panel : public QWidget {
    Q_OBJECT

public:
    Panel(QWidget *parent, const QString &name, QRect geometry, QRgb colour);

    // A key pressed while the panel has the keyboard; true when handled (Tab
    // and Shift+Tab never come here: they move the keyboard on).
    std::function<bool(Panel *sender, QKeyEvent *event)> onKeyPress;

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QRgb colour_;
};

// A lowered box bevel: shadow on the top and left, highlight on the bottom and right.
class Bevel : public QWidget {
    Q_OBJECT

public:
    Bevel(QWidget *parent, const QString &name, QRect geometry);

protected:
    void paintEvent(QPaintEvent *) override;
};

class Label : public QLabel {
    Q_OBJECT

public:
    Label(QWidget *parent, const QString &name, QRect geometry, const QString &text, const QFont &font,
          const QColor &colour);
};

QFont pixelFont(const QString &family, int pixels, bool bold = false);

// The keyboard came or went by Tab or Shift+Tab (not a click, not a window).
inline bool movedByTab(const QFocusEvent &event)
{
    return event.reason() == Qt::TabFocusReason || event.reason() == Qt::BacktabFocusReason;
}

// The standard close button: a door glyph and a caption; it closes its window.
// Space, Enter or the keypad's Enter press it, as Windows' buttons are
// pressed; once the keyboard is in use it shows that it holds it plainly, in
// the frame the game's picture buttons show (a mouse player sees it as
// before).
class CloseButton : public QPushButton {
    Q_OBJECT

public:
    CloseButton(QWidget *parent, const QString &name, QRect geometry, const QString &caption);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool keyboardInUse_ = false;
};

// A timer that calls its handler on every tick while enabled.
// A window's timer. It does not tick while an error box is open: the tick
// comes again once the box is answered.
class Timer : public QTimer {
    Q_OBJECT

public:
    Timer(QObject *parent, const QString &name, int intervalMs, bool enabled);
    std::function<void()> onTimer;
};

} // namespace mozaika::ui
