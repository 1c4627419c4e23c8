// The signals that end a process in order, SIGINT, SIGTERM and SIGHUP,
// taken as events: blocked in the calling thread (threads it starts later
// inherit the mask, and child processes start with none blocked) and read
// from a descriptor instead, which a run loop can watch, so the process can
// end its work in order instead of inside a signal handler.
#pragma once

namespace ns {

// The descriptor (non-blocking) on which the signals arrive, or -1.
int blockShutdownSignals();
// Reads the signals that arrived at descriptor; answers the first one's
// number, or 0 when none did.
int takeShutdownSignal(int descriptor);
// Undoes blockShutdownSignals in the calling thread: the signals that
// arrived and were not taken are dropped, descriptor is closed, and the
// signals are delivered as usual again.
void unblockShutdownSignals(int descriptor);

}  // namespace ns
