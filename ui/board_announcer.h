#pragma once

// What a screen reader hears of a board: the slot under the keyboard's
// cursor as the focused object, the slot whose tile is picked up as the
// selected one, what each slot holds as its name, and the news of each
// change the player makes. The puzzle window owns it and tells it what
// changed; it turns that into accessibility events, and knows no control of
// the game's.

#include <QPointer>
#include <QString>

class QWidget;

namespace mozaika::ui {

class BoardAnnouncer {
public:
    explicit BoardAnnouncer(QWidget *window) : window_(window) {}

    // The cursor is now on `slot`.
    void cursorOn(QWidget *slot);
    // The cursor left the board on `panel` (hidden, or the keyboard went
    // elsewhere).
    void cursorLeft(const QWidget *panel);
    // The tile of `slot` was picked up; nullptr: it was put down.
    void picked(QWidget *slot);
    // What a slot holds, in words, as its name: told only when it changed.
    void slotHolds(QWidget *slot, const QString &words);
    // Says the news of a change at once.
    void say(const QString &news);

    // Whether a slot is the one whose tile is picked up.
    static bool isPicked(const QWidget *slot);

private:
    QWidget *window_;
    QPointer<QWidget> picked_;
};

} // namespace mozaika::ui
