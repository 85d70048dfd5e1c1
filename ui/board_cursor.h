#pragma once

// The keyboard's place on a panel's two grids (core/cursor.h), and the tile
// it picked up, shown as frames drawn over the slots, never into them. Like a
// drag, it belongs to the window; the board knows nothing of it. The next
// mouse press (or touch) hides it.

#include "core/cursor.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace mozaika::ui {

class BoardAnnouncer;
class ImageControl;

class BoardCursor : public QObject {
    Q_OBJECT

public:
    // Screen readers hear its moves and picks through `announcer`.
    BoardCursor(QWidget *window, BoardAnnouncer &announcer);
    ~BoardCursor() override;

    // The slots of the panel in view, edge x edge in each grid; hides the
    // cursor and forgets any tile picked up.
    using SlotAt = std::function<ImageControl *(Grid grid, int row, int col)>;
    void setBoard(QWidget *panel, int edge, SlotAt slotAt);

    bool shown() const { return shown_; }
    // The slot under the cursor; nullptr while it is hidden.
    ImageControl *slotUnder() const;
    ImageControl *picked() const { return picked_; }

    // Shows the cursor on the right grid's top-left tile.
    void showAtStart();
    // Hides it; a tile picked up is put down, nothing changed.
    void hideAndPutDown();
    // One slot right (dx 1), left, down (dy 1) or up.
    void moveBy(int dx, int dy);
    // To the first or last slot of its row in its grid (Home, End).
    void toRowEnd(bool last);
    // To the same row and column of the other grid.
    void toOtherGrid();
    void pickUp();
    void putDown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void frameTheSlot();

    QWidget *window_;
    BoardAnnouncer &announcer_;
    QPointer<QWidget> panel_;
    int edge_ = 0;
    SlotAt slotAt_;
    bool shown_ = false;
    CursorPlace place_;
    QPointer<ImageControl> picked_;
    QPointer<QWidget> frame_, pickedFrame_;
};

} // namespace mozaika::ui
