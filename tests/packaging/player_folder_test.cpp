// The player's own game folder of an installed game, with links to the
// installed pictures and with copies of them: made from the installed library,
// brought up to date after an upgrade, repaired when broken, never losing the
// player's lists or pictures, safe with two starts at once, and a clear
// message when it cannot be made.

#include "core/board.h"
#include "core/library_lock.h"
#include "core/picture_list.h"
#include "startup/game_library.h"
#include "startup/player_folder.h"
#include "system/system.h"
#include "tests/support/fixture.h"
#include "tests/support/hostile.h"
#include "tests/support/mirror_names.h"

#include <QDirIterator>
#include <QProcess>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#endif


using namespace mozaika;
using namespace mozaika::test;
using startup::Mirror;

namespace mozaika::startup {
void PrintTo(Mirror mirror, std::ostream *os) { *os << test::nameOf(mirror); }
} // namespace mozaika::startup

namespace {

const QStringList kBundled{QStringLiteral("Кот"), QStringLiteral("Дом")};

class PlayerFolder : public ::testing::TestWithParam<Mirror> {
protected:
    void SetUp() override
    {
        if (GetParam() == Mirror::Links && !makesLinks())
            GTEST_SKIP() << "this system makes no links; the copies are tested instead";
        addDecorations(installed);
        for (const ModeRow &row : modeTable())
            addPictures(installed, row.settings, kBundled);
    }
    QString library() const { return installed.path("Images"); }
    QString folder() const { return home.path(".local/share/mozaika"); }
    QString mine(const QString &relative) const { return folder() + QLatin1Char('/') + relative; }
    QString theirs(const QString &relative) const { return installed.path(relative); }
    QStringList prepare() const { return startup::preparePlayerFolder(library(), folder(), GetParam()); }
    // The preparing program, stopped as a kill would the n-th time it
    // reaches `step`: its exit status (9 when stopped there, 0 when the step
    // came fewer times, -1 when it did not end) and what it said, or why it
    // did not end.
    struct Stopped {
        int status = -1;
        QByteArray said;
    };
    Stopped prepareStoppedAt(const char *step, int n) const
    {
        QProcess start;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MOZAIKA_STOP_AT"), QStringLiteral("%1#%2").arg(QLatin1String(step)).arg(n));
        start.setProcessEnvironment(environment);
        startProgram(start, QStringLiteral(MOZAIKA_PREPARE_COMMAND), {library(), folder(), QString::fromLatin1(nameOf(GetParam()))});
        if (!start.waitForFinished(60000)) {
            const QByteArray why = start.errorString().toUtf8();
            start.kill();
            start.waitForFinished();
            return {-1, why};
        }
        return {start.exitCode(), start.readAllStandardError()};
    }
    QStringList listOf(const char *mode) const
    {
        QStringList entries;
        Library(folder()).readList(findMode(QString::fromLatin1(mode))->settings.PictureFolder, entries);
        return entries;
    }
    // The installed file as the player's folder shows it: a link to it, a
    // hard link of it, or a copy of it.
    void expectMirrored(const QString &relative) const
    {
        SCOPED_TRACE(relative.toStdString());
        if (GetParam() == Mirror::Links) {
            EXPECT_EQ(sys::kindAt(mine(relative)), sys::Kind::Link);
            EXPECT_EQ(sys::linkTarget(mine(relative)), theirs(relative));
        } else {
            EXPECT_EQ(sys::kindAt(mine(relative)), sys::Kind::File);
            EXPECT_EQ(home.read(".local/share/mozaika/" + relative), installed.read(relative));
            EXPECT_EQ(sys::sameFile(mine(relative), theirs(relative)), GetParam() == Mirror::HardLinks);
        }
    }
    // A picture of the player's own, as mozaika-pictures adds it.
    void addOwn(const QString &name, const QByteArray &lineEnd = "\r\n") const
    {
        home.write(".local/share/mozaika/Images/Diruriz/2x2/" + name + ".bmp", bmpBytes(coordPicture(kPictureEdge, kPictureEdge, 9)));
        home.write(".local/share/mozaika/Images/Diruriz/2x2/" + name + "_образец.bmp",
                   bmpBytes(solidPicture(QSize(8, 8), qRgb(9, 9, 9))));
        QFile list(mine(listPathOf(mode("Im_2x2"))));
        ASSERT_TRUE(list.open(QIODevice::Append));
        list.write(cp1251(name) + lineEnd);
    }

    TempTree installed;
    TempTree home;
};

TEST_P(PlayerFolder, IsMadeFromTheInstalledLibraryAndPlaysThere)
{
    const auto before = treeSnapshot(library(), true);
    EXPECT_EQ(prepare(), QStringList());
    // Every installed picture is shown at the same place; the lists are copies.
    QDirIterator it(library(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QStringLiteral("Images") + it.next().mid(library().size());
        if (it.fileName() == paths::kListName) {
            EXPECT_EQ(sys::kindAt(mine(relative)), sys::Kind::File);
            EXPECT_EQ(installed.read(relative), home.read(".local/share/mozaika/" + relative));
        } else {
            expectMirrored(relative);
        }
    }
    EXPECT_EQ(sys::kindAt(mine("Images/Diruriz")), sys::Kind::Folder);

    // A game in the folder: the scratch file is written there, and nothing of
    // the installed library changes.
    Board board(folder());
    board.settings = mode("Im_3x3");
    board.Blank();
    board.Deal(QStringLiteral("Дом"));
    board.Swap(board.cell(1), board.tile(1));
    EXPECT_EQ(board.cell(1).Tag, 1);
    EXPECT_EQ(sys::kindAt(mine(scratchPath())), sys::Kind::File);
    EXPECT_EQ(treeSnapshot(library(), true), before);
}

TEST_P(PlayerFolder, ASecondStartChangesNothing)
{
    prepare();
    addOwn(QStringLiteral("Моя кошка"));
    const auto before = treeSnapshot(folder(), true);
    prepare();
    EXPECT_EQ(treeSnapshot(folder(), true), before);
}

#ifndef Q_OS_WIN
TEST_P(PlayerFolder, IsThePlayersAloneAndHoldsNothingOfAnEarlierBuildsOneCopy)
{
    const auto modeOf = [](const QString &path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
    };
    prepare();
    EXPECT_EQ(modeOf(folder()), 0700u) << "made closed to others";
    // A folder an earlier build made open to others, with its one-copy files.
    QFile::setPermissions(folder(), QFile::permissions(folder()) | QFile::ReadOther | QFile::ExeOther);
    for (const char *name : {".mozaika-game-running", ".mozaika-pictures-window-running",
                             ".mozaika-pictures-window-requests", ".mozaika-pictures-window-requests-lock"})
        home.write(QStringLiteral(".local/share/mozaika/") + QLatin1String(name), "");
    prepare();
    EXPECT_EQ(modeOf(folder()), 0700u) << "closed again";
    EXPECT_EQ(QDir(folder()).entryList({QStringLiteral(".mozaika-*-r*")}, QDir::Hidden | QDir::Files), QStringList());
    if (privileged()) {
        // Another account can neither read the player's pictures nor hold
        // the library's lock.
        QProcess stranger;
        const QStringList line = asPlayer(QStringLiteral("/usr/bin/flock"),
                                          {QStringLiteral("-n"), mine(QStringLiteral(".mozaika-lock")),
                                           QStringLiteral("true")});
        stranger.start(line.first(), line.mid(1));
        ASSERT_TRUE(stranger.waitForFinished(60000));
        EXPECT_NE(stranger.exitCode(), 0) << "another account opened the library's lock";
    }
}
#endif

// Uninstalling: what preparing put there goes, the player's own stays, and a
// later install brings the rest back.
TEST_P(PlayerFolder, ForgettingTheInstalledLibraryKeepsOnlyThePlayersOwn)
{
    prepare();
    addOwn(QStringLiteral("Моя кошка"));
    Board board(folder());
    board.settings = mode("Im_2x2");
    board.Blank();
    board.Deal(QStringLiteral("Дом"));
    board.Swap(board.cell(1), board.tile(1)); // the scratch file
    startup::forgetInstalledLibrary(library(), folder());
    QStringList left;
    QDirIterator it(folder(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next().mid(folder().size() + 1);
    left.sort();
    // The game's own lock and records go too.
    EXPECT_EQ(left, (QStringList{QStringLiteral("Images"), QStringLiteral("Images/Diruriz"),
                                 QStringLiteral("Images/Diruriz/2x2"), QStringLiteral("Images/Diruriz/2x2/Spisok.txt"),
                                 QStringLiteral("Images/Diruriz/2x2/Моя кошка.bmp"),
                                 QStringLiteral("Images/Diruriz/2x2/Моя кошка_образец.bmp")}));
    EXPECT_EQ(listOf("Im_2x2"), QStringList{QStringLiteral("Моя кошка")});

    // Installed again: everything is back, the player's picture after the game's.
    prepare();
    EXPECT_EQ(listOf("Im_2x2"), kBundled + QStringList{QStringLiteral("Моя кошка")});
    expectMirrored(QStringLiteral("Images/Diruriz/2x2/Кот.bmp"));

    // Nothing of the player's: the folder goes whole.
    TempTree empty;
    const QString other = empty.path("mozaika");
    startup::preparePlayerFolder(library(), other, GetParam());
    startup::forgetInstalledLibrary(library(), other);
    EXPECT_EQ(sys::kindAt(other), sys::Kind::Nothing);
}

// Uninstalling forgets the game's pictures and nothing else: a list line or
// change record leading out of the folder, or a mode folder that is a link
// to the player's photos, leaves every file there as it was.
TEST_P(PlayerFolder, ForgettingTheInstalledLibraryTouchesNothingOutsideThePlayersFolder)
{
    prepare();
    const QByteArray photoBytes = bmpBytes(coordPicture(40, 30, 7));
    for (const char *file : {"Фото/отпуск.bmp", "Фото/отпуск_образец.bmp", "Фото/Кот.bmp", "Фото/Кот_образец.bmp"})
        home.write(QString::fromUtf8(file), photoBytes);
    const QString outside = QDir(mine(folderOf(mode("Im_2x2")))).relativeFilePath(home.path(QStringLiteral("Фото/отпуск")));
    addOwn(QStringLiteral("Моя кошка"));
    QFile list(mine(listPathOf(mode("Im_2x2"))));
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write(cp1251(outside) + "\r\n");
    list.close();
    const QString recorded = QDir(mine(folderOf(mode("Im_2x2")))).relativeFilePath(home.path(QStringLiteral("Фото/Кот")));
    announceChange(folder(), {QStringLiteral("add"), QStringLiteral("2x2"), cp1251(recorded)});
    const QString linked = mine(folderOf(mode("Im_povorot_2x2"))).chopped(1);
    if (makesLinks()) {
        QDir(linked).removeRecursively();
        ASSERT_TRUE(linkAt(linked, home.path(QStringLiteral("Фото"))));
    }
    const auto photosBefore = treeSnapshot(home.path(QStringLiteral("Фото")));

    startup::forgetInstalledLibrary(library(), folder());
    EXPECT_EQ(treeSnapshot(home.path(QStringLiteral("Фото"))), photosBefore);
    EXPECT_EQ(listOf("Im_2x2"), (QStringList{QStringLiteral("Моя кошка"), outside})) << "the line is not ours to drop";
}

TEST_P(PlayerFolder, AnUpgradeBringsTheNewLibraryAndKeepsThePlayersPictures)
{
    prepare();
    addOwn(QStringLiteral("Моя кошка"));
    // The new version drops "Дом", adds "Ракета" and redraws "Кот".
    QFile::remove(theirs("Images/Diruriz/2x2/Дом.bmp"));
    QFile::remove(theirs("Images/Diruriz/2x2/Дом_образец.bmp"));
    addPictures(installed, mode("Im_2x2"), {QStringLiteral("Кот"), QStringLiteral("Ракета")});
    installed.write("Images/Diruriz/2x2/Кот.bmp", bmpBytes(coordPicture(kPictureEdge, kPictureEdge, 33)));
    prepare();
    EXPECT_EQ(listOf("Im_2x2"), (QStringList{QStringLiteral("Кот"), QStringLiteral("Ракета"), QStringLiteral("Моя кошка")}))
        << "the installed list, then the player's own";
    expectMirrored(QStringLiteral("Images/Diruriz/2x2/Ракета.bmp"));
    expectMirrored(QStringLiteral("Images/Diruriz/2x2/Кот.bmp"));
    EXPECT_EQ(sys::kindAt(mine("Images/Diruriz/2x2/Дом.bmp")), sys::Kind::Nothing) << "the stale picture is gone";
    EXPECT_EQ(sys::kindAt(mine("Images/Diruriz/2x2/Моя кошка.bmp")), sys::Kind::File);
    EXPECT_EQ(listOf("Im_3x3"), kBundled) << "other modes as installed";
}

// A new version that ships a name the player gave a picture of their own:
// the game's picture shows under its name, the player's keeps its files and
// its line under a name of its own, and stays theirs to remove; an uninstall
// before the game started again keeps the player's line too.
TEST_P(PlayerFolder, AnUpgradeShippingThePlayersNameKeepsThePlayersPictureApart)
{
    prepare();
    addOwn(QStringLiteral("Сова"));
    const QByteArray players = home.read(".local/share/mozaika/Images/Diruriz/2x2/Сова.bmp");
    addPictures(installed, mode("Im_2x2"), {QStringLiteral("Кот"), QStringLiteral("Дом"), QStringLiteral("Сова")});

    startup::forgetInstalledLibrary(library(), folder());
    EXPECT_EQ(listOf("Im_2x2"), QStringList{QStringLiteral("Сова")}) << "uninstalled: the player's line stays";
    EXPECT_EQ(home.read(".local/share/mozaika/Images/Diruriz/2x2/Сова.bmp"), players);

    // Installed again, the new version.
    const QStringList warnings = prepare();
    EXPECT_EQ(listOf("Im_2x2"), (QStringList{QStringLiteral("Кот"), QStringLiteral("Дом"), QStringLiteral("Сова"),
                                             QStringLiteral("Сова (моя)")}));
    expectMirrored(QStringLiteral("Images/Diruriz/2x2/Сова.bmp"));
    EXPECT_EQ(home.read(".local/share/mozaika/Images/Diruriz/2x2/Сова (моя).bmp"), players);
    EXPECT_TRUE(home.exists(".local/share/mozaika/Images/Diruriz/2x2/Сова (моя)_образец.bmp"));
    EXPECT_TRUE(warnings.join(QLatin1Char('\n')).contains(QStringLiteral("yours is \"Сова (моя)\""))) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(prepare(), QStringList()) << "once";
}

// A start killed at any step of keeping the player's picture apart from a
// new one of the game's under its name: the next start finds the player's
// picture listed, whole, under its old name or its new one, and ends with
// the game's picture beside it.
TEST_P(PlayerFolder, AKillWhileKeepingThePlayersPictureApartNeverHidesIt)
{
    for (const char *step : {"apart:announced", "apart:renamed", "apart:list-written", "apart:list"}) {
        for (int n = 1; n <= 2; ++n) {
            SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QLatin1String(step)).arg(n).toStdString());
            QDir(folder()).removeRecursively();
            addPictures(installed, mode("Im_2x2"), kBundled);
            prepare();
            addOwn(QStringLiteral("Сова"));
            const QByteArray players = home.read(".local/share/mozaika/Images/Diruriz/2x2/Сова.bmp");
            addPictures(installed, mode("Im_2x2"), kBundled + QStringList{QStringLiteral("Сова")});
            const Stopped stopped = prepareStoppedAt(step, n);
            if (stopped.status == 0)
                break; // the step comes fewer than n times
            ASSERT_EQ(stopped.status, 9) << stopped.said.toStdString();
            prepare();
            EXPECT_EQ(listOf("Im_2x2"), (kBundled + QStringList{QStringLiteral("Сова"), QStringLiteral("Сова (моя)")}));
            EXPECT_EQ(home.read(".local/share/mozaika/Images/Diruriz/2x2/Сова (моя).bmp"), players);
            EXPECT_TRUE(home.exists(".local/share/mozaika/Images/Diruriz/2x2/Сова (моя)_образец.bmp"));
            expectMirrored(QStringLiteral("Images/Diruriz/2x2/Сова.bmp"));
            EXPECT_FALSE(home.exists(".local/share/mozaika/.mozaika-change"));
            if (HasFailure())
                return;
        }
    }
}

TEST_P(PlayerFolder, APictureOfThePlayersInAnInstalledPlaceIsKept)
{
    prepare();
    // The player put a picture of their own where an installed one was.
    sys::removeFile(mine("Images/Diruriz/3x3/Кот.bmp"));
    home.write(".local/share/mozaika/Images/Diruriz/3x3/Кот.bmp", "the player's");
    installed.write("Images/Diruriz/3x3/Кот.bmp", bmpBytes(coordPicture(kPictureEdge, kPictureEdge, 44)));
    prepare();
    EXPECT_EQ(home.read(".local/share/mozaika/Images/Diruriz/3x3/Кот.bmp"), QByteArray("the player's"));
    QFile::remove(theirs("Images/Diruriz/3x3/Кот.bmp"));
    prepare();
    EXPECT_EQ(home.read(".local/share/mozaika/Images/Diruriz/3x3/Кот.bmp"), QByteArray("the player's"))
        << "not even when the installed one goes";
}

// A mode folder the player replaced by a link to a folder of their own (their
// photos): the start writes nothing where it leads, as the pictures' writer
// never does; the link is kept beside, and the game's folder made again.
TEST_P(PlayerFolder, AModeFolderThatIsALinkIsSetAsideAndNeverWrittenThrough)
{
    if (!makesLinks())
        GTEST_SKIP() << "this system makes no links";
    prepare();
    home.write("Фото/Кот.bmp", "the player's own photo");
    ASSERT_TRUE(QDir(mine("Images/Diruriz/2x2")).removeRecursively());
    ASSERT_TRUE(linkAt(mine("Images/Diruriz/2x2"), home.path("Фото")));
    const auto photos = treeSnapshot(home.path("Фото"), true);
    const QStringList warnings = prepare();
    EXPECT_EQ(treeSnapshot(home.path("Фото"), true), photos) << "something was written where the link leads";
    EXPECT_EQ(sys::kindAt(mine("Images/Diruriz/2x2")), sys::Kind::Folder);
    EXPECT_EQ(sys::kindAt(mine("Images/Diruriz/2x2.bak")), sys::Kind::Link);
    EXPECT_EQ(listOf("Im_2x2"), kBundled);
    expectMirrored(QStringLiteral("Images/Diruriz/2x2/Кот.bmp"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("was a link to another folder"))) << warnings.first().toStdString();
}

TEST_P(PlayerFolder, AFolderThePlayerBrokeIsRepaired)
{
    struct Case {
        const char *name;
        std::function<bool()> breakIt; // false where the system cannot break it so
        QString asideName;             // where the thing in the way is kept, if anywhere
    };
    const Case cases[] = {
        {"a file where the Diruriz folder belongs",
         [&] {
             QDir(mine("Images/Diruriz")).removeRecursively();
             home.write(".local/share/mozaika/Images/Diruriz", "not a folder");
             return true;
         },
         QStringLiteral("Images/Diruriz.bak")},
        {"the whole Images tree deleted", [&] { return QDir(mine("Images")).removeRecursively(); }, QString()},
        {"the background deleted", [&] { return sys::removeFile(mine("Images/Fon/fon_vivozad.jpg")); }, QString()},
        {"a list deleted", [&] { return QFile::remove(mine(listPathOf(mode("Im_2x2")))); }, QString()},
        {"a mode folder replaced by a broken link",
         [&] {
             QDir(mine("Images/Diruriz/Povorot_4x4")).removeRecursively();
             return linkAt(mine("Images/Diruriz/Povorot_4x4"), home.path("nowhere"));
         },
         QString()},
        {"a picture link pointing elsewhere in the library",
         [&] { return linkAt(mine("Images/Diruriz/3x3/Кот.bmp"), library() + QStringLiteral("/Diruriz/3x3/Дом.bmp")); },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        if (!c.breakIt())
            continue; // no links here
        ASSERT_NO_THROW(prepare());
        for (const ModeRow &row : modeTable())
            EXPECT_EQ(listOf(row.button.toLatin1().constData()), kBundled) << row.button.toStdString();
        expectMirrored(QStringLiteral("Images/Diruriz/3x3/Кот.bmp"));
        expectMirrored(QStringLiteral("Images/Fon/fon_vivozad.jpg"));
        EXPECT_EQ(sys::kindAt(mine("Images/Diruriz")), sys::Kind::Folder);
        if (!c.asideName.isEmpty()) {
            EXPECT_EQ(home.read(".local/share/mozaika/" + c.asideName), QByteArray("not a folder"))
                << "nothing of the player's is lost";
            QFile::remove(mine(c.asideName));
        }
    }
}

TEST_P(PlayerFolder, ThePlayersListKeepsEveryByteOfItsOwn)
{
    prepare();
    // The player's lines with their own ends, and a Ctrl-Z line with what
    // follows it.
    addOwn(QStringLiteral("Моя кошка"), "\n");
    addOwn(QStringLiteral("Мой дом"), "\r\n");
    const QByteArray tail("\x1a" "Заметки\r\n", 10);
    QFile list(mine(listPathOf(mode("Im_2x2"))));
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write(tail);
    list.close();
    const QByteArray before = home.read(QStringLiteral(".local/share/mozaika/") + listPathOf(mode("Im_2x2")));
    prepare();
    EXPECT_EQ(home.read(QStringLiteral(".local/share/mozaika/") + listPathOf(mode("Im_2x2"))), before);
    // After an upgrade, the new installed list and the same own lines.
    addPictures(installed, mode("Im_2x2"), {QStringLiteral("Кот"), QStringLiteral("Дом"), QStringLiteral("Ракета")});
    prepare();
    EXPECT_EQ(home.read(QStringLiteral(".local/share/mozaika/") + listPathOf(mode("Im_2x2"))),
              cp1251(QStringLiteral("Кот\r\nДом\r\nРакета\r\nМоя кошка\nМой дом\r\n")) + tail);
}

TEST_P(PlayerFolder, AListThatCannotBeReadWhollyIsLeftAsItIs)
{
    prepare();
    addOwn(QStringLiteral("Моя кошка"));
    // Past the reading ceiling, without writing that much: a sparse file.
    QFile list(mine(listPathOf(mode("Im_2x2"))));
    ASSERT_TRUE(list.resize(list::kMaxBytes + 10));
    const auto before = treeSnapshot(mine("Images/Diruriz/2x2"), true);
    const QStringList warnings = prepare();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QStringLiteral("left as it is"))) << warnings.first().toStdString();
    EXPECT_EQ(treeSnapshot(mine("Images/Diruriz/2x2"), true), before);
    EXPECT_EQ(listOf("Im_3x3"), kBundled) << "the other lists are prepared";
}

TEST_P(PlayerFolder, TwoStartsAtOnceBothSucceed)
{
    const QStringList arguments{library(), folder(), QString::fromLatin1(nameOf(GetParam()))};
    for (int round = 0; round < 6; ++round) {
        QDir(folder()).removeRecursively();
        if (round % 2) {
            prepare(); // an upgrade rather than a first start
            installed.write("Images/Diruriz/2x2/Новая.bmp", bmpBytes(coordPicture(kPictureEdge, kPictureEdge, round)));
        }
        QProcess first, second;
        startProgram(first, QStringLiteral(MOZAIKA_PREPARE_COMMAND), arguments);
        startProgram(second, QStringLiteral(MOZAIKA_PREPARE_COMMAND), arguments);
        for (QProcess *start : {&first, &second}) {
            ASSERT_TRUE(start->waitForFinished(60000));
            EXPECT_EQ(start->exitCode(), 0) << start->readAllStandardError().toStdString();
        }
        EXPECT_EQ(listOf("Im_povorot_4x4"), kBundled);
    }
}

TEST_P(PlayerFolder, WhatKilledRunsLeftIsSwept)
{
    prepare();
    home.write(".local/share/mozaika/Images/Diruriz/3x3/.Кот.bmp.1a2b3c4d5e.tmp", "a killed copy");
    home.write(".local/share/mozaika/Images/.lines1.bmp.zz.tmp", "a killed copy");
    home.write(".local/share/mozaika/Images/Diruriz/.buf.bmp.9q.tmp", "a swap under way");
    home.write(".local/share/mozaika/Images/Diruriz/.buf.bmp.8q.tmp", "a swap killed long ago");
    QFile old(mine("Images/Diruriz/.buf.bmp.8q.tmp"));
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    old.close();
    prepare();
    EXPECT_FALSE(home.exists(".local/share/mozaika/Images/Diruriz/3x3/.Кот.bmp.1a2b3c4d5e.tmp"));
    EXPECT_FALSE(home.exists(".local/share/mozaika/Images/.lines1.bmp.zz.tmp"));
    EXPECT_TRUE(home.exists(".local/share/mozaika/Images/Diruriz/.buf.bmp.9q.tmp")) << "a game may be writing it";
    EXPECT_FALSE(home.exists(".local/share/mozaika/Images/Diruriz/.buf.bmp.8q.tmp"));
}

TEST_P(PlayerFolder, PicturesNamedLikeTemporaryFilesAreThePlayers)
{
    prepare();
    const QStringList names{QStringLiteral(".Дача.bmp"), QStringLiteral(".Spisok.txt"), QStringLiteral(".x.bmp.1"),
                            QStringLiteral(".z.tmp")};
    for (const QString &name : names)
        addOwn(name);
    const auto before = treeSnapshot(folder());
    prepare();
    prepare();
    EXPECT_EQ(treeSnapshot(folder()), before);
    EXPECT_EQ(listOf("Im_2x2"), kBundled + names);
}

#ifndef Q_OS_WIN
// A file of the player's in a copy's place, of the copy's size and with its
// time to the nanosecond, is the player's: told by its content before an
// uninstall or an update takes it.
TEST_P(PlayerFolder, APlayersFileWithACopysSizeAndTimeIsThePlayers)
{
    if (GetParam() == Mirror::Links)
        GTEST_SKIP() << "links need no record";
    prepare();
    const QString place = mine("Images/Diruriz/2x2/Кот.bmp");
    struct stat copy {};
    ASSERT_EQ(::stat(QFile::encodeName(place).constData(), &copy), 0);
    QByteArray players = home.read(".local/share/mozaika/Images/Diruriz/2x2/Кот.bmp");
    players[players.size() - 1] = char(players[players.size() - 1] ^ 0x55);
    ASSERT_TRUE(QFile::remove(place));
    home.write(".local/share/mozaika/Images/Diruriz/2x2/Кот.bmp", players);
    const struct timespec times[2] = {copy.st_atim, copy.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(place).constData(), times, 0), 0);

    // An update of the installed picture, then an uninstall.
    installed.write("Images/Diruriz/2x2/Кот.bmp", bmpBytes(coordPicture(kPictureEdge, kPictureEdge, 44)));
    prepare();
    EXPECT_EQ(home.read(".local/share/mozaika/Images/Diruriz/2x2/Кот.bmp"), players) << "not replaced";
    startup::forgetInstalledLibrary(library(), folder());
    EXPECT_EQ(home.read(".local/share/mozaika/Images/Diruriz/2x2/Кот.bmp"), players) << "not removed";
}
#endif

// A picture the player changed in place (an editor saving over it): through a
// hard link that changes the installed file too. The installer puts each new
// file in place of the old one rather than writing into it, so the player's
// version stays theirs through the update and the uninstall, and the game's
// new picture is linked afresh elsewhere.
TEST_P(PlayerFolder, APictureChangedInPlaceIsThePlayersThroughUpdateAndUninstall)
{
    if (GetParam() == Mirror::Links)
        GTEST_SKIP() << "a link cannot be written in place of the installed file";
    prepare();
    const QString changed = mine("Images/Diruriz/2x2/Кот.bmp");
    {
        QFile file(changed);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(file.size() - 1));
        ASSERT_EQ(file.write("\x55"), 1);
    }
    const QByteArray players = home.read(".local/share/mozaika/Images/Diruriz/2x2/Кот.bmp");
    prepare();
    EXPECT_EQ(home.read(".local/share/mozaika/Images/Diruriz/2x2/Кот.bmp"), players) << "a start keeps it";

    // The same version installed again, and a new one redrawing "Дом".
    for (const ModeRow &row : modeTable())
        addPictures(installed, row.settings, kBundled);
    installed.write("Images/Diruriz/2x2/Дом.bmp", bmpBytes(coordPicture(kPictureEdge, kPictureEdge, 45)));
    prepare();
    EXPECT_EQ(home.read(".local/share/mozaika/Images/Diruriz/2x2/Кот.bmp"), players) << "the update keeps it";
    expectMirrored(QStringLiteral("Images/Diruriz/2x2/Дом.bmp"));
    expectMirrored(QStringLiteral("Images/Diruriz/3x3/Кот.bmp"));
    EXPECT_EQ(prepare(), QStringList());

    startup::forgetInstalledLibrary(library(), folder());
    EXPECT_EQ(home.read(".local/share/mozaika/Images/Diruriz/2x2/Кот.bmp"), players) << "the uninstall keeps it";
    EXPECT_FALSE(home.exists(".local/share/mozaika/Images/Diruriz/2x2/Дом.bmp"));
}

TEST_P(PlayerFolder, AStartKilledWhileCopyingLeavesEveryCopyKnownToUpdates)
{
    if (GetParam() == Mirror::Links)
        GTEST_SKIP() << "links need no record";
    const auto restoreVersionOne = [&] {
        for (const ModeRow &row : modeTable())
            addPictures(installed, row.settings, kBundled);
    };
    for (const char *step : {"prepare:copy-recorded", "prepare:copy-published"}) {
        for (int n = 1;; ++n) {
            SCOPED_TRACE(QStringLiteral("%1 #%2").arg(QLatin1String(step)).arg(n).toStdString());
            QDir(folder()).removeRecursively();
            restoreVersionOne();
            const Stopped stopped = prepareStoppedAt(step, n);
            if (stopped.status == 0)
                break; // fewer copies than n: every copy was tried
            ASSERT_EQ(stopped.status, 9) << stopped.said.toStdString();
            // An update redraws a picture and drops another.
            installed.write("Images/Diruriz/2x2/Кот.bmp", bmpBytes(coordPicture(kPictureEdge, kPictureEdge, 40 + n)));
            addPictures(installed, mode("Im_povorot_2x2"), {QStringLiteral("Кот")});
            QFile::remove(theirs("Images/Diruriz/Povorot_2x2/Дом.bmp"));
            QFile::remove(theirs("Images/Diruriz/Povorot_2x2/Дом_образец.bmp"));
            prepare();
            expectMirrored(QStringLiteral("Images/Diruriz/2x2/Кот.bmp"));
            EXPECT_EQ(sys::kindAt(mine("Images/Diruriz/Povorot_2x2/Дом.bmp")), sys::Kind::Nothing);
            EXPECT_EQ(sys::kindAt(mine("Images/Diruriz/Povorot_2x2/Дом_образец.bmp")), sys::Kind::Nothing);
            EXPECT_EQ(listOf("Im_povorot_2x2"), QStringList{QStringLiteral("Кот")});
            if (HasFailure())
                return;
        }
    }
}

TEST_P(PlayerFolder, WhatCannotBeMadeIsReportedInOneMessage)
{
    // A file where the game folder itself should be.
    home.write(".local/share/mozaika", "a file");
    EXPECT_EQ(errorOf([&] { prepare(); }),
              QStringLiteral("Cannot prepare the game folder %1: something other than a folder is in its place").arg(folder()));

    // A home where no folder can be made: a file stands where a folder on
    // the way should be, and is named.
    home.write("notes", "a file");
    const QString inside = home.path("notes/.local/share/mozaika");
    const QString message = errorOf([&] { startup::preparePlayerFolder(library(), inside, GetParam()); });
    EXPECT_TRUE(message.startsWith(
        QStringLiteral("Cannot prepare the game folder %1: cannot create %2: ").arg(inside, home.path("notes"))))
        << message.toStdString();

    // The installed library gone.
    EXPECT_EQ(errorOf([&] { startup::preparePlayerFolder(installed.path("gone"), home.path("other"), GetParam()); }),
              QStringLiteral("Cannot prepare the game folder %1: the installed picture library %2 is missing")
                  .arg(home.path("other"), installed.path("gone")));
}

INSTANTIATE_TEST_SUITE_P(EveryWay, PlayerFolder, ::testing::Values(Mirror::Links, Mirror::HardLinks, Mirror::Copies),
                         [](const ::testing::TestParamInfo<Mirror> &info) {
                             return info.param == Mirror::Links ? "Links" : info.param == Mirror::HardLinks ? "HardLinks" : "Copies";
                         });

// A link of the player's own into the installed library is the player's.
class PlayerFolderWithLinks : public PlayerFolder {};

TEST_P(PlayerFolderWithLinks, ThePlayersOwnLinkIntoTheLibraryKeepsItsEntry)
{
    prepare();
    // "Котик" is the player's name for the installed "Кот".
    ASSERT_TRUE(linkAt(mine("Images/Diruriz/2x2/Котик.bmp"), theirs("Images/Diruriz/2x2/Кот.bmp")));
    ASSERT_TRUE(linkAt(mine("Images/Diruriz/2x2/Котик_образец.bmp"), theirs("Images/Diruriz/2x2/Кот_образец.bmp")));
    QFile list(mine(listPathOf(mode("Im_2x2"))));
    ASSERT_TRUE(list.open(QIODevice::Append));
    list.write(cp1251(QStringLiteral("Котик\r\n")));
    list.close();
    prepare();
    EXPECT_EQ(listOf("Im_2x2"), kBundled + QStringList{QStringLiteral("Котик")});
}

INSTANTIATE_TEST_SUITE_P(Links, PlayerFolderWithLinks, ::testing::Values(Mirror::Links),
                         [](const ::testing::TestParamInfo<Mirror> &) { return "Links"; });

#ifndef Q_OS_WIN
// A list the player's own user may not read, prepared by the player: it is
// left as it is and said so, and the game reports it when the mode opens.
TEST(PlayerFolderOfAPlayer, AListThePlayerMayNotReadIsLeftAsItIs)
{
    TempTree installed, home;
    addDecorations(installed);
    for (const ModeRow &row : modeTable())
        addPictures(installed, row.settings, kBundled);
    const QString folder = home.path("mozaika");
    startup::preparePlayerFolder(installed.path("Images"), folder);
    home.write(QStringLiteral("mozaika/") + listPathOf(mode("Im_2x2")), cp1251(QStringLiteral("Кот\r\nДом\r\nМоя кошка\r\n")));
    giveToPlayer(home.root());
    giveToPlayer(installed.root());
    makeUnreadable(home.path(QStringLiteral("mozaika/") + listPathOf(mode("Im_2x2"))));
    const auto before = treeSnapshot(home.root(), true);
    QProcess prepare;
    const QStringList line = asPlayer(QStringLiteral(MOZAIKA_PREPARE_COMMAND), {installed.path("Images"), folder});
    prepare.start(line.first(), line.mid(1));
    ASSERT_TRUE(prepare.waitForFinished(60000));
    EXPECT_EQ(prepare.exitCode(), 0);
    const QString said = QString::fromUtf8(prepare.readAllStandardError());
    EXPECT_TRUE(said.contains(QStringLiteral("Spisok.txt cannot be read")) && said.contains(QStringLiteral("left as it is")))
        << said.toStdString();
    EXPECT_EQ(treeSnapshot(home.root(), true), before) << "nothing of the player's is replaced";
    makeReadable(home.path(QStringLiteral("mozaika/") + listPathOf(mode("Im_2x2"))));
    EXPECT_EQ(home.read(QStringLiteral("mozaika/") + listPathOf(mode("Im_2x2"))), cp1251(QStringLiteral("Кот\r\nДом\r\nМоя кошка\r\n")));
}
#endif

TEST(PlayerFolderPlace, FollowsTheSystemsFolderForPlayersData)
{
#ifdef Q_OS_WIN
    const QByteArray local = qgetenv("LOCALAPPDATA");
    TempTree tree;
    qputenv("LOCALAPPDATA", QFile::encodeName(tree.root()));
    EXPECT_EQ(startup::playerFolder(), tree.path("mozaika"));
    qunsetenv("LOCALAPPDATA");
    EXPECT_TRUE(errorOf([] { startup::playerFolder(); }).contains(QStringLiteral("LOCALAPPDATA is not set")));
    qputenv("LOCALAPPDATA", local);
#else
    const QByteArray home = qgetenv("HOME"), dataHome = qgetenv("XDG_DATA_HOME");
    TempTree tree;
    qputenv("XDG_DATA_HOME", QFile::encodeName(tree.path("data")));
    EXPECT_EQ(startup::playerFolder(), tree.path("data/mozaika"));
    qputenv("XDG_DATA_HOME", "relative/ignored");
    qputenv("HOME", QFile::encodeName(tree.root()));
    EXPECT_EQ(startup::playerFolder(), tree.path(".local/share/mozaika"));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    EXPECT_EQ(errorOf([] { startup::playerFolder(); }),
              QStringLiteral("Cannot prepare the game folder: there is no home folder (HOME is not set)"));
    qputenv("HOME", QFile::encodeName(tree.path("missing")));
    EXPECT_EQ(errorOf([] { startup::playerFolder(); }),
              QStringLiteral("Cannot prepare the game folder: the home folder %1 does not exist").arg(tree.path("missing")));
    qputenv("HOME", home);
    if (!dataHome.isNull())
        qputenv("XDG_DATA_HOME", dataHome);
#endif
    // A program of a build tree is no installed game.
    EXPECT_EQ(startup::installedLibrary(), QString());
}

} // namespace
