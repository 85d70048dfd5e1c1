#pragma once

// One running copy of a program per player and library. The first start
// takes a lock that only the player's own programs can see and listens on a
// local channel that only they can reach; a later start hands its request to
// it over that channel and ends. Nothing of it lies in the library or
// anywhere another account can open, and the running copy hears a later start
// through the channel's own signal: it never polls and never waits.

#include "system/system.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace mozaika::startup {

// What a later start asks of the running copy.
struct Request {
    enum class Kind : quint8 {
        ComeForward = 1, // show the window in front
        AddPhotos = 2,   // take these photos (and come forward)
        Close = 3,       // close every window and end (the installer asks it)
    };
    Kind kind = Kind::ComeForward;
    QStringList photos; // absolute paths
    // The desktop's launch tokens, which let a window come forward:
    // DESKTOP_STARTUP_ID (X11) and XDG_ACTIVATION_TOKEN (Wayland).
    QByteArray startupId;
    QByteArray activationToken;

    // The request of this start: its photos made absolute from its working
    // folder (AddPhotos when there are any), and its launch tokens.
    static Request ofThisStart(const QStringList &photos);

    QByteArray encoded() const;
    // Nothing when the bytes are not a whole request.
    static std::optional<Request> decoded(const QByteArray &bytes);
    bool operator==(const Request &) const = default;
};

// Every channel's name begins so (and nothing else's in the folders where
// channels are: the installer's helper looks at no other socket).
inline const QString kChannelNamePrefix = QStringLiteral("mozaika-");

class OneCopy : public QObject {
    Q_OBJECT

public:
    // `program` tells the programs apart ("game", "pictures-window");
    // `library` is the folder holding Images, which need not exist yet.
    OneCopy(const QString &program, const QString &library, QObject *parent = nullptr);
    ~OneCopy() override;

    enum class Start {
        Plays,        // this start plays: as the running copy, or on its own (see `problem`)
        HandedOver,   // the running copy took the request: end now
        NotHandedOver // a copy runs but did not take it (see `problem`)
    };
    // Takes the lock, or hands `request` to the copy that holds it, waiting at
    // most 30 seconds for it to listen (it may still be starting) and then
    // the answer wait for its answer. When the lock cannot be made, this
    // start plays and `problem` says why: the program then runs on its own.
    Start start(const Request &request, QString &problem);

    // The running copy opens its channel, at once, before anything slow
    // (later starts wait for it meanwhile); false, with the reason, when it
    // cannot (the program runs on all the same, later starts then wait for
    // it in vain). Needs the application object. Requests are heard once the
    // event loop runs.
    bool listen(QString &problem);
    // Takes no more requests (the program is ending); the lock is held until
    // it has ended.
    void stopListening();

    // The channel's name, for tests.
    QString channelName() const { return channel_; }
    // How long either end waits for the other once connected (ten seconds;
    // tests make it shorter).
    void setAnswerWait(int milliseconds) { answerMs_ = milliseconds; }

    // Asks the copy listening on `channel`, a program of the account
    // `owner` (as sys::userIdentity() words it), to close, as the installer
    // does; false, with the reason, when it did not take the request. The
    // copy takes it from its own account and from the system's (root).
    static bool askToClose(const QString &channel, const QString &owner, QString &problem);
    // The channel this player's copy of `program` for `library` listens on,
    // found without making anything (no folder, no lock); empty when there
    // is no place where it could.
    static QString channelOf(const QString &program, const QString &library);
    // Whether a running copy has its windows up: it is asked to come forward
    // (it answers once its windows are made), waiting at most the answer
    // wait. For another program, away from its window's thread.
    bool askToComeForward();

signals:
    // A later start's request, once it has been answered.
    void requested(const mozaika::startup::Request &request);

private:
    enum class HandOver { Done, NoAnswer, NotListening, Refused };
    HandOver handOver(const Request &request, QString &problem);
    static HandOver handOverAt(const QString &channel, const QString &owner, const Request &request,
                               QString &problem, int answerMs);
    void take(QLocalSocket *socket);

    int answerMs_;
    QString key_;
    QString folder_; // where the lock and the channel are
    QString channel_;
    QString channelProblem_;
    std::unique_ptr<sys::ProgramLock> lock_;
    QLocalServer *server_ = nullptr;
};

} // namespace mozaika::startup
