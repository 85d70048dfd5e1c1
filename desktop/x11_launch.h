#pragma once

// A later start's launch on X11 (a start from a launcher carries an id with
// the time of the player's click, DESKTOP_STARTUP_ID).

#include <QByteArray>

#include <optional>

class QWidget;

namespace mozaika::desktop {

// The X server time of the click in a startup id ("…_TIME1234"), if it has one.
std::optional<quint32> launchTime(const QByteArray &startupId);
// The startup notification message that ends the launch `startupId`.
QByteArray startupRemoveMessage(const QByteArray &startupId);

// Where the program shows on X11: ends the launcher's startup notification
// for `startupId`, and asks the window manager to activate `window` with the
// launch's time. True when the activation was asked so; false where there is
// no X11 or no time in the id, and the window is activated as usual.
bool activateForLaunchOnX11(QWidget *window, const QByteArray &startupId);

} // namespace mozaika::desktop
