// The user's standard folders: home and temporary.
#pragma once

#include "platform/foundation/Object.hpp"

namespace ns {

// $HOME, else the user database's home folder.
Ref<String> NSHomeDirectory();
// $TMPDIR, else "/tmp/"; always ends in "/".
Ref<String> NSTemporaryDirectory();

}  // namespace ns
