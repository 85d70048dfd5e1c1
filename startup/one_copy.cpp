// One running copy of a program per player and library, and the channel
// through which later starts hand it their requests.

#include "startup/one_copy.h"

#include "core/error.h"
#include "core/library.h"
#include "startup/player_folder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QtEndian>

namespace mozaika::startup {

namespace {

constexpr quint32 kRequestMark = 0x4d5a4b31; // "MZK1"
// A request names photos; more than this is no request of ours.
constexpr quint32 kMaxRequestBytes = 4 * 1024 * 1024;
// How long a later start waits for a copy that is still starting to listen
// (preparing the player's folder the first time copies every picture).
constexpr int kStartingMs = 30000;
// How long either end waits for the other once connected.
constexpr int kAnswerMs = 10000;
constexpr char kTaken = '\1';

// The folder's real path, also before it exists (the player's folder on a
// new account): its nearest existing parent resolved, the rest as written.
QString realPathOf(const QString &folder)
{
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList rest;
    while (sys::kindThroughLinks(path) == sys::Kind::Nothing && !QDir(path).isRoot() && !path.isEmpty()) {
        rest.prepend(QFileInfo(path).fileName());
        path = QFileInfo(path).path();
    }
    const QString real = sys::realPath(path);
    return QDir::cleanPath((real.isEmpty() ? path : real) + QLatin1Char('/') + rest.join(QLatin1Char('/')));
}

// Where the lock and the channel are kept: the system's run-time folder of
// the player's own, or else a private folder in the player's folder (another
// account may have made the usual stand-in, /tmp/runtime-<player>, first: a
// folder that is not the player's is never used).
QString runFolder(QString &problem, bool make = true)
{
    QString why;
    if (const QString folder = sys::systemRunFolder(why); !folder.isEmpty())
        return folder;
    try {
        const QString folder = playerFolder() + QLatin1Char('/') + paths::kRunFolderName;
        if (!make)
            return sys::kindAt(folder) == sys::Kind::Folder ? folder : QString();
        makePrivateFolders(folder);
        return folder;
    } catch (const GameError &e) {
        problem = QStringLiteral("there is no folder of the player's own for it (%1; %2)").arg(why, e.message());
        return QString();
    }
}

QByteArray framed(const QByteArray &payload)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(quint32(payload.size()), bytes.data());
    return bytes + payload;
}

} // namespace

Request Request::ofThisStart(const QStringList &photos)
{
    Request request;
    for (const QString &photo : photos)
        request.photos << QFileInfo(photo).absoluteFilePath();
    request.kind = photos.isEmpty() ? Kind::ComeForward : Kind::AddPhotos;
    request.startupId = qgetenv("DESKTOP_STARTUP_ID");
    request.activationToken = qgetenv("XDG_ACTIVATION_TOKEN");
    return request;
}

QByteArray Request::encoded() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kRequestMark << quint8(kind) << photos << startupId << activationToken;
    return bytes;
}

std::optional<Request> Request::decoded(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 mark = 0;
    quint8 kind = 0;
    Request request;
    in >> mark >> kind >> request.photos >> request.startupId >> request.activationToken;
    if (in.status() != QDataStream::Ok || !in.atEnd() || mark != kRequestMark ||
        kind < quint8(Kind::ComeForward) || kind > quint8(Kind::Close))
        return std::nullopt;
    request.kind = Kind(kind);
    return request;
}

namespace {

// Named from the player and the library, so that each player's copy and
// each library's copy is a copy of its own.
QString keyOf(const QString &program, const QString &library)
{
    const QByteArray identity =
        (sys::userIdentity() + QLatin1Char('\n') + program + QLatin1Char('\n') + realPathOf(library)).toUtf8();
    return kChannelNamePrefix +
           QStringLiteral("%1-%2").arg(program, QString::fromLatin1(QCryptographicHash::hash(identity, QCryptographicHash::Sha256)
                                                                       .toHex()
                                                                       .left(32)));
}

} // namespace

OneCopy::OneCopy(const QString &program, const QString &library, QObject *parent)
    : QObject(parent), answerMs_(kAnswerMs), key_(keyOf(program, library))
{
    if (sys::kChannelsNeedAFolder)
        folder_ = runFolder(channelProblem_);
    if (!sys::kChannelsNeedAFolder || !folder_.isEmpty())
        channel_ = sys::privateChannelName(folder_, key_, channelProblem_);
}

QString OneCopy::channelOf(const QString &program, const QString &library)
{
    QString problem;
    const QString folder = sys::kChannelsNeedAFolder ? runFolder(problem, false) : QString();
    if (sys::kChannelsNeedAFolder && folder.isEmpty())
        return QString();
    return sys::privateChannelName(folder, keyOf(program, library), problem);
}

OneCopy::~OneCopy() = default;

OneCopy::Start OneCopy::start(const Request &request, QString &problem)
{
    if (sys::kChannelsNeedAFolder && folder_.isEmpty()) {
        problem = QStringLiteral("cannot keep a second copy from starting: %1").arg(channelProblem_);
        return Start::Plays;
    }
    lock_ = std::make_unique<sys::ProgramLock>(folder_, key_);
    if (!lock_->isOpen()) {
        problem = QStringLiteral("cannot keep a second copy from starting: %1").arg(lock_->problem());
        return Start::Plays;
    }
    if (lock_->tryLock())
        return Start::Plays;
    // The channel needs an application object; a start that has none yet
    // (the game makes its window's only once it knows it is the one copy)
    // gets one for the moment.
    std::unique_ptr<QCoreApplication> forTheMoment;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char program[] = "mozaika";
        static char *argv[] = {program, nullptr};
        forTheMoment = std::make_unique<QCoreApplication>(argc, argv);
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        switch (handOver(request, problem)) {
        case HandOver::Done:
            return Start::HandedOver;
        case HandOver::NoAnswer:
            return Start::NotHandedOver;
        case HandOver::Refused:
            // Another account's program at the channel's name never keeps
            // the game from starting: this start plays, as a copy of its own.
            return Start::Plays;
        case HandOver::NotListening:
            break;
        }
        // The running copy may have ended meanwhile.
        if (lock_->tryLock()) {
            problem.clear();
            return Start::Plays;
        }
        if (waited.elapsed() > kStartingMs) {
            problem = QStringLiteral("a copy is running but does not listen");
            return Start::NotHandedOver;
        }
        sys::sleepMs(50);
    }
}

OneCopy::HandOver OneCopy::handOver(const Request &request, QString &problem)
{
    if (channel_.isEmpty()) {
        problem = channelProblem_;
        return HandOver::NotListening;
    }
    return handOverAt(channel_, sys::userIdentity(), request, problem, answerMs_);
}

bool OneCopy::askToComeForward()
{
    QString problem;
    return handOver(Request{}, problem) == HandOver::Done;
}

bool OneCopy::askToClose(const QString &channel, const QString &owner, QString &problem)
{
    Request close;
    close.kind = Request::Kind::Close;
    return handOverAt(channel, owner, close, problem, kAnswerMs) == HandOver::Done;
}

OneCopy::HandOver OneCopy::handOverAt(const QString &channel, const QString &owner, const Request &request,
                                      QString &problem, int answerMs)
{
    QLocalSocket socket;
    if (channel.startsWith(sys::kAbstractChannelMark)) {
        socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
        socket.connectToServer(channel.mid(sys::kAbstractChannelMark.size()));
    } else {
        socket.connectToServer(channel);
    }
    if (!socket.waitForConnected(answerMs))
        return HandOver::NotListening;
    if (sys::peerIdentity(socket.socketDescriptor(), sys::ChannelEnd::Server) != owner) {
        problem = QStringLiteral("the channel %1 is held by another account's program").arg(channel);
        return HandOver::Refused;
    }
    socket.write(framed(request.encoded()));
    QElapsedTimer waited;
    waited.start();
    while (socket.bytesAvailable() < 1) {
        const int left = answerMs - int(waited.elapsed());
        if (left <= 0 || !socket.waitForReadyRead(left)) {
            problem = QStringLiteral("the running copy did not answer: %1").arg(socket.errorString());
            return HandOver::NoAnswer;
        }
    }
    char answer = 0;
    if (!socket.getChar(&answer) || answer != kTaken) {
        problem = QStringLiteral("the running copy did not take the request");
        return HandOver::NoAnswer;
    }
    return HandOver::Done;
}

bool OneCopy::listen(QString &problem)
{
    if (channel_.isEmpty()) {
        problem = channelProblem_;
        return false;
    }
    server_ = new QLocalServer(this);
    const bool abstract = channel_.startsWith(sys::kAbstractChannelMark);
    const QString name = abstract ? channel_.mid(sys::kAbstractChannelMark.size()) : channel_;
    server_->setSocketOptions(abstract ? QLocalServer::AbstractNamespaceOption : QLocalServer::UserAccessOption);
    // This copy holds the lock: a socket at the name is one a killed copy of
    // the player's left in the player's own folder.
    if (!abstract)
        QLocalServer::removeServer(channel_);
    if (!server_->listen(name)) {
        problem = QStringLiteral("cannot listen on %1: %2").arg(channel_, server_->errorString());
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection())
            take(socket);
    });
    // Once the program starts to end, it takes no more requests: a start that
    // comes then waits for the lock, and is the next copy.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { stopListening(); });
    return true;
}

void OneCopy::stopListening()
{
    if (server_)
        server_->close();
}

void OneCopy::take(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    const QString peer = sys::peerIdentity(socket->socketDescriptor(), sys::ChannelEnd::Client);
    const bool own = !peer.isEmpty() && peer == sys::userIdentity();
    // The system's own account (an uninstaller for every account) may ask it
    // to close, and nothing else: it could end the program anyway.
    const bool system = !own && sys::isSuperuser(peer);
    if (!own && !system) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A start that says nothing is not waited for.
    QTimer::singleShot(answerMs_, socket, [socket] { socket->abort(); });
    auto received = std::make_shared<QByteArray>();
    auto heard = std::make_shared<bool>(false);
    const auto hear = [this, socket, received, heard, system] {
        // One request a connection: what comes after it is not read.
        if (*heard)
            return;
        *received += socket->readAll();
        if (received->size() < 4)
            return;
        const quint32 length = qFromBigEndian<quint32>(received->constData());
        if (length > kMaxRequestBytes || quint32(received->size()) > 4 + length) {
            socket->abort();
            return;
        }
        if (quint32(received->size()) < 4 + length)
            return;
        const std::optional<Request> request = Request::decoded(received->mid(4));
        if (!request || (system && request->kind != Request::Kind::Close)) {
            socket->abort();
            return;
        }
        // Answered and left open for the later start to read and close: a
        // pipe closed from this end may take the answer with it (Windows).
        socket->putChar(kTaken);
        socket->flush();
        *heard = true;
        emit requested(*request);
    };
    connect(socket, &QLocalSocket::readyRead, this, hear);
    // What came with the connection (Windows reads a pipe at once).
    if (socket->bytesAvailable() > 0)
        hear();
}

} // namespace mozaika::startup
