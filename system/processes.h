#pragma once

// The game's programs found by process, asked to close and ended: what the
// installer's helper does, and nothing else of the game. One body per system
// (processes_posix.cpp, processes_win32.cpp).

#include <QList>
#include <QString>

namespace mozaika::sys {

// A running program (not this one) whose file is in `folder` or below it:
// its process id, its file (as it was started, also when it has been
// replaced or deleted since), and the account it runs as.
struct RunningProgram {
    qint64 id = 0;
    QString file;
    QString owner;     // as userIdentity() words it
    QString ownerName; // the account's name, for people
};
QList<RunningProgram> programsRunningFrom(const QString &folder);
// The local channel a running program listens on, for a program of another
// account (found through the system: its sockets on Linux); empty when the
// system does not tell.
// Only sockets whose names begin with `namePrefix` are asked, none waited on.
QString listeningChannelOf(qint64 id, const QString &namePrefix);
// Asks a program to close, as its windows' close buttons would (Windows),
// or as a desktop's logout does (Unix: SIGTERM).
void askToClose(qint64 id);
// Waits at most `milliseconds` for a program to end; true when it has.
bool waitForEnd(qint64 id, int milliseconds);
// Ends a program at once, through a handle on the process whose file is
// checked first to be still `program.file`: a number the system has given
// another program since is left alone. False when it was not ended.
bool endProgram(const RunningProgram &program);

} // namespace mozaika::sys
