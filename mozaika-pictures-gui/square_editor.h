#pragma once

// The photo with the square that becomes the picture drawn over it: drag the
// square to move it, drag a corner to resize it, or turn the wheel over it.
// From the keyboard (Tab or a click gives it the keyboard; a dashed frame
// shows it has it): the arrows move it a pixel of the screen (with Shift
// ten), + and - make it larger or smaller. By touch: a finger drags it or a
// corner, two fingers pinch it larger or smaller.

#include <QImage>
#include <QRect>
#include <QWidget>

namespace mozaika::window {

class SquareEditor : public QWidget {
    Q_OBJECT

public:
    explicit SquareEditor(QWidget *parent = nullptr);

    // `preview` shows the photo (perhaps smaller than it is); `photoSize` is
    // its own size, in which `square` is given.
    void setPhoto(const QImage &preview, QSize photoSize, const QRect &square);
    void clear();
    QRect square() const { return square_; }
    // Where the photo is drawn, and the square on the widget.
    QRectF photoArea() const;
    QRectF squareArea() const;

    // Small, growing into the room there is: on a small screen the name and
    // the modes below stay in view.
    QSize sizeHint() const override { return {320, 200}; }

signals:
    void squareChanged(const QRect &square);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    enum class Grip { None, Move, TopLeft, TopRight, BottomLeft, BottomRight };
    Grip gripAt(QPointF at) const;
    QPointF toPhoto(QPointF at) const;
    // Sets the square, kept inside the photo and no smaller than a few pixels.
    void place(QRectF square);
    void updateCursor(QPointF at);
    // Makes the square `factor` times as large, around its middle.
    void resizeBy(double factor);

    QImage preview_;
    QSize photoSize_;
    QRect square_;
    Grip grip_ = Grip::None;
    QPointF pressedAt_;  // in the photo's pixels
    QRect pressedSquare_;
    double pinchFrom_ = 0; // the fingers' distance when the pinch began
    QRect pinchedSquare_;
};

} // namespace mozaika::window
