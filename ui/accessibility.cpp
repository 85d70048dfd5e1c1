// The game's own controls as screen readers hear them: pictures that are
// buttons, and the slots of the grids with what they hold.

#include "ui/framework.h"

#include "desktop/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace mozaika::ui {

namespace {

class AccessibleImageControl : public QAccessibleWidget {
public:
    explicit AccessibleImageControl(ImageControl *control)
        : QAccessibleWidget(control, control->actsAsButton() ? QAccessible::Button
                                     : control->describe    ? QAccessible::Cell
                                                            : QAccessible::Graphic)
    {
    }

    ImageControl *control() const { return static_cast<ImageControl *>(widget()); }

    QStringList actionNames() const override
    {
        return control()->actsAsButton() ? QStringList{pressAction()} : QAccessibleWidget::actionNames();
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction() && control()->actsAsButton() && control()->onClick)
            runHandler([&] { control()->onClick(control()); });
        else
            QAccessibleWidget::doAction(name);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        if (control()->describe) {
            // The slot under the keyboard's cursor is the focused one.
            state.focusable = true;
            state.focused = announcer::focusedSlot() == control();
            state.selectable = true;
            state.selected = control()->selected() || state.focused;
        }
        return state;
    }
};

QAccessibleInterface *accessibleControl(const QString &className, QObject *object)
{
    if (className == QLatin1String("mozaika::ui::ImageControl") && object && object->isWidgetType())
        return new AccessibleImageControl(static_cast<ImageControl *>(object));
    return nullptr;
}

} // namespace

void setupAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleControl);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace mozaika::ui
