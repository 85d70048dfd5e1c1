#pragma once

// The game's own controls as screen readers meet them: their roles, and the
// grids as tables. What the windows tell screen readers: ui/board_announcer.h
// and desktop/announcer.h.

#include <QList>
#include <QString>

class QWidget;

namespace mozaika::ui {

// Makes the game's own controls (pictures that are buttons, the slots of the
// grids) heard by screen readers with their roles; once per application.
void setupAccessibility();
// A grid of slots as screen readers see it: its frame a table of `name`, edge
// x edge, whose cells are the slots, in row order; called once its slots
// are made.
void presentGridAsTable(QWidget *frame, const QString &name, int edge, const QList<QWidget *> &slotsInRowOrder);
// A caption that only repeats the name of what it stands by, on a widget
// holding grids: screen readers do not hear it twice.
void hideCaptionFromScreenReaders(QWidget *caption);

} // namespace mozaika::ui
