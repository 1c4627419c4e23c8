// Paths rewritten through the system: "~" expanded from the user database,
// and links resolved with the system folders named under "/private" where
// the system keeps them there.
#pragma once

#include "platform/foundation/Object.hpp"

namespace basalt {

// A leading "~" (the current user's home folder) or "~name" (that user's)
// replaced by the home folder; any other path unchanged. Absent for absent.
ns::Ref<ns::String> expanded(const ns::Ref<ns::String>& path);

// The path with "~" expanded and every link resolved, as the platform
// resolves it (which drops a leading "/private" where the path without it
// exists); a result under "/etc/", "/tmp/" or "/var/" then gets "/private"
// in front where that folder is kept under /private too (both names lead to
// the same folder, as on the platform), so there /tmp/a gives
// /private/tmp/a while /tmp itself stays /tmp. Where the folder is not kept
// there, as on most Linux systems, the resolved path comes back as it is, a
// real path. Absent for absent.
ns::Ref<ns::String> stringByResolvingSymlinksInPathFixed(const ns::Ref<ns::String>& path);

}  // namespace basalt
