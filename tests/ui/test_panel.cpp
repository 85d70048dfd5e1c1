// A task bar for the desktop smoke test: a dock window along the bottom of
// the screen, 40 pixels high. The test makes it reserve its strip with xprop
// (_NET_WM_STRUT), as real panels do.

#include <QApplication>
#include <QScreen>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget bar;
    bar.setWindowTitle(QStringLiteral("mozaika-test-panel"));
    bar.setAttribute(Qt::WA_X11NetWmWindowTypeDock);
    const QRect screen = bar.screen()->geometry();
    bar.setGeometry(0, screen.height() - 40, screen.width(), 40);
    bar.setStyleSheet(QStringLiteral("background: rgb(200, 60, 60);"));
    bar.show();
    return QApplication::exec();
}
