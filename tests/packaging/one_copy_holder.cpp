// A program with one running copy per player and library, as the game and the
// window keep it, for the tests of the channel between copies:
//   one_copy_holder PROGRAM LIBRARY [--mute] [--answer-ms N] [PHOTO...]
//   one_copy_holder --send CHANNEL [PHOTO...]   (a stranger's raw request)
// Says on stdout "first", "handed over" or "not handed over: WHY" (then ends
// with status 0, 0 or 1). The first then listens, says "listening", and says
// "request KIND TOKEN TOKEN PHOTO..." for each request it hears, each part
// percent-encoded, and ends after a request to close; with --mute it takes
// connections and never answers; --answer-ms shortens how long an answer
// is waited for.

#include "startup/one_copy.h"
#include "system/system.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QtEndian>
#include <cstdio>

using mozaika::startup::OneCopy;
using mozaika::startup::Request;

namespace {

void say(const QByteArray &line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

QByteArray encoded(const QString &text) { return text.toUtf8().toPercentEncoding(); }

} // namespace

// A stranger's raw request: straight to a channel, without the checks a
// copy of ours makes of the other end; says "taken" or "refused".
int send(const QString &channel, const QStringList &photos)
{
    QLocalSocket socket;
    socket.connectToServer(channel);
    if (!socket.waitForConnected(5000)) {
        say("refused");
        return 1;
    }
    Request request = Request::ofThisStart(photos);
    const QByteArray payload = request.encoded();
    QByteArray framed(4, '\0');
    qToBigEndian(quint32(payload.size()), framed.data());
    socket.write(framed + payload);
    socket.flush();
    char answer = 0;
    const bool taken = socket.waitForReadyRead(5000) && socket.getChar(&answer) && answer == '\1';
    say(taken ? "taken" : "refused");
    return taken ? 0 : 1;
}

int main(int argc, char **argv)
{
    // As the programs do: the launch tokens are read before anything else.
    const Request launch = Request::ofThisStart({});
    QCoreApplication app(argc, argv);
    // Read as the game reads its own, before its application object exists.
    QStringList args = mozaika::sys::programArguments(argc, argv).mid(1);
    if (args.size() >= 2 && args.first() == QLatin1String("--send"))
        return send(args.at(1), args.mid(2));
    if (args.size() < 2)
        return 2;
    const QString program = args.takeFirst(), library = args.takeFirst();
    const bool mute = !args.isEmpty() && args.first() == QLatin1String("--mute");
    if (mute)
        args.removeFirst();
    int answerMs = 0;
    if (args.size() >= 2 && args.first() == QLatin1String("--answer-ms")) {
        args.removeFirst();
        answerMs = args.takeFirst().toInt();
    }
    Request request = Request::ofThisStart(args);
    request.startupId = launch.startupId;

    OneCopy one(program, library);
    if (answerMs > 0)
        one.setAnswerWait(answerMs);
    QString problem;
    switch (one.start(request, problem)) {
    case OneCopy::Start::HandedOver:
        say("handed over");
        return 0;
    case OneCopy::Start::NotHandedOver:
        say("not handed over: " + problem.toUtf8());
        return 1;
    case OneCopy::Start::Plays:
        say(problem.isEmpty() ? QByteArray("first") : "first: " + problem.toUtf8());
        break;
    }
    QLocalServer silent;
    if (mute) {
        QLocalServer::removeServer(one.channelName());
        if (!silent.listen(one.channelName()))
            return 3;
    } else if (!one.listen(problem)) {
        say("cannot listen: " + problem.toUtf8());
        return QCoreApplication::exec();
    }
    QObject::connect(&one, &OneCopy::requested, [](const Request &heard) {
        QByteArray line = "request " + QByteArray::number(int(heard.kind)) + ' ' +
                          heard.startupId.toPercentEncoding() + ' ' + heard.activationToken.toPercentEncoding();
        for (const QString &photo : heard.photos)
            line += ' ' + encoded(photo);
        say(line);
        // As the programs do: asked to close, it ends.
        if (heard.kind == Request::Kind::Close)
            QCoreApplication::quit();
    });
    say("listening");
    return QCoreApplication::exec();
}
