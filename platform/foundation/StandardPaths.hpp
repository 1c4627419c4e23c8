// The user's standard folders: home, temporary, and the folders the
// platform's folder search names (Documents, Desktop, Application Support).
//
// On Linux the search reads the XDG locations: Documents and Desktop from
// the user-dirs file ($XDG_CONFIG_HOME/user-dirs.dirs, else
// ~/.config/user-dirs.dirs: XDG_DOCUMENTS_DIR and XDG_DESKTOP_DIR), falling
// back to ~/Documents and ~/Desktop; Application Support is $XDG_DATA_HOME,
// else ~/.local/share. Only the user domain has folders here; the other
// domains answer none. Nothing is created, and nothing is asked to exist.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

class Array;

// $HOME, else the user database's home folder.
Ref<String> NSHomeDirectory();
// $TMPDIR, else "/tmp/"; always ends in "/".
Ref<String> NSTemporaryDirectory();

enum NSSearchPathDirectory : unsigned {
    NSDocumentDirectory = 9,
    NSDesktopDirectory = 12,
    NSApplicationSupportDirectory = 14,
};

enum NSSearchPathDomainMask : unsigned {
    NSUserDomainMask = 1,
    NSLocalDomainMask = 2,
    NSNetworkDomainMask = 4,
    NSSystemDomainMask = 8,
};

// The folder's paths, as texts. A folder inside the home folder is written
// from "~" unless expandTilde is set.
Ref<Array> NSSearchPathForDirectoriesInDomains(NSSearchPathDirectory directory, unsigned domains, bool expandTilde);
// The same folders as file URLs, each with a trailing "/", as the file
// manager's URLsForDirectory:inDomains: answers them.
Ref<Array> URLsForDirectoryInDomains(NSSearchPathDirectory directory, unsigned domains);

}  // namespace ns
