// «Играть».

#include "mozaika-pictures-gui/game_launch.h"

#include "startup/one_copy.h"
#include "system/system.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThreadPool>
#include <QtConcurrent>

namespace mozaika::window {

// Starts the game as a detached process, which outlives the window, and offers a wait that polls
// from a pool thread until the game answers, time runs out or the caller ends it.
bool startGame(const QString &program, const QStringList &arguments, const QString &folder)
{
    return QProcess::startDetached(program, arguments, folder);
}

bool askGameIsUp(const QString &library)
{
    // A game started here keys its one copy on the library it plays.
    startup::OneCopy game(QStringLiteral("game"), library);
    game.setAnswerWait(2000);
    return game.askToComeForward();
}

const QString &gameStartingText()
{
    static const QString text = QStringLiteral("Игра запускается…");
    return text;
}

QFuture<bool> waitForTheGame(QThreadPool &pool, std::function<bool(const QString &library)> isUp,
                             const QString &library, std::shared_ptr<std::atomic_bool> ends)
{
    // The task owns its copies and a share of `ends`, so it needs nothing of the caller's to stay
    // alive.
    return QtConcurrent::run(&pool, [isUp = std::move(isUp), library, ends = std::move(ends)] {
        const QDeadlineTimer deadline(30000);
        // Looked at only between calls: an `isUp` begun just before the deadline and taking two
        // seconds ends the wait near 32 seconds.
        while (!ends->load() && !deadline.hasExpired()) {
            if (isUp(library))
                return true;
            sys::sleepMs(100);
        }
        return false;
    });
}

} // namespace mozaika::window
