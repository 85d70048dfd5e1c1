// The second baseline, closer to what the game shows: the bare window of
// bare_window.cpp holding one push button with a text, so that a style and a
// font are loaded too.

#include <QApplication>
#include <QPushButton>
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
    auto *button = new QPushButton(QStringLiteral("Выход"), &window);
    button->setGeometry(window.width() / 2 - 38, window.height() / 2 - 12, 75, 25);
    QTimer appear;
    appear.setSingleShot(true);
    appear.callOnTimeout([&] { window.setWindowOpacity(1); });
    appear.start(10);
    window.show();
    return QApplication::exec();
}
