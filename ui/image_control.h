#pragma once

// The image control the windows are made of: pictures, buttons that are
// pictures, and the slots of the grids, which show the board's tiles.

#include "core/board.h"
#include "ui/framework.h"

#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace mozaika::ui {

// An image control. It shows an ImageSlot: its own, or one that lives in the
// Board (grid slots and samples), so that the game's state stays in the core.
class ImageControl : public QWidget {
    Q_OBJECT

public:
    ImageControl(QWidget *parent, const QString &name, QRect geometry);
    ~ImageControl() override;

    void bind(ImageSlot *slot);
    ImageSlot &content() { return *slot_; }
    int Tag() const { return slot_->Tag; }

    void setStretch(bool stretch);
    // Loads a picture file into the control's own content (by extension),
    // decoded no larger than the control shows it (its size, unscaled or stretched).
    void loadFromFile(const FilePath &path);
    // Shows a picture decoded from built-in bytes ("bmp" or "jpg").
    void loadBuiltIn(const QString &resource);
    // Shows a picture already decoded.
    void showPicture(const QImage &picture);
    void setHandCursor() { setCursor(Qt::PointingHandCursor); }

    // Events. A handler that fails is reported (see runHandler).
    std::function<void(ImageControl *sender)> onClick;
    std::function<void(ImageControl *sender, Qt::MouseButton button)> onMouseDown;

    // A picture that is a button: Tab reaches it (a click does not take the
    // keyboard, so a mouse player sees nothing new), Enter or Space clicks
    // it, it shows a focus frame while it has the keyboard, and a screen
    // reader hears it as a button of that name. Other keys go to onKey.
    void actAsButton(const QString &accessibleName);
    bool actsAsButton() const { return button_; }
    std::function<bool(ImageControl *sender, QKeyEvent *event)> onKey;
    // Its content changed (the board dealt, swapped or turned it).
    std::function<void(ImageControl *sender)> onContentChanged;

    // A finger or pen held still on the control for about half a second:
    // the drag it started ends without a drop, and this runs instead (the
    // right button of touch screens). Mouse presses never hold.
    std::function<void(ImageControl *sender)> onHold;
    static constexpr int kHoldMs = 500;
    bool holding() const;

    // Automatic drag: a left-button press starts a drag at once (the control
    // gets no mouse-down of its own). Other controls accept it in onDragOver and
    // take it in onDragDrop. Releasing a mouse button ends the drag over the
    // control under the pointer (presses of other buttons meanwhile do
    // nothing); Escape cancels it.
    bool dragAutomatic = false;
    std::function<bool(ImageControl *sender, ImageControl *source)> onDragOver;
    std::function<void(ImageControl *sender, ImageControl *source)> onDragDrop;

    bool dragging() const { return dragging_; }

protected:
    void paintEvent(QPaintEvent *) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Escape during a drag, whichever control has the keyboard.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void contentChanged();
    ImageControl *dropTargetAt(const QPointF &globalPos);
    void beginDrag(const QPointF &globalPos);
    void updateDragCursor(const QPointF &globalPos);
    void endDrag(const QPointF &globalPos, bool drop);

    void cancelHoldIfMoved(const QPointF &globalPos);
    void held();

    ImageSlot own_;
    ImageSlot *slot_ = &own_;
    bool stretch_ = false;
    bool button_ = false;
    QTimer *hold_ = nullptr;
    QPointF holdFrom_;
    QWidget *holdRing_ = nullptr;
    bool leftPressed_ = false;
    bool dragging_ = false;
    QPixmap cache_;
    bool cacheValid_ = false;
};

} // namespace mozaika::ui
