// The keyboard's cursor on the grids, and the tile it picked up.

#include "ui/board_cursor.h"

#include "ui/board_announcer.h"
#include "ui/image_control.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace mozaika::ui {

namespace {

// A frame over a slot that a child sees on any picture: a wide yellow band
// between black edges for the cursor; white and blue, inside it, for a tile
// picked up.
class SlotFrame : public QWidget {
public:
    enum class Kind { Cursor, Picked };
    SlotFrame(QWidget *parent, Kind kind) : QWidget(parent), kind_(kind)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRectF r = QRectF(rect());
        if (kind_ == Kind::Cursor) {
            painter.setPen(QPen(Qt::black, 8, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.drawRect(r.adjusted(4, 4, -4, -4));
            painter.setPen(QPen(QColor(255, 214, 0), 4, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.drawRect(r.adjusted(4, 4, -4, -4));
        } else {
            painter.setPen(QPen(QColor(0, 40, 140), 6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            painter.drawRect(r.adjusted(11, 11, -11, -11));
            painter.setPen(QPen(Qt::white, 2, Qt::DashLine, Qt::SquareCap, Qt::MiterJoin));
            painter.drawRect(r.adjusted(11, 11, -11, -11));
        }
    }

private:
    Kind kind_;
};

} // namespace

BoardCursor::BoardCursor(QWidget *window, BoardAnnouncer &announcer)
    : QObject(window), window_(window), announcer_(announcer)
{
}

BoardCursor::~BoardCursor() { qApp->removeEventFilter(this); }

void BoardCursor::setBoard(QWidget *panel, int edge, SlotAt slotAt)
{
    hideAndPutDown();
    panel_ = panel;
    edge_ = edge;
    slotAt_ = std::move(slotAt);
    delete frame_;
    delete pickedFrame_;
    frame_ = new SlotFrame(panel, SlotFrame::Kind::Cursor);
    pickedFrame_ = new SlotFrame(panel, SlotFrame::Kind::Picked);
    // The frame shows only while the board has the keyboard: one focus mark
    // in view, never the board's beside the list's.
    if (panel)
        panel->installEventFilter(this);
}

ImageControl *BoardCursor::slotUnder() const
{
    return shown_ && slotAt_ ? slotAt_(place_.grid, place_.row, place_.col) : nullptr;
}

void BoardCursor::showAtStart()
{
    if (!panel_ || !slotAt_)
        return;
    shown_ = true;
    place_ = CursorPlace{};
    // The next mouse press anywhere hides it.
    qApp->installEventFilter(this);
    frameTheSlot();
}

void BoardCursor::hideAndPutDown()
{
    putDown();
    shown_ = false;
    if (frame_)
        announcer_.cursorLeft(panel_);
    qApp->removeEventFilter(this);
    if (frame_)
        frame_->hide();
}

void BoardCursor::moveBy(int dx, int dy)
{
    if (!shown_)
        return;
    place_ = cursorMoved(place_, dx, dy, edge_);
    frameTheSlot();
}

void BoardCursor::toRowEnd(bool last)
{
    if (!shown_)
        return;
    place_ = cursorAtRowEnd(place_, last, edge_);
    frameTheSlot();
}

void BoardCursor::toOtherGrid()
{
    if (!shown_)
        return;
    place_ = cursorInOtherGrid(place_);
    frameTheSlot();
}

void BoardCursor::pickUp()
{
    ImageControl *under = slotUnder();
    if (!under)
        return;
    picked_ = under;
    announcer_.picked(under);
    pickedFrame_->setGeometry(under->geometry());
    pickedFrame_->show();
    pickedFrame_->raise();
    frame_->raise();
}

void BoardCursor::putDown()
{
    picked_ = nullptr;
    announcer_.picked(nullptr);
    if (pickedFrame_)
        pickedFrame_->hide();
}

void BoardCursor::frameTheSlot()
{
    ImageControl *under = slotUnder();
    if (!under)
        return;
    frame_->setGeometry(under->geometry());
    frame_->setVisible(panel_->hasFocus());
    frame_->raise();
    // A screen reader says the slot the cursor is on.
    announcer_.cursorOn(under);
}

bool BoardCursor::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == panel_ && (type == QEvent::FocusIn || type == QEvent::FocusOut) && frame_) {
        // Back on the board the panel is heard first; the next arrow gives
        // the slot the focus again.
        frame_->setVisible(type == QEvent::FocusIn && slotUnder());
        if (type == QEvent::FocusOut)
            announcer_.cursorLeft(panel_);
    }
    if ((type == QEvent::MouseButtonPress || type == QEvent::TouchBegin) && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == window_)
        hideAndPutDown();
    return QObject::eventFilter(watched, event);
}

} // namespace mozaika::ui
