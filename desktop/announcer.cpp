// The focused slot, and the news said beside it.

#include "desktop/announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

namespace mozaika::desktop {

void tellScreenReaders(QWidget *control, QAccessible::Event what)
{
    if (what == QAccessible::NameChanged)
        return; // Qt tells it itself when the name is set
    if (what == QAccessible::StateChanged) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(control, changed);
        QAccessible::updateAccessibility(&event);
        return;
    }
    QAccessibleEvent event(control, what);
    QAccessible::updateAccessibility(&event);
}

void askScreenReadersAgain(QWidget *widget)
{
    if (QAccessibleInterface *told = widget ? QAccessible::queryAccessibleInterface(widget) : nullptr)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(told));
}

} // namespace mozaika::desktop

namespace mozaika::desktop::announcer {

namespace {

QPointer<QWidget> &focused()
{
    static QPointer<QWidget> slot;
    return slot;
}

// A window's news: nothing to see, a notification to screen readers, which
// speak it each time it shows.
class News : public QWidget {
public:
    explicit News(QWidget *window) : QWidget(window)
    {
        setObjectName(QStringLiteral("news"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(0, 0, 0, 0);
    }
};

// The news said last holds the focus for a screen reader until the cursor
// moves on.
QPointer<QWidget> &lastSaid()
{
    static QPointer<QWidget> news;
    return news;
}

class AccessibleNews : public QAccessibleWidget {
public:
    explicit AccessibleNews(QWidget *news) : QAccessibleWidget(news, QAccessible::Client) {}
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = false;
        state.focusable = true;
        state.focused = widget() == lastSaid();
        return state;
    }
};

QAccessibleInterface *accessibleNews(const QString &, QObject *object)
{
    if (auto *news = dynamic_cast<News *>(object))
        return new AccessibleNews(news);
    return nullptr;
}

// A window's two news objects, said in turn: a screen reader hears a focus
// event only for an object other than the one it is on.
News *nextNewsOf(QWidget *window)
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleNews);
        return true;
    }();
    Q_UNUSED(installed);
    QList<News *> both;
    for (QWidget *child : window->findChildren<QWidget *>(QStringLiteral("news"), Qt::FindDirectChildrenOnly))
        if (auto *news = dynamic_cast<News *>(child))
            both << news;
    while (both.size() < 2) {
        auto *news = new News(window);
        // Screen readers may have asked what it is while it was being made,
        // when it was no news yet.
        askScreenReadersAgain(news);
        both << news;
    }
    News *next = both[0]->property("said").toBool() ? both[1] : both[0];
    both[0]->setProperty("said", next == both[0]);
    return next;
}

} // namespace

void focusSlot(QWidget *slot)
{
    focused() = slot;
    lastSaid() = nullptr;
}

QWidget *focusedSlot() { return focused(); }

void say(QWidget *window, const QString &news)
{
    if (!window || news.isEmpty())
        return;
    News *said = nextNewsOf(window->window());
    said->setAccessibleName(news);
    // A fresh focus event: heard at once, the same words again too.
    lastSaid() = said;
    tellScreenReaders(said, QAccessible::Focus);
}

} // namespace mozaika::desktop::announcer
