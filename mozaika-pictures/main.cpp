// mozaika-pictures: adds pictures of the player's own to the game's library,
// removes them, and lists a mode's pictures.
//   mozaika-pictures [--library DIR] add MODE NAME PICTURE [--square X,Y,SIZE]
//   mozaika-pictures [--library DIR] remove MODE NAME
//   mozaika-pictures [--library DIR] list [MODE]
// Without --library: the library the game itself would play in.
// Exit status: 0 done, 1 refused (nothing changed), 2 wrong usage.

#include "core/error.h"
#include "core/mode_folders.h"
#include "core/own_pictures.h"
#include "core/picture_names.h"
#include "startup/game_library.h"
#include "system/system.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace mozaika;

namespace {

QByteArray usageText()
{
    return QStringLiteral(
               "usage: mozaika-pictures [--library DIR] add MODE NAME PICTURE [--square X,Y,SIZE]\n"
               "       mozaika-pictures [--library DIR] remove MODE NAME\n"
               "       mozaika-pictures [--library DIR] list [MODE]\n"
               "\n"
               "Adds a picture of your own (JPEG, PNG or BMP) to a mode of Mozaika, removes\n"
               "one, or lists a mode's pictures. MODE is one of\n"
               "  %1.\n"
               "The picture is cut from the square of the photo whose top-left corner is\n"
               "X,Y and whose side is SIZE, in the photo's pixels as it is seen (turned as\n"
               "its camera was held); without --square, from the largest square in its\n"
               "middle. DIR is the folder that holds the game's Images folder; without it,\n"
               "the library the game plays in: the installed game's folder of your own\n"
               "(~/.local/share/mozaika on Linux, %LOCALAPPDATA%\\mozaika on Windows), or the\n"
               "folder of a portable copy.\n")
        .arg(pictures::folderNames().join(QStringLiteral(", ")))
        .toUtf8();
}

int usage(const QString &problem = QString())
{
    if (!problem.isEmpty())
        std::fprintf(stderr, "mozaika-pictures: %s\n", problem.toUtf8().constData());
    std::fputs(usageText().constData(), stderr);
    return 2;
}

void say(const QString &line) { std::printf("%s\n", line.toUtf8().constData()); }
void warn(const QString &line) { std::fprintf(stderr, "mozaika-pictures: %s\n", line.toUtf8().constData()); }

// What the command line asks for.
struct Request {
    QString library; // empty: the game's own
    QString command;
    QStringList args;
    std::optional<QRect> square;
};

// The request, or the reason it is not one.
std::optional<Request> parse(const QStringList &arguments, QString &problem, bool &help, bool &version)
{
    QCommandLineParser options;
    options.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption library = startup::libraryOption();
    const QCommandLineOption square(QStringLiteral("square"), QStringLiteral("The square of the photo."),
                                    QStringLiteral("X,Y,SIZE"));
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("This text."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("The version."));
    options.addOptions({library, square, helpOption, versionOption});
    if (!options.parse(arguments))
        return (problem = options.errorText()), std::nullopt;
    help = options.isSet(helpOption);
    version = options.isSet(versionOption);
    if (help || version)
        return std::nullopt;
    Request request;
    request.library = options.value(library);
    if (options.isSet(square)) {
        static const QRegularExpression form(QStringLiteral("^(\\d{1,6}),(\\d{1,6}),(\\d{1,6})$"));
        const QRegularExpressionMatch match = form.match(options.value(square));
        if (!match.hasMatch())
            return (problem = QStringLiteral("--square needs X,Y,SIZE in pixels")), std::nullopt;
        request.square = QRect(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt(),
                               match.captured(3).toInt());
    }
    QStringList args = options.positionalArguments();
    if (args.isEmpty())
        return (problem = QStringLiteral("no command")), std::nullopt;
    request.command = args.takeFirst();
    request.args = args;
    const QString &c = request.command;
    const bool known = c == QLatin1String("add") || c == QLatin1String("remove") || c == QLatin1String("list");
    const bool fits = (c == QLatin1String("add") && args.size() == 3) ||
                      (c == QLatin1String("remove") && args.size() == 2) ||
                      (c == QLatin1String("list") && args.size() <= 1);
    if (!known || !fits)
        return (problem = known ? QStringLiteral("wrong number of arguments") : QStringLiteral("unknown command")),
               std::nullopt;
    if (request.square && c != QLatin1String("add"))
        return (problem = QStringLiteral("--square goes with add")), std::nullopt;
    return request;
}

const ModeSettings &modeNamed(const QString &name)
{
    if (const ModeSettings *mode = pictures::modeOfFolder(name))
        return *mode;
    throw GameError(QStringLiteral("Unknown mode \"%1\": the modes are %2")
                        .arg(name, pictures::folderNames().join(QStringLiteral(", "))));
}

// Carries out a request on the library at `library`; `installed` is the
// installed game's library, whose pictures cannot be removed (empty: none).
void run(const Request &request, const QString &library, const QString &installed)
{
    const QStringList &args = request.args;
    if (request.command == QLatin1String("add")) {
        const ModeSettings &mode = modeNamed(args.at(0));
        const QString name = pictures::tidyName(args.at(1));
        if (const QString problem = pictures::nameProblem(name); !problem.isEmpty())
            throw GameError(words::cannotAdd(name, problem), GameError::Kind::NameUnusable);
        // Decoded before the library is locked: a large photo holds up no game.
        const pictures::NewPicture picture = pictures::makePicture(args.at(2), request.square);
        stepReached("add:picture-made");
        pictures::Writer(library).add(mode, name, picture);
        say(QStringLiteral("Added \"%1\" to %2.").arg(name, args.at(0)));
    } else if (request.command == QLatin1String("remove")) {
        const ModeSettings &mode = modeNamed(args.at(0));
        pictures::Writer(library).remove(mode, args.at(1), installed);
        say(QStringLiteral("Removed \"%1\" from %2.").arg(args.at(1), args.at(0)));
    } else {
        const QStringList modes = args.size() == 1 ? QStringList{args.at(0)} : pictures::folderNames();
        for (const QString &mode : modes)
            modeNamed(mode);
        // What a killed change left is recovered first, where the library
        // can be written.
        const auto writer = pictures::Writer::ifWritable(library);
        for (const QString &mode : modes)
            for (const QString &entry : pictures::entries(library, modeNamed(mode)))
                say(args.size() == 1 ? entry : mode + QStringLiteral(": ") + entry);
    }
}

// Ends the command once its work is on the disk. A photo is made on a thread
// of Qt's pool, whose own end would wait for its threads: on Windows they are
// gone by then (the system ends them first) and the wait never ended, and a
// thread that never started is waited for in vain everywhere.
[[noreturn]] int endNow(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

} // namespace

int main(int argc, char **argv)
{
    // A limit on file sizes (a full disk, ulimit -f) makes a write fail, which
    // is then undone, instead of killing the command half-way.
    sys::failWritesPastFileSizeLimit();
    sys::useUtf8Console();
    QCoreApplication app(argc, argv);
    // Qt's image readers talk about colour profiles and such; a player needs
    // only our own words.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));
    if (QCoreApplication::arguments().size() < 2)
        return usage();
    QString problem;
    bool help = false, version = false;
    const std::optional<Request> request = parse(QCoreApplication::arguments(), problem, help, version);
    if (help || version) {
        std::fputs(help ? usageText().constData() : "mozaika-pictures " MOZAIKA_VERSION "\n", stdout);
        return 0;
    }
    if (!request)
        return usage(problem);
    try {
        QString library = request->library;
        QString installed;
        if (library.isEmpty()) {
            const startup::GameLibrary game = startup::findGameLibrary();
            for (const QString &warning : game.warnings)
                warn(warning);
            library = game.folder;
            installed = game.installed;
        }
        run(*request, library, installed);
    } catch (const GameError &e) {
        warn(e.message());
        return endNow(1);
    } catch (const std::bad_alloc &) {
        warn(QStringLiteral("out of memory"));
        return endNow(1);
    }
    return endNow(0);
}
