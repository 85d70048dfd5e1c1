// The baseline for start-up time and memory: a bare Qt window that appears
// the way the game's menu does (borderless, maximised, transparent, then
// opaque 10 ms later), with nothing loaded and nothing in it.

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setGeometry(window.screen()->geometry());
    window.setWindowState(Qt::WindowMaximized);
    window.setWindowOpacity(0);
    window.show();
    QTimer::singleShot(10, &window, [&] { window.setWindowOpacity(1); });
    return QApplication::exec();
}
