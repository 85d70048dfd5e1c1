// The game's entry: one game per player and library, the player's folder of
// an installed game, then the two windows and the event loop.
//   mozaika [--library DIR] [PHOTO...]   (DIR: another library, as «Мои
//   картинки» shows it; photos go to «Мои картинки»; Qt's own options too)

#include "core/allocator.h"
#include "desktop/desktop.h"
#include "startup/one_copy.h"
#include "startup/game_library.h"
#include "startup/player_folder.h"
#include "system/system.h"
#include "ui/game_windows.h"
#include "ui/geometry.h"
#include "ui/scaling.h"
#include "ui/warm_up.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void warn(const QString &text) { std::fprintf(stderr, "mozaika: %s\n", qPrintable(text)); }

// A display to show the error box on (an offscreen platform has none a
// player could answer).
bool hasDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal"))
        return false;
    return mozaika::sys::hasGraphicalSession();
}

// The game cannot start (its folder cannot be made ready, a running copy
// does not answer): said on stderr, and in Russian in the standard error box
// where there is a screen (Windows has no console to read stderr on), and
// the game ends.
int cannotStart(int argc, char **argv, const QString &message, const QString &forThePlayer)
{
    warn(message);
    if (hasDisplay()) {
        QApplication app(argc, argv);
        mozaika::ui::setupAppearance();
        mozaika::ui::reportError(forThePlayer);
    }
    return 1;
}

// The library this start plays: the one named with --library; else an
// installed game plays in the player's own folder, a game started from its
// build or from a folder holding Images plays where it is started.
QString libraryOfThisStart(const QString &named)
{
    if (!named.isEmpty())
        return named;
    return mozaika::startup::installedLibrary().isEmpty() ? QStringLiteral(".")
                                                          : mozaika::startup::playerFolder();
}

// What the command line of this start asks: the library named with
// --library, photos (a photo given to the game, dropped on its shortcut or
// opened with it goes to «Мои картинки»), and what was ignored. Qt's own
// options (-platform, -style, ...) are left for Qt; nothing keeps the game
// from starting.
struct CommandLine {
    QString library;
    QString libraryFromTheStart; // made absolute where the game was started
    QStringList photos;          // absolute paths
    QStringList ignored;
};

CommandLine commandLine(int argc, char **argv)
{
    // Qt's options that take a value, and those that do not.
    static const QStringList qtWithValue{QStringLiteral("platform"),   QStringLiteral("platformpluginpath"),
                                         QStringLiteral("platformtheme"), QStringLiteral("plugin"),
                                         QStringLiteral("qwindowgeometry"), QStringLiteral("geometry"),
                                         QStringLiteral("qwindowicon"), QStringLiteral("icon"),
                                         QStringLiteral("qwindowtitle"), QStringLiteral("title"),
                                         QStringLiteral("display"),    QStringLiteral("style"),
                                         QStringLiteral("stylesheet"), QStringLiteral("session"),
                                         QStringLiteral("name")};
    static const QStringList qtFlags{QStringLiteral("reverse"), QStringLiteral("widgetcount"),
                                     QStringLiteral("nograb"), QStringLiteral("dograb"), QStringLiteral("sync")};
    const QStringList given = mozaika::sys::programArguments(argc, argv);
    QStringList ours{given.value(0)};
    for (int i = 1; i < given.size(); ++i) {
        const QString argument = given.at(i);
        QString option = argument;
        while (option.startsWith(QLatin1Char('-')))
            option.remove(0, 1);
        const QString bare = option.section(QLatin1Char('='), 0, 0);
        if (argument.startsWith(QLatin1Char('-')) && qtWithValue.contains(bare)) {
            if (!option.contains(QLatin1Char('=')))
                ++i; // its value
            continue;
        }
        if (argument.startsWith(QLatin1Char('-')) && (qtFlags.contains(bare) || bare.startsWith(QLatin1String("qmljsdebugger"))))
            continue;
        ours << argument;
    }
    QCommandLineParser options;
    options.addOption(mozaika::startup::libraryOption());
    options.parse(ours);
    CommandLine line;
    line.library = options.value(mozaika::startup::libraryOption());
    if (!line.library.isEmpty())
        line.libraryFromTheStart = QFileInfo(line.library).absoluteFilePath();
    for (const QString &unknown : options.unknownOptionNames())
        line.ignored << (unknown.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + unknown;
    for (const QString &positional : options.positionalArguments()) {
        if (mozaika::sys::kindThroughLinks(positional) == mozaika::sys::Kind::File)
            line.photos << QFileInfo(positional).absoluteFilePath();
        else
            line.ignored << positional;
    }
    return line;
}

// The photos given to the game go to «Мои картинки», beside the game, as
// «Добавить в Мозаику» sends them; the game plays on. Sent once the game is
// in front (brought forward, or its windows made), so that the window that
// takes the photos opens in front of it.
void sendToThePicturesWindow(const CommandLine &line)
{
    if (line.photos.isEmpty())
        return;
    const QString window = QFileInfo(mozaika::sys::programFile()).path() + QLatin1Char('/') +
                           mozaika::sys::programFileName(QStringLiteral("mozaika-pictures-gui"));
    QStringList arguments;
    if (!line.library.isEmpty())
        arguments << QStringLiteral("--library") << line.libraryFromTheStart;
    if (!QProcess::startDetached(window, arguments + line.photos))
        warn(QStringLiteral("the photos given could not go to «Мои картинки»: %1 cannot be started").arg(window));
}

} // namespace

int main(int argc, char **argv)
{
    using mozaika::startup::OneCopy;
    mozaika::useOneHeap();
    // A file size limit (ulimit -f) makes a write fail, which the swap or the
    // start then reports, instead of killing the game with its temporary file.
    mozaika::sys::failWritesPastFileSizeLimit();
    for (const QString &change : mozaika::desktop::keepScaleFactorsSane())
        warn(change);
    // Read before the application object, which takes the startup id away.
    const auto request = mozaika::startup::Request::ofThisStart({});
    const CommandLine line = commandLine(argc, argv);
    const QString &named = line.library;
    for (const QString &ignored : line.ignored)
        warn(QStringLiteral("ignored: %1 (the game takes --library DIR, and photos for «Мои картинки»)").arg(ignored));

    // One game at a time per player and library: a later start brings the
    // running one forward and ends.
    std::unique_ptr<OneCopy> one;
    try {
        one = std::make_unique<OneCopy>(QStringLiteral("game"), libraryOfThisStart(named));
        QString problem;
        mozaika::sys::letOthersComeForward();
        const OneCopy::Start start = one->start(request, problem);
        if (start != OneCopy::Start::Plays)
            sendToThePicturesWindow(line);
        if (start == OneCopy::Start::HandedOver)
            return 0;
        if (start == OneCopy::Start::NotHandedOver)
            return cannotStart(argc, argv,
                               QStringLiteral("the game is running already but could not be brought forward: %1")
                                   .arg(problem),
                               mozaika::desktop::notAnsweringText(true, false));
        if (!problem.isEmpty())
            warn(problem);
        if (!named.isEmpty()) {
            if (!mozaika::sys::enterFolder(named))
                throw mozaika::GameError(QStringLiteral("Cannot play the picture library %1: %2")
                                             .arg(named, mozaika::sys::lastError()));
        } else {
            QStringList warnings;
            mozaika::startup::enterPlayerFolder(warnings);
            for (const QString &warning : std::as_const(warnings))
                warn(warning);
        }
    } catch (const mozaika::GameError &e) {
        sendToThePicturesWindow(line);
        return cannotStart(argc, argv, e.message(), mozaika::desktop::startFailureText(e));
    }

    auto app = std::make_unique<QApplication>(argc, argv);
    // At a display scaling that would push the panel past the screen's edges,
    // Qt starts again with the largest one that fits.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const double ratio = screen->devicePixelRatio();
        const QSize physical = (QSizeF(screen->geometry().size()) * ratio).toSize();
        const double asked = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                 ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                 : 1.0;
        if (const auto factor = mozaika::ui::scaling::fittingScaleFactor(physical, ratio, asked > 0 ? asked : 1.0,
                                                                          mozaika::ui::geometry::kPanel)) {
            app.reset();
            qputenv("QT_SCALE_FACTOR", QByteArray::number(*factor, 'g', 6));
            // The first application object took the launch's id away; the
            // menu's showing still ends the launch.
            if (!request.startupId.isEmpty())
                qputenv("DESKTOP_STARTUP_ID", request.startupId);
            app = std::make_unique<QApplication>(argc, argv);
        }
    }
    // The program ends when the menu is closed, not when the puzzle window hides.
    QApplication::setQuitOnLastWindowClosed(false);
    mozaika::ui::setupAppearance();
    // Qt's own first-time work, on other cores while the windows are made.
    mozaika::ui::warmUp::start();
    mozaika::desktop::useRussianQtWords();

    // Listening before the windows are made: a later start waits for the
    // channel, and its request is heard once the event loop runs.
    mozaika::ui::MenuWindow *menuShown = nullptr;
    bool closeAsked = false;
    QObject::connect(one.get(), &OneCopy::requested, one.get(), [&](const mozaika::startup::Request &asked) {
        // Before the windows are up (an error box of the start): a close is
        // kept for them; the game comes up in front anyway.
        if (!menuShown) {
            closeAsked = closeAsked || asked.kind == mozaika::startup::Request::Kind::Close;
            return;
        }
        // Another start asked for the game: the window in front comes
        // forward; the installer asks it to end.
        if (asked.kind == mozaika::startup::Request::Kind::Close)
            menuShown->close();
        else if (mozaika::ui::Form *front = mozaika::ui::Form::front())
            mozaika::desktop::bringForward(front, asked.startupId, asked.activationToken);
    });
    if (QString problem; !one->listen(problem))
        warn(QStringLiteral("later starts cannot reach this game: %1").arg(problem));
    // Sent once the event loop runs: after the windows are made, or while a
    // box of the start is open.
    QTimer::singleShot(0, [&line] { sendToThePicturesWindow(line); });
    const mozaika::ui::GameWindows windows = mozaika::ui::makeGameWindows();
    menuShown = windows.menu.get();
    // The start's backgrounds are made: from now on freed pictures stay.
    mozaika::keepPictureMemory();
    if (closeAsked)
        QTimer::singleShot(0, menuShown, [menuShown] { menuShown->close(); });
    const int status = QApplication::exec();
    menuShown = nullptr;
    return status;
}
