// The menu window: six mode buttons and the exit button on a centred panel.

#include "ui/menu_window.h"

#include "ui/built_in_pictures.h"
#include "ui/puzzle_window.h"
#include "ui/window_system.h"
#include "ui/words.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

namespace mozaika::ui {

MenuWindow::MenuWindow(const QString &root) : MenuWindow(root, nullptr, QSize()) {}

MenuWindow::PendingDecode MenuWindow::backgroundDecode(const QString &root, QSize size)
{
    return pictureDecodedElsewhere(Library(root).fixed(paths::kBackground), size, false);
}

MenuWindow::MenuWindow(const QString &root, PendingDecode background, QSize backgroundSize)
    : Form(QStringLiteral("Fm_Vivozad")), library_(root), background_(std::move(background)),
      backgroundSize_(backgroundSize)
{
    // The task bar's entry for the game, and what the installer looks for
    // to close a running game.
    setWindowTitle(QStringLiteral(MOZAIKA_TITLE));
    coverScreen();
    setAlphaBlendValue(0);
    fon_ = new ImageControl(this, QStringLiteral("Im_fon"), rect());
    alignToClient(fon_);

    // Window-level copies of the mode pictures; they lie behind the panel.
    for (int i = 0; i < int(std::size(geometry::kHiddenModePictures)); ++i) {
        const geometry::NamedPlace &place = geometry::kHiddenModePictures[i];
        auto *image = new ImageControl(this, QString::fromLatin1(place.name), QRect(place.at, geometry::kModeButton));
        image->loadBuiltIn(artwork::modePicture(i + 1));
    }

    auto *panel = new Panel(this, QStringLiteral("Panel"), QRect(QPoint(), geometry::kPanel), PanelColour);
    auto *title = new ImageControl(panel, QStringLiteral("Image1"), geometry::kMenuTitle);
    title->loadBuiltIn(artwork::kTitle);
    new ImageControl(panel, QStringLiteral("Im_p_4x4_lines1"), geometry::kMenuLineTop);

    // Made first, so that Tab goes from it to the mode pictures in the menu's
    // order, and the keyboard starts on it as it always did.
    new CloseButton(panel, QStringLiteral("BitBtn1"), geometry::kExitButton, QStringLiteral("Выход"));
    std::vector<ImageControl *> buttons;
    for (const ModeRow &row : modeTable()) {
        auto *button = new ImageControl(panel, row.button,
                                        QRect(geometry::kModeButtons[rowIndex(row)], geometry::kModeButton));
        button->loadBuiltIn(artwork::modePicture(row.settings.GridLast));
        button->setHandCursor();
        button->onClick = [this, &row](ImageControl *) { onModeButtonClicked(row); };
        // The mode's panel is built while the button is held, not after the click.
        button->onMouseDown = [this, &row](ImageControl *, Qt::MouseButton) {
            if (puzzle)
                puzzle->buildPanel(row);
        };
        button->actAsButton(modeWords(row.settings));
        buttons.push_back(button);
    }
    // Up and Down move among the mode pictures.
    for (size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->onKey = [buttons, i](ImageControl *, QKeyEvent *event) {
            const int step = event->key() == Qt::Key_Up ? -1 : event->key() == Qt::Key_Down ? 1 : 0;
            if (step == 0 || event->modifiers() != Qt::NoModifier)
                return false;
            const int next = int(i) + step;
            if (next >= 0 && next < int(buttons.size()))
                buttons[size_t(next)]->setFocus(Qt::TabFocusReason);
            return true;
        };
    }
    new ImageControl(panel, QStringLiteral("Im_4x4_lines5"), geometry::kMenuLineBottom);

    timer_ = new Timer(this, QStringLiteral("Timer1"), 10, true);
    timer_->onTimer = [this] { onAppearingTick(); };
    runHandler([this] { onCreated(); });
}

void MenuWindow::own(PuzzleWindow *puzzleWindow)
{
    puzzle = puzzleWindow;
    // Windows makes it an owned window, which has no task bar button of its
    // own; X11 leaves a window out of task bars when it is a tool window.
    if (!windowSystem::ownedWindowsLeaveTheTaskBar())
        puzzle->setWindowFlags(puzzle->windowFlags() | Qt::Tool);
    winId();
    puzzle->winId();
    if (QWindow *own = puzzle->windowHandle())
        own->setTransientParent(windowHandle());
}

void MenuWindow::afterAppearing(std::function<void()> step) { afterAppearing_ = std::move(step); }

void MenuWindow::runAfterAppearing()
{
    if (const auto step = std::exchange(afterAppearing_, nullptr))
        step();
}

void MenuWindow::onCreated()
{
    // Decoded elsewhere for this very window, or here, now.
    const PendingDecode decoded = std::exchange(background_, nullptr);
    if (decoded && backgroundSize_ == fon_->size())
        fon_->showPicture(decoded());
    else
        fon_->loadFromFile(library_.fixed(paths::kBackground));
}

void MenuWindow::closeEvent(QCloseEvent *event)
{
    Form::closeEvent(event);
    if (event->isAccepted() && onTerminate)
        onTerminate();
}

void MenuWindow::onShown() { component<Panel>(QStringLiteral("Panel"))->move(geometry::panelOrigin(screenSize())); }

void MenuWindow::onAppearingTick()
{
    timer_->stop();
    const auto opaque = qScopeGuard([this] {
        setAlphaBlendValue(255);
        // The opaque menu goes to the screen now, before whatever comes next
        // keeps the program busy.
        QGuiApplication::sync();
        QTimer::singleShot(0, this, [this] { runAfterAppearing(); });
    });
    const FilePath line = library_.fixed(paths::kLines1);
    component<ImageControl>(QStringLiteral("Im_p_4x4_lines1"))->loadFromFile(line);
    component<ImageControl>(QStringLiteral("Im_4x4_lines5"))->loadFromFile(line);
}

void MenuWindow::onModeButtonClicked(const ModeRow &row)
{
    runAfterAppearing();
    puzzle->enterMode(row.settings);
}

} // namespace mozaika::ui
