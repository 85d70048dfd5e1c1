// Runs a command as a player without privileges (nobody), for the tests that
// need permissions to count while the suite runs as root.
//   as_player PROGRAM [ARGUMENTS...]

#include <cstdio>
#include <grp.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: as_player PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    constexpr uid_t kNobody = 65534;
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
        std::perror("as_player");
        return 2;
    }
    if (::geteuid() == 0) {
        std::fprintf(stderr, "as_player: still privileged\n");
        return 2;
    }
    ::execv(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
