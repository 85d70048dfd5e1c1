#pragma once

// The names a player gives their pictures, and the file names they make.

#include <QString>

namespace mozaika::pictures {

// A picture's name as the player typed it, with the spaces at either end
// gone and its letters in their composed form (a keyboard or a file name
// may give "й" as "и" and a breve): "Кошка Челси " is "Кошка Челси".
QString tidyName(const QString &typed);
// The name offered for a photo from its file's name: tidied, and a Latin
// letter with a mark the list cannot hold given without it, as the list's
// encoding (Windows-1251) writes it ("Café" is offered as "Cafe"; "й" keeps
// its breve, the encoding has it).
QString nameOfPhoto(const QString &fileBaseName);

// Why a name cannot be a picture's name. One rule on every system, since a
// library is copied between systems and onto memory sticks: what Windows
// cannot hold in a file name is refused on Linux too.
enum class NameFault {
    None,
    Empty,      // nothing, or only spaces
    Dots,       // "." or "..", names of folders
    Separator,  // '/' or '\'
    Reserved,   // one of : * ? " < > |, which Windows file names cannot hold
    Control,    // control characters, and invisible ones (a soft hyphen, a zero-width space)
    EdgeSpace,  // a space at either end
    TrailingDot,// a dot at the end, which Windows drops from a file name
    Device,     // CON, PRN, AUX, NUL, COM0-9, LPT0-9, with or without an extension
    Encoding,   // letters the list's encoding (Windows-1251) has not
    TooLong,    // its files' names would not fit the file system
};
NameFault nameFault(const QString &name);
// Whether a list entry can be a picture of the player's: a name this rule
// allows, and so one file name in the mode's own folder. Our writers never
// touch the files of any other entry ("../x", "a/b", "CON"), whatever a list
// or a record says.
bool isPlayersName(const QString &entry);
// Two names of one picture where case is not told apart (Windows, memory
// sticks): "Дача" and "ДАЧА".
bool sameName(const QString &a, const QString &b);
// Two pictures whose files would be one where case is not told apart: the
// same name, or one's picture the other's sample ("Кот" and "кот_ОБРАЗЕЦ":
// "кот_ОБРАЗЕЦ.bmp" is "Кот_образец.bmp").
bool namesCollide(const QString &a, const QString &b);
// The same in words ("the name is empty", ...), or an empty string when the
// name can be used.
QString nameProblem(const QString &name);
// A name's fault in the window's Russian words, as the player types it; an
// empty string when there is none. The command's words and these are one
// table.
QString nameFaultInRussian(NameFault fault);

// A picture's file steps aside under this name while it is being removed
// ("Дача.bmp" waits as ".Дача.bmp.removing"); the names leave room for it.
QString removingName(const QString &fileName);

} // namespace mozaika::pictures
