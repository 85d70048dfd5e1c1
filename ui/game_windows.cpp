// The game's two windows, made in the game's order.

#include "ui/game_windows.h"

#include "desktop/desktop.h"
#include "ui/framework.h"
#include "ui/warm_up.h"

#include <QGuiApplication>
#include <QScopeGuard>
#include <QScreen>

namespace mozaika::ui {

GameWindows makeGameWindows(const QString &root)
{
    // Both backgrounds are decoded on other cores while the menu is made,
    // for the screen the windows will cover; each window's creation reports
    // what failed, the menu's first, as if it had decoded it then.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize covered = screen ? screen->geometry().size() : QSize(800, 600);
    MenuWindow::PendingDecode menuBackground = MenuWindow::backgroundDecode(root, covered);
    PuzzleWindow::PendingDecode background = PuzzleWindow::backgroundDecode(root, covered);
    // The game's name and icon (made beside) on its windows and on the
    // error boxes of their creation: taken when the menu shows, or when a
    // box of the menu's creation opens before that.
    bool identified = false;
    const auto identify = [&identified] {
        if (!std::exchange(identified, true))
            desktop::setupIdentity(QStringLiteral("org.mozaika.Mozaika"), warmUp::windowIcon());
    };
    ErrorReporter report;
    report = setErrorReporter([&](const QString &message) {
        identify();
        report(message);
    });
    GameWindows windows;
    {
        const auto reportAsBefore = qScopeGuard([&report] { setErrorReporter(std::move(report)); });
        windows.menu = std::make_unique<MenuWindow>(root, std::move(menuBackground), covered);
        identify();
    }
    windows.menu->show();
    windows.puzzle = std::make_unique<PuzzleWindow>(root, std::move(background));
    // Its system window is made once the menu is in view.
    windows.menu->afterAppearing([menu = windows.menu.get(), puzzle = windows.puzzle.get()] { menu->own(puzzle); });
    return windows;
}

} // namespace mozaika::ui
