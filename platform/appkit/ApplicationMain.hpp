// The entry of an application process. The process runs from inside its
// bundle (X.app/Contents/MacOS/X); the entry reads the bundle's Info.plist,
// loads the main interface resource it names in NSMainNibFile (the
// property list Resources/<name>.plist, InterfaceResource.hpp), makes the
// application's delegate from it and connects the delegate's outlets, shows
// the resource's windows through the current presenter (AlertPresenter.hpp)
// and hands it the main menu, tells the delegate the application finished
// launching, and runs the event loop on the main run loop.
//
// The end: the quit command (a menu item whose action is "terminate:", "q"
// typed on a terminal) and SIGINT, SIGTERM or SIGHUP alike make the
// application terminate: the delegate is told it will terminate, the event
// loop stops, and the entry answers 0. The signals are read on the main run
// loop through a descriptor (ShutdownSignals.hpp), never in a handler.
//
// "--help" (or "-h") writes what the application is (Info.plist's
// "ApplicationSummary") and how it is run, and answers 0. Called on the
// main thread before any other thread starts, so that every thread has the
// signals blocked.
#pragma once

namespace ns {

// Answers the exit status: 0 after the application terminated or after
// "--help"; 1 when the main interface resource is missing or cannot be
// loaded (said on standard error); 2 for an argument it does not know.
int NSApplicationMain(int argc, char* argv[]);

}  // namespace ns
