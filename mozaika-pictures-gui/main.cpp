// mozaika-pictures-gui: the window «Мои картинки».
//   mozaika-pictures-gui [--library DIR] [PHOTO...]
// Photos given (as a file manager gives them) open ready to add. One window
// per player and library: a later start hands its photos to the open one, or
// only brings it forward, and ends.

#include "core/error.h"
#include "desktop/desktop.h"
#include "mozaika-pictures-gui/add_dialog.h"
#include "mozaika-pictures-gui/pictures_window.h"
#include "mozaika-pictures-gui/texts.h"
#include "startup/one_copy.h"
#include "startup/game_library.h"
#include "system/system.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QEventLoop>
#include <QMessageBox>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using namespace mozaika;

namespace {

// How long the program waits, as it ends, for work left in Qt's shared pool.
constexpr int kPoolAtExitMs = 10000;
// How many times a library another program is changing is waited for (each
// wait as long as the library's lock is waited for) before the window says so.
constexpr int kBusyAttempts = 3;

const QString kTitle = QStringLiteral("Мои картинки");

void warn(const QString &text) { std::fprintf(stderr, "mozaika-pictures-gui: %s\n", qPrintable(text)); }

// What a later start asked of the open window.
void answer(window::PicturesWindow &window, const startup::Request &request)
{
    using Kind = startup::Request::Kind;
    if (request.kind == Kind::Close) {
        // The installer asks: it asked the player itself.
        if (window.addDialog())
            window.addDialog()->discardAndClose();
        QApplication::quit();
        return;
    }
    if (request.kind == Kind::AddPhotos)
        window.addPhotos(request.photos);
    QWidget *front = window.addDialog() ? static_cast<QWidget *>(window.addDialog()) : &window;
    desktop::bringForward(front, request.startupId, request.activationToken);
}

// The box and the words on stderr of a window that cannot open.
int cannotOpen(const GameError &error)
{
    warn(error.message());
    QMessageBox::critical(nullptr, kTitle, desktop::startFailureText(error, desktop::Starting::PicturesWindow));
    return 1;
}

// Prepares the player's folder of an installed game away from the window's
// thread while later starts are answered, so that they hand their photos
// over at once; a library another program is changing (the game starting,
// the command) is waited for a while longer. The failure, if any.
std::optional<GameError> prepareAnsweringMeanwhile(startup::GameLibrary &game)
{
    if (game.installed.isEmpty())
        return std::nullopt;
    std::optional<GameError> failed;
    QEventLoop answering;
    QThread *preparing = QThread::create([&game, &failed] {
        for (int attempt = 1;; ++attempt) {
            try {
                startup::prepareGameLibrary(game);
                failed.reset();
                return;
            } catch (const GameError &e) {
                failed = e;
                if (e.kind() != GameError::Kind::Busy || attempt == kBusyAttempts)
                    return;
            }
        }
    });
    QObject::connect(preparing, &QThread::finished, &answering, &QEventLoop::quit);
    preparing->start();
    answering.exec();
    preparing->wait();
    delete preparing;
    return failed;
}

} // namespace

int main(int argc, char **argv)
{
    sys::failWritesPastFileSizeLimit();
    for (const QString &change : desktop::keepScaleFactorsSane())
        warn(change);
    // Read before the application object, which takes the startup id away.
    const startup::Request launch = startup::Request::ofThisStart({});
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mozaika-pictures-gui"));
    QApplication::setApplicationVersion(QStringLiteral(MOZAIKA_VERSION));
    desktop::setupIdentity(QStringLiteral("org.mozaika.Mozaika.Pictures"));
    desktop::useRussianQtWords();
    // The window speaks Russian whatever the system's language: kinds of
    // files too («Изображение Windows BMP»), in the chooser of photos.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));

    // The same option as the game's and the command's, in the window's words.
    const window::HelpWords &words = window::helpWords();
    const QCommandLineOption libraryOption(startup::libraryOption().names(), words.library, words.libraryValue);
    QCommandLineParser options;
    options.setApplicationDescription(words.about);
    options.addHelpOption();
    options.addVersionOption();
    options.addOption(libraryOption);
    options.addPositionalArgument(QStringLiteral("фото"), words.photos, words.photosSyntax);
    options.process(app);
    const QStringList photos = options.positionalArguments();
    startup::Request request = startup::Request::ofThisStart(photos);
    request.startupId = launch.startupId;

    // Where the library is, found without touching it: a start that hands
    // its photos over to the open window prepares nothing.
    startup::GameLibrary game;
    try {
        if (options.isSet(libraryOption))
            game.folder = options.value(libraryOption);
        else
            game = startup::whereTheGameLibraryIs();
    } catch (const GameError &e) {
        return cannotOpen(e);
    }

    startup::OneCopy one(QStringLiteral("pictures-window"), game.folder);
    QString problem;
    sys::letOthersComeForward();
    switch (one.start(request, problem)) {
    case startup::OneCopy::Start::HandedOver:
        return 0;
    case startup::OneCopy::Start::NotHandedOver:
        warn(problem);
        QMessageBox::critical(nullptr, kTitle, desktop::notAnsweringText(false, !photos.isEmpty()));
        return 1;
    case startup::OneCopy::Start::Plays:
        if (!problem.isEmpty())
            warn(problem);
        break;
    }

    // «Играть» plays the library the window shows: one named here is named
    // to the game too.
    const QStringList gameArguments = options.isSet(libraryOption)
                                          ? QStringList{QStringLiteral("--library"), QFileInfo(game.folder).absoluteFilePath()}
                                          : QStringList();
    // Listening at once, before the window is made: a file manager starts
    // one copy per photo, and every later one hands its photo over. What
    // comes before the window exists waits for it.
    window::PicturesWindow *shown = nullptr;
    std::vector<startup::Request> early;
    QObject::connect(&one, &startup::OneCopy::requested, &one, [&](const startup::Request &asked) {
        if (shown)
            answer(*shown, asked);
        else
            early.push_back(asked);
    });
    if (!one.listen(problem))
        warn(QStringLiteral("later starts cannot reach this window: %1").arg(problem));
    if (const std::optional<GameError> failed = prepareAnsweringMeanwhile(game))
        return cannotOpen(*failed);
    for (const QString &warning : game.warnings)
        warn(warning);
    // The installer asked this start to close while it was preparing.
    if (std::any_of(early.begin(), early.end(),
                    [](const startup::Request &asked) { return asked.kind == startup::Request::Kind::Close; }))
        return 0;
    auto window = std::make_unique<window::PicturesWindow>(game.folder, game.installed,
                                                           QApplication::applicationDirPath(), gameArguments);
    window->show();
    // In front of the game that may have started it, full-screen.
    desktop::bringForward(window.get(), request.startupId, request.activationToken);
    if (!photos.isEmpty())
        window->addPhotos(request.photos);
    shown = window.get();
    for (const startup::Request &asked : std::exchange(early, {}))
        answer(*window, asked);
    const int status = QApplication::exec();
    shown = nullptr;
    window.reset(); // an adding under way is finished first
    // Qt waits for its shared pool as the application ends. Where the system
    // let no thread start, a photo's making never began there and never
    // ends: the window is gone, so the program ends without it.
    if (!QThreadPool::globalInstance()->waitForDone(kPoolAtExitMs)) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
