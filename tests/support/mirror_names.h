#pragma once

// The names of the ways a player's folder shows the installed pictures, as
// prepare_player_folder takes them on its command line and the tests give
// them: one table for both.

#include "startup/player_folder.h"

#include <QString>
#include <utility>

namespace mozaika::test {

inline constexpr std::pair<install::Mirror, const char *> kMirrorNames[] = {
    {install::Mirror::Links, "links"},
    {install::Mirror::HardLinks, "hardlinks"},
    {install::Mirror::Copies, "copies"},
};

// The way's name ("" for the system's own choice).
inline const char *nameOf(install::Mirror mirror)
{
    for (const auto &[way, name] : kMirrorNames)
        if (way == mirror)
            return name;
    return "";
}

// The way a name stands for; the system's own choice for any other text.
inline install::Mirror mirrorNamed(const QString &text)
{
    for (const auto &[way, name] : kMirrorNames)
        if (text == QLatin1String(name))
            return way;
    return install::Mirror::Auto;
}

} // namespace mozaika::test
