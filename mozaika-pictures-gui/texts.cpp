// The window's words.

#include "mozaika-pictures-gui/texts.h"

#include "desktop/desktop.h"

#include "core/modes.h"
#include "core/picture.h"

#include <QDir>


namespace mozaika::window {

// Puts what the window has to say into Russian: mode captions, name faults, refusals of the core
// and the help. A refusal is worded by its kind; the error's detail, where used, fills in a
// program, a user's program or a file. Failures that concern starting up are worded by the desktop
// code instead, and what has no wording of its own ends with the error's raw message. The
// functions change nothing, so they can be called in whatever order suits.
QString problemStyle() { return QStringLiteral("color: %1;").arg(QColor(kProblemColour).name()); }

// The row indexes the mode table unchecked, so it must lie between 0 and kModeCount - 1; a
// negative one would turn into a huge index.
QString modeCaption(int row)
{
    // As the menu has them: the grid's size, and the rotation mosaics below
    // the plain ones.
    const ModeSettings &mode = modeTable()[size_t(row)].settings;
    // GridLast is the last index along a side, counted from 0, hence the + 1: a GridLast of 3
    // gives "4x4". One arg() fills both places, as it replaces every occurrence of %1.
    const QString grid = QStringLiteral("%1x%1").arg(mode.GridLast + 1);
    return mode.rotates() ? grid + QStringLiteral(" с поворотом") : grid;
}

QString nameFaultText(pictures::NameFault fault) { return pictures::nameFaultInRussian(fault); }

QString refusalText(const GameError &error, const QString &subject)
{
    using Kind = GameError::Kind;
    // There is no default label, so a compiler that checks switches over enums can point out a
    // kind added later without a case here. Such a kind would still get the general text at the
    // end.
    switch (error.kind()) {
    case Kind::TooLarge:
        return QStringLiteral("Фото «%1» слишком большое: игра берёт снимки не больше %2 точек по стороне.")
            .arg(subject)
            .arg(kMaxPictureSide);
    case Kind::PictureUnreadable:
        return QStringLiteral("Фото «%1» не открывается: файла нет, он повреждён или это не снимок JPEG, PNG или BMP.")
            .arg(subject);
    case Kind::NameUnusable:
        return QStringLiteral("Имя «%1» не годится для картинки.").arg(subject);
    case Kind::NameTaken:
        return QStringLiteral("Картинка «%1» здесь уже есть; дайте новой другое имя.").arg(subject);
    case Kind::Busy:
        // The detail goes in brackets as the program in the way; when it is empty, the second
        // wording avoids showing empty brackets.
        if (!error.detail().isEmpty())
            return QStringLiteral("Картинки сейчас меняет другая программа (%1). Ничего не изменено; попробуйте ещё "
                                  "раз, когда она закончит.")
                .arg(error.detail());
        return QStringLiteral("Картинки сейчас меняет другая программа. Ничего не изменено; попробуйте ещё раз "
                              "чуть позже.");
    case Kind::HeldByAnotherAccount:
        return QStringLiteral("Картинки занимает программа другого пользователя компьютера (%1), а не ваша. "
                              "Ничего не изменено; попросите этого пользователя закрыть её.")
            .arg(error.detail());
    case Kind::ListUnreadable:
        return QStringLiteral("Список картинок этого режима не читается, поэтому его не трогаем: ничего не "
                              "изменено. Проверьте права на папку игры.");
    case Kind::Installed:
        return QStringLiteral("Картинка «%1» пришла вместе с игрой, её не удалить.").arg(subject);
    case Kind::WriteFailed:
        return QStringLiteral("Не получилось записать «%1»: на диске нет места или нет прав на папку игры. Ничего "
                              "не изменено.")
            .arg(subject);
    case Kind::NoThread:
        return QStringLiteral("Компьютер сейчас не даёт игре начать новую работу: открыто слишком много программ. "
                              "Ничего не изменено; закройте что-нибудь и попробуйте ещё раз.");
    case Kind::NotPlayers:
        return QStringLiteral("«%1» — не ваша картинка: у своих картинок такого имени или такой папки не бывает, "
                              "поэтому её файлы не трогаем. Ничего не изменено.")
            .arg(subject);
    case Kind::LinkedFolder:
        return QStringLiteral("Папка этого режима в картинках игры — ссылка на другую папку. Картинки добавляются "
                              "и удаляются только в собственных папках игры, а не там, куда ведёт ссылка. Ничего не "
                              "изменено.");
    case Kind::NotListed:
        return QStringLiteral("Картинки «%1» в этой мозаике уже нет: её убрали, пока окно не успело это показать.")
            .arg(subject);
    case Kind::ChangeRecord:
        // The detail is a file path that the player is told to delete, so it is shown with the
        // system's own separators: a/b becomes a\b on Windows.
        return QStringLiteral("В картинках игры осталась запись о незаконченном изменении, которую не прочесть "
                              "(%1). Ничего не изменено; удалите этот файл, и картинки снова можно будет менять.")
            .arg(QDir::toNativeSeparators(error.detail()));
    // These three kinds share the wording for a failed start; the second argument tells it that
    // the pictures window is the program concerned. The subject is not used for them.
    case Kind::CannotLock:
    case Kind::PlayerFolder:
    case Kind::NoLibrary:
        return desktop::startFailureText(error, desktop::Starting::PicturesWindow);
    // Leaves the switch for the general text below instead of returning.
    case Kind::Other:
        break;
    }
    // What the game itself cannot word in Russian: the system's own account,
    // given as it is, for whoever looks into it.
    return QStringLiteral("Не получилось изменить картинки игры. Техническая причина: %1").arg(error.message());
}

const HelpWords &helpWords()
{
    // Built once, on the first call, and kept until the program ends, so the returned reference
    // stays valid. The strings are matched to the fields of HelpWords by position, and all are
    // QString: swapping two would still compile and put the wrong words in the help.
    static const HelpWords words{
        QStringLiteral("«Мои картинки»: свои фотографии как картинки игры «Мозаика»."),
        QStringLiteral("Картинки игры из папки ПАПКА (той, где лежит папка Images), а не из той, где играет игра."),
        QStringLiteral("ПАПКА"),
        QStringLiteral("Фотографии, которые нужно добавить (JPEG, PNG или BMP)."),
        QStringLiteral("[ФОТО...]"),
    };
    return words;
}

} // namespace mozaika::window
