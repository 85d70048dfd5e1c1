// A local socket that listens, never takes a connection and has its queue
// full, as a program of a player's that would hang whoever connects to it.
//   clog_socket PATH
// Prints "clogged" once nothing more can connect, then waits to be ended.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: clog_socket PATH\n");
        return 2;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, argv[1], sizeof address.sun_path - 1);
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::unlink(argv[1]);
    if (server < 0 || ::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(server, 0) != 0) {
        std::perror("clog_socket");
        return 1;
    }
    // Connections nobody takes, until the queue is full.
    for (int n = 0; n < 64; ++n) {
        const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (::connect(client, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 &&
            (errno == EAGAIN || errno == EINPROGRESS))
            break;
    }
    std::printf("clogged\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}
