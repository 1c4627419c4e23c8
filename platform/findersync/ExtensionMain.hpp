// The entry of an extension process. The process runs from inside its
// bundle (X.appex/Contents/MacOS/X); the entry reads the bundle's
// NSExtension entry, makes the principal object of the class it names (see
// PrincipalClass.hpp), and serves one host over standard input and output,
// one JSON message per line each way (ChannelMessages.hpp, README.md).
//
// The host's badge requests are served on the global queue's threads,
// several at once; the main thread runs the application's event loop
// meanwhile, so work sent to the main queue (an alert) is done. Standard
// input and output are the channel's alone: the process's descriptors 0
// and 1 are moved elsewhere, so child processes read nothing of it and
// stray output goes to standard error.
//
// The end: when the host closes the channel, the requests in hand are
// finished, the preference store is saved, and a last message says whether
// that worked; SIGINT, SIGTERM and SIGHUP end it alike, after stopping the
// child processes the requests wait for, so that they finish at once. The
// exit status is then 0. A malformed or unknown line is reported on
// standard error and skipped.
#pragma once

namespace ns {

// Answers the exit status: 0 after serving the host, 1 when the bundle
// names no Finder Sync principal class this program has.
int NSExtensionMain(int argc, char* argv[]);

}  // namespace ns
