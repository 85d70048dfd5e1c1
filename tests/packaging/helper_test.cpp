// The installer's helper on the game's own programs: only mozaika,
// mozaika-pictures-gui and mozaika-pictures directly in the install folder
// count (a program replaced while it runs too), each is asked through its
// channel before anything ends it, another account's copy too, and the
// installer is told whose were closed (on Windows, which does not tell
// which pipe a process serves, a copy outside the player's folder is ended
// instead). The programs here are copies of one_copy_holder under the game's
// names.

#include "system/processes.h"
#include "system/system.h"
#include "tests/support/fixture.h"
#include "tests/support/hostile.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

#include <list>

using namespace mozaika;
using namespace mozaika::test;

namespace {

struct Outcome {
    int status = -1;
    QString out;
};

// A program's file as the system names it ("mozaika.exe" on Windows).
QString programPath(const QString &relative)
{
    return QFileInfo(relative).path() + QLatin1Char('/') + sys::programFileName(QFileInfo(relative).fileName());
}

// What the helper said to the installer: UTF-16 lines after a byte-order
// mark on Windows (as the installer's pages read it), UTF-8 elsewhere; in
// "\n" lines.
QString saidToTheInstaller(const QByteArray &bytes)
{
#ifdef Q_OS_WIN
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
#else
    return QString::fromUtf8(bytes);
#endif
}

Outcome helper(const QStringList &arguments)
{
    QProcess process;
    startProgram(process, QStringLiteral(MOZAIKA_HELPER), arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the helper did not finish";
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            saidToTheInstaller(process.readAllStandardOutput())};
}

class Helper : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A run-time folder of the tests' own, the player's alone.
        tree.mkdir("run");
        QFile::setPermissions(tree.path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), tree.path("run"));
        for (const char *name : {"install/mozaika", "install/mozaika-pictures-gui", "install/notepad",
                                 "install/plugins/mozaika"})
            ASSERT_TRUE(placeHolder(QLatin1String(name)));
    }
    void TearDown() override
    {
        for (QProcess &process : running) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    bool placeHolder(const QString &relative) const
    {
        const QString file = tree.path(programPath(relative));
        // Windows keeps a running program's file: it is renamed aside, as an
        // installer replaces it.
        if (!QFile::remove(file))
            QFile::rename(file, file + QStringLiteral(".old"));
        tree.mkdir(QFileInfo(relative).path());
        return QFile::copy(QStringLiteral(MOZAIKA_ONE_COPY_HOLDER), file);
    }
    // A program of the folder, started as a copy that listens for requests.
    QProcess &start(const QString &relative, const QString &library, const QProcessEnvironment &how,
                    bool asStranger = false)
    {
        running.emplace_back();
        QProcess &process = running.back();
        process.setProcessEnvironment(how);
        QStringList line{tree.path(programPath(relative)), QStringLiteral("game"), tree.path(library)};
        if (asStranger)
            line = asPlayer(line.first(), line.mid(1));
        startProgram(process, line.first(), line.mid(1));
        EXPECT_TRUE(saidAtLeast(process, 2)) << "it listens";
        return process;
    }
    bool saidAtLeast(QProcess &process, int lines)
    {
        QElapsedTimer waited;
        waited.start();
        while (said[&process].size() < lines && waited.elapsed() < 30000) {
            process.waitForReadyRead(500);
            while (process.canReadLine())
                said[&process] << QString::fromUtf8(process.readLine()).trimmed();
        }
        return said[&process].size() >= lines;
    }

    TempTree tree;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::list<QProcess> running;
    std::map<QProcess *, QStringList> said;
};

TEST_F(Helper, OnlyTheGamesOwnProgramsInTheFolderItselfCountAReplacedOneToo)
{
    QProcess &game = start(QStringLiteral("install/mozaika"), QStringLiteral("one"), environment);
    start(QStringLiteral("install/notepad"), QStringLiteral("two"), environment);
    start(QStringLiteral("install/plugins/mozaika"), QStringLiteral("three"), environment);
    EXPECT_EQ(helper({QStringLiteral("running"), tree.path("install")}).status, 1);

    // Updated while it runs: its file is another now.
    ASSERT_TRUE(placeHolder(QStringLiteral("install/mozaika")));
    EXPECT_EQ(helper({QStringLiteral("running"), tree.path("install")}).status, 1);

#ifdef Q_OS_WIN
    // Windows does not tell which pipe a process serves: a copy that plays
    // elsewhere than the player's folder is asked as the system asks (it has
    // no window to ask here), then ended.
    const Outcome closed = helper({QStringLiteral("end"), tree.path("install")});
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(closed.out, QStringLiteral("Закрыта игра «Мозаика».\n"));
    ASSERT_TRUE(game.waitForFinished(10000));
#else
    const Outcome closed = helper({QStringLiteral("close"), tree.path("install")});
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(closed.out, QStringLiteral("Закрыта игра «Мозаика».\n"));
    ASSERT_TRUE(game.waitForFinished(10000));
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit) << "asked, not ended";
    EXPECT_TRUE(saidAtLeast(game, 3));
    EXPECT_EQ(said[&game].value(2), QStringLiteral("request 3")) << "asked through its channel";
#endif
    for (QProcess &other : running) {
        if (&other != &game) {
            EXPECT_EQ(other.state(), QProcess::Running) << "not the game's: left alone";
        }
    }
}

// A program is ended through a handle on the process whose file was checked:
// a number that names another program by now (reused since it was counted)
// is left alone.
TEST_F(Helper, AProgramIsEndedOnlyWhereItsNumberStillNamesItsFile)
{
    QProcess &game = start(QStringLiteral("install/mozaika"), QStringLiteral("one"), environment);
    sys::RunningProgram counted;
    for (const sys::RunningProgram &program : sys::programsRunningFrom(tree.path("install")))
        if (program.id == game.processId())
            counted = program;
    ASSERT_EQ(counted.id, game.processId());
    EXPECT_EQ(counted.owner, sys::userIdentity()) << "the player's, as the system tells";
    EXPECT_FALSE(counted.ownerName.isEmpty());
    EXPECT_EQ(sys::isSuperuser(counted.owner), privileged()) << "the system's own account only";
    sys::RunningProgram reused = counted;
    reused.file = tree.path(programPath(QStringLiteral("install/mozaika-pictures-gui")));
    EXPECT_FALSE(sys::endProgram(reused)) << "another program's number was ended";
    EXPECT_TRUE(sys::endProgram(counted)) << "it ran on until now";
    EXPECT_TRUE(game.waitForFinished(10000));
}

// An uninstall for every account runs as root: another account's copy is
// asked through its own channel, and the installer is told whose it was.
TEST_F(Helper, AnotherAccountsCopyIsAskedThroughItsChannelAndNamed)
{
    if (!privileged())
        GTEST_SKIP() << "needs a second account: run as root";
    giveToPlayer(tree.root());
    QFile::setPermissions(tree.root(), QFile::Permissions(0x7755));
    QProcess &stranger = start(QStringLiteral("install/mozaika-pictures-gui"), QStringLiteral("theirs"), environment,
                               true);
    const Outcome closed = helper({QStringLiteral("end"), tree.path("install")});
    EXPECT_EQ(closed.status, 0);
    EXPECT_EQ(closed.out, QStringLiteral("Закрыто окно «Мои картинки» пользователя nobody.\n"));
    ASSERT_TRUE(stranger.waitForFinished(10000));
    EXPECT_TRUE(saidAtLeast(stranger, 3));
    EXPECT_EQ(said[&stranger].value(2), QStringLiteral("request 3")) << "asked through its channel, not ended";
}

#ifndef Q_OS_WIN
// The helper run by an account with no run-time folder of the system's (root
// under su, an uninstall for everyone) asks the installed game to close
// through its channel, and makes nothing in that account's home to do it.
TEST_F(Helper, AskingWithoutARunTimeFolderMakesNothingInTheHome)
{
    tree.mkdir("games");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MOZAIKA_HELPER), tree.path("games/mozaika-helper")));
    QFile::setPermissions(tree.path("games/mozaika-helper"), QFile::ReadOwner | QFile::ExeOwner);
    ASSERT_TRUE(placeHolder(QStringLiteral("games/mozaika")));
    tree.mkdir("share/mozaika/Images/Diruriz");
    QProcess &game = start(QStringLiteral("games/mozaika"), QStringLiteral("library"), environment);
    tree.mkdir("home");
    QProcessEnvironment asked = environment;
    asked.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    asked.remove(QStringLiteral("XDG_DATA_HOME"));
    asked.insert(QStringLiteral("HOME"), tree.path("home"));
    QProcess closing;
    closing.setProcessEnvironment(asked);
    closing.start(tree.path("games/mozaika-helper"), {QStringLiteral("end"), tree.path("games")});
    ASSERT_TRUE(closing.waitForFinished(60000));
    EXPECT_EQ(closing.exitCode(), 0) << closing.readAllStandardError().toStdString();
    EXPECT_TRUE(game.waitForFinished(10000));
    EXPECT_EQ(treeSnapshot(tree.path("home")), (QMap<QString, QByteArray>())) << "the home is as it was";
}

// A program of the player's listens beside the game's channel, and in the
// folder above it, and never takes a connection, its queue full (one of
// them named like the game's channels): the helper, asking every copy
// through its channel, never waits on them, and still closes the copy.
TEST_F(Helper, SocketsThatTakeNoConnectionNeverHoldTheHelperUp)
{
    if (!privileged())
        GTEST_SKIP() << "needs a second account: run as root";
    giveToPlayer(tree.root());
    QFile::setPermissions(tree.root(), QFile::Permissions(0x7755));
    QProcess &stranger = start(QStringLiteral("install/mozaika"), QStringLiteral("theirs"), environment, true);
    std::list<QProcess> clogs;
    for (const char *socket : {"run/clogged", "run/mozaika-game-clogged", "clogged-above"}) {
        clogs.emplace_back();
        const QStringList line = asPlayer(QStringLiteral(MOZAIKA_CLOG_SOCKET), {tree.path(QLatin1String(socket))});
        clogs.back().start(line.first(), line.mid(1));
        ASSERT_TRUE(clogs.back().waitForReadyRead(20000)) << socket;
    }
    QElapsedTimer took;
    took.start();
    const Outcome closed = helper({QStringLiteral("end"), tree.path("install")});
    EXPECT_LT(took.elapsed(), 30000);
    EXPECT_EQ(closed.status, 0);
    ASSERT_TRUE(stranger.waitForFinished(10000));
    EXPECT_TRUE(saidAtLeast(stranger, 3));
    EXPECT_EQ(said[&stranger].value(2), QStringLiteral("request 3")) << "asked through its channel, not ended";
    for (QProcess &clog : clogs) {
        clog.kill();
        clog.waitForFinished();
    }
}
#endif

} // namespace
