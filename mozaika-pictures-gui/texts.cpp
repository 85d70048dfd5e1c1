// The window's words.

#include "mozaika-pictures-gui/texts.h"

#include "core/modes.h"
#include "core/picture.h"


namespace mozaika::window {

QString problemStyle() { return QStringLiteral("color: %1;").arg(QColor(kProblemColour).name()); }

QString modeCaption(int row)
{
    // As the menu has them: the grid's size, and the rotation mosaics below
    // the plain ones.
    const ModeSettings &mode = modeTable()[size_t(row)].settings;
    const QString grid = QStringLiteral("%1x%1").arg(mode.GridLast + 1);
    return mode.rotates() ? grid + QStringLiteral(" с поворотом") : grid;
}

QString nameFaultText(pictures::NameFault fault)
{
    using pictures::NameFault;
    switch (fault) {
    case NameFault::None:
        return QString();
    case NameFault::Empty:
        return QStringLiteral("Впишите имя картинки.");
    case NameFault::Dots:
        return QStringLiteral("Такое имя занято папкой; придумайте другое.");
    case NameFault::Separator:
        return QStringLiteral("Косые черты «/» и «\\» в имени не годятся.");
    case NameFault::Reserved:
        return QStringLiteral("Знаки : * ? \" < > | в имени не годятся: Windows не пишет их в имена файлов.");
    case NameFault::EdgeSpace:
        return QStringLiteral("Уберите пробел в начале или в конце имени.");
    case NameFault::TrailingDot:
        return QStringLiteral("Имя не может кончаться точкой: Windows её отбрасывает.");
    case NameFault::Device:
        return QStringLiteral("Так в Windows называются устройства (CON, NUL, COM1…); придумайте другое имя.");
    case NameFault::Control:
        return QStringLiteral("В имени есть невидимые служебные знаки; уберите их.");
    case NameFault::Encoding:
        return QStringLiteral("В имени есть буквы, которых игра не знает: годятся русские и латинские буквы, цифры "
                              "и знаки препинания.");
    case NameFault::TooLong:
        return QStringLiteral("Имя слишком длинное; сократите его.");
    }
    return QString();
}

QString refusalText(const GameError &error, const QString &subject)
{
    using Kind = GameError::Kind;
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
    case Kind::Other:
        break;
    }
    return QStringLiteral("Не получилось: %1").arg(error.message());
}

} // namespace mozaika::window
