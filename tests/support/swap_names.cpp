// Swaps two names in one folder again and again, as fast as it can, as
// another account that may write in a shared library could: a real folder
// and a link change places between any two lookups of a program that
// changes files there. Ends after SECONDS at the latest.
//   swap_names FIRST SECOND SECONDS

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <stdio.h>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: swap_names FIRST SECOND SECONDS\n");
        return 2;
    }
    const std::time_t end = std::time(nullptr) + std::atol(argv[3]);
    if (::renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) != 0) {
        std::perror("swap_names");
        return 1;
    }
    std::printf("swapping\n");
    std::fflush(stdout);
    for (unsigned long n = 1;; ++n) {
        if (::renameat2(AT_FDCWD, argv[1], AT_FDCWD, argv[2], RENAME_EXCHANGE) != 0 && errno != EINTR) {
            std::perror("swap_names");
            return 1;
        }
        if (n % 4096 == 0 && std::time(nullptr) >= end)
            return 0;
    }
}
