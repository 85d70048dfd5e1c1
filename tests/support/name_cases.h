#pragma once

// Picture names as players type them, and what becomes of each: one table
// for the command and the window, whose libraries both hold "Дом" in the 2x2
// mode.

#include <QString>

namespace mozaika::test {

struct NameCase {
    const char *what;
    QString typed;
    QString added;          // the name the picture gets; empty: refused
    const char *command;    // words of the command's refusal
    const char *window;     // words of the dialog's reason, said as it is typed
};

inline const NameCase kNameCases[] = {
    {"spaces at either end go", QStringLiteral("  Дача  "), QStringLiteral("Дача"), "", ""},
    {"a trailing space beside a name taken", QStringLiteral("Дом "), QString(), "already has \"Дом\"", "уже есть"},
    {"another case of a name taken", QStringLiteral("ДОМ"), QString(), "already has \"Дом\"", "уже есть"},
    {"only spaces", QStringLiteral("   "), QString(), "the name is empty", "Впишите имя"},
    {"a question mark", QStringLiteral("Кто это?"), QString(), "cannot hold any of", "не годятся"},
    {"a colon", QStringLiteral("Мама и папа: море"), QString(), "cannot hold any of", "не годятся"},
    {"a star", QStringLiteral("a*b"), QString(), "cannot hold any of", "не годятся"},
    {"a device", QStringLiteral("CON"), QString(), "name of a device", "устройства"},
    {"a device in lower case", QStringLiteral("nul"), QString(), "name of a device", "устройства"},
    {"a device with an extension", QStringLiteral("COM1.фото"), QString(), "name of a device", "устройства"},
    {"a trailing dot", QStringLiteral("Дача."), QString(), "end with a dot", "точкой"},
    {"not a device", QStringLiteral("CONSOLE"), QStringLiteral("CONSOLE"), "", ""},
    {"a device numbered 0", QStringLiteral("COM0"), QString(), "name of a device", "устройства"},
    {"a printer numbered 0", QStringLiteral("lpt0.txt"), QString(), "name of a device", "устройства"},
    {"a soft hyphen", QStringLiteral("Ко\u00adт"), QString(), "invisible", "невидимые"},
    {"a zero-width space", QStringLiteral("Кот\u200b"), QString(), "invisible", "невидимые"},
    // A name whose picture is another's sample (or the other way round)
    // names the same files where case is not told apart.
    {"the sample of a name taken", QStringLiteral("дом_ОБРАЗЕЦ"), QString(), "already has \"Дом\"", "уже есть"},
    // A keyboard or a file name may give "й" decomposed: it is one letter.
    {"a decomposed letter", QStringLiteral("Сараи\u0306"), QStringLiteral("Сарай"), "", ""},
};

} // namespace mozaika::test
