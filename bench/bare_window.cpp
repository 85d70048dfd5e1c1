// The first baseline for start-up time and memory: a bare Qt window that
// appears the way the game's menu does (borderless, covering the screen,
// transparent at first, opaque 10 ms later), with nothing loaded and nothing
// in it. Same steps in the same order as the game's windows.

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(window.screen()->geometry());
    window.setWindowState(Qt::WindowFullScreen);
    window.setWindowOpacity(0);
    QTimer appear;
    appear.setSingleShot(true);
    appear.callOnTimeout([&] { window.setWindowOpacity(1); });
    appear.start(10);
    window.show();
    return QApplication::exec();
}
