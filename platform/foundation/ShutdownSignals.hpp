// The signals that end an extension's process or its host, SIGINT, SIGTERM
// and SIGHUP, taken as events: blocked in the calling thread (threads it
// starts later inherit the mask, and child processes start with none
// blocked) and read from a descriptor instead, so the process can end its
// work in order.
#pragma once

namespace fi {

// The descriptor (non-blocking) on which the signals arrive, or -1.
int blockShutdownSignals();
// Reads the signals that arrived at descriptor; answers the first one's
// number, or 0 when none did.
int takeShutdownSignal(int descriptor);

}  // namespace fi
