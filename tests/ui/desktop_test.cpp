// What every desktop needs of the windows: the keyboard reaches the window in
// front, the windows cover the screen, the picture list's keys deal as picks
// do, and each window shows its background and lines as the game draws them.

#include "tests/ui/harness.h"

#include "core/library_lock.h"
#include "desktop/desktop.h"
#include "desktop/x11_launch.h"
#include "startup/game_library.h"
#include "startup/player_folder.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>

using namespace mozaika;
using namespace mozaika::test;
using mozaika::ui::PanelColour;
using mozaika::ui::WindowColour;

namespace {

class Desktop : public Windows {
protected:
    bool dealt(int seed) const { return tile(1)->content().bitmap == piece(puzzle->settings(), 1, seed); }
    QWidget *panel() const { return puzzlePart<QWidget>(puzzle->settings().PanelName); }
};

TEST_F(Desktop, TheKeyboardFollowsTheWindowInFront)
{
    createWindows();
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu.get())) << "the menu takes the keyboard when it appears";

    click(menuPart<ui::ImageControl>("Im_3x3"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(puzzle.get())) << "the puzzle window takes it from the menu";
    EXPECT_TRUE(panel()->hasFocus());
    // Space goes to the puzzle window, not to the menu's "Выход" beneath.
    key(puzzle.get(), Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(terminations, 0);
    EXPECT_TRUE(puzzle->isVisible());
    // A picture picked with the keyboard alone.
    key(puzzle.get(), Qt::Key_Tab);
    ASSERT_TRUE(combo()->hasFocus());
    key(puzzle.get(), Qt::Key_Down);
    EXPECT_TRUE(dealt(1));

    click(puzzlePart<ui::ImageControl>(QStringLiteral("Image6")));
    ASSERT_TRUE(QTest::qWaitForWindowActive(menu.get())) << "the menu has it back after the back picture";
}

TEST_F(Desktop, TheWindowInFrontHasTheKeyboardAgainAfterAnErrorBox)
{
    QFile::remove(tree.path("Images/Diruriz/4x4/Дом.bmp"));
    createWindows();
    chooseMode("Im_4x4");
    // The real error box, answered with its OK button.
    const ui::ErrorReporter recorder = ui::setErrorReporter(nullptr);
    QWidget *boxSeen = nullptr;
    bool boxActive = false;
    QTimer watch;
    watch.callOnTimeout([&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || boxSeen)
            return;
        boxSeen = box;
        boxActive = QTest::qWaitForWindowActive(box);
        box->button(QMessageBox::Ok)->click();
    });
    watch.start(20);
    pickWithMouse(1);
    watch.stop();
    ui::setErrorReporter(recorder);
    ASSERT_NE(boxSeen, nullptr);
    EXPECT_TRUE(boxActive) << "the box takes the keyboard";
    EXPECT_TRUE(QTest::qWaitForWindowActive(puzzle.get())) << "and gives it back";
}

TEST_F(Desktop, BothWindowsCoverTheWholeScreen)
{
    createWindows();
    chooseMode("Im_2x2");
    for (QWidget *window : {static_cast<QWidget *>(menu.get()), static_cast<QWidget *>(puzzle.get())}) {
        EXPECT_EQ(window->geometry(), window->screen()->geometry());
        EXPECT_TRUE(window->windowState() & Qt::WindowFullScreen);
    }
}

TEST_F(Desktop, KeysInTheOpenListDealTheEntryTheyReach)
{
    createWindows();
    chooseMode("Im_3x3");
    const auto open = [&] {
        click(combo());
        ASSERT_TRUE(waitFor([&] { return combo()->view()->isVisible(); }));
    };
    const std::tuple<Qt::Key, int, const char *> moves[] = {
        {Qt::Key_Down, 0, "Down with nothing selected"},
        {Qt::Key_Down, 1, "Down"},
        {Qt::Key_End, 2, "End"},
        {Qt::Key_Up, 1, "Up"},
        {Qt::Key_Home, 0, "Home"},
        {Qt::Key_PageDown, 2, "a page down, stopping at the last entry"},
        {Qt::Key_Left, 1, "Left"},
        {Qt::Key_Right, 2, "Right"},
        {Qt::Key_PageUp, 0, "a page up"},
    };
    for (const auto &[pressed, entry, name] : moves) {
        SCOPED_TRACE(name);
        open();
        key(combo()->view(), pressed);
        EXPECT_EQ(combo()->currentIndex(), entry);
        EXPECT_TRUE(dealt(entry + 1)) << "dealt at once";
        EXPECT_FALSE(combo()->view()->isVisible()) << "the list is closed";
        EXPECT_TRUE(panel()->hasFocus()) << "the deal gave the keyboard to the panel";
    }
}

TEST_F(Desktop, EachLineShowsItsPicture)
{
    createWindows();
    chooseMode("Im_povorot_3x3");
    const char *const pictures[] = {"Images/lines1.bmp", "Images/lines2.bmp", "Images/lines3.bmp",
                                    "Images/lines3.bmp", "Images/lines1.bmp"};
    for (int i = 0; i < 5; ++i) {
        const QString name = numberedName(puzzle->settings().LinesPrefix, i + 1);
        EXPECT_EQ(control(name)->content().bitmap, decodeBmp(tree.read(QString::fromLatin1(pictures[i]))))
            << name.toStdString();
    }
}

TEST_F(Desktop, MenuDrawsTheBackgroundUnscaledAndThePuzzleWindowStretchesIt)
{
    // Four quadrants of clearly different colours, smaller than the screen.
    const QRgb topLeft = qRgb(250, 20, 20), topRight = qRgb(20, 250, 20), bottomLeft = qRgb(20, 20, 250),
               bottomRight = qRgb(250, 250, 20);
    QImage background(200, 150, QImage::Format_RGB32);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x)
            background.setPixel(x, y, y < 75 ? (x < 100 ? topLeft : topRight) : (x < 100 ? bottomLeft : bottomRight));
    tree.write("Images/Fon/fon_vivozad.jpg", jpegBytes(background));
    const auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 16 && std::abs(qGreen(a) - qGreen(b)) < 16 &&
               std::abs(qBlue(a) - qBlue(b)) < 16;
    };

    createWindows();
    const QImage menuShot = grab(menu.get());
    EXPECT_TRUE(near(menuShot.pixel(20, 20), topLeft));
    EXPECT_TRUE(near(menuShot.pixel(60, 130), bottomLeft)) << "at its own size from the top-left corner";
    EXPECT_EQ(menuShot.pixel(60, 300), WindowColour) << "the window colour beyond it";
    EXPECT_EQ(menuShot.pixel(1000, 20), WindowColour);

    chooseMode("Im_2x2");
    const QImage puzzleShot = grab(puzzle.get());
    EXPECT_TRUE(near(puzzleShot.pixel(20, 20), topLeft));
    EXPECT_TRUE(near(puzzleShot.pixel(1000, 20), topRight)) << "stretched to the whole window";
    EXPECT_TRUE(near(puzzleShot.pixel(20, 750), bottomLeft));
    EXPECT_TRUE(near(puzzleShot.pixel(1000, 750), bottomRight));
}

} // namespace

// What a player reads when a program of the game cannot start: Russian, the
// system's form of the folder that is at fault, and what to do; each reached
// through the code that fails.
namespace mozaika::test {
namespace {

GameError failureOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const GameError &e) {
        return e;
    }
    return GameError(QStringLiteral("no error"));
}

TEST(StartFailures, AreSaidInRussianNamingTheFolderAtFault)
{
    TempTree tree;
    // The library's lock cannot be made: a folder stands where it belongs.
    tree.mkdir("library/Images");
    tree.mkdir("library/.mozaika-lock");
    const GameError locked = failureOf([&] { LibraryLock lock(tree.path("library")); });
    ASSERT_EQ(locked.kind(), GameError::Kind::CannotLock);
    const QString lockedWords = desktop::startFailureText(locked);
    EXPECT_TRUE(lockedWords.startsWith(QStringLiteral("В папку с картинками игры")));
    EXPECT_TRUE(lockedWords.contains(QDir::toNativeSeparators(tree.path("library")))) << lockedWords.toStdString();

    // The player's folder cannot be made: a file stands in its place.
    tree.write("file", "not a folder");
    const GameError prepared = failureOf([&] {
        tree.mkdir("installed/Images");
        startup::preparePlayerFolder(tree.path("installed/Images"), tree.path("file/mozaika"));
    });
    ASSERT_EQ(prepared.kind(), GameError::Kind::PlayerFolder);
    EXPECT_TRUE(desktop::startFailureText(prepared).startsWith(QStringLiteral("Не удалось подготовить папку игры")));

    // A copy of the game without its Images: the words name its own folder,
    // not the player's, and a library an uninstalled game left in the
    // player's folder is not opened instead.
    tree.mkdir("data/mozaika/Images/Diruriz");
    qputenv("XDG_DATA_HOME", tree.path("data").toLocal8Bit());
    const GameError missing = failureOf([] { startup::findGameLibrary(); });
    qunsetenv("XDG_DATA_HOME");
    ASSERT_EQ(missing.kind(), GameError::Kind::NoLibrary);
    const QString missingWords = desktop::startFailureText(missing);
    EXPECT_TRUE(missingWords.contains(QDir::toNativeSeparators(QCoreApplication::applicationDirPath())))
        << missingWords.toStdString();
    EXPECT_FALSE(missingWords.contains(tree.path("data"))) << "not a folder unrelated to the copy started";

    // A library another program holds (past every wait): said in Russian,
    // naming the program, and naming the window when the window is starting.
    {
        const GameError busy(QStringLiteral("The picture library /x is busy: flock (process 7) is changing it"),
                             GameError::Kind::Busy, QStringLiteral("flock"));
        const QString forWindow = desktop::startFailureText(busy, desktop::Starting::PicturesWindow);
        EXPECT_TRUE(forWindow.startsWith(QStringLiteral("Картинки игры сейчас меняет другая программа"))) << forWindow.toStdString();
        EXPECT_TRUE(forWindow.contains(QStringLiteral("откройте «Мои картинки» снова"))) << forWindow.toStdString();
        EXPECT_TRUE(forWindow.contains(QStringLiteral("(flock)"))) << forWindow.toStdString();
        EXPECT_FALSE(forWindow.contains(QStringLiteral("busy"))) << "no English";
        EXPECT_TRUE(desktop::startFailureText(busy).contains(QStringLiteral("запустите игру снова")));
    }
    const GameError other(QStringLiteral("Something unforeseen"));
    EXPECT_EQ(desktop::startFailureText(other, desktop::Starting::PicturesWindow),
              QStringLiteral("Окно «Мои картинки» не открывается: Something unforeseen"));

    EXPECT_TRUE(desktop::notAnsweringText(false, true).contains(QStringLiteral("фото ему не переданы")));
    EXPECT_TRUE(desktop::notAnsweringText(true, false).startsWith(QStringLiteral("Игра «Мозаика» уже открыта")));
}

// A launcher's id: the time of the click where it has one, and the message
// that ends its launch, quoted where the id has a space or a quote.
TEST(Launch, AStartupIdGivesItsClicksTimeAndTheMessageThatEndsIt)
{
    struct Case {
        QByteArray id;
        std::optional<quint32> time;
        QByteArray remove;
    };
    const Case cases[] = {
        {"xdg-launch-1_TIME1234", 1234u, "remove: ID=xdg-launch-1_TIME1234"},
        {"host;1;2;3_TIME4294967295", 4294967295u, "remove: ID=host;1;2;3_TIME4294967295"},
        {"no-time", std::nullopt, "remove: ID=no-time"},
        {"a_TIME", std::nullopt, "remove: ID=a_TIME"},
        {"a_TIME12x", std::nullopt, "remove: ID=a_TIME12x"},
        {"a_TIME-5", std::nullopt, "remove: ID=a_TIME-5"},
        {"a_TIME0", std::nullopt, "remove: ID=a_TIME0"},
        {"with space\\\"_TIME7", 7u, "remove: ID=\"with space\\\\\\\"_TIME7\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(desktop::launchTime(c.id), c.time);
        EXPECT_EQ(desktop::startupRemoveMessage(c.id), c.remove);
    }
}

} // namespace
} // namespace mozaika::test
