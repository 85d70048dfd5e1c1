#pragma once

// The window's words: Russian, in the game's own tone. The core says what
// went wrong in the command's English; the window says it in these words.

#include "core/error.h"
#include "core/picture_names.h"

#include <QColor>
#include <QString>

namespace mozaika::window {

// The colour of what the window says went wrong, and the style sheet of a
// label that says it.
constexpr QRgb kProblemColour = qRgb(0xb0, 0x00, 0x00);
QString problemStyle();

// The mode of row `row` of the mode table, as the menu shows it.
QString modeCaption(int row);

// Why a name cannot be used, as the player types it; empty when it can.
QString nameFaultText(pictures::NameFault fault);

// A refusal of the core, said for a player: what happened and what is left.
// `subject` names the photo or picture it is about.
QString refusalText(const GameError &error, const QString &subject);

// The program's help (--help): what it is, its library option and its photos.
struct HelpWords {
    QString about, library, libraryValue, photos, photosSyntax;
};
const HelpWords &helpWords();

} // namespace mozaika::window
