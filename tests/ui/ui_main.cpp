// UI tests run the real widgets under Qt's offscreen platform on a 1024 x 768 screen.

#include "ui/framework.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

QtMessageHandler defaultHandler = nullptr;

// The offscreen platform says what it cannot do for Qt's own list popups
// (grabbing the keyboard, raising); that is expected here. The game itself asks
// for nothing a platform cannot do (the Wayland smoke test proves it prints
// nothing).
void quietMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    defaultHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    defaultHandler = qInstallMessageHandler(quietMessages);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" MOZAIKA_TEST_SCREEN);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    mozaika::ui::setupAppearance();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
