// One running copy per player and library: later starts hand their photos
// (as absolute paths, any name) and launch tokens to the running copy and end;
// two starts at once give one copy, a killed copy never blocks the next, the
// first start on a new account already keeps a second out, a copy that does
// not answer is said so, and another account can neither reach nor stop it.

#include "startup/one_copy.h"
#include "system/processes.h"
#include "system/system.h"
#include "tests/support/fixture.h"
#include "tests/support/hostile.h"

#include <QDir>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>
#include <QProcess>
#include <gtest/gtest.h>

#include <list>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace mozaika;
using namespace mozaika::test;
using startup::Request;

namespace {

// A running one_copy_holder and what it said.
class Holder {
public:
    // `line`: the holder's arguments, or a whole command line that runs it.
    Holder(const QStringList &line, const QProcessEnvironment &environment, const QString &folder = QString())
    {
        process_.setProcessEnvironment(environment);
        if (!folder.isEmpty())
            process_.setWorkingDirectory(folder);
        const bool whole = line.value(0).endsWith(QLatin1String("as_player"));
        startProgram(process_, whole ? line.first() : QStringLiteral(MOZAIKA_ONE_COPY_HOLDER), whole ? line.mid(1) : line);
    }
    ~Holder()
    {
        process_.kill();
        process_.waitForFinished(10000);
    }

    // The lines said so far, waiting up to a minute until `wanted` of them.
    QStringList lines(int wanted = 1)
    {
        QElapsedTimer waited;
        waited.start();
        while (said_.size() < wanted && waited.elapsed() < 60000) {
            if (!process_.waitForReadyRead(1000) && process_.state() == QProcess::NotRunning)
                break;
            while (process_.canReadLine())
                said_ << QString::fromUtf8(process_.readLine()).trimmed(); // "\r\n" on Windows
        }
        while (process_.canReadLine())
            said_ << QString::fromUtf8(process_.readLine()).trimmed(); // "\r\n" on Windows
        return said_;
    }
    // Its status once it ended (within a minute), or -1.
    int ended()
    {
        if (!process_.waitForFinished(60000))
            return -1;
        lines(0);
        return process_.exitCode();
    }
    void killHard() { process_.kill(); process_.waitForFinished(10000); }
    qint64 id() const { return process_.processId(); }

private:
    QProcess process_;
    QStringList said_;
};

// A request line of a holder, decoded.
struct Heard {
    int kind = 0;
    QByteArray startupId, activationToken;
    QStringList photos;
};
Heard heard(const QString &line)
{
    const QStringList parts = line.split(QLatin1Char(' '));
    Heard result;
    if (parts.size() < 2 || parts[0] != QLatin1String("request"))
        return result;
    // Lines come trimmed: empty tokens at the end are gone.
    result.kind = parts[1].toInt();
    result.startupId = QByteArray::fromPercentEncoding(parts.value(2).toUtf8());
    result.activationToken = QByteArray::fromPercentEncoding(parts.value(3).toUtf8());
    for (const QString &photo : parts.mid(4))
        result.photos << QString::fromUtf8(QByteArray::fromPercentEncoding(photo.toUtf8()));
    return result;
}

class OneCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A run-time folder of the tests' own, the player's alone.
        tree.mkdir("run");
        QFile::setPermissions(tree.path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), tree.path("run"));
        environment.remove(QStringLiteral("DESKTOP_STARTUP_ID"));
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        tree.mkdir("library/Images");
    }
    QStringList holder(const QStringList &more = {}) const
    {
        return QStringList{QStringLiteral("window"), tree.path("library")} + more;
    }
#ifndef Q_OS_WIN
    // The channel the player's copy (of another account than root's) listens
    // on, found as root finds it; empty when none is. Other tests may run
    // copies of the player's at the same time: only this one counts.
    static QString channelOfThePlayersCopy(const Holder &copy)
    {
        for (const sys::RunningProgram &program :
             sys::programsRunningFrom(QFileInfo(QStringLiteral(MOZAIKA_ONE_COPY_HOLDER)).path()))
            if (program.id == copy.id() && program.owner != sys::userIdentity())
                return sys::listeningChannelOf(program.id, startup::kChannelNamePrefix);
        return QString();
    }
#endif

    TempTree tree;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
};

TEST(OneCopyRequest, CarriesAnyNameAndRefusesWhatIsNotARequest)
{
    Request request;
    request.kind = Request::Kind::AddPhotos;
    request.photos = {QStringLiteral("/фото/Кот.jpg"), QStringLiteral("/photos/line\nbreak.png"),
                      QStringLiteral("/photos/ tab\t.bmp")};
    request.startupId = "launcher-1_TIME42";
    request.activationToken = "token";
    const QByteArray bytes = request.encoded();
    ASSERT_EQ(Request::decoded(bytes), request);
    const struct {
        const char *what;
        QByteArray bytes;
    } refused[] = {
        {"nothing", QByteArray()},
        {"cut short", bytes.left(bytes.size() - 1)},
        {"more after it", bytes + 'x'},
        {"another mark", QByteArray(1, char(bytes[0] ^ 1)) + bytes.mid(1)},
        {"an unknown kind", bytes.left(4) + char(9) + bytes.mid(5)},
    };
    for (const auto &bad : refused)
        EXPECT_FALSE(Request::decoded(bad.bytes)) << bad.what;
}

TEST_F(OneCopyTest, LaterStartsHandTheirRequestsToTheRunningCopy)
{
    Holder first(holder(), environment);
    ASSERT_EQ(first.lines(2), (QStringList{"first", "listening"}));

    // A later start from another folder, as a file manager starts one.
    tree.mkdir("elsewhere");
    QProcessEnvironment launched = environment;
    launched.insert(QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("launcher-7_TIME1234"));
    launched.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("wayland-token"));
    // A name with a newline, and one with a letter outside Windows' code
    // page for Russian (1251), which its narrow arguments cannot carry.
    const QString odd = QStringLiteral("Кот\nна крыше.jpg"), cafe = QStringLiteral("Café Париж.jpg");
    Holder second(holder({QStringLiteral("pes.jpg"), odd, cafe}), launched, tree.path("elsewhere"));
    EXPECT_EQ(second.ended(), 0);
    EXPECT_EQ(second.lines(), QStringList{"handed over"});
    const Heard photos = heard(first.lines(3).value(2));
    EXPECT_EQ(photos.kind, int(Request::Kind::AddPhotos));
    EXPECT_EQ(photos.photos, (QStringList{QDir(tree.path("elsewhere")).absoluteFilePath(QStringLiteral("pes.jpg")),
                                          QDir(tree.path("elsewhere")).absoluteFilePath(odd),
                                          QDir(tree.path("elsewhere")).absoluteFilePath(cafe)}));
    EXPECT_EQ(photos.startupId, "launcher-7_TIME1234");
    EXPECT_EQ(photos.activationToken, "wayland-token");

    // Without photos: only come forward.
    Holder third(holder(), environment);
    EXPECT_EQ(third.ended(), 0);
    EXPECT_EQ(heard(first.lines(4).value(3)).kind, int(Request::Kind::ComeForward));
    EXPECT_TRUE(heard(first.lines(4).value(3)).photos.isEmpty());

    // Another program, or another library, is a copy of its own.
    Holder game({QStringLiteral("game"), tree.path("library")}, environment);
    // Each is first, and listens: waited for, both lines (read at once
    // they may come together).
    EXPECT_EQ(game.lines(2), (QStringList{"first", "listening"}));
    tree.mkdir("other/Images");
    Holder other({QStringLiteral("window"), tree.path("other")}, environment);
    EXPECT_EQ(other.lines(2), (QStringList{"first", "listening"}));
}

// One connection is one request: the channel's signal coming again with
// nothing new (Windows reads a pipe at once, then may signal what it read)
// never makes the running copy hear it twice.
TEST_F(OneCopyTest, OneConnectionIsHeardAsOneRequest)
{
    const QByteArray runFolder = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(tree.path("run")));
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runFolder); });
    int argc = 1;
    char name[] = "one_copy_tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    startup::OneCopy copy(QStringLiteral("window"), tree.path("library"));
    QString problem;
    ASSERT_EQ(copy.start(Request{}, problem), startup::OneCopy::Start::Plays) << problem.toStdString();
    ASSERT_TRUE(copy.listen(problem)) << problem.toStdString();
    QList<Request> heard;
    QObject::connect(&copy, &startup::OneCopy::requested, [&](const Request &request) { heard << request; });

    Request request;
    request.kind = Request::Kind::AddPhotos;
    request.photos = QStringList{tree.path("Кот.jpg")};
    QLocalSocket later;
    const QString channel = copy.channelName();
    if (channel.startsWith(sys::kAbstractChannelMark)) {
        later.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        later.connectToServer(channel.mid(sys::kAbstractChannelMark.size()));
    } else {
        later.connectToServer(channel);
    }
    const QByteArray bytes = request.encoded();
    QByteArray framed(4, '\0');
    qToBigEndian(quint32(bytes.size()), framed.data());
    later.write(framed + bytes);
    QElapsedTimer waited;
    waited.start();
    while ((heard.isEmpty() || later.bytesAvailable() < 1) && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    ASSERT_EQ(heard.size(), 1);
    ASSERT_GT(later.bytesAvailable(), 0) << "answered";

    const QList<QLocalSocket *> taken = copy.findChildren<QLocalSocket *>();
    ASSERT_FALSE(taken.isEmpty());
    for (QLocalSocket *socket : taken) {
        emit socket->readyRead();
        emit socket->readyRead();
    }
    EXPECT_EQ(heard, QList<Request>{request});
}

TEST_F(OneCopyTest, TwoStartsAtOnceGiveOneCopyAndAKilledOneNeverBlocksTheNext)
{
    std::list<Holder> starts;
    for (int i = 0; i < 4; ++i)
        starts.emplace_back(holder(), environment);
    int first = 0, handed = 0;
    QStringList said;
    for (Holder &start : starts) {
        said << start.lines().value(0);
        first += said.back() == QLatin1String("first");
        handed += said.back() == QLatin1String("handed over");
    }
    EXPECT_EQ(first, 1) << said.join(QLatin1String(" / ")).toStdString();
    EXPECT_EQ(handed, 3) << said.join(QLatin1String(" / ")).toStdString();

    // Killed: the next start is the copy, and listens where it listened.
    for (Holder &start : starts)
        start.killHard();
    Holder next(holder(), environment);
    EXPECT_EQ(next.lines(2), (QStringList{"first", "listening"}));
    Holder later(holder(), environment);
    EXPECT_EQ(later.ended(), 0);
}

TEST_F(OneCopyTest, TheFirstStartOnANewAccountAlreadyKeepsASecondOut)
{
    // The player's folder does not exist yet when the first start looks.
    const QString fresh = tree.path("home/.local/share/mozaika");
    Holder first({QStringLiteral("game"), fresh}, environment);
    ASSERT_EQ(first.lines(2), (QStringList{"first", "listening"}));
    tree.mkdir("home/.local/share/mozaika/Images");
    Holder second({QStringLiteral("game"), fresh}, environment);
    EXPECT_EQ(second.ended(), 0);
    EXPECT_EQ(second.lines(), QStringList{"handed over"});
}

TEST_F(OneCopyTest, ACopyThatDoesNotAnswerIsSaidSo)
{
    Holder mute(holder({QStringLiteral("--mute")}), environment);
    ASSERT_EQ(mute.lines(2), (QStringList{"first", "listening"}));
    // Its answer waited for half a second, not the ten a player's start waits.
    Holder second(holder({QStringLiteral("--answer-ms"), QStringLiteral("500"), QStringLiteral("kot.jpg")}), environment);
    EXPECT_EQ(second.ended(), 1);
    EXPECT_TRUE(second.lines().value(0).startsWith(QLatin1String("not handed over: the running copy did not answer")))
        << second.lines().value(0).toStdString();
}

// «Мои картинки» tells «Игра запускается…» only until the game it started
// has its windows up: the running copy answers once they are made.
TEST_F(OneCopyTest, AnotherProgramTellsWhetherTheRunningCopyIsUp)
{
    const QByteArray runFolder = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", tree.path("run").toUtf8());
    const auto restore = qScopeGuard([&] { qputenv("XDG_RUNTIME_DIR", runFolder); });
    startup::OneCopy asker(QStringLiteral("game"), tree.path("library"));
    asker.setAnswerWait(500);
    EXPECT_FALSE(asker.askToComeForward()) << "nothing runs";
    {
        Holder mute({QStringLiteral("game"), tree.path("library"), QStringLiteral("--mute")}, environment);
        ASSERT_EQ(mute.lines(2), (QStringList{"first", "listening"}));
        EXPECT_FALSE(asker.askToComeForward()) << "listening, but its windows are not up";
    }
    Holder game({QStringLiteral("game"), tree.path("library")}, environment);
    ASSERT_EQ(game.lines(2), (QStringList{"first", "listening"}));
    EXPECT_TRUE(asker.askToComeForward());
    EXPECT_EQ(heard(game.lines(3).value(2)).kind, int(Request::Kind::ComeForward));
}

#ifndef Q_OS_WIN
TEST_F(OneCopyTest, WithoutAPlaceOfThePlayersOwnTheProgramRunsAndSaysWhy)
{
    // A run-time folder that cannot be made, nor the player's folder that
    // stands in for it.
    tree.write("file", "not a folder");
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), tree.path("file/run"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), tree.path("file/data"));
    Holder first(holder(), environment);
    const QStringList said = first.lines(2);
    EXPECT_TRUE(said.value(0).startsWith(QLatin1String("first: cannot keep a second copy from starting: there is no "
                                                       "folder of the player's own for it")))
        << said.value(0).toStdString();
    EXPECT_TRUE(said.value(1).startsWith(QLatin1String("cannot listen:"))) << said.value(1).toStdString();
}

// Without XDG_RUNTIME_DIR the copies meet in a private folder inside the
// player's folder, never in Qt's stand-in (/tmp/runtime-<player>), which
// another account may have made first (as here, where no such folder was
// yet): one copy still, and it hears the next.
TEST_F(OneCopyTest, AStandInRunTimeFolderAnotherAccountMadeNeverSplitsTheCopies)
{
    if (!privileged())
        GTEST_SKIP() << "needs a second account: run as root";
    const QString squatted = QStringLiteral("/tmp/runtime-nobody");
    const bool made = QDir().mkdir(squatted);
    if (made)
        QFile::setPermissions(squatted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("HOME"), tree.path("home"));
    tree.mkdir("home");
    giveToPlayer(tree.root());
    const auto asTheStranger = [&](const QStringList &more) {
        return asPlayer(QStringLiteral(MOZAIKA_ONE_COPY_HOLDER), holder(more));
    };
    Holder first(asTheStranger({}), environment);
    EXPECT_EQ(first.lines(2), (QStringList{"first", "listening"}));
    Holder second(asTheStranger({QStringLiteral("/tmp/x.jpg")}), environment);
    EXPECT_EQ(second.ended(), 0);
    EXPECT_EQ(second.lines(), QStringList{"handed over"});
    EXPECT_EQ(heard(first.lines(3).value(2)).photos, QStringList{QStringLiteral("/tmp/x.jpg")});
    const QString run = tree.path("home/.local/share/mozaika/.mozaika-run");
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(run).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << "the player's alone";
    if (made)
        QDir().rmdir(squatted);
}

#ifndef Q_OS_WIN
// Without XDG_RUNTIME_DIR (su, cron, ssh without logind) and with a long home
// folder, the channel's path in the player's folder would not fit a socket:
// the copies still meet at once, and a later start hands its photo over.
TEST_F(OneCopyTest, AHomeFolderOfSixtyCharactersStillHasOneCopyThatHearsTheNext)
{
    const QString home = tree.path(QStringLiteral("h"));
    const QString longHome = home + QLatin1Char('/') + QString(60 - home.size() - 1, QLatin1Char('x'));
    ASSERT_EQ(longHome.size(), 60);
    QDir().mkpath(longHome);
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    environment.insert(QStringLiteral("HOME"), longHome);
    QElapsedTimer took;
    took.start();
    Holder first(holder(), environment);
    EXPECT_EQ(first.lines(2), (QStringList{"first", "listening"}));
    Holder second(holder({QStringLiteral("/tmp/x.jpg")}), environment);
    EXPECT_EQ(second.ended(), 0);
    EXPECT_EQ(second.lines(), QStringList{"handed over"});
    EXPECT_EQ(heard(first.lines(3).value(2)).photos, QStringList{QStringLiteral("/tmp/x.jpg")});
    EXPECT_LT(took.elapsed(), 20000) << "a later start waited for a copy it could not reach";
}
#endif

TEST_F(OneCopyTest, AnotherAccountCanNeitherReachNorStopTheRunningCopy)
{
    if (!privileged())
        GTEST_SKIP() << "needs a second account: run as root";
    Holder first(holder(), environment);
    ASSERT_EQ(first.lines(2), (QStringList{"first", "listening"}));
    // Everything of the channel is in a folder only the player can enter.
    QDir run(tree.path("run"));
    for (const QString &name : run.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat info {};
        ASSERT_EQ(::lstat(QFile::encodeName(run.filePath(name)).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 077, 0u) << name.toStdString();
    }
    // Another account's start, with the player's environment, neither hands
    // its photo over nor keeps the player's copy from hearing the next start.
    giveToPlayer(tree.path("library"));
    const QStringList line = asPlayer(QStringLiteral(MOZAIKA_ONE_COPY_HOLDER), holder({QStringLiteral("/tmp/x.jpg")}));
    Holder stranger(line, environment);
    EXPECT_NE(stranger.lines().value(0), QStringLiteral("handed over"));
    Holder player(holder(), environment);
    EXPECT_EQ(player.ended(), 0);
    EXPECT_EQ(heard(first.lines(3).value(2)).kind, int(Request::Kind::ComeForward));
    EXPECT_EQ(first.lines(3).size(), 3) << "the stranger's photo was not heard";
}

// The check of the other end, tried: another account that reaches the
// channel (root, which any socket lets in) is refused all but a request to
// close; the player's copy hears nothing of it.
TEST_F(OneCopyTest, AnotherAccountThatReachesTheChannelIsRefused)
{
    if (!privileged())
        GTEST_SKIP() << "needs a second account: run as root";
    giveToPlayer(tree.root());
    QFile::setPermissions(tree.root(), QFile::Permissions(0x7755));
    Holder player(asPlayer(QStringLiteral(MOZAIKA_ONE_COPY_HOLDER), holder()), environment);
    ASSERT_EQ(player.lines(2), (QStringList{"first", "listening"}));
    const QString channel = channelOfThePlayersCopy(player);
    ASSERT_FALSE(channel.isEmpty()) << "the player's copy and its channel are found";
    Holder stranger({QStringLiteral("--send"), channel, QStringLiteral("/tmp/x.jpg")}, environment);
    EXPECT_EQ(stranger.ended(), 1);
    EXPECT_EQ(stranger.lines(), QStringList{"refused"});
    // The player's own next start is heard, and is the only request heard.
    Holder next(asPlayer(QStringLiteral(MOZAIKA_ONE_COPY_HOLDER), holder()), environment);
    EXPECT_EQ(next.ended(), 0);
    EXPECT_EQ(heard(player.lines(3).value(2)).kind, int(Request::Kind::ComeForward))
        << "the stranger's photo was not heard";
}

// Another account's program listening under the channel's name (root here,
// which may put a socket anywhere) never keeps the player's game from
// starting: a start that finds it plays, and says why it is a copy of its own.
TEST_F(OneCopyTest, AnotherAccountAtTheChannelsNameNeverKeepsTheGameFromStarting)
{
    if (!privileged())
        GTEST_SKIP() << "needs a second account: run as root";
    giveToPlayer(tree.root());
    QFile::setPermissions(tree.root(), QFile::Permissions(0x7755));
    Holder player(asPlayer(QStringLiteral(MOZAIKA_ONE_COPY_HOLDER), holder()), environment);
    ASSERT_EQ(player.lines(2), (QStringList{"first", "listening"}));
    const QString channel = channelOfThePlayersCopy(player);
    ASSERT_FALSE(channel.isEmpty()) << "the player's copy and its channel are found";
    // The squatter takes the name; the player's copy still holds the lock.
    QLocalServer::removeServer(channel);
    QLocalServer squatter;
    squatter.setSocketOptions(QLocalServer::WorldAccessOption);
    ASSERT_TRUE(squatter.listen(channel)) << squatter.errorString().toStdString();
    Holder next(asPlayer(QStringLiteral(MOZAIKA_ONE_COPY_HOLDER), holder({QStringLiteral("/tmp/x.jpg")})), environment);
    const QString said = next.lines().value(0);
    EXPECT_TRUE(said.startsWith(QLatin1String("first: ")) && said.contains(QLatin1String("another account")))
        << said.toStdString();
}
#endif

} // namespace
