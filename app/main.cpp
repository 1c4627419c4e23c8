// Pelloray: the host application. Everything is done by the platform's
// application entry, which loads the main interface resource (the delegate,
// the window and the menu) and runs until the application is quit.
#include "platform/appkit/ApplicationMain.hpp"

int main(int argc, char* argv[]) { return ns::NSApplicationMain(argc, argv); }
