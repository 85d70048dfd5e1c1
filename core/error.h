#pragma once

// The one error type of the game and its tools.

#include <QByteArray>
#include <QString>
#include <exception>

namespace mozaika {

// It carries the message the player sees, worded the way the window framework
// words its own errors ("Cannot open file %s", ...), and what kind of failure
// it is, for the few callers that answer kinds differently.
class GameError : public std::exception {
public:
    enum class Kind {
        Other,
        TooLarge,          // a picture past the ceilings on its sides or its decoding memory
        PictureUnreadable, // a photo that is missing, damaged, or not a picture we read
        NameUnusable,      // a name that cannot be a picture's
        NameTaken,         // a name the mode already has
        Busy,              // another program is changing the library
        HeldByAnotherAccount, // a program of another account holds the library's lock
        ListUnreadable,    // a list that cannot be read whole, and so is never rewritten
        Installed,         // a picture that comes with the game
        WriteFailed,       // a file that cannot be written: a full disk, no permission
        NoThread,          // the system lets no more threads start (a process limit reached)
        CannotLock,        // the library's lock cannot be made (detail: the library's folder)
        PlayerFolder,      // the player's folder cannot be made ready (detail: the folder)
        NoLibrary,         // no picture library where the game looked (detail: where)
        NotPlayers,        // files the player's pictures cannot have: a name like "../x"
        LinkedFolder,      // a folder on the way to a mode's pictures is a link, which no change follows
        NotListed,         // a name the mode's list does not have (another program removed it meanwhile)
        ChangeRecord,      // an unfinished change's record that cannot be read or finished (detail: the record)
    };

    explicit GameError(const QString &message, Kind kind = Kind::Other, const QString &detail = QString())
        : message_(message), utf8_(message.toUtf8()), kind_(kind), detail_(detail)
    {
    }
    const QString &message() const noexcept { return message_; }
    Kind kind() const noexcept { return kind_; }
    // What a window words for itself: the program that holds a busy
    // library, the other account that holds it.
    const QString &detail() const noexcept { return detail_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
    Kind kind_;
    QString detail_;
};

// The framework's own words for what goes wrong, each written here once.
namespace words {
inline QString cannotOpenFile(const QString &path) { return QStringLiteral("Cannot open file %1").arg(path); }
inline QString cannotCreateFile(const QString &path) { return QStringLiteral("Cannot create file %1").arg(path); }
inline QString streamWriteError() { return QStringLiteral("Stream write error"); }
inline QString bitmapNotValid() { return QStringLiteral("Bitmap image is not valid"); }
inline QString componentNotFound(const QString &name) { return QStringLiteral("Component %1 not found").arg(name); }
// With the system's reason for the failure just met.
QString cannotRemove(const QString &path);
// A picture of the player's own that is not added, and why.
inline QString cannotAdd(const QString &name, const QString &why)
{
    return QStringLiteral("Cannot add \"%1\": %2").arg(name, why);
}
} // namespace words

} // namespace mozaika
