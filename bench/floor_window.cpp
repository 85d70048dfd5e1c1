// The start-up floor: the button window (bare_window.cpp) doing only what the
// game must do before its menu turns opaque, each once, in the game's order:
//   - the lock for one copy at a time, and its channel listening;
//   - the puzzle window's background decoded on another thread for the whole
//     screen while the menu is made, and waited for before the event loop;
//   - the menu's background decoded for the screen and painted, its title
//     and mode pictures taken from the program's data (built in, as the
//     game's are), the line bitmap decoded at the 10 ms tick;
//   - a second full-screen window made and left hidden.
// Started, as the game is in the bench, in a folder holding Images.
//   floor_window [--without=PART,...]   leaves parts out, to see what each
//   costs: channel (the lock and channel), backgrounds (both decodings),
//   pictures (the built-in pictures and the line bitmap), second (the second
//   window)

#include "core/library.h"
#include "core/picture.h"
#include "startup/one_copy.h"
#include "ui/built_in_pictures.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <future>
#include <optional>

using namespace mozaika;

namespace {

class Menu : public QWidget {
public:
    Menu() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}
    QImage background;

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, background); }
};

} // namespace

int main(int argc, char **argv)
{
    QStringList without;
    for (int i = 1; i < argc; ++i)
        if (QByteArray(argv[i]).startsWith("--without="))
            without = QString::fromLatin1(argv[i] + 10).split(QLatin1Char(','));
    const auto with = [&](const char *part) { return !without.contains(QLatin1String(part)); };

    const QString root = QDir::currentPath();
    std::optional<startup::OneCopy> one;
    QString problem;
    if (with("channel")) {
        one.emplace(QStringLiteral("floor"), root);
        if (one->start(startup::Request::ofThisStart({}), problem) != startup::OneCopy::Start::Plays)
            return 1;
    }
    QApplication app(argc, argv);
    if (one)
        one->listen(problem);

    const Library library(root);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    std::future<QImage> puzzleBackground;
    if (with("backgrounds"))
        puzzleBackground = std::async(std::launch::async, [&] {
            return loadPictureFor(library.fixed(paths::kBackground), screen, true);
        });

    Menu menu;
    menu.setGeometry(menu.screen()->geometry());
    menu.setWindowState(Qt::WindowFullScreen);
    menu.setWindowOpacity(0);
    if (with("backgrounds"))
        menu.background = loadPictureFor(library.fixed(paths::kBackground), screen, false);
    std::vector<QImage> pictures;
    using namespace mozaika::ui::artwork;
    if (with("pictures"))
        for (const QString &name : {kTitle, modePicture(1), modePicture(2), modePicture(3)})
            pictures.push_back(mozaika::ui::builtInPicture(name));
    auto *button = new QPushButton(QStringLiteral("Выход"), &menu);
    button->setGeometry(menu.width() / 2 - 38, menu.height() / 2 - 12, 75, 25);
    QImage line;
    QTimer appear;
    appear.setSingleShot(true);
    appear.callOnTimeout([&] {
        if (with("pictures"))
            line = loadPicture(library.fixed(paths::kLines1));
        menu.setWindowOpacity(1);
        QGuiApplication::sync();
    });
    appear.start(10);
    menu.show();

    std::optional<QWidget> puzzle;
    if (with("second")) {
        puzzle.emplace(nullptr, Qt::Window | Qt::FramelessWindowHint);
        puzzle->setGeometry(menu.screen()->geometry());
    }
    const QImage decoded = puzzleBackground.valid() ? puzzleBackground.get() : QImage();
    return QApplication::exec();
}
