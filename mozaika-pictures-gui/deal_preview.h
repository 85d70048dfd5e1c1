#pragma once

// How the rotation mosaics will deal a photo's square: small, each of the
// ticked ones with its tiles turned as the game stores them, so that a parent
// sees what the child gets before adding it.

#include "core/modes.h"

#include <QImage>
#include <QRect>
#include <QWidget>
#include <array>
#include <vector>

namespace mozaika::window {

class DealPreview : public QWidget {
    Q_OBJECT

public:
    explicit DealPreview(QWidget *parent = nullptr);

    // `shown` is the photo (perhaps smaller than it is), `photoSize` its own
    // size, in which `square` is given; the modes are those ticked.
    void setPhoto(const QImage &shown, QSize photoSize);
    void setSquare(const QRect &square);
    void setModes(const std::array<bool, kModeCount> &ticked);
    void clear();
    // The height of the room the dialog has: the small pictures take an
    // eighth of it, within bounds, so that on a small screen the photo keeps
    // its room.
    void fitRoom(int height);

    // The rotation mosaics shown, in menu order, and how each deals the
    // square, as small as shown.
    struct Dealt {
        const ModeRow *row;
        QImage picture;
    };
    const std::vector<Dealt> &dealt() const { return dealt_; }

    // As large as the room allows, the words left out where it is narrow.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int shownCount() const;
    int leastSide() const { return fontMetrics().height() * 3 / 2; }
    // The side of one small picture at a width (and the height it has), and
    // whether the words fit.
    int sideAt(int width, bool &withCaption) const;
    // Shown while there is a photo and a rotation mosaic is ticked.
    void showWhenWanted();
    // Made again at the next turn of the event loop, once for many changes.
    void refreshSoon();
    void refresh();

    QImage shown_;
    QSize photoSize_;
    QRect square_;
    std::array<bool, kModeCount> ticked_{};
    std::vector<Dealt> dealt_;
    bool refreshing_ = false;
    int largest_ = 0; // the side a small picture may have; 0 until a room is known
};

} // namespace mozaika::window
