// One running copy of a program per player and library, and the channel
// through which later starts hand it their requests.

#include "startup/one_copy.h"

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

namespace mozaika::install {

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
    while (!QFileInfo::exists(path) && !QDir(path).isRoot() && !path.isEmpty()) {
        rest.prepend(QFileInfo(path).fileName());
        path = QFileInfo(path).path();
    }
    const QString real = QFileInfo(path).canonicalFilePath();
    return QDir::cleanPath((real.isEmpty() ? path : real) + QLatin1Char('/') + rest.join(QLatin1Char('/')));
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

OneCopy::OneCopy(const QString &program, const QString &library, QObject *parent) : QObject(parent)
{
    // Named from the player and the library, so that each player's copy and
    // each library's copy is a copy of its own.
    const QByteArray identity =
        (sys::userIdentity() + QLatin1Char('\n') + program + QLatin1Char('\n') + realPathOf(library)).toUtf8();
    key_ = QStringLiteral("mozaika-%1-%2")
               .arg(program, QString::fromLatin1(
                                 QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(32)));
    channel_ = sys::privateChannelName(key_, channelProblem_);
}

OneCopy::~OneCopy() = default;

OneCopy::Start OneCopy::start(const Request &request, QString &problem)
{
    lock_ = std::make_unique<sys::ProgramLock>(key_);
    if (!lock_->isOpen()) {
        problem = QStringLiteral("cannot keep a second copy from starting: %1").arg(lock_->problem());
        return Start::First;
    }
    if (lock_->tryLock())
        return Start::First;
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
        case HandOver::Refused:
            return Start::NotHandedOver;
        case HandOver::NotListening:
            break;
        }
        // The running copy may have ended meanwhile.
        if (lock_->tryLock()) {
            problem.clear();
            return Start::First;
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
    QLocalSocket socket;
    socket.connectToServer(channel_);
    if (!socket.waitForConnected(kAnswerMs))
        return HandOver::NotListening;
    if (!sys::peerIsThisUser(socket.socketDescriptor(), sys::ChannelEnd::Server)) {
        problem = QStringLiteral("the channel %1 is held by another account's program").arg(channel_);
        return HandOver::Refused;
    }
    socket.write(framed(request.encoded()));
    QElapsedTimer waited;
    waited.start();
    while (socket.bytesAvailable() < 1) {
        const int left = kAnswerMs - int(waited.elapsed());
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
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // This copy holds the lock: a socket at the name is one a killed copy of
    // the player's left in the player's own folder.
    QLocalServer::removeServer(channel_);
    if (!server_->listen(channel_)) {
        problem = QStringLiteral("cannot listen on %1: %2").arg(channel_, server_->errorString());
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection())
            take(socket);
    });
    return true;
}

void OneCopy::take(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!sys::peerIsThisUser(socket->socketDescriptor(), sys::ChannelEnd::Client)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A start that says nothing is not waited for.
    QTimer::singleShot(kAnswerMs, socket, [socket] { socket->abort(); });
    auto received = std::make_shared<QByteArray>();
    const auto hear = [this, socket, received] {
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
        if (!request) {
            socket->abort();
            return;
        }
        socket->putChar(kTaken);
        socket->disconnectFromServer();
        emit requested(*request);
    };
    connect(socket, &QLocalSocket::readyRead, this, hear);
    // What came with the connection (Windows reads a pipe at once).
    if (socket->bytesAvailable() > 0)
        hear();
}

} // namespace mozaika::install
