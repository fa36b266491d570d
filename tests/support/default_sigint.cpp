// default_sigint COMMAND [ARGS...]: runs COMMAND with SIGINT at its default
// disposition and unblocked, whatever the caller's. A shell starts a
// background job with SIGINT ignored, and a program that finds it ignored
// (Octave) keeps ignoring it: a test that sends SIGINT starts its child
// through this.
#include <csignal>
#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: default_sigint COMMAND [ARGS...]\n");
        return 2;
    }
    std::signal(SIGINT, SIG_DFL);
    sigset_t interrupt;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    sigprocmask(SIG_UNBLOCK, &interrupt, nullptr);
    execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    return 127;
}
