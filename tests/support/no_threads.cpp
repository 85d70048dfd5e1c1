// Preloaded into a program (LD_PRELOAD), makes every new thread fail to
// start, as when an account reaches its limit of processes (ulimit -u): for
// the tests of what a program does with no thread to spare.

#include <cerrno>
#include <pthread.h>

extern "C" int pthread_create(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *) { return EAGAIN; }
