// Shutdown signals through signalfd.
#include "platform/findersync/ShutdownSignals.hpp"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <initializer_list>

namespace fi {

int blockShutdownSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return ::signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
}

int takeShutdownSignal(int descriptor) {
    signalfd_siginfo info;
    int first = 0;
    while (::read(descriptor, &info, sizeof info) == static_cast<ssize_t>(sizeof info))
        if (first == 0) first = static_cast<int>(info.ssi_signo);
    return first;
}

}  // namespace fi
