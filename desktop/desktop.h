#pragma once

// What every window program of the game does with the desktop: its name and
// icon, a display scaling it can show a window at, Qt's own words in Russian,
// and a window brought forward when a later start asks for it.

#include <QByteArray>
#include <QIcon>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QDialog;
class QObject;
class QWidget;

namespace mozaika {
class GameError;
}

namespace mozaika::desktop {

// The program that is starting, as a box names it.
enum class Starting { Game, PicturesWindow };
// Why a program of the game cannot start, in the player's words: Russian,
// the system's form of paths, and what the player can do about it.
QString startFailureText(const GameError &error, Starting who = Starting::Game);
// A later start that could not hand its request to the running copy.
QString notAnsweringText(bool game, bool withPhotos);

// Display scale factors in the environment (QT_SCALE_FACTOR and each of
// QT_SCREEN_SCALE_FACTORS) that no screen has (not a number, at most zero,
// below kSmallestScale or above kLargestScale) are set to 1 before the
// application object reads them: such a factor leaves a program without a
// window. Returns what was changed, in sentences for stderr.
constexpr double kSmallestScale = 0.25;
constexpr double kLargestScale = 8;
QStringList keepScaleFactorsSane();

// The game's icon, in the sizes task bars and switchers show.
QIcon gameIcon();
// The game's icon on the program's windows, and the name of its desktop
// entry, so that task bars and docks show the program as itself.
void setupIdentity(const QString &desktopEntry, const QIcon &icon = gameIcon());

// Qt's own words (file dialogs, standard buttons) in Russian, from Qt's
// translations of the system or beside the program; false when there are none.
bool useRussianQtWords();

// Qt's file dialog writes what it saw (its last folder, columns and view)
// where every Qt program of the player keeps it (the registry on Windows),
// and cannot be told to write elsewhere: what `dialog` wrote there is put
// back as it stood when it closed, so the game leaves nothing of its own
// there and what other programs wrote meanwhile stays.
void keepQtsFileDialogMemoryAsItWas(QDialog *dialog);

// Gives a window its preferred size, or less where the screen's available
// area (task bars left out, at the display's scaling) is smaller: never
// larger than the screen, and in its middle.
void fitToScreen(QWidget *window, QSize preferred);
// The same inside a given available area (tests try small screens with it).
void fitInto(QWidget *window, QSize preferred, const QRect &available);

// Brings a window to the front for a later start of the program, with the
// desktop's launch token of that start where it has one (Wayland's
// XDG_ACTIVATION_TOKEN; X11's DESKTOP_STARTUP_ID).
void bringForward(QWidget *window, const QByteArray &startupId, const QByteArray &activationToken);

} // namespace mozaika::desktop
