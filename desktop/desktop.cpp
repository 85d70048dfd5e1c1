// The game's window programs and the desktop.

#include "desktop/desktop.h"
#include "desktop/x11_launch.h"

#include "core/error.h"

#include <QDir>

#include <QApplication>
#include <QDialog>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QSettings>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <memory>

namespace mozaika::desktop {

namespace {

// Fits the program's windows to the desktop they run on: display scales, icon, Qt's own words,
// size, place and activation, with the Russian texts for a start that fails. Qt reads the scale
// variables while the application object is being made, so keepScaleFactorsSane() has to run
// before that. setupIdentity() and useRussianQtWords() need the object to exist. The window
// functions work on the widget they are given and keep nothing between calls.
bool isSaneScale(const QString &text)
{
    bool number = false;
    const double factor = text.trimmed().toDouble(&number);
    return number && std::isfinite(factor) && factor >= kSmallestScale && factor <= kLargestScale;
}

} // namespace

// Replaces impossible scales in this process's environment and returns one message for each
// variable it changed; the list is empty when nothing was touched.
QStringList keepScaleFactorsSane()
{
    QStringList changed;
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR") && !isSaneScale(qEnvironmentVariable("QT_SCALE_FACTOR"))) {
        changed << QStringLiteral("the display scale QT_SCALE_FACTOR=%1 is no scale a screen has; 1 is used")
                       .arg(qEnvironmentVariable("QT_SCALE_FACTOR"));
        qputenv("QT_SCALE_FACTOR", "1");
    }
    if (qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS")) {
        // "2;1.5", or "SCREEN=2;SCREEN=1.5".
        const QString all = qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS");
        QStringList screens = all.split(QLatin1Char(';'));
        bool sane = true;
        for (QString &screen : screens) {
            // Without a '=' the index is -1, so mid(0) is the whole entry and left(0) is empty:
            // "x" becomes "1", and "DP-1=x" becomes "DP-1=1".
            const qsizetype equals = screen.lastIndexOf(QLatin1Char('='));
            // An empty entry is kept as it is, because entries without a screen name count by
            // position.
            if (screen.isEmpty() || isSaneScale(screen.mid(equals + 1)))
                continue;
            screen = screen.left(equals + 1) + QLatin1Char('1');
            sane = false;
        }
        if (!sane) {
            changed << QStringLiteral("the display scales QT_SCREEN_SCALE_FACTORS=%1 hold one no screen has; 1 is "
                                      "used for it")
                           .arg(all);
            // The entries that were good go back unchanged and in their old order.
            qputenv("QT_SCREEN_SCALE_FACTORS", screens.join(QLatin1Char(';')).toUtf8());
        }
    }
    return changed;
}

QIcon gameIcon()
{
    // Task bars and switchers show a window's icon at 64 pixels at most (32
    // at twice the scale); every size given is decoded before the first
    // window appears, so none larger than 128.
    QIcon icon;
    for (const int size : {32, 64, 128})
        icon.addFile(QStringLiteral(":/icon/%1x%1/org.mozaika.Mozaika.png").arg(size), QSize(size, size));
    return icon;
}

void setupIdentity(const QString &desktopEntry, const QIcon &icon)
{
    QApplication::setWindowIcon(icon);
    QGuiApplication::setDesktopFileName(desktopEntry);
}

bool useRussianQtWords()
{
    // Static because installTranslator() does not take ownership: the translator must live as long
    // as Qt looks words up in it.
    static QTranslator words;
    const QLocale russian(QLocale::Russian);
    // Qt's own translations folder is tried first, then the one beside the program; the first that
    // loads is installed.
    for (const QString &folder : {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                                  QCoreApplication::applicationDirPath() + QStringLiteral("/translations")})
        if (words.load(russian, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            return QCoreApplication::installTranslator(&words);
    return false;
}

namespace {

// What Qt's file dialogs remember, where every Qt program of the player keeps
// it, as it stands now: each value by its key, and whether the group is there.
struct FileDialogMemory {
    bool existed = false;
    QVariantMap values;
};

const QString kQtsOwn = QStringLiteral("QtProject");
const QString kFileDialogGroup = QStringLiteral("FileDialog");

FileDialogMemory fileDialogMemory()
{
    QSettings shared(QSettings::UserScope, kQtsOwn);
    FileDialogMemory memory;
    memory.existed = shared.childGroups().contains(kFileDialogGroup);
    shared.beginGroup(kFileDialogGroup);
    for (const QString &key : shared.allKeys())
        memory.values.insert(key, shared.value(key));
    return memory;
}

} // namespace

void keepQtsFileDialogMemoryAsItWas(QDialog *dialog)
{
    // The dialog writes as it is destroyed. What stood once it closed (with
    // what other programs wrote while it was open) is what it puts back:
    // only the keys the dialog itself wrote are changed back.
    auto standing = std::make_shared<FileDialogMemory>(fileDialogMemory());
    QObject::connect(dialog, &QDialog::finished, [standing] { *standing = fileDialogMemory(); });
    QObject::connect(dialog, &QObject::destroyed, [standing] {
        const FileDialogMemory written = fileDialogMemory();
        QSettings shared(QSettings::UserScope, kQtsOwn);
        if (!standing->existed) {
            if (written.existed)
                shared.remove(kFileDialogGroup);
            return;
        }
        shared.beginGroup(kFileDialogGroup);
        for (auto it = written.values.begin(); it != written.values.end(); ++it) {
            const auto was = standing->values.constFind(it.key());
            if (was == standing->values.constEnd())
                shared.remove(it.key());
            else if (was.value() != it.value())
                shared.setValue(it.key(), was.value());
        }
        for (auto it = standing->values.begin(); it != standing->values.end(); ++it)
            if (!written.values.contains(it.key()))
                shared.setValue(it.key(), it.value());
    });
}

void fitToScreen(QWidget *window, QSize preferred)
{
    const QScreen *screen = window->screen();
    if (!screen)
        return window->resize(preferred);
    fitInto(window, preferred, screen->availableGeometry());
}

void fitInto(QWidget *window, QSize preferred, const QRect &available)
{
    // Room for the window's frame and title the window manager adds.
    const QSize room = available.size() - QSize(16, 48);
    // The limit is the whole available area, not the smaller room, so the player can still enlarge
    // the window past its first size.
    window->setMaximumSize(available.size());
    // The minimum hint is cut to the room as well, so the result never exceeds it. With 1024 x 600
    // available the room is 1008 x 552: a preferred 1200 x 500 is cut to 1008 x 500, and a minimum
    // hint of 400 x 700 then raises it to 1008 x 552.
    window->resize(preferred.boundedTo(room).expandedTo(window->minimumSizeHint().boundedTo(room)));
    // The available area's centre is in desktop coordinates, which puts the window on the right
    // screen even when that one does not begin at (0, 0).
    window->move(available.center() - window->rect().center());
}

void bringForward(QWidget *window, const QByteArray &startupId, const QByteArray &activationToken)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    // Wayland lets a program neither raise its window nor activate it without
    // the token of the start that asks: Qt's Wayland plugin hands the one in
    // XDG_ACTIVATION_TOKEN to the compositor when the window asks to be
    // activated, and uses it up.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        // Without a token the window is at most taken out of its minimized state.
        if (activationToken.isEmpty())
            return;
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    } else {
        window->raise();
        // On X11 the launch that asked is finished, and the window activated
        // with the time of its click.
        if (activateForLaunchOnX11(window, startupId))
            return;
    }
    // Reached on Wayland once the token is set, and elsewhere when activateForLaunchOnX11() did
    // not do the work.
    window->activateWindow();
}

QString startFailureText(const GameError &error, Starting who)
{
    const QString where = QDir::toNativeSeparators(error.detail());
    const bool game = who == Starting::Game;
    const QString again = game ? QStringLiteral("запустите игру снова") : QStringLiteral("откройте «Мои картинки» снова");
    switch (error.kind()) {
    case GameError::Kind::Busy:
        return (where.isEmpty() ? QStringLiteral("Картинки игры сейчас меняет другая программа. ")
                                : QStringLiteral("Картинки игры сейчас меняет другая программа (%1). ").arg(where)) +
               QStringLiteral("Подождите, пока она закончит, и %1.").arg(again);
    case GameError::Kind::HeldByAnotherAccount:
        return QStringLiteral("Картинки игры занимает программа другого пользователя компьютера (%1). Попросите "
                              "его закрыть её и %2.")
            .arg(where, again);
    case GameError::Kind::CannotLock:
        return QStringLiteral("В папку с картинками игры %1 нельзя записывать: нет прав или она занята. Проверьте, "
                              "что это ваша папка и что в неё можно записывать.")
            .arg(where);
    case GameError::Kind::PlayerFolder:
        return where.isEmpty()
                   ? QStringLiteral("Не нашлось папки пользователя, где игра хранит картинки. Войдите в систему "
                                    "как обычный пользователь и запустите игру снова.")
                   : QStringLiteral("Не удалось подготовить папку игры %1: на диске нет места или нет прав на эту "
                                    "папку. Освободите место или проверьте права и запустите игру снова.")
                         .arg(where);
    case GameError::Kind::NoLibrary:
        return QStringLiteral("Не найдены картинки игры: в папке %1 нет папки Images. Установите игру заново или "
                              "снова распакуйте её.")
            .arg(where);
    default:
        return (game ? QStringLiteral("Игра не может начаться: %1")
                     : QStringLiteral("Окно «Мои картинки» не открывается: %1"))
            .arg(error.message());
    }
}

// `withPhotos` matters only for the pictures window; when `game` is true it is ignored.
QString notAnsweringText(bool game, bool withPhotos)
{
    if (game)
        return QStringLiteral("Игра «Мозаика» уже открыта, но не отвечает. Закройте её (или подождите) и "
                              "запустите снова.");
    return withPhotos ? QStringLiteral("Окно «Мои картинки» уже открыто, но не отвечает, и фото ему не переданы. "
                                       "Подождите, пока оно ответит, и добавьте фото снова.")
                      : QStringLiteral("Окно «Мои картинки» уже открыто, но не отвечает. Подождите немного и "
                                       "откройте его снова.");
}

} // namespace mozaika::desktop
