// The drop-down list of pictures: entries only, change and key-press events.

#include "ui/framework.h"

#include "ui/appearance.h"
#include "ui/combo_box.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QListView>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace mozaika::ui {

// ---- ComboBox -------------------------------------------------------------------

namespace {

// Entries of a fixed height.
class EntryDelegate : public QStyledItemDelegate {
public:
    EntryDelegate(int height, QObject *parent) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    int height_;
};

} // namespace

ComboBox::ComboBox(QWidget *parent, const QString &name, QRect geometry) : QComboBox(parent)
{
    setObjectName(name);
    setGeometry(geometry);
    setEditable(false);
    // Tab and a click give the box the keyboard, the wheel does not: a turn
    // over it would otherwise take the keyboard and deal, restarting the
    // puzzle under the child's hand.
    setFocusPolicy(Qt::StrongFocus);
    setMaxVisibleItems(geometry::kEntriesShown);
    auto *list = new QListView(this);
    list->setUniformItemSizes(true);
    setView(list);
    // Set up under the Fusion style, the list has no scroll bar: a long list
    // would not show that it is long.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setItemDelegate(new EntryDelegate(geometry::kEntryHeight, this));
    view()->installEventFilter(this);
    connect(this, &QComboBox::activated, this, [this](int) { tellChange(); });
}

void ComboBox::showPopup()
{
    view()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QComboBox::showPopup();
    // The list hangs from the box's last row; below it, the box stays whole.
    QWidget *list = view()->window();
    const int boxBottom = mapToGlobal(QPoint(0, height() - 1)).y();
    if (list->isVisible() && list->y() == boxBottom)
        list->move(list->x(), boxBottom + 1);
}

void ComboBox::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    // Windows gives list views a font of their own: the open list keeps the box's.
    if (event->type() == QEvent::FontChange)
        view()->setFont(font());
}

void ComboBox::focusInEvent(QFocusEvent *event)
{
    // Back from its own open list, it keeps what it showed.
    if (event->reason() != Qt::PopupFocusReason)
        keyboardFocus_ = movedByTab(*event);
    QComboBox::focusInEvent(event);
}

void ComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    if (!hasFocus() || !keyboardFocus_)
        return;
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    painter.fillRect(field, option.palette.highlight());
    option.palette.setBrush(QPalette::ButtonText, option.palette.highlightedText());
    option.palette.setBrush(QPalette::Text, option.palette.highlightedText());
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void ComboBox::addEntry(const QString &text)
{
    const bool noSelection = currentIndex() < 0;
    // Measuring and drawing a megabyte of text would freeze the list.
    if (text.size() > kShownEntryLength)
        addItem(text.left(kShownEntryLength) + QChar(0x2026), text);
    else
        addItem(text, text);
    if (noSelection)
        setCurrentIndex(-1);
}

void ComboBox::setColours(QRgb background, QRgb text)
{
    const auto css = [](QRgb colour) {
        return QStringLiteral("rgb(%1, %2, %3)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour));
    };
    setStyleSheet(QStringLiteral("QComboBox { background-color: %1; color: %2; border: 1px solid %3;"
                                 " padding-left: 3px; combobox-popup: 0; }"
                                 "QComboBox QAbstractItemView { background-color: %1; color: %2;"
                                 " selection-background-color: %4; selection-color: %5; }")
                      .arg(css(background), css(text), css(ListBorder), css(ListSelection), css(ListSelectionText)));
}

QString ComboBox::entry(int index) const { return itemData(index).toString(); }

bool ComboBox::filterCharacter(QKeyEvent *event)
{
    const QString text = event->text();
    if (text.isEmpty() || !onKeyPress)
        return false;
    QChar key = text.front();
    runHandler([&] { onKeyPress(this, key); });
    if (!key.isNull())
        return false;
    event->accept();
    return true;
}

void ComboBox::keyPressEvent(QKeyEvent *event)
{
    if (filterCharacter(event))
        return;
    // Left and Right move the selection back and forward, as Up and Down do.
    if ((event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) && !(event->modifiers() & Qt::AltModifier)) {
        QKeyEvent asUpDown(event->type(), event->key() == Qt::Key_Left ? Qt::Key_Up : Qt::Key_Down,
                           event->modifiers(), event->text(), event->isAutoRepeat(), ushort(event->count()));
        QComboBox::keyPressEvent(&asUpDown);
        event->setAccepted(asUpDown.isAccepted());
        return;
    }
    QComboBox::keyPressEvent(event);
}

int ComboBox::entryReachedBy(int key) const
{
    const int last = count() - 1;
    if (last < 0)
        return -1;
    // From the highlighted entry (it follows the mouse), or from before the
    // first when nothing is selected yet.
    const int from = currentIndex() < 0 || !view()->currentIndex().isValid() ? currentIndex()
                                                                             : view()->currentIndex().row();
    const int rowHeight = std::max(1, view()->sizeHintForRow(0));
    const int page = std::max(1, view()->viewport()->height() / rowHeight - 1);
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Left:
        return from < 0 ? 0 : std::max(0, from - 1);
    case Qt::Key_Down:
    case Qt::Key_Right:
        return std::min(last, from + 1);
    case Qt::Key_PageUp:
        return from < 0 ? 0 : std::max(0, from - page);
    case Qt::Key_PageDown:
        return std::min(last, std::max(0, from + page));
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return last;
    default:
        return -1;
    }
}

void ComboBox::pick(int index)
{
    // As a click on the entry: the list closes, the entry is selected and the
    // player's change is told.
    hidePopup();
    setCurrentIndex(index);
    tellChange();
}

void ComboBox::tellChange()
{
    if (onChange)
        runHandler([this] { onChange(this); });
}

void ComboBox::wheelEvent(QWheelEvent *event)
{
    // The wheel moves the selection of the combo box that has the keyboard focus only.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

bool ComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view() && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // A navigation key in the open list picks the entry it reaches at once.
        const bool plain = !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier));
        const int reached = plain ? entryReachedBy(key->key()) : -1;
        if (reached >= 0) {
            const int highlighted = view()->currentIndex().isValid() ? view()->currentIndex().row() : -1;
            if (reached != highlighted || currentIndex() != reached)
                pick(reached);
            return true;
        }
        // Typed letters would jump to an entry; Enter and Escape still close
        // the list as usual.
        if (!key->text().isEmpty() && key->text().front().isPrint() && filterCharacter(key))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace mozaika::ui
