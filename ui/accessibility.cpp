// The game's own controls as screen readers hear them: pictures that are
// buttons, and the slots of the grids with what they hold, each grid a table
// of its rows and columns.

#include "ui/framework.h"

#include "desktop/announcer.h"
#include "ui/accessibility.h"
#include "ui/board_announcer.h"
#include "ui/image_control.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace mozaika::ui {

namespace {

// What presentGridAsTable leaves on the frame and its slots.
constexpr char kGridEdge[] = "mozaikaGridEdge";
// On the frame: its slots as a QObjectList, where position i is the slot at row i / edge, column i
// % edge.
constexpr char kGridSlots[] = "mozaikaGridSlots";
// On a slot: its frame, as a QObject pointer. Both the cell role and the skipping of slots in
// parts() test only that this property exists.
constexpr char kGridOf[] = "mozaikaGridOf";
constexpr char kGridIndex[] = "mozaikaGridIndex";
// On the frame's parent widget, so that accessibleControl gives it an interface that leaves the
// slots out.
constexpr char kHoldsGrids[] = "mozaikaHoldsGrids";
constexpr char kCaptionOnly[] = "mozaikaCaptionOnly";

// An unset property gives an empty list, so a frame without slots has no children rather than
// failing.
QObjectList slotsOf(const QObject *frame) { return frame->property(kGridSlots).value<QObjectList>(); }

// Qt creates the interface on first request through the installed factory, then caches and owns
// it, so callers must not delete it.
QAccessibleInterface *reader(QObject *object) { return object ? QAccessible::queryAccessibleInterface(object) : nullptr; }

// A grid's frame: a table of edge x edge cells, the grid's slots.
class AccessibleGrid : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit AccessibleGrid(QWidget *frame) : QAccessibleWidget(frame, QAccessible::Table) {}

    // The cast moves the pointer to the table base before it becomes a void pointer; a plain
    // `this` would give Qt the wrong address.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    int childCount() const override { return int(slotsOf(widget()).size()); }
    // QList::value gives null for an index outside the list, and reader passes that null on.
    QAccessibleInterface *child(int index) const override { return reader(slotsOf(widget()).value(index)); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(slotsOf(widget()).indexOf(child->object())) : -1;
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        // Both bounds are checked because a column past the edge would run into the next row: with
        // edge 4, row 1 column 2 is slot 6, but row 0 column 5 would give slot 5, which is row 1
        // column 1.
        const int edge = rowCount();
        if (row < 0 || column < 0 || row >= edge || column >= edge)
            return nullptr;
        return child(row * edge + column);
    }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        // Each slot is asked for its state, which counts both the picked slot and the one under
        // the cursor, so two cells can be returned at once.
        QList<QAccessibleInterface *> selected;
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *cell = child(i); cell && cell->state().selected)
                selected << cell;
        return selected;
    }
    int selectedCellCount() const override { return int(selectedCells().size()); }
    QString columnDescription(int) const override { return QString(); }
    QString rowDescription(int) const override { return QString(); }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return widget()->property(kGridEdge).toInt(); }
    int rowCount() const override { return widget()->property(kGridEdge).toInt(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing to update here: every query reads the frame's properties afresh.
    void modelChange(QAccessibleTableModelChangeEvent *) override {}
};

// A widget holding grids: the grids' slots are their frames' children for
// screen readers, not its own.
class AccessibleHolderOfGrids : public QAccessibleWidget {
public:
    explicit AccessibleHolderOfGrids(QWidget *panel) : QAccessibleWidget(panel) {}

    // Built anew on each call, so showing or hiding a panel changes the children at once.
    // isHidden, unlike !isVisible, keeps a part whose parent is merely not shown yet. Slots are
    // left out because they would otherwise be met twice, here and under their frame.
    QList<QWidget *> parts() const
    {
        QList<QWidget *> parts;
        for (QObject *child : widget()->children()) {
            auto *part = qobject_cast<QWidget *>(child);
            if (part && !part->isWindow() && !part->isHidden() && !part->property(kGridOf).isValid() &&
                !part->property(kCaptionOnly).toBool())
                parts << part;
        }
        return parts;
    }
    int childCount() const override { return int(parts().size()); }
    QAccessibleInterface *child(int index) const override { return reader(parts().value(index)); }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child ? int(parts().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }
};

class AccessibleImageControl : public QAccessibleWidget, public QAccessibleTableCellInterface {
public:
    // The role is fixed when the interface is made, and acting as a button wins over being a cell.
    // A slot therefore needs its grid property before its interface is created, or has to be asked
    // of again afterwards.
    explicit AccessibleImageControl(ImageControl *control)
        : QAccessibleWidget(control, control->actsAsButton()            ? QAccessible::Button
                                     : control->property(kGridOf).isValid() ? QAccessible::Cell
                                                                            : QAccessible::Graphic)
    {
    }

    ImageControl *control() const { return static_cast<ImageControl *>(widget()); }
    QObject *grid() const { return control()->property(kGridOf).value<QObject *>(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableCellInterface && grid())
            return static_cast<QAccessibleTableCellInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface *parent() const override
    {
        // Has to agree with AccessibleGrid::child: the widget's real parent may be a holder whose
        // parts() omits the slot, and walking up and then down would not lead back to it.
        if (QObject *frame = grid())
            return reader(frame);
        return QAccessibleWidget::parent();
    }

    QStringList actionNames() const override
    {
        return control()->actsAsButton() ? QStringList{pressAction()} : QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        // An empty std::function throws when called, hence the check of onClick. The control is
        // passed as its own sender, as handlers expect.
        if (name == pressAction() && control()->actsAsButton() && control()->onClick)
            runHandler([&] { control()->onClick(control()); });
        else
            QAccessibleWidget::doAction(name);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (grid()) {
            // The slot under the keyboard's cursor is the focused one.
            state.focusable = true;
            // Replaces what the base class worked out from the widget's own focus.
            state.focused = desktop::announcer::focusedSlot() == control();
            state.selectable = true;
            // The cursor's slot counts as selected too: with a tile picked up at slot 3 and the
            // cursor moved to slot 5, both report selected.
            state.selected = BoardAnnouncer::isPicked(control()) || state.focused;
        }
        return state;
    }

    // In its grid's table.
    bool isSelected() const override { return state().selected; }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    // The inverse of cellAt: with edge 4, index 6 is column 2, row 1.
    int columnIndex() const override { return index() % edge(); }
    int rowIndex() const override { return index() / edge(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return reader(grid()); }

private:
    int index() const { return control()->property(kGridIndex).toInt(); }
    int edge() const
    {
        const int edge = grid() ? grid()->property(kGridEdge).toInt() : 1;
        // Never below 1, since columnIndex and rowIndex divide by it; a control outside any grid
        // gets 1.
        return edge > 0 ? edge : 1;
    }
};

// The factory Qt calls with each class name up an object's meta-object chain, so classes derived
// from ImageControl match as well. Frames and holders are known by their properties, whatever
// their class. Null leaves the object to Qt's other factories.
QAccessibleInterface *accessibleControl(const QString &className, QObject *object)
{
    if (!object || !object->isWidgetType())
        return nullptr;
    auto *widget = static_cast<QWidget *>(object);
    if (className == QLatin1String("mozaika::ui::ImageControl"))
        return new AccessibleImageControl(static_cast<ImageControl *>(widget));
    if (widget->property(kGridEdge).isValid())
        return new AccessibleGrid(widget);
    if (widget->property(kHoldsGrids).toBool())
        return new AccessibleHolderOfGrids(widget);
    return nullptr;
}

} // namespace

// Position in the list becomes the cell's place, so the slots must come row by row, edge x edge of
// them; cellAt finds nothing for a place beyond a shorter list. The frame keeps plain pointers, so
// the slots must live as long as its table is read.
void presentGridAsTable(QWidget *frame, const QString &name, int edge, const QList<QWidget *> &slotsInRowOrder)
{
    QObjectList cells;
    for (int i = 0; i < slotsInRowOrder.size(); ++i) {
        QWidget *cell = slotsInRowOrder[i];
        cell->setProperty(kGridOf, QVariant::fromValue(static_cast<QObject *>(frame)));
        cell->setProperty(kGridIndex, i);
        cells << cell;
        // Asked of as it was made, it was no cell yet.
        desktop::askScreenReadersAgain(cell);
    }
    frame->setProperty(kGridSlots, QVariant::fromValue(cells));
    // The presence of this property is what makes accessibleControl choose AccessibleGrid, so it
    // is set before the frame is asked of again.
    frame->setProperty(kGridEdge, edge);
    frame->setAccessibleName(name);
    QWidget *holder = frame->parentWidget();
    if (holder)
        holder->setProperty(kHoldsGrids, true);
    // A screen reader may have asked of them as they were made, before they
    // were a grid.
    desktop::askScreenReadersAgain(frame);
    desktop::askScreenReadersAgain(holder);
}

// Read afresh by parts(), so it takes effect at the next query, and only for a direct child of a
// widget holding grids.
void hideCaptionFromScreenReaders(QWidget *caption) { caption->setProperty(kCaptionOnly, true); }

void setupAccessibility()
{
    // The initialiser of a function's static runs on the first call only, so later calls install
    // nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(accessibleControl);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace mozaika::ui
