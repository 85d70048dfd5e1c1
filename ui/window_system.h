#pragma once

// What the window system under the game can do. Wayland cannot set a whole
// window's opacity, grab the pointer, or let a program activate or raise its
// own window, and Qt prints a warning each time it is asked to; the game asks
// only where the answer is yes.

namespace mozaika::ui::windowSystem {

bool hasWindowOpacity();
bool hasPointerGrab();
// A program may give the keyboard to its own window (needed where no window
// manager does it, as on a bare X server).
bool canActivateWindows();
bool canRaiseWindows();
// A window owned by another has no task bar entry of its own (Windows);
// elsewhere only tool windows are left out.
bool ownedWindowsLeaveTheTaskBar();

} // namespace mozaika::ui::windowSystem
