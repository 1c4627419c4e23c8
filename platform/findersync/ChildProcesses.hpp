// The child processes of the running process, found in /proc, for an
// extension that must cut its work short: whatever it started (a tool it
// waits for) is asked to end, so the requests waiting for it finish.
#pragma once

#include <csignal>

namespace fi {

// Sends signal to every process whose parent is this one; answers how many
// it found.
int signalChildProcesses(int signal);

}  // namespace fi
