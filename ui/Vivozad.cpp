// The menu window: six mode buttons and the exit button on a centred panel.

#include "ui/Vivozad.h"

#include "ui/Diruriz_4x4.h"
#include "ui/window_system.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QWindow>

namespace mozaika::ui {

TFm_Vivozad::TFm_Vivozad(const QString &root) : Form(QStringLiteral("Fm_Vivozad")), library_(root)
{
    // The task bar's entry for the game, and what the installer looks for
    // to close a running game.
    setWindowTitle(QStringLiteral("Мозаика"));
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

    // The click handlers, in the order of the mode table.
    using Handler = void (TFm_Vivozad::*)(ImageControl *);
    const std::array<Handler, kModeCount> handlers{&TFm_Vivozad::Im_2x2Click,         &TFm_Vivozad::Im_3x3Click,
                                                   &TFm_Vivozad::Im_4x4Click,         &TFm_Vivozad::Im_povorot_2x2Click,
                                                   &TFm_Vivozad::Im_povorot_3x3Click, &TFm_Vivozad::Im_povorot_4x4Click};
    for (const ModeRow &row : modeTable()) {
        const std::size_t i = rowIndex(row);
        auto *button = new ImageControl(panel, row.button, QRect(geometry::kModeButtons[i], geometry::kModeButton));
        button->loadBuiltIn(artwork::modePicture(row.settings.GridLast));
        button->setHandCursor();
        button->onClick = [this, handler = handlers[i]](ImageControl *sender) { (this->*handler)(sender); };
    }
    new CloseButton(panel, QStringLiteral("BitBtn1"), geometry::kExitButton, QStringLiteral("Выход"));
    new ImageControl(panel, QStringLiteral("Im_4x4_lines5"), geometry::kMenuLineBottom);

    timer_ = new Timer(this, QStringLiteral("Timer1"), 10, true);
    timer_->onTimer = [this] { Timer1Timer(); };
    runHandler([this] { FormCreate(); });
}

void TFm_Vivozad::own(TFm_Diruriz_4x4 *puzzleWindow)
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

void TFm_Vivozad::afterAppearing(std::function<void()> step) { afterAppearing_ = std::move(step); }

void TFm_Vivozad::runAfterAppearing()
{
    if (const auto step = std::exchange(afterAppearing_, nullptr))
        step();
}

void TFm_Vivozad::FormCreate() { fon_->loadFromFile(library_.fixed(paths::kBackground)); }

void TFm_Vivozad::closeEvent(QCloseEvent *event)
{
    Form::closeEvent(event);
    if (event->isAccepted() && onTerminate)
        onTerminate();
}

void TFm_Vivozad::FormShow() { component<Panel>(QStringLiteral("Panel"))->move(geometry::panelOrigin(screenSize())); }

void TFm_Vivozad::Timer1Timer()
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

void TFm_Vivozad::Im_2x2Click(ImageControl *) { chooseMode(QStringLiteral("Im_2x2")); }
void TFm_Vivozad::Im_3x3Click(ImageControl *) { chooseMode(QStringLiteral("Im_3x3")); }
void TFm_Vivozad::Im_4x4Click(ImageControl *) { chooseMode(QStringLiteral("Im_4x4")); }
void TFm_Vivozad::Im_povorot_2x2Click(ImageControl *) { chooseMode(QStringLiteral("Im_povorot_2x2")); }
void TFm_Vivozad::Im_povorot_3x3Click(ImageControl *) { chooseMode(QStringLiteral("Im_povorot_3x3")); }
void TFm_Vivozad::Im_povorot_4x4Click(ImageControl *) { chooseMode(QStringLiteral("Im_povorot_4x4")); }

void TFm_Vivozad::chooseMode(const QString &button)
{
    runAfterAppearing();
    puzzle->enterMode(findMode(button)->settings);
}

} // namespace mozaika::ui
