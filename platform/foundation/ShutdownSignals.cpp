// Shutdown signals through signalfd.
#include "platform/foundation/ShutdownSignals.hpp"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <initializer_list>

namespace ns {

namespace {

sigset_t shutdownSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals, signal);
    return signals;
}

}  // namespace

int blockShutdownSignals() {
    const auto signals = shutdownSignals();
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

void unblockShutdownSignals(int descriptor) {
    if (descriptor >= 0) {
        static_cast<void>(takeShutdownSignal(descriptor));
        ::close(descriptor);
    }
    const auto signals = shutdownSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &signals, nullptr);
}

}  // namespace ns
