// The player's own game folder of an installed game: made from the installed
// library, brought up to date after an upgrade, repaired when broken, and a
// clear message when it cannot be made.

#include "core/board.h"
#include "startup/player_folder.h"
#include "tests/support/fixture.h"

#include <QDirIterator>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace mozaika;
using namespace mozaika::test;

namespace {

const QStringList kBundled{QStringLiteral("Кот"), QStringLiteral("Дом")};

class PlayerFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        addDecorations(installed);
        for (const ModeRow &row : modeTable())
            addPictures(installed, row.settings, kBundled);
    }
    QString library() const { return installed.path("Images"); }
    QString folder() const { return home.path(".local/share/mozaika"); }
    QString mine(const QString &relative) const { return folder() + QLatin1Char('/') + relative; }
    void prepare() const { install::preparePlayerFolder(library(), folder()); }
    QStringList listOf(const char *mode) const
    {
        QStringList entries;
        Library(folder()).readList(findMode(QString::fromLatin1(mode))->settings.PictureFolder, entries);
        return entries;
    }
    // A picture of the player's own, as mozaika-pictures adds it.
    void addOwn(const QString &name) const
    {
        home.write(".local/share/mozaika/Images/Diruriz/2x2/" + name + ".bmp", bmpBytes(coordPicture(348, 348, 9)));
        home.write(".local/share/mozaika/Images/Diruriz/2x2/" + name + "_образец.bmp",
                   bmpBytes(solidPicture(QSize(8, 8), qRgb(9, 9, 9))));
        QFile list(mine("Images/Diruriz/2x2/Spisok.txt"));
        ASSERT_TRUE(list.open(QIODevice::Append));
        list.write(cp1251(name) + "\r\n");
    }

    TempTree installed;
    TempTree home;
};

TEST_F(PlayerFolder, IsMadeFromTheInstalledLibraryAndPlaysThere)
{
    const auto before = treeSnapshot(library(), true);
    prepare();
    // Every installed file has a link at the same place; the lists are copies.
    QDirIterator it(library(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QStringLiteral("Images") + it.next().mid(library().size());
        const QFileInfo info(mine(relative));
        SCOPED_TRACE(relative.toStdString());
        if (info.fileName() == paths::kListName) {
            EXPECT_FALSE(info.isSymLink());
            EXPECT_EQ(installed.read(relative.mid(0)), home.read(".local/share/mozaika/" + relative));
        } else {
            EXPECT_TRUE(info.isSymLink());
            EXPECT_EQ(info.symLinkTarget(), it.filePath());
        }
    }
    EXPECT_FALSE(QFileInfo(mine("Images/Diruriz")).isSymLink());
    EXPECT_TRUE(QFileInfo(mine("Images/Diruriz")).isDir());

    // A game in the folder: the scratch file is written there, and nothing of
    // the installed library changes.
    Board board(folder());
    board.settings = mode("Im_3x3");
    board.Blank();
    board.Deal(QStringLiteral("Дом"));
    board.Swap(board.cell(1), board.tile(1));
    EXPECT_EQ(board.cell(1).Tag, 1);
    EXPECT_TRUE(QFileInfo(mine("Images/Diruriz/buf.bmp")).isFile());
    EXPECT_EQ(treeSnapshot(library(), true), before);
}

TEST_F(PlayerFolder, ASecondStartChangesNothing)
{
    prepare();
    addOwn(QStringLiteral("Моя кошка"));
    const auto before = treeSnapshot(folder(), true);
    prepare();
    EXPECT_EQ(treeSnapshot(folder(), true), before);
}

TEST_F(PlayerFolder, AnUpgradeBringsTheNewLibraryAndKeepsThePlayersPictures)
{
    prepare();
    addOwn(QStringLiteral("Моя кошка"));
    // The new version drops "Дом" and adds "Ракета".
    QFile::remove(installed.path("Images/Diruriz/2x2/Дом.bmp"));
    QFile::remove(installed.path("Images/Diruriz/2x2/Дом_образец.bmp"));
    addPictures(installed, mode("Im_2x2"), {QStringLiteral("Кот"), QStringLiteral("Ракета")});
    prepare();
    EXPECT_EQ(listOf("Im_2x2"), (QStringList{QStringLiteral("Кот"), QStringLiteral("Ракета"), QStringLiteral("Моя кошка")}))
        << "the installed list, then the player's own";
    EXPECT_TRUE(QFileInfo(mine("Images/Diruriz/2x2/Ракета.bmp")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(mine("Images/Diruriz/2x2/Дом.bmp")));
    EXPECT_FALSE(QFileInfo(mine("Images/Diruriz/2x2/Дом.bmp")).isSymLink()) << "the stale link is gone";
    EXPECT_TRUE(QFileInfo(mine("Images/Diruriz/2x2/Моя кошка.bmp")).isFile());
    EXPECT_FALSE(QFileInfo(mine("Images/Diruriz/2x2/Моя кошка.bmp")).isSymLink());
    EXPECT_EQ(listOf("Im_3x3"), kBundled) << "other modes as installed";
}

TEST_F(PlayerFolder, AFolderThePlayerBrokeIsRepaired)
{
    struct Case {
        const char *name;
        std::function<void()> breakIt;
        QString asideName; // where the thing in the way is kept, if anywhere
    };
    const Case cases[] = {
        {"a file where the Diruriz folder belongs",
         [&] {
             QDir(mine("Images/Diruriz")).removeRecursively();
             home.write(".local/share/mozaika/Images/Diruriz", "not a folder");
         },
         QStringLiteral("Images/Diruriz.bak")},
        {"the whole Images tree deleted", [&] { QDir(mine("Images")).removeRecursively(); }, QString()},
        {"the background deleted", [&] { QFile::remove(mine("Images/Fon/fon_vivozad.jpg")); }, QString()},
        {"a list deleted", [&] { QFile::remove(mine("Images/Diruriz/2x2/Spisok.txt")); }, QString()},
        {"a mode folder replaced by a broken link",
         [&] {
             QDir(mine("Images/Diruriz/Povorot_4x4")).removeRecursively();
             QFile::link(home.path("nowhere"), mine("Images/Diruriz/Povorot_4x4"));
         },
         QString()},
        {"a picture link pointing elsewhere",
         [&] {
             QFile::remove(mine("Images/Diruriz/3x3/Кот.bmp"));
             QFile::link(library() + QStringLiteral("/Diruriz/3x3/Дом.bmp"), mine("Images/Diruriz/3x3/Кот.bmp"));
         },
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prepare();
        c.breakIt();
        ASSERT_NO_THROW(prepare());
        for (const ModeRow &row : modeTable())
            EXPECT_EQ(listOf(row.button.toLatin1().constData()), kBundled) << row.button.toStdString();
        EXPECT_EQ(QFileInfo(mine("Images/Diruriz/3x3/Кот.bmp")).symLinkTarget(),
                  library() + QStringLiteral("/Diruriz/3x3/Кот.bmp"));
        EXPECT_TRUE(QFileInfo(mine("Images/Fon/fon_vivozad.jpg")).isFile());
        EXPECT_TRUE(QFileInfo(mine("Images/Diruriz")).isDir());
        if (!c.asideName.isEmpty()) {
            EXPECT_EQ(home.read(".local/share/mozaika/" + c.asideName), QByteArray("not a folder"))
                << "nothing of the player's is lost";
            QFile::remove(mine(c.asideName));
        }
    }
}

TEST_F(PlayerFolder, WhatCannotBeMadeIsReportedInOneMessage)
{
    // A file where the game folder itself should be.
    home.write(".local/share/mozaika", "a file");
    EXPECT_EQ(errorOf([&] { prepare(); }),
              QStringLiteral("Cannot prepare the game folder %1: something other than a folder is in its place").arg(folder()));

    // A home that refuses new folders (to root as well: /proc).
    const QString readOnly = ::geteuid() == 0 ? QStringLiteral("/proc") : home.path("locked");
    if (::geteuid() != 0) {
        home.mkdir("locked");
        ::chmod(QFile::encodeName(readOnly).constData(), 0555);
    }
    const QString inside = readOnly + QStringLiteral("/.local/share/mozaika");
    const QString message = errorOf([&] { install::preparePlayerFolder(library(), inside); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot prepare the game folder %1: cannot create %2/.local: ")
                                       .arg(inside, readOnly)))
        << message.toStdString();

    // The installed library gone.
    EXPECT_EQ(errorOf([&] { install::preparePlayerFolder(installed.path("gone"), home.path("other")); }),
              QStringLiteral("Cannot prepare the game folder %1: the installed picture library %2 is missing")
                  .arg(home.path("other"), installed.path("gone")));
}

TEST(PlayerFolderPlace, FollowsTheXdgDataHomeOrTheHomeFolder)
{
    const QByteArray home = qgetenv("HOME"), dataHome = qgetenv("XDG_DATA_HOME");
    TempTree tree;
    qputenv("XDG_DATA_HOME", QFile::encodeName(tree.path("data")));
    EXPECT_EQ(install::playerFolder(), tree.path("data/mozaika"));
    qputenv("XDG_DATA_HOME", "relative/ignored");
    qputenv("HOME", QFile::encodeName(tree.root()));
    EXPECT_EQ(install::playerFolder(), tree.path(".local/share/mozaika"));
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("HOME");
    EXPECT_EQ(errorOf([] { install::playerFolder(); }),
              QStringLiteral("Cannot prepare the game folder: there is no home folder (HOME is not set)"));
    qputenv("HOME", QFile::encodeName(tree.path("missing")));
    EXPECT_EQ(errorOf([] { install::playerFolder(); }),
              QStringLiteral("Cannot prepare the game folder: the home folder %1 does not exist").arg(tree.path("missing")));
    qputenv("HOME", home);
    if (!dataHome.isNull())
        qputenv("XDG_DATA_HOME", dataHome);
    // A program of a build tree is no installed game.
    EXPECT_EQ(install::installedLibrary(), QString());
}

} // namespace
