// Facts about the machine and the user that the library's mails quote.
#pragma once

#include "platform/foundation/Object.hpp"

namespace basalt {

// The hardware model ("hw.model": a model name and its version), or the
// empty text when it cannot be read.
ns::Ref<ns::String> _machineType();
// Whether the login name of the real user is listed as a member of the
// group "admin". A system without that group (most Linux systems have
// "sudo" or "wheel" instead) answers false, as does a failed look-up;
// membership through the primary group alone does not count.
bool _isUserAdmin();

}  // namespace basalt
