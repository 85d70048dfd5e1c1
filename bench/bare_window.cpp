// The baselines for start-up time and memory: a bare Qt window that appears
// the way the game's menu does (borderless, covering the screen, transparent
// at first, opaque 10 ms later; the same steps in the same order), with
// nothing loaded and nothing in it. Built a second time as button_window
// (BASELINE_BUTTON), closer to what the game shows: the same window holding one
// push button with a text, so that a style and a font are loaded too.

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
#ifdef BASELINE_BUTTON
    auto *button = new QPushButton(QStringLiteral("Выход"), &window);
    button->setGeometry(window.width() / 2 - 38, window.height() / 2 - 12, 75, 25);
#endif
    QTimer appear;
    appear.setSingleShot(true);
    appear.callOnTimeout([&] {
        window.setWindowOpacity(1);
        // Qt's X11 plugin queues the opacity property without sending it: a
        // window that then does nothing more may never turn opaque on the
        // screen. The game's menu sends it at once the same way.
        QGuiApplication::sync();
    });
    appear.start(10);
    window.show();
    return QApplication::exec();
}
