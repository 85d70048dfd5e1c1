// The square of the photo that becomes the picture.

#include "mozaika-pictures-gui/square_editor.h"

#include <QKeyEvent>
#include <QLineF>
#include <QTouchEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace mozaika::window {

namespace {
// How close to a corner, in screen pixels, a press takes that corner.
constexpr double kGripReach = 12;
// The smallest square, in the photo's pixels.
constexpr int kSmallestSide = 16;
} // namespace

// Mouse tracking makes move events arrive with no button held, which is what lets the cursor show
// the grip under the pointer. Strong focus lets both Tab and a click bring the keyboard here, and
// without the touch attribute event() would get no touch events.
SquareEditor::SquareEditor(QWidget *parent) : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setMinimumSize(120, 120);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// The square is in the photo's own pixels and is taken as given: it does not go through place(),
// so it is not clamped and squareChanged is not emitted. The preview may differ in size from the
// photo, as painting stretches it to photoArea().
void SquareEditor::setPhoto(const QImage &preview, QSize photoSize, const QRect &square)
{
    preview_ = preview;
    photoSize_ = photoSize;
    square_ = square;
    update();
}

void SquareEditor::clear() { setPhoto(QImage(), QSize(), QRect()); }

// Where the photo lies in the widget: as large as fits, centred, empty without a photo. A
// 4000x3000 photo in an 800x800 widget is shown 800x600, starting at (0, 100).
QRectF SquareEditor::photoArea() const
{
    if (photoSize_.isEmpty())
        return {};
    const QSizeF fitted = QSizeF(photoSize_).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return {(width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height()};
}

// In that example the scale is 800 / 4000 = 0.2, so a square of side 3000 at (500, 0) is drawn 600
// wide at (100, 100).
QRectF SquareEditor::squareArea() const
{
    const QRectF area = photoArea();
    if (area.isEmpty())
        return {};
    const double scale = area.width() / photoSize_.width();
    return {area.x() + square_.x() * scale, area.y() + square_.y() * scale, square_.width() * scale,
            square_.height() * scale};
}

// The inverse of the mapping in squareArea(). It divides by the width of photoArea(), so a photo
// must be set. Points off the photo give coordinates outside it; place() does the limiting.
QPointF SquareEditor::toPhoto(QPointF at) const
{
    const QRectF area = photoArea();
    const double scale = photoSize_.width() / area.width();
    return {(at.x() - area.x()) * scale, (at.y() - area.y()) * scale};
}

void SquareEditor::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Mid));
    const QRectF area = photoArea();
    if (area.isEmpty())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, preview_);
    // Outside the square the photo is dimmed: what stays bright is the picture.
    const QRectF square = squareArea();
    QPainterPath outside;
    outside.addRect(area);
    outside.addRect(square);
    // The path's default odd-even rule leaves the overlap of the two rectangles unfilled, so only
    // the surroundings darken.
    painter.fillPath(outside, QColor(0, 0, 0, 140));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::white, 2));
    painter.drawRect(square);
    if (hasFocus()) {
        // The square has the keyboard: a dashed frame just inside it.
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2, Qt::DashLine));
        painter.drawRect(square.adjusted(4, 4, -4, -4));
    }
    // The grips lie inside the square, so that they stay on the photo when
    // the square touches its edges.
    painter.setPen(QPen(Qt::black, 1));
    // Set only after the outlines are drawn, since drawRect() would otherwise fill the square with
    // white.
    painter.setBrush(Qt::white);
    constexpr double kGrip = 5;
    const QRectF inner = square.adjusted(kGrip, kGrip, -kGrip, -kGrip);
    for (const QPointF corner : {inner.topLeft(), inner.topRight(), inner.bottomLeft(), inner.bottomRight()})
        painter.drawEllipse(corner, kGrip, kGrip);
}

// Takes widget coordinates. Corners are tried before the inside because their reach overlaps it,
// and it also extends outside the square. Where a small square puts several corners in reach, the
// first one tested wins.
SquareEditor::Grip SquareEditor::gripAt(QPointF at) const
{
    const QRectF square = squareArea();
    if (square.isEmpty())
        return Grip::None;
    const auto near = [&](QPointF corner) { return std::hypot(at.x() - corner.x(), at.y() - corner.y()) <= kGripReach; };
    if (near(square.topLeft()))
        return Grip::TopLeft;
    if (near(square.topRight()))
        return Grip::TopRight;
    if (near(square.bottomLeft()))
        return Grip::BottomLeft;
    if (near(square.bottomRight()))
        return Grip::BottomRight;
    return square.contains(at) ? Grip::Move : Grip::None;
}

// Dragging, pinching, the wheel and the keys all change the square through here. Only the width of
// the argument counts, so the result is square whatever its height.
void SquareEditor::place(QRectF square)
{
    if (photoSize_.isEmpty())
        return;
    const double longest = std::min(photoSize_.width(), photoSize_.height());
    // The lower bound drops to the photo's shorter side when that is under kSmallestSide, as
    // std::clamp needs its bounds in order.
    const double side = std::clamp(std::round(square.width()), double(std::min<int>(kSmallestSide, int(longest))), longest);
    // The side is settled first because the room left depends on it. In a 4000x3000 photo, a
    // request for side 3200 at (1500, -20) becomes side 3000 at (1000, 0).
    const double x = std::clamp(std::round(square.x()), 0.0, photoSize_.width() - side);
    const double y = std::clamp(std::round(square.y()), 0.0, photoSize_.height() - side);
    const QRect placed{int(x), int(y), int(side), int(side)};
    // Listeners hear only of real changes, not of moves that round or clamp to the same square.
    if (placed == square_)
        return;
    square_ = placed;
    update();
    emit squareChanged(square_);
}

void SquareEditor::updateCursor(QPointF at)
{
    switch (gripAt(at)) {
    case Grip::TopLeft:
    case Grip::BottomRight:
        setCursor(Qt::SizeFDiagCursor);
        break;
    case Grip::TopRight:
    case Grip::BottomLeft:
        setCursor(Qt::SizeBDiagCursor);
        break;
    case Grip::Move:
        setCursor(Qt::SizeAllCursor);
        break;
    case Grip::None:
        unsetCursor();
        break;
    }
}

void SquareEditor::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || photoSize_.isEmpty())
        return;
    grip_ = gripAt(event->position());
    if (grip_ == Grip::None && photoArea().contains(event->position())) {
        // A press beside the square brings it there.
        const QPointF centre = toPhoto(event->position());
        place(QRectF(centre.x() - square_.width() / 2.0, centre.y() - square_.height() / 2.0, square_.width(),
                     square_.height()));
        grip_ = Grip::Move;
    }
    // Taken after any jump above. The whole drag is measured from these two values, so rounding
    // does not build up and a square held at an edge follows again once the pointer comes back.
    pressedAt_ = toPhoto(event->position());
    pressedSquare_ = square_;
}

void SquareEditor::mouseMoveEvent(QMouseEvent *event)
{
    if (grip_ == Grip::None) {
        updateCursor(event->position());
        return;
    }
    const QPointF at = toPhoto(event->position());
    // As a QRectF its right and bottom are x + width and y + height; those of a QRect are one
    // less, which would shift the fixed corner.
    const QRectF was(pressedSquare_);
    if (grip_ == Grip::Move) {
        place(was.translated(at - pressedAt_));
        return;
    }
    // A corner moves; the opposite one stays where it is.
    const bool left = grip_ == Grip::TopLeft || grip_ == Grip::BottomLeft;
    const bool top = grip_ == Grip::TopLeft || grip_ == Grip::TopRight;
    const QPointF fixed(left ? was.right() : was.left(), top ? was.bottom() : was.top());
    // The room between the fixed corner and the photo's edge. Without this limit place() would
    // push the square back inside and move the corner meant to stay.
    const double limitX = left ? fixed.x() : photoSize_.width() - fixed.x();
    const double limitY = top ? fixed.y() : photoSize_.height() - fixed.y();
    // The longer distance sets the side. With the fixed corner at (3500, 3000) and the pointer at
    // (1500, 1200), the distances are 2000 and 1800, so the side is 2000 and the top left lands at
    // (1500, 1000).
    const double side = std::clamp(std::max(std::abs(at.x() - fixed.x()), std::abs(at.y() - fixed.y())),
                                   double(kSmallestSide), std::min(limitX, limitY));
    place(QRectF(left ? fixed.x() - side : fixed.x(), top ? fixed.y() - side : fixed.y(), side, side));
}

void SquareEditor::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        grip_ = Grip::None;
    updateCursor(event->position());
}

// Grows or shrinks around the middle; near an edge place() shifts the result to keep it on the
// photo.
void SquareEditor::resizeBy(double factor)
{
    const double side = square_.width() * factor;
    const QPointF centre = QRectF(square_).center();
    place(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side));
}

bool SquareEditor::event(QEvent *event)
{
    // One finger drags as the mouse does; two pinch the square larger or
    // smaller around its middle.
    const QEvent::Type type = event->type();
    if (type != QEvent::TouchBegin && type != QEvent::TouchUpdate && type != QEvent::TouchEnd &&
        type != QEvent::TouchCancel)
        return QWidget::event(event);
    const auto *touch = static_cast<QTouchEvent *>(event);
    // An accepted touch produces no mouse click that would give the focus.
    if (type == QEvent::TouchBegin)
        setFocus(Qt::MouseFocusReason);
    // A lifted finger is still listed in the event that reports its release, so it is filtered out
    // here.
    QList<QEventPoint> down;
    for (const QEventPoint &point : touch->points())
        if (point.state() != QEventPoint::Released)
            down << point;
    // Calls the mouse handlers directly, so a finger shares their grips and limits.
    const auto asMouse = [&](QEvent::Type mouse, const QEventPoint &point) {
        // Not of the touch screen's own points: a mouse's, which this
        // widget alone sees.
        QMouseEvent pressed(mouse, point.position(), point.scenePosition(), point.globalPosition(), Qt::LeftButton,
                            mouse == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        if (mouse == QEvent::MouseButtonPress)
            mousePressEvent(&pressed);
        else if (mouse == QEvent::MouseMove)
            mouseMoveEvent(&pressed);
        else
            mouseReleaseEvent(&pressed);
    };
    if (down.size() >= 2 && !photoSize_.isEmpty()) {
        grip_ = Grip::None; // a drag that began with one finger gives way
        const double apart = QLineF(down[0].position(), down[1].position()).length();
        // Zero means no pinch is under way. The floor of one pixel avoids a division by zero and
        // keeps the started pinch marked as such.
        if (pinchFrom_ <= 0) {
            pinchFrom_ = std::max(1.0, apart);
            pinchedSquare_ = square_;
        }
        // Measured from the square at the pinch's start: fingers going from 200 to 300 pixels
        // apart turn a side of 1000 into 1500.
        const double side = pinchedSquare_.width() * apart / pinchFrom_;
        const QPointF centre = QRectF(pinchedSquare_).center();
        place(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side));
    } else if (pinchFrom_ <= 0 && !touch->points().isEmpty()) {
        // Reached only if this touch has not been a pinch: the finger left after one does not
        // start dragging.
        const QEventPoint &point = touch->points().first();
        asMouse(type == QEvent::TouchBegin                                 ? QEvent::MouseButtonPress
                : type == QEvent::TouchUpdate && point.state() != QEventPoint::Released ? QEvent::MouseMove
                                                                                        : QEvent::MouseButtonRelease,
                point);
    }
    // The pinch ends when the whole touch does, not when one of its fingers lifts.
    if (type == QEvent::TouchEnd || type == QEvent::TouchCancel)
        pinchFrom_ = 0;
    // Unless the beginning of a touch is accepted, Qt does not send the rest of it.
    event->accept();
    return true;
}

// The exponent makes turns multiply: a delta of 120 gives 1.1, -120 gives 1 / 1.1, and 60 about
// 1.05.
void SquareEditor::wheelEvent(QWheelEvent *event)
{
    if (photoSize_.isEmpty())
        return;
    // Each notch grows or shrinks the square by a tenth, around its middle.
    resizeBy(std::pow(1.1, event->angleDelta().y() / 120.0));
    event->accept();
}

void SquareEditor::keyPressEvent(QKeyEvent *event)
{
    const QRectF area = photoArea();
    if (area.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    // A step is a pixel of the screen, in the photo's pixels (at least one).
    const double step = std::max(1.0, photoSize_.width() / area.width()) *
                        (event->modifiers() & Qt::ShiftModifier ? 10 : 1);
    // With a 4000-pixel photo shown 800 wide, an arrow moves the square by 5 photo pixels, or 50
    // with Shift.
    QPointF by;
    switch (event->key()) {
    case Qt::Key_Left:
        by = {-step, 0};
        break;
    case Qt::Key_Right:
        by = {step, 0};
        break;
    case Qt::Key_Up:
        by = {0, -step};
        break;
    case Qt::Key_Down:
        by = {0, step};
        break;
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        resizeBy(1.1); // '+' is Shift and '=' on many keyboards
        return;
    case Qt::Key_Minus:
        resizeBy(1 / 1.1);
        return;
    default:
        // Keys not used here go to the base class, which lets the parent have them.
        QWidget::keyPressEvent(event);
        return;
    }
    place(QRectF(square_).translated(by));
}

// paintEvent() draws the dashed frame by hasFocus(), so gaining or losing the focus needs a
// repaint.
void SquareEditor::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void SquareEditor::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

} // namespace mozaika::window
