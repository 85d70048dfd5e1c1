// Linked into the test builds of the programs only: stops a program at a
// named step of a change (core/library_lock.h) as a kill would, or holds it
// there while a test does something else.
//   MOZAIKA_STOP_AT=step[#n]    ends the program (status 9) the n-th time
//                               the step is reached (the first by default)
//   MOZAIKA_PAUSE_AT=step       at the step, makes the file MOZAIKA_PAUSE_FILE
//                               and waits until it is gone (at most 60 s)

#include "core/library_lock.h"
#include "system/system.h"

#include <QByteArray>
#include <QString>
#include <cstdlib>

namespace {

void onStep(const char *step)
{
    static const QList<QByteArray> stopAt = qgetenv("MOZAIKA_STOP_AT").split('#');
    static const QByteArray stopName = stopAt.value(0);
    static int stopsLeft = stopAt.size() > 1 ? stopAt.value(1).toInt() : 1;
    if (!stopName.isEmpty() && stopName == step && --stopsLeft == 0)
        std::_Exit(9);

    static const QByteArray pauseAt = qgetenv("MOZAIKA_PAUSE_AT");
    if (pauseAt.isEmpty() || pauseAt != step)
        return;
    const QString flag = qEnvironmentVariable("MOZAIKA_PAUSE_FILE");
    {
        mozaika::sys::NewFile file(flag);
        file.publish(false);
    }
    for (int waited = 0; waited < 60000 && mozaika::sys::kindAt(flag) != mozaika::sys::Kind::Nothing; waited += 20)
        mozaika::sys::sleepMs(20);
}

// Set as the program starts, before anything reaches a step.
const bool installed = [] {
    mozaika::setStepHook(onStep);
    return true;
}();

} // namespace
