// What the window system under the game can do, by the name of Qt's platform.

#include "ui/window_system.h"

#include <QGuiApplication>

namespace mozaika::ui::windowSystem {

namespace {

bool platformIs(std::initializer_list<const char *> names)
{
    const QString platform = QGuiApplication::platformName();
    for (const char *name : names)
        if (platform == QLatin1String(name))
            return true;
    return false;
}

} // namespace

bool hasWindowOpacity() { return platformIs({"xcb", "windows", "cocoa"}); }
bool hasPointerGrab() { return platformIs({"xcb", "windows", "cocoa"}); }
bool canActivateWindows() { return platformIs({"xcb", "windows", "cocoa", "offscreen"}); }
bool canRaiseWindows() { return platformIs({"xcb", "windows", "cocoa"}); }
bool ownedWindowsLeaveTheTaskBar() { return platformIs({"windows", "cocoa"}); }

} // namespace mozaika::ui::windowSystem
