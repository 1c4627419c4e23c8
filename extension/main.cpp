// PellorayExt: the extension's process, started by its host. Everything is
// done by the platform's extension entry, which makes the principal object
// its Info.plist names (FinderSync) and serves the host.
#include "platform/findersync/ExtensionMain.hpp"

int main(int argc, char* argv[]) { return ns::NSExtensionMain(argc, argv); }
