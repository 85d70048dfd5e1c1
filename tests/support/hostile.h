#pragma once

// What the tests do to the file system that the game's own system interface
// does not offer: pipes and devices in the library, files nobody may read,
// and commands run as a player without privileges. Each says where a system
// cannot do it.

#include <QString>
#include <QStringList>

namespace mozaika::test {

// Named pipes exist (not on Windows).
bool hasPipes();
// Puts a named pipe at `path`, in place of whatever was there.
bool makePipe(const QString &path);
// Lets a reader blocked on the pipe go.
void releasePipe(const QString &path);
// A device to link a library file to ("/dev/zero"); empty where links to
// devices cannot be made.
QString device();

// The system makes symbolic links (Wine makes none).
bool makesLinks();
// A link at `path` to `target`, in place of whatever was there; false where
// the system makes no links.
bool linkAt(const QString &path, const QString &target);

// The tests run with the rights of an administrator (root), who reads and
// writes whatever the permissions say.
bool privileged();
// Takes every permission of a file away, or gives the owner's back.
void makeUnreadable(const QString &path);
void makeReadable(const QString &path);
// A tree a command run through asPlayer() may read and change: the player
// owns it.
void giveToPlayer(const QString &root);
// The command and its arguments, run as a player without privileges: through
// the as_player helper when the tests run as root, as they are otherwise.
QStringList asPlayer(const QString &program, const QStringList &arguments);

} // namespace mozaika::test
