// Image controls: a bitmap shown at its own size or stretched, transparent by
// the colour of its bottom-left pixel, with click and mouse-down events and the
// automatic drag and drop of the grid slots.

#include "ui/framework.h"

#include "core/picture.h"
#include "system/system.h"
#include "ui/window_system.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>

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

void ImageControl::loadFromFileWhenShown(const FilePath &path)
{
    // Read and decoded at the smallest size now, so that whatever would fail
    // fails here.
    loadFromFileWhenShown(path, [&] { loadPictureFor(path, QSize(1, 1), true); });
}

void ImageControl::loadFromFileWhenShown(const FilePath &path, const std::function<void()> &checked)
{
    checked();
    loadWhenShown_ = path;
}

void ImageControl::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (const std::optional<FilePath> path = std::exchange(loadWhenShown_, std::nullopt))
        runHandler([&] { loadFromFile(*path); });
}

void ImageControl::loadBuiltIn(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw GameError(words::cannotOpenFile(resource));
    const QByteArray bytes = file.readAll();
    slot_->bitmap = resource.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ? decodeJpeg(bytes) : decodeBmp(bytes);
    slot_->notify();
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
}

void ImageControl::paintEvent(QPaintEvent *)
{
    const QImage &bitmap = slot_->bitmap;
    if (bitmap.isNull())
        return;
    QPainter painter(this);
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

void ImageControl::mousePressEvent(QMouseEvent *event)
{
    if (dragging_)
        return; // another button during a drag: only a release ends it
    if (event->button() == Qt::LeftButton && dragAutomatic) {
        beginDrag(event->globalPosition());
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
    if (dragging_)
        updateDragCursor(event->globalPosition());
}

void ImageControl::mouseReleaseEvent(QMouseEvent *event)
{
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
