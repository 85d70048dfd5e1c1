#pragma once

// The names of the ways a player's folder shows the installed pictures, as
// prepare_player_folder takes them on its command line and the tests give
// them: one table for both.

#include "startup/player_folder.h"

#include <QString>
#include <utility>

namespace mozaika::test {

inline constexpr std::pair<startup::Mirror, const char *> kMirrorNames[] = {
    {startup::Mirror::Links, "links"},
    {startup::Mirror::HardLinks, "hardlinks"},
    {startup::Mirror::Copies, "copies"},
};

// The way's name ("" for the system's own choice).
inline const char *nameOf(startup::Mirror mirror)
{
    for (const auto &[way, name] : kMirrorNames)
        if (way == mirror)
            return name;
    return "";
}

// The way a name stands for; the system's own choice for any other text.
inline startup::Mirror mirrorNamed(const QString &text)
{
    for (const auto &[way, name] : kMirrorNames)
        if (text == QLatin1String(name))
            return way;
    return startup::Mirror::Auto;
}

} // namespace mozaika::test
