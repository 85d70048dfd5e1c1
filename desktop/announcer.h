#pragma once

// What screen readers hear of the game and its windows: of play, the slot
// under the keyboard's cursor is the focused object. Qt 6.4 has no announcement event, and Orca drops a
// table cell's new name (and cannot read a new description as Qt sends it):
// each change the player makes (and the outcome of an adding of photos) is
// said as a fresh focus on a notice of the window's own, which screen
// readers speak at once.

#include <QAccessible>
#include <QString>

class QWidget;

namespace mozaika::desktop {

// Tells screen readers that something of `control` changed (its state, the
// focus on it; Qt tells a new name itself). Qt passes it on only where a
// screen reader listens.
void tellScreenReaders(QWidget *control, QAccessible::Event what);
// A widget has just become what screen readers should know it as (a grid, a
// notice): what they were told of it while it was being made is dropped, so
// that the next asking makes it anew.
void askScreenReadersAgain(QWidget *widget);

} // namespace mozaika::desktop

namespace mozaika::desktop::announcer {

// The slot screen readers are told is focused: the one under the cursor,
// while the board has the keyboard (nullptr: none).
void focusSlot(QWidget *slot);
QWidget *focusedSlot();
// Says `news` at once, as news of `window`'s.
void say(QWidget *window, const QString &news);

} // namespace mozaika::desktop::announcer
