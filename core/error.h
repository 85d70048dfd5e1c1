#pragma once

// The one error type of the game and its tools.

#include <QByteArray>
#include <QString>
#include <exception>

namespace mozaika {

// It carries the message the player sees, worded the way the window framework
// words its own errors ("Cannot open file %s", ...).
class GameError : public std::exception {
public:
    explicit GameError(const QString &message) : message_(message), utf8_(message.toUtf8()) {}
    const QString &message() const noexcept { return message_; }
    const char *what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

} // namespace mozaika
