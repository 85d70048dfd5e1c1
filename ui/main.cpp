#include "Diruriz_4x4.h"
#include "Vivozad.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // The program ends when the menu is closed, not when the puzzle window hides.
    QApplication::setQuitOnLastWindowClosed(false);
    mozaika::ui::setupAppearance();

    mozaika::ui::TFm_Vivozad menu;
    menu.show();
    mozaika::ui::TFm_Diruriz_4x4 puzzle;
    menu.puzzle = &puzzle;
    return QApplication::exec();
}
