// The card of the game's controls.

#include "ui/help_card.h"

#include "ui/framework.h"

#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace mozaika::ui {

namespace {

// A hidden card is built once over its parent panel and refilled at each showing, because its text
// depends on whether fragments can be turned and its height depends on that text. While up it
// holds the keyboard. Escape, F1 or a mouse press hands the keyboard to the panel, whereas leaving
// by Tab only hides the card.
QString controlsWords(bool rotation)
{
    QString words = QStringLiteral(
        "<b>Мышь.</b> Перетащите фрагмент справа на поле слева (любую клетку на любую)%1.<br><br>"
        "<b>Клавиатура.</b> Стрелки — по клеткам, Home и End — к началу и концу ряда, Page Up или Page Down — "
        "на то же место другого поля. Enter или пробел — взять фрагмент и положить его%2. Tab — к списку "
        "картинок (в нём стрелки раскладывают картинку) и к кнопке выхода. Escape — положить фрагмент обратно "
        "или выйти в меню.<br><br>"
        "<b>Палец или перо.</b> Перетащите фрагмент%3.<br><br>"
        "Закрыть: Escape, F1 или щелчок.");
    // One call fills all three places; without rotation each gets an empty string, so no turning
    // hint is left.
    return words.arg(rotation ? QStringLiteral("; правая кнопка поворачивает фрагмент по часовой стрелке")
                              : QString(),
                     rotation ? QStringLiteral(", R (или К) — повернуть") : QString(),
                     rotation ? QStringLiteral("; задержите палец на фрагменте на полсекунды — он повернётся")
                              : QString());
}

} // namespace

HelpCard::HelpCard(QWidget *panel) : QFrame(panel)
{
    setObjectName(QStringLiteral("help"));
    setFrameShape(QFrame::Box);
    setLineWidth(2);
    // A child widget is see-through by default; without this the light colour set below would not
    // be painted.
    setAutoFillBackground(true);
    // Dark words on a light card, whatever the window's colours.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(250, 250, 242));
    colours.setColor(QPalette::WindowText, QColor(20, 20, 40));
    setPalette(colours);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(QStringLiteral("Управление"));
    auto *text = new QLabel(this);
    // showFor finds the label by this name and uses it unchecked: change both together.
    text->setObjectName(QStringLiteral("helpText"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::RichText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->addWidget(text);
    // Hidden explicitly, since otherwise the card would appear along with its panel.
    hide();
}

void HelpCard::showFor(bool rotation)
{
    auto *text = findChild<QLabel *>(QStringLiteral("helpText"));
    text->setText(controlsWords(rotation));
    setAccessibleDescription(text->text().remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
    const QSize room = parentWidget()->size();
    const int width = room.width() * 2 / 3;
    // The wrapped text sets the height, so it must be in place already. An 800-pixel panel gives a
    // width of 533 and a left edge of 133.
    resize(width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    move((room.width() - this->width()) / 2, (room.height() - height()) / 2);
    raise();
    show();
    setFocus(Qt::OtherFocusReason);
}

void HelpCard::close()
{
    hide();
    // After the hide, because Qt moves the focus of a hidden widget to the next in Tab order.
    parentWidget()->setFocus(Qt::OtherFocusReason);
}

void HelpCard::keyPressEvent(QKeyEvent *event)
{
    // No key reaches the board under it.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F1)
        close();
}

// Not close(), which would pull the keyboard back from the control Tab has just reached.
void HelpCard::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    // Left by Tab or for another window: it goes.
    if (movedByTab(*event))
        hide();
}

void HelpCard::mousePressEvent(QMouseEvent *) { close(); }

} // namespace mozaika::ui
