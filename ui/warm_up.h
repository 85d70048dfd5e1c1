#pragma once

// What Qt does the first time a program shows a control, draws a text or
// asks for an icon, started on other cores as soon as the application
// object has its style, while the main thread makes the windows: the
// connection to the desktop's message bus that screen readers are reached
// through (Linux), the close button's icon looked up in the icon theme, the
// game's icon (the first picture read loads Qt's picture plugins), the
// system's fonts. Qt then finds each done, or waits for it where it needs
// it; nothing it shows or does changes.

#include <QIcon>

namespace mozaika::ui::warmUp {

// Once, after the application object and its style are made. Until
// closeIcon() has returned, the main thread looks no icon up in the theme.
void start();
// The style's standard close icon, as QStyle::standardIcon gives it: the
// one looked up beside, once ready, or looked up here.
QIcon closeIcon();
// The game's icon for its windows (desktop::gameIcon), made beside.
QIcon windowIcon();

} // namespace mozaika::ui::warmUp
