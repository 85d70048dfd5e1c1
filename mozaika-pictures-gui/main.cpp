// mozaika-pictures-gui: the window «Мои картинки».
//   mozaika-pictures-gui [--library DIR] [PHOTO...]
// Photos given (as a file manager gives them) open ready to add. One window
// per library: a second start hands its photos to the open one and ends.

#include "core/error.h"
#include "mozaika-pictures-gui/add_dialog.h"
#include "mozaika-pictures-gui/pictures_window.h"
#include "startup/player_folder.h"
#include "startup/single_instance.h"
#include "system/system.h"
#include "ui/framework.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

using namespace mozaika;

int main(int argc, char **argv)
{
    sys::failWritesPastFileSizeLimit();
    QApplication app(argc, argv);
    ui::setupIdentity(QStringLiteral("org.mozaika.Mozaika.Pictures"));
    // Qt's own dialogs (the file dialog where the system has none) in Russian,
    // where its translations are installed.
    QTranslator qtWords;
    if (qtWords.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        qtWords.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QApplication::applicationDirPath() + QStringLiteral("/translations")))
        QApplication::installTranslator(&qtWords);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.gui.imageio*=false"));

    QStringList args = QApplication::arguments().mid(1);
    QString library;
    if (args.size() >= 2 && args.first() == QLatin1String("--library")) {
        library = args.at(1);
        args = args.mid(2);
    }
    install::GameLibrary game;
    try {
        if (library.isEmpty())
            game = install::findGameLibrary();
        else
            game.folder = library;
    } catch (const GameError &e) {
        QMessageBox::critical(nullptr, QStringLiteral("Мои картинки"),
                              QStringLiteral("Не нашлось картинок игры: %1").arg(e.message()));
        return 1;
    }

    install::SingleInstance one(game.folder, QStringLiteral("pictures-window"));
    if (!one.isFirst()) {
        sys::letOthersComeForward();
        return one.send(args) ? 0 : 1;
    }

    const QString programs = QApplication::applicationDirPath();
    window::PicturesWindow window(game.folder, game.installed, programs);
    window.show();
    if (!args.isEmpty())
        window.addPhotos(args);
    // Photos from later starts (a file manager starts one for each photo).
    QTimer inbox;
    QObject::connect(&inbox, &QTimer::timeout, &window, [&] {
        for (const QStringList &photos : one.receive()) {
            window.addPhotos(photos);
            QWidget *front = window.addDialog() ? static_cast<QWidget *>(window.addDialog()) : &window;
            front->raise();
            front->activateWindow();
        }
    });
    inbox.start(250);
    return QApplication::exec();
}
