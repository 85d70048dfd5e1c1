// One game on the Wayland platform, driven through Qt's own event delivery
// (a compositor lets no client move the pointer): a mode, a deal from the
// keyboard, a drag onto a cell, a turn, the way back. Any message Qt prints
// on the way fails it, as does a game that did not happen.
//   wayland_check <folder holding Images>

#include "ui/puzzle_window.h"
#include "ui/menu_window.h"

#include <QApplication>
#include <QTest>
#include <cstdio>

using namespace mozaika;
using namespace mozaika::ui;

namespace {

QStringList printed;

void record(QtMsgType, const QMessageLogContext &, const QString &message) { printed << message; }

QPoint centreIn(QWidget *widget) { return widget->mapTo(widget->window(), widget->rect().center()); }

void click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(widget->window()->windowHandle(), button, {}, centreIn(widget));
}

int fail(const char *what)
{
    std::fprintf(stderr, "wayland_check: %s\n", what);
    for (const QString &message : std::as_const(printed))
        std::fprintf(stderr, "  Qt printed: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    qInstallMessageHandler(record);
    QApplication app(argc, argv);
    if (argc != 2)
        return fail("usage: wayland_check <folder holding Images>");
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return fail("not on the Wayland platform");
    QApplication::setQuitOnLastWindowClosed(false);
    setupAppearance();
    const QString root = QString::fromLocal8Bit(argv[1]);

    MenuWindow menu(root);
    menu.show();
    PuzzleWindow puzzle(root);
    menu.puzzle = &puzzle;
    if (!QTest::qWaitForWindowExposed(&menu) || !QTest::qWaitFor([&] { return menu.alphaBlendValue() == 255; }))
        return fail("the menu did not appear");

    click(menu.component<ImageControl>(QStringLiteral("Im_povorot_2x2")));
    if (!QTest::qWaitForWindowExposed(&puzzle) || !QTest::qWaitFor([&] { return puzzle.alphaBlendValue() == 255; }))
        return fail("the puzzle window did not appear");
    auto *combo = puzzle.component<ComboBox>(QStringLiteral("ComboBox_Pov2"));
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Down);
    Board &board = puzzle.board();
    if (board.tile(1).Tag != 51)
        return fail("the keyboard did not deal a picture");

    auto *tile = puzzle.component<ImageControl>(QStringLiteral("ImP12_4"));
    auto *cell = puzzle.component<ImageControl>(QStringLiteral("ImP22_2"));
    QWindow *window = puzzle.windowHandle();
    QTest::mouseMove(window, centreIn(tile));
    QTest::mousePress(window, Qt::LeftButton, {}, centreIn(tile));
    QTest::mouseMove(window, centreIn(tile) + QPoint(5, 5));
    QTest::mouseMove(window, centreIn(cell));
    QTest::mouseRelease(window, Qt::LeftButton, {}, centreIn(cell));
    if (cell->Tag() != 54)
        return fail("the drag did not swap");
    click(cell, Qt::RightButton);
    if (cell->Tag() != 104)
        return fail("the right button did not turn");

    click(puzzle.component<ImageControl>(QStringLiteral("Image4")));
    if (puzzle.isVisible())
        return fail("the back picture did not close the puzzle window");
    // What the last steps queued is handled before looking.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    if (!printed.isEmpty())
        return fail("Qt printed messages");
    std::printf("wayland_check: a game on Wayland, nothing printed\n");
    return 0;
}
