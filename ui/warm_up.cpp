// Qt's first-time work, begun beside the main thread.

#include "ui/warm_up.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFuture>
#include <QPromise>
#include <QStyle>
#include <QtConcurrent>
#ifdef MOZAIKA_SESSION_BUS
#include <QDBusConnection>
#endif

namespace mozaika::ui::warmUp {

namespace {

QFuture<QIcon> &closeIconLookup()
{
    static QFuture<QIcon> lookup;
    return lookup;
}

QIcon lookUpCloseIcon() { return QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton); }

} // namespace

void start()
{
    // The application object's own pool: its end waits for these jobs.
#ifdef MOZAIKA_SESSION_BUS
    // Qt's screen-reader bridge connects to the session bus at the first
    // control; with no bus address set, finding the bus starts a program.
    QThreadPool::globalInstance()->start([] { (void)QDBusConnection::sessionBus().isConnected(); });
#endif
    // The exit button needs the icon first; the first text drawn, the fonts.
    closeIconLookup() = QtConcurrent::run([](QPromise<QIcon> &icon) {
        icon.addResult(lookUpCloseIcon());
        (void)QFontDatabase::families();
    });
}

QIcon closeIcon()
{
    QFuture<QIcon> &lookup = closeIconLookup();
    return lookup.isValid() ? lookup.result() : lookUpCloseIcon();
}

} // namespace mozaika::ui::warmUp
