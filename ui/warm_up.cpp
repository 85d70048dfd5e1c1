// Qt's first-time work, begun beside the main thread.

#include "ui/warm_up.h"

#include "desktop/desktop.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFuture>
#include <QPromise>
#include <QStyle>
#include <QtConcurrent>
#ifdef MOZAIKA_SESSION_BUS
#include <QDBusConnection>
#endif

// With no bus address set, finding the session bus starts a program, and
// the forked child allocates before it becomes that program. glibc's heap
// is ready for that in a child; AddressSanitizer's is not: a child forked
// while another thread held its lock waits for ever. Sanitizer builds then
// begin nothing beside, so that nothing allocates while Qt connects.
#if defined(__SANITIZE_ADDRESS__)
#define MOZAIKA_HEAP_LOCKED_IN_A_FORK
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MOZAIKA_HEAP_LOCKED_IN_A_FORK
#endif
#endif

namespace mozaika::ui::warmUp {

namespace {

// The close icon, then the game's icon.
QFuture<QIcon> iconsMade;

QIcon lookUpCloseIcon() { return QApplication::style()->standardIcon(QStyle::SP_DialogCloseButton); }

} // namespace

void start()
{
#ifndef MOZAIKA_HEAP_LOCKED_IN_A_FORK
    // The application object's own pool: its end waits for these jobs.
#ifdef MOZAIKA_SESSION_BUS
    // Qt's screen-reader bridge connects to the session bus at the first
    // control; with no bus address set, finding the bus starts a program.
    QThreadPool::globalInstance()->start([] { (void)QDBusConnection::sessionBus().isConnected(); });
#endif
    // The exit button needs its icon first, the first window the game's,
    // the first text drawn the fonts.
    iconsMade = QtConcurrent::run([](QPromise<QIcon> &icons) {
        icons.addResult(lookUpCloseIcon());
        icons.addResult(desktop::gameIcon());
        (void)QFontDatabase::families();
    });
#endif
}

QIcon closeIcon()
{
    return iconsMade.isValid() ? iconsMade.resultAt(0) : lookUpCloseIcon();
}

QIcon windowIcon()
{
    return iconsMade.isValid() ? iconsMade.resultAt(1) : desktop::gameIcon();
}

} // namespace mozaika::ui::warmUp
