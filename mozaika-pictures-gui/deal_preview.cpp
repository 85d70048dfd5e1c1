// The rotation mosaics' deal of a photo's square, small.

#include "mozaika-pictures-gui/deal_preview.h"

#include "core/turned_tiles.h"

#include <QPainter>
#include <QTimer>

namespace mozaika::window {

namespace {

// The setters only store the photo, the square or the ticks and ask for a refresh; refresh() then
// cuts the square out and fills dealt_, and paintEvent() draws what is there. Both take the side
// from sideAt(), so the pictures are made at the size they are drawn at. The size hints rest on
// the same sums, and fitRoom() sets the largest side they may use.
constexpr int kGap = 6;
const QString kCaption = QStringLiteral("С поворотами:");

} // namespace

DealPreview::DealPreview(QWidget *parent) : QWidget(parent)
{
    setAccessibleName(QStringLiteral("Так картинку разложат мозаики с поворотами"));
    setAccessibleDescription(QStringLiteral("Каждый фрагмент лежит повёрнутым: его надо повернуть обратно правой "
                                            "кнопкой мыши или клавишей R."));
    setToolTip(accessibleDescription());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Stays hidden until showWhenWanted() finds both a photo and a ticked rotation mosaic.
    hide();
}

int DealPreview::shownCount() const
{
    int shown = 0;
    for (const ModeRow &row : modeTable())
        shown += row.settings.rotates() && ticked_[rowIndex(row)] ? 1 : 0;
    // At least one, since sideAt() divides by it.
    return std::max(shown, 1);
}

int DealPreview::sideAt(int width, bool &withCaption) const
{
    const int full = std::max(largest_, leastSide());
    const int captionWidth = fontMetrics().horizontalAdvance(kCaption) + kGap;
    // With full 60, a caption of 100 with its gap and two mosaics, 232 is needed. At a width of
    // 231 the caption goes and the side stays 60; at 100 it is 100 / 2 - 6 = 44, if leastSide() is
    // no larger.
    withCaption = width >= captionWidth + shownCount() * (full + kGap);
    if (withCaption)
        return full;
    return std::clamp(width / shownCount() - kGap, leastSide(), full);
}

QSize DealPreview::sizeHint() const
{
    const int full = std::max(largest_, leastSide());
    // The same sum that sideAt() tests, so at this width the caption fits.
    return {fontMetrics().horizontalAdvance(kCaption) + kGap + shownCount() * (full + kGap), full + 2};
}

QSize DealPreview::minimumSizeHint() const
{
    // The width may shrink to the least side, but the height stays that of the full one.
    return {shownCount() * (leastSide() + kGap), std::max(largest_, leastSide()) + 2};
}

void DealPreview::fitRoom(int height)
{
    // With a font 16 high the bounds are 24 and 64: a room of 800 gives 64, one of 400 gives 50,
    // one of 160 gives 24.
    const int side = std::clamp(height / 8, leastSide(), fontMetrics().height() * 4);
    if (side == largest_)
        return;
    largest_ = side;
    updateGeometry();
    refreshSoon();
}

void DealPreview::showWhenWanted()
{
    bool wanted = false;
    for (const ModeRow &row : modeTable())
        wanted = wanted || (row.settings.rotates() && ticked_[rowIndex(row)]);
    setVisible(wanted && !shown_.isNull());
}

void DealPreview::setPhoto(const QImage &shown, QSize photoSize)
{
    shown_ = shown;
    photoSize_ = photoSize;
    showWhenWanted();
    refreshSoon();
}

void DealPreview::setSquare(const QRect &square)
{
    square_ = square;
    refreshSoon();
}

void DealPreview::setModes(const std::array<bool, kModeCount> &ticked)
{
    ticked_ = ticked;
    updateGeometry();
    showWhenWanted();
    refreshSoon();
}

void DealPreview::clear()
{
    // The square and the ticks are kept; without a photo the refresh just empties dealt_.
    shown_ = QImage();
    showWhenWanted();
    refreshSoon();
}

void DealPreview::refreshSoon()
{
    if (refreshing_)
        return;
    refreshing_ = true;
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void DealPreview::refresh()
{
    // Cleared first, so that a change made from here on asks for another refresh.
    refreshing_ = false;
    dealt_.clear();
    if (!shown_.isNull() && photoSize_.width() > 0 && square_.isValid()) {
        // The square in the shown pixels, made a picture as the game's are.
        const double scale = double(shown_.width()) / photoSize_.width();
        // A photo 4000 wide shown at 1000 has scale 0.25, so a square at 400, 200 of side 2000
        // becomes 100, 50 of side 500. Rounding goes outwards and could pass the edge, hence the
        // intersection.
        const QRect inShown = QRectF(square_.x() * scale, square_.y() * scale, square_.width() * scale,
                                     square_.height() * scale)
                                  .toAlignedRect()
                                  .intersected(shown_.rect());
        // The rounded cut may be a pixel off square; ignoring the aspect still gives exactly
        // kPictureEdge both ways.
        const QImage picture = shown_.copy(inShown).scaled(kPictureEdge, kPictureEdge, Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation);
        const qreal ratio = devicePixelRatioF();
        bool withCaption = false;
        const int side = sideAt(width(), withCaption);
        for (const ModeRow &row : modeTable()) {
            if (!row.settings.rotates() || !ticked_[rowIndex(row)])
                continue;
            // Dealt at full size and only then made small. At a pixel ratio of 1.5 a side of 60 is
            // made 90 pixels wide, and the ratio set on the image has it count as 60 again.
            QImage small = storedForDealing(picture, row.settings)
                               .scaled(QSize(side, side) * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            small.setDevicePixelRatio(ratio);
            // Keeps a pointer into the mode table, which paintEvent() follows later, so the table
            // must stay in place.
            dealt_.push_back({&row, small});
        }
    }
    update();
}

void DealPreview::resizeEvent(QResizeEvent *)
{
    refreshSoon();
}

void DealPreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    bool withCaption = false;
    // Taken from the present width; until the refresh after a resize, the old pictures are
    // stretched to the new side.
    const int s = sideAt(width(), withCaption);
    int x = 0;
    if (withCaption) {
        const int textWidth = fontMetrics().horizontalAdvance(kCaption);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(0, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, kCaption);
        x = textWidth + kGap;
    }
    const int top = (height() - s) / 2;
    for (const Dealt &one : dealt_) {
        const QRect place(x, top, s, s);
        p.drawImage(place, one.picture);
        // The tiles apart, as the grid shows them.
        const int grid = one.row->settings.GridLast + 1;
        p.setPen(QPen(palette().color(QPalette::Window), 1));
        // Multiplied before dividing, so rounding does not add up: a side of 50 in 3 tiles has its
        // lines at 16 and 33.
        for (int i = 1; i < grid; ++i) {
            p.drawLine(place.left() + s * i / grid, place.top(), place.left() + s * i / grid, place.bottom());
            p.drawLine(place.left(), place.top() + s * i / grid, place.right(), place.top() + s * i / grid);
        }
        p.setPen(palette().color(QPalette::Mid));
        // A one-pixel outline reaches one past its rectangle, so this keeps the frame inside the
        // picture's place.
        p.drawRect(place.adjusted(0, 0, -1, -1));
        x += s + kGap;
    }
}

} // namespace mozaika::window
