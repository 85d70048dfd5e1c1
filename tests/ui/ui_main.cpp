// UI tests run the real widgets under Qt's offscreen platform on a 1024 x 768 screen.

#include "framework.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" MOZAIKA_TEST_SCREEN);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    mozaika::ui::setupAppearance();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
