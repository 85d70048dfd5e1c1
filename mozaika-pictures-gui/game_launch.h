#pragma once

// «Играть»: the game started beside the window, and watched until its
// windows are up.

#include <QFuture>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

namespace mozaika::window {

// Starts a program of its own, in `folder`; false when it cannot be started.
bool startGame(const QString &program, const QStringList &arguments, const QString &folder);
// Whether the game keyed on this library has its windows up (asked of it
// over its channel, within two seconds). Away from the window's thread.
bool askGameIsUp(const QString &library);
// What the window says while the game starts.
const QString &gameStartingText();
// Asks `isUp` every tenth of a second, in `pool`, until the game is up
// (true), half a minute has gone or `ends` is set (false).
QFuture<bool> waitForTheGame(QThreadPool &pool, std::function<bool(const QString &library)> isUp,
                             const QString &library, std::shared_ptr<std::atomic_bool> ends);

} // namespace mozaika::window
