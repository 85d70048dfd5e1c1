// Image controls: a bitmap shown at its own size or stretched, transparent by
// the colour of its bottom-left pixel, with click and mouse-down events and the
// automatic drag and drop of the grid slots.

#include "ui/framework.h"

#include "ui/built_in_pictures.h"

#include "core/picture.h"
#include "system/system.h"
#include "ui/window_system.h"
#include "ui/image_control.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QInputDevice>
#include <QLineF>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTimer>

#include <cmath>

namespace mozaika::ui {

// ---- ImageControl ---------------------------------------------------------------

ImageControl::ImageControl(QWidget *parent, const QString &name, QRect geometry) : QWidget(parent)
{
    setObjectName(name);
    setGeometry(geometry);
    own_.name = name;
    own_.size = geometry.size();
    own_.changed = [this] { contentChanged(); };
}

ImageControl::~ImageControl()
{
    if (dragging_)
        QGuiApplication::restoreOverrideCursor();
    if (slot_ != &own_)
        slot_->changed = nullptr;
}

void ImageControl::bind(ImageSlot *slot)
{
    if (slot_ != &own_)
        slot_->changed = nullptr;
    slot_ = slot ? slot : &own_;
    slot_->changed = [this] { contentChanged(); };
    contentChanged();
}

void ImageControl::setStretch(bool stretch)
{
    stretch_ = stretch;
    contentChanged();
}

QImage DecodedPictures::load(const FilePath &path, QSize size, bool stretched)
{
    const sys::Stamp stamp = sys::stampOf(path.native);
    const QString key = QStringLiteral("%1 %2x%3 %4").arg(path.native).arg(size.width()).arg(size.height()).arg(stretched);
    Decoded &known = decoded_[key];
    if (stamp.size < 0 || stamp != known.stamp) {
        known = Decoded{};
        // No more of the picture than the control shows: a background larger
        // than the screen is decoded only as far as it is seen.
        known.picture = loadPictureFor(path, size, stretched);
        known.stamp = stamp;
    }
    return known.picture;
}

void ImageControl::loadFromFile(const FilePath &path)
{
    auto *form = qobject_cast<Form *>(window());
    slot_->bitmap = form ? form->decodedPictures().load(path, size(), stretch_) : loadPictureFor(path, size(), stretch_);
    slot_->notify();
}

void ImageControl::showPicture(const QImage &picture)
{
    slot_->bitmap = picture;
    slot_->notify();
}

void ImageControl::loadBuiltIn(const QString &resource)
{
    slot_->bitmap = builtInPicture(resource);
    slot_->notify();
}

void ImageControl::actAsButton(const QString &accessibleName)
{
    button_ = true;
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(accessibleName);
}

void ImageControl::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The keypad's Enter too.
    if (button_ && onClick && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        runHandler([&] { onClick(this); });
        return;
    }
    if (onKey && onKey(this, event))
        return;
    QWidget::keyPressEvent(event);
}

void ImageControl::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    update();
}

void ImageControl::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    update();
}

void ImageControl::contentChanged()
{
    cacheValid_ = false;
    cache_ = QPixmap();
    // A slot's bitmap covers the whole control: nothing beneath needs repainting.
    const QImage &bitmap = slot_->bitmap;
    setAttribute(Qt::WA_OpaquePaintEvent, !slot_->transparent && !bitmap.isNull() &&
                                              (stretch_ || (bitmap.width() >= width() && bitmap.height() >= height())));
    update();
    if (onContentChanged)
        onContentChanged(this);
}

void ImageControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // Over the picture, never into it: the frame of a button that has the
    // keyboard, in white and black so that it shows on any picture.
    const auto focusFrame = qScopeGuard([&] {
        if (!button_ || !hasFocus())
            return;
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 4));
        painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
        painter.setPen(QPen(Qt::white, 2, Qt::DashLine));
        painter.drawRect(QRectF(rect()).adjusted(2, 2, -2, -2));
    });
    const QImage &bitmap = slot_->bitmap;
    if (bitmap.isNull())
        return;
    // At a display scaling between whole numbers, pictures are scaled
    // smoothly rather than by repeating some of their pixels.
    if (devicePixelRatioF() != std::floor(devicePixelRatioF()))
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!slot_->transparent && (!stretch_ || bitmap.size() == size())) {
        // Opaque at its own size: drawn straight from the bitmap, no copy kept.
        painter.drawImage(0, 0, bitmap);
        return;
    }
    if (!cacheValid_ || (stretch_ && cache_.size() != size())) {
        QImage shown = bitmap;
        if (slot_->transparent) {
            // Every pixel of the bottom-left pixel's colour is left out.
            shown = bitmap.convertToFormat(QImage::Format_ARGB32);
            const QRgb key = bitmap.pixel(0, bitmap.height() - 1) | 0xff000000u;
            for (int y = 0; y < shown.height(); ++y) {
                auto *line = reinterpret_cast<QRgb *>(shown.scanLine(y));
                for (int x = 0; x < shown.width(); ++x)
                    if ((line[x] | 0xff000000u) == key)
                        line[x] = 0;
            }
        }
        if (stretch_ && shown.size() != size())
            shown = shown.scaled(size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        cache_ = QPixmap::fromImage(shown);
        cacheValid_ = true;
    }
    painter.drawPixmap(0, 0, cache_);
}

namespace {

// The ring that shows a finger held still: it closes as the hold nears its
// end, as press-and-hold shows on touch screens.
class HoldRing : public QWidget {
public:
    explicit HoldRing(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(48, 48);
        timer_.start();
        ticks_ = new QTimer(this);
        ticks_->setInterval(16);
        connect(ticks_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
        ticks_->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring = QRectF(rect()).adjusted(5, 5, -5, -5);
        const int span = int(std::min<qint64>(timer_.elapsed(), ImageControl::kHoldMs) * 5760 / ImageControl::kHoldMs);
        painter.setPen(QPen(QColor(0, 0, 0, 160), 6));
        painter.drawArc(ring, 90 * 16, -span);
        painter.setPen(QPen(Qt::white, 3));
        painter.drawArc(ring, 90 * 16, -span);
    }

private:
    QElapsedTimer timer_;
    QTimer *ticks_;
};

// A press of a finger or a pen, not of a mouse.
bool pressedByTouchOrPen(const QMouseEvent *event)
{
    const QInputDevice::DeviceType type = event->device() ? event->device()->type() : QInputDevice::DeviceType::Mouse;
    return type == QInputDevice::DeviceType::TouchScreen || type == QInputDevice::DeviceType::Stylus ||
           type == QInputDevice::DeviceType::Airbrush;
}

} // namespace

bool ImageControl::holding() const { return hold_ && hold_->isActive(); }

void ImageControl::cancelHoldIfMoved(const QPointF &globalPos)
{
    if (holding() && QLineF(holdFrom_, globalPos).length() > QApplication::startDragDistance()) {
        hold_->stop();
        delete std::exchange(holdRing_, nullptr);
    }
}

void ImageControl::held()
{
    delete std::exchange(holdRing_, nullptr);
    if (dragging_)
        endDrag({}, false);
    if (onHold)
        runHandler([&] { onHold(this); });
}

void ImageControl::mousePressEvent(QMouseEvent *event)
{
    if (dragging_)
        return; // another button during a drag: only a release ends it
    if (event->button() == Qt::LeftButton && dragAutomatic) {
        beginDrag(event->globalPosition());
        if (onHold && pressedByTouchOrPen(event)) {
            if (!hold_) {
                hold_ = new QTimer(this);
                hold_->setSingleShot(true);
                hold_->setInterval(kHoldMs);
                connect(hold_, &QTimer::timeout, this, [this] { held(); });
            }
            holdFrom_ = event->globalPosition();
            hold_->start();
            holdRing_ = new HoldRing(window());
            holdRing_->move(window()->mapFromGlobal(holdFrom_.toPoint()) - holdRing_->rect().center());
            holdRing_->show();
            holdRing_->raise();
        }
        return;
    }
    if (event->button() == Qt::LeftButton)
        leftPressed_ = true;
    if (onMouseDown) {
        const Qt::MouseButton button = event->button();
        runHandler([&] { onMouseDown(this, button); });
    }
}

void ImageControl::mouseMoveEvent(QMouseEvent *event)
{
    cancelHoldIfMoved(event->globalPosition());
    if (dragging_)
        updateDragCursor(event->globalPosition());
}

void ImageControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (holding()) {
        hold_->stop();
        delete std::exchange(holdRing_, nullptr);
    }
    if (dragging_) {
        endDrag(event->globalPosition(), true);
        return;
    }
    if (event->button() == Qt::LeftButton && leftPressed_) {
        leftPressed_ = false;
        if (onClick && rect().contains(event->position().toPoint()))
            runHandler([&] { onClick(this); });
    }
}

bool ImageControl::eventFilter(QObject *watched, QEvent *event)
{
    if (dragging_ && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        endDrag({}, false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

ImageControl *ImageControl::dropTargetAt(const QPointF &globalPos)
{
    QWidget *top = window();
    auto *target = qobject_cast<ImageControl *>(top->childAt(top->mapFromGlobal(globalPos.toPoint())));
    if (!target || !target->onDragOver)
        return nullptr;
    bool accepted = false;
    runHandler([&] { accepted = target->onDragOver(target, this); });
    return accepted ? target : nullptr;
}

void ImageControl::beginDrag(const QPointF &globalPos)
{
    dragging_ = true;
    // The pressed control gets the pointer's events until the release anyway;
    // the grab only keeps them where the platform can do it. Escape is watched
    // for the whole application instead of grabbing the keyboard.
    if (windowSystem::hasPointerGrab())
        grabMouse();
    qApp->installEventFilter(this);
    QGuiApplication::setOverrideCursor(QCursor(Qt::ForbiddenCursor));
    updateDragCursor(globalPos);
}

void ImageControl::updateDragCursor(const QPointF &globalPos)
{
    QGuiApplication::changeOverrideCursor(QCursor(dropTargetAt(globalPos) ? Qt::DragMoveCursor : Qt::ForbiddenCursor));
}

void ImageControl::endDrag(const QPointF &globalPos, bool drop)
{
    ImageControl *target = drop ? dropTargetAt(globalPos) : nullptr;
    dragging_ = false;
    qApp->removeEventFilter(this);
    if (windowSystem::hasPointerGrab())
        releaseMouse();
    QGuiApplication::restoreOverrideCursor();
    if (target && target->onDragDrop)
        runHandler([&] { target->onDragDrop(target, this); });
}

} // namespace mozaika::ui
