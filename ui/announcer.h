#pragma once

// What screen readers hear of play. The slot under the keyboard's cursor is
// the focused object. Qt 6.4 has no announcement event, and Orca drops a
// table cell's new name (and cannot read a new description as Qt sends it):
// each change the player makes is said by a notification of the window's
// own, shown again each time, which screen readers speak at once.

#include <QAccessible>
#include <QString>
#include <functional>

class QWidget;

namespace mozaika::ui {

// Tells screen readers that something of `control` changed (its name, its
// state, the focus on it). Qt passes it on only where a screen reader
// listens; tests watch what is told here.
void tellScreenReaders(QWidget *control, QAccessible::Event what);
using ScreenReaderWatch = std::function<void(QWidget *control, QAccessible::Event what)>;
void watchScreenReaderNews(ScreenReaderWatch watch);

} // namespace mozaika::ui

namespace mozaika::ui::announcer {

// The slot screen readers are told is focused: the one under the cursor,
// while the board has the keyboard (nullptr: none).
void focusSlot(QWidget *slot);
QWidget *focusedSlot();
// Says `news` at once, as news of `window`'s.
void say(QWidget *window, const QString &news);

} // namespace mozaika::ui::announcer
